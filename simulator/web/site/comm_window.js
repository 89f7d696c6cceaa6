// The communication window: what the receiver on the serial line gets, one sentence a line, the
// newest of them kept, as many as the core's window keeps. Lines are gathered and shown at most
// five times a second, one layout for all of them, as the window does.

const FLUSH_INTERVAL_MS = 200;
// While the view follows the newest line it lays out only this many of the newest lines: some
// half as much again as the tallest view shows (366 px at 14 px a line), so a scroll of a few lines
// still lands on laid-out text while the rest is laid out.
const FOLLOWING_LINES = 40;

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

// A browser makes layout objects for every line it lays out and keeps them as garbage until its
// heap is collected, which at x60 is long after. So the view lays out as little as it can:
//  - The lines are laid out in blocks, one element a flush, whose text is the flush's lines
//    joined by line feeds (the view keeps white space as it stands; a shown sentence has no line
//    feed of its own, its CR being a control picture). One element a line made 1200 sets of
//    layout objects a second at x60.
//  - While the view follows the newest line, only the newest FOLLOWING_LINES are laid out, in
//    whole blocks; an empty element above them is as tall as the lines it stands for, so the
//    scroll bar is that of all of them. At x60 a flush of 240 lines then lays out 40.
//  - Once the reader scrolls back, the lines above are laid out in one block of the same height,
//    so nothing in view moves, and all that are kept are there to read, select and find until the view
//    follows the newest line again.
// The text of every kept line is held as data beside the blocks.
export class CommWindow {
  constructor(view) {
    this.view = view;
    this.pending = [];
    this.timer = 0;
    // The module tells how many lines are kept (`keep`) before it sends the first.
    this.kept = 0;
    this.lines = [];       // the newest `kept` as shown, oldest first
    this.blockLines = [];  // lines in each block, oldest first: always the newest of `lines`
    this.laidOut = 0;      // their sum
    this.lineHeight = parseFloat(getComputedStyle(view).lineHeight);
    this.above = document.createElement('div');
    this.above.className = 'comm-above';
    view.append(this.above);
    view.addEventListener('scroll', () => {
      if (!this.atEnd()) {
        this.layOutAll();
      }
    });
  }

  keep(count) {
    this.kept = count;
  }

  append(sentences) {
    for (const sentence of sentences) {
      this.pending.push(sentence);
    }
    // Only the newest lines can survive the flush, so the gathered ones stay bounded too.
    if (this.pending.length > this.kept) {
      this.pending.splice(0, this.pending.length - this.kept);
    }
    if (this.timer === 0) {
      this.timer = setTimeout(() => this.flush(), FLUSH_INTERVAL_MS);
    }
  }

  // Every kept line replaced by `sentences` (as sent, or as shown when `shown`), following the
  // newest: a past moment of the timeline, or the live lines again after it. Returns the lines
  // kept until now, as shown.
  swap(sentences, { shown = false } = {}) {
    const before = [...this.lines, ...this.pending.map(visibleSentence)].slice(-this.kept);
    clearTimeout(this.timer);
    this.timer = 0;
    this.pending = [];
    this.lines = [];
    this.blockLines = [];
    this.laidOut = 0;
    while (this.above.nextSibling !== null) {
      this.above.nextSibling.remove();
    }
    this.above.style.height = '0px';
    this.view.scrollTop = 0;
    if (shown) {
      this.lines = sentences.slice(-this.kept);
      const newest = this.lines.slice(-FOLLOWING_LINES);
      if (newest.length > 0) {
        this.addBlock(newest);
      }
      this.above.style.height = `${(this.lines.length - this.laidOut) * this.lineHeight}px`;
      this.view.scrollTop = this.view.scrollHeight;
    } else {
      this.append(sentences);
      this.flush();
    }
    return before;
  }

  atEnd() {
    const view = this.view;
    return view.scrollTop + view.clientHeight >= view.scrollHeight - 2;
  }

  flush() {
    clearTimeout(this.timer);
    this.timer = 0;
    if (this.pending.length === 0) {
      return;
    }
    const following = this.atEnd();
    // A scroll back that has not yet been told (its event comes with the next frame).
    if (!following) {
      this.layOutAll();
    }
    const shown = this.pending.map(visibleSentence);
    this.pending = [];
    this.lines.push(...shown);
    if (this.lines.length > this.kept) {
      this.lines.splice(0, this.lines.length - this.kept);
    }
    const room = following ? FOLLOWING_LINES : this.kept;
    this.addBlock(shown.length > room ? shown.slice(-room) : shown);
    if (following) {
      this.dropBlocksBeyond(FOLLOWING_LINES);
    } else {
      this.cutTo(this.kept);
    }
    this.above.style.height = `${(this.lines.length - this.laidOut) * this.lineHeight}px`;
    // Follows the newest line unless the reader has scrolled back.
    if (following) {
      this.view.scrollTop = this.view.scrollHeight;
    }
  }

  // A block of `lines`, counted as the newest (after) or the oldest (before the others).
  addBlock(lines, { oldest = false } = {}) {
    const block = document.createElement('div');
    block.append(lines.join('\n'));
    if (oldest) {
      this.above.after(block);
      this.blockLines.unshift(lines.length);
    } else {
      this.view.append(block);
      this.blockLines.push(lines.length);
    }
    this.laidOut += lines.length;
  }

  // The lines above the blocks, laid out in one block where the element standing for them was.
  layOutAll() {
    const missing = this.lines.length - this.laidOut;
    if (missing <= 0) {
      return;
    }
    this.addBlock(this.lines.slice(0, missing), { oldest: true });
    this.above.style.height = '0px';
  }

  // Whole blocks only: the oldest goes while the others hold `count` lines without it.
  dropBlocksBeyond(count) {
    while (this.blockLines.length > 1 && this.laidOut - this.blockLines[0] >= count) {
      this.above.nextSibling.remove();
      this.laidOut -= this.blockLines.shift();
    }
  }

  // Exactly `count` lines: the oldest block goes, or its text is cut.
  cutTo(count) {
    while (this.laidOut > count) {
      const excess = this.laidOut - count;
      const oldest = this.above.nextSibling;
      if (this.blockLines[0] <= excess) {
        oldest.remove();
        this.laidOut -= this.blockLines.shift();
      } else {
        const text = oldest.firstChild;
        let cut = -1;
        for (let i = 0; i < excess; ++i) {
          cut = text.data.indexOf('\n', cut + 1);
        }
        text.data = text.data.slice(cut + 1);
        this.blockLines[0] -= excess;
        this.laidOut -= excess;
      }
    }
  }
}
