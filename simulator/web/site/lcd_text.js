// The LCD as text, as the core reads it (zr50_lcd_text): the canvas's accessible description, a
// polite announcement of a new page, menu or message, and "Copy LCD text".
//
// The description follows every change of the reading, but only when it changes. The live region
// speaks far less: when the screen's first line changes (another page, menu or message) or after a
// key, never for the altitude ticking by, and at most once every 2 s; what it says is the reading
// as it stands when it speaks.

export const ANNOUNCE_INTERVAL_MS = 2000;

// The first of the reading's lines (they are joined by " / ").
function firstLine(text) {
  const end = text.indexOf(' / ');
  return end < 0 ? text : text.slice(0, end);
}

export class LcdText {
  // `description`: the element the canvas's aria-describedby names; `live`: a polite live region.
  constructor(description, live) {
    this.description = description;
    this.live = live;
    this.text = '';
    this.first = '';
    this.keyPressed = false;
    this.wanted = false;
    this.announcedAt = -Infinity;
    this.timer = null;
  }

  // A new reading from the worker.
  update(text) {
    if (text === this.text) {
      return;
    }
    this.text = text;
    this.description.textContent = text;
    const first = firstLine(text);
    if (first !== this.first || this.keyPressed) {
      this.wanted = true;
      this.keyPressed = false;
    }
    this.first = first;
    this.schedule();
  }

  // A key of the face was pressed: the next reading is announced whatever its first line.
  key() {
    this.keyPressed = true;
  }

  schedule() {
    if (!this.wanted || this.timer !== null) {
      return;
    }
    const wait = this.announcedAt + ANNOUNCE_INTERVAL_MS - performance.now();
    if (wait <= 0) {
      this.announce();
      return;
    }
    this.timer = setTimeout(() => {
      this.timer = null;
      this.announce();
    }, wait);
  }

  announce() {
    this.wanted = false;
    this.announcedAt = performance.now();
    this.live.textContent = this.text;
  }

  // Puts the reading on the clipboard; resolves to the text copied.
  copy() {
    const text = this.text;
    return navigator.clipboard.writeText(text).then(() => text);
  }
}
