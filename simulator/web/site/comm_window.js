// The communication window: what the receiver on the serial line gets, one sentence a line, the
// newest 1000 kept. Lines are gathered and shown at most five times a second, one layout for all
// of them, as the window does.

export const COMM_WINDOW_LINES = 1000;
const FLUSH_INTERVAL_MS = 200;

const CONTROL_PICTURES = 0x2400;
const DELETE_PICTURE = 0x2421;

// The sentence as text to show. Its control characters are part of what the receiver gets (STX,
// ETX, the closing CR), so each is shown as its Unicode control picture (U+2400 + code, U+2421
// for DEL) instead of being swallowed or breaking the line. `sentence` holds one byte a char.
export function visibleSentence(sentence) {
  let text = '';
  for (let i = 0; i < sentence.length; ++i) {
    const code = sentence.charCodeAt(i);
    if (code < 0x20) {
      text += String.fromCharCode(CONTROL_PICTURES + code);
    } else if (code === 0x7f) {
      text += String.fromCharCode(DELETE_PICTURE);
    } else {
      text += sentence[i];
    }
  }
  return text;
}

export class CommWindow {
  constructor(view) {
    this.view = view;
    this.pending = [];
    this.timer = 0;
  }

  append(sentences) {
    for (const sentence of sentences) {
      this.pending.push(sentence);
    }
    // Only the newest lines can survive the flush, so the gathered ones stay bounded too.
    if (this.pending.length > COMM_WINDOW_LINES) {
      this.pending.splice(0, this.pending.length - COMM_WINDOW_LINES);
    }
    if (this.timer === 0) {
      this.timer = setTimeout(() => this.flush(), FLUSH_INTERVAL_MS);
    }
  }

  flush() {
    clearTimeout(this.timer);
    this.timer = 0;
    if (this.pending.length === 0) {
      return;
    }
    const view = this.view;
    const following = view.scrollTop + view.clientHeight >= view.scrollHeight - 2;
    // Once the window is full, the oldest lines are taken for the newest, text and all, so a
    // fast run (1200 sentences a second at x60) does not make and drop that many elements.
    const lines = document.createDocumentFragment();
    for (const sentence of this.pending) {
      const text = visibleSentence(sentence);
      let line = null;
      if (view.childElementCount + lines.childElementCount >= COMM_WINDOW_LINES && view.firstElementChild !== null) {
        line = view.firstElementChild;
        line.firstChild.data = text;
      } else {
        line = document.createElement('div');
        line.append(text);
      }
      lines.append(line);
    }
    this.pending = [];
    view.append(lines);
    // Follows the newest line unless the reader has scrolled back.
    if (following) {
      view.scrollTop = view.scrollHeight;
    }
  }
}
