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

// The lines are kept in blocks, one element a flush, whose text is the flush's lines joined by line
// feeds (the view keeps white space as it stands; a shown sentence has no line feed of its own,
// its CR being a control picture). The oldest lines go by dropping the first block or cutting its
// text. A browser makes and keeps layout objects for each element it lays out: at x60, with one
// element a line, the 1200 lines a second moved to the end kept some 60 MB of them waiting for
// collection in the page's heap, and that heap grew over half an hour.
export class CommWindow {
  constructor(view) {
    this.view = view;
    this.pending = [];
    this.timer = 0;
    this.blockLines = [];  // lines in each block, oldest first
    this.lineCount = 0;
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
    const block = document.createElement('div');
    block.append(this.pending.map(visibleSentence).join('\n'));
    view.append(block);
    this.blockLines.push(this.pending.length);
    this.lineCount += this.pending.length;
    this.pending = [];
    this.dropOldest();
    // Follows the newest line unless the reader has scrolled back.
    if (following) {
      view.scrollTop = view.scrollHeight;
    }
  }

  dropOldest() {
    while (this.lineCount > COMM_WINDOW_LINES) {
      const excess = this.lineCount - COMM_WINDOW_LINES;
      const oldest = this.view.firstElementChild;
      if (this.blockLines[0] <= excess) {
        oldest.remove();
        this.lineCount -= this.blockLines.shift();
      } else {
        const text = oldest.firstChild;
        let cut = -1;
        for (let i = 0; i < excess; ++i) {
          cut = text.data.indexOf('\n', cut + 1);
        }
        text.data = text.data.slice(cut + 1);
        this.blockLines[0] -= excess;
        this.lineCount -= excess;
      }
    }
  }
}
