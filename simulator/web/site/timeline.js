// The timeline under the face: the session's journal from its first event point to the live one,
// with marks at power-on, screen changes, alarms and key presses, and a handle (a range input) to
// go back to any of its points. While the handle stands back the instrument holds and the page
// shows that moment; "Resume from here" goes on from it and drops what came later; "Live", the End
// key or letting go at the end goes back to the live instrument.
//
// Keys on the handle: Left and Right one event point, PageDown and PageUp (or Ctrl+Left and
// Ctrl+Right) one mark, Home the first point, End live. They are the handle's own: the instrument's
// knob keeps the arrows everywhere else.
//
// It draws itself into the element it is given and speaks to the worker through `send`; the page
// hands it the worker's timeline, view and live messages.

// Event points are 50 ms of the instrument's clock; the page is told so at start.
const DEFAULT_POINT_MS = 50;
// Marks drawn at most: beyond that the oldest are left off the track (they stay reachable by keys).
const MARKS_DRAWN = 600;
// The pointer is over a mark within this many pixels of it.
const MARK_REACH_PX = 4;

// "1:02.35": minutes and seconds of the instrument's clock at `point`.
export function pointTime(point, pointMs = DEFAULT_POINT_MS) {
  const hundredths = Math.round((point * pointMs) / 10);
  const minutes = Math.floor(hundredths / 6000);
  const seconds = (hundredths % 6000) / 100;
  return `${minutes}:${seconds.toFixed(2).padStart(5, '0')}`;
}

function element(tag, className, attributes = {}) {
  const made = document.createElement(tag);
  made.className = className;
  for (const [name, value] of Object.entries(attributes)) {
    made.setAttribute(name, value);
  }
  return made;
}

export class Timeline {
  // `container`: the element to draw into (shown once drawn). `send`: the worker's. `onSave`:
  // called by the "Save session as script" button.
  constructor(container, send, { onSave = null, pointMs = DEFAULT_POINT_MS } = {}) {
    this.container = container;
    this.send = send;
    this.pointMs = pointMs;
    this.first = 0;
    this.last = 0;
    this.marks = [];        // oldest first, within first..last
    this.viewing = null;    // the point shown while the instrument holds
    this.asked = null;      // a point asked for and not yet shown
    this.waiting = false;   // a view is on its way: the next is asked once it came
    this.draw(onSave);
    this.render();
  }

  draw(onSave) {
    const track = element('div', 'tl-track');
    this.markLayer = element('div', 'tl-marks', { 'aria-hidden': 'true' });
    this.handle = element('input', 'tl-handle', {
      type: 'range', min: '0', max: '0', step: '1', value: '0', 'aria-label': 'Timeline',
      'aria-describedby': 'timeline-keys', 'data-keeps-keys': '',
    });
    track.append(this.markLayer, this.handle);
    this.track = track;

    const bar = element('div', 'tl-bar');
    this.time = element('span', 'tl-time', { role: 'status', 'aria-label': 'Timeline position', 'aria-live': 'off' });
    this.live = element('button', 'btn tl-live', { type: 'button', title: 'Back to the live instrument. Keyboard on the timeline: End' });
    this.live.textContent = 'Live';
    this.resume = element('button', 'btn tl-resume', {
      type: 'button', title: 'Goes on from the moment shown; what came after it is dropped',
    });
    // On a phone "Resume" shows; its name is still the whole text.
    this.resume.innerHTML = 'Resume<span class="tl-narrow-hidden"> from here</span>';
    this.save = element('button', 'btn tl-save', {
      type: 'button',
      title: 'The session from power-on as a zr50-run script, with the frame it ends on and, after a live feed, its flight log',
    });
    // On a phone only its icon shows; its name is still the whole text.
    this.save.innerHTML = '<svg class="icon" aria-hidden="true"><use href="#i-save"/></svg><span class="tl-narrow-hidden">Save session as script</span>';
    const keys = element('span', 'visually-hidden', { id: 'timeline-keys' });
    keys.textContent = 'Left and Right: one event point; Page Up and Page Down: one mark; End: live.';
    bar.append(this.time, this.live, this.resume, ...(onSave !== null ? [this.save] : []), keys);
    this.container.replaceChildren(track, bar);
    this.container.hidden = false;

    this.handle.addEventListener('input', () => this.ask(Number(this.handle.value)));
    // Let go at the end: live again.
    this.handle.addEventListener('change', () => {
      if (Number(this.handle.value) >= this.last) {
        this.goLive();
      }
    });
    this.handle.addEventListener('keydown', (event) => this.key(event));
    // A click on a button does not take the focus (page.js); the handle keeps it for its keys.
    this.live.addEventListener('click', () => this.goLive());
    this.resume.addEventListener('click', () => {
      if (this.viewing !== null) {
        this.send({ type: 'timeline-resume' });
      }
    });
    this.save.addEventListener('click', () => onSave?.());
    // The mark under the pointer, with its time, as the track's tooltip.
    track.addEventListener('pointermove', (event) => {
      const mark = this.markNear(event.clientX);
      track.title = mark === null ? '' : `${pointTime(mark.point, this.pointMs)} ${mark.label}`;
    });
  }

  key(event) {
    const byMark = event.key === 'PageUp' || event.key === 'PageDown' || (event.ctrlKey && event.key.startsWith('Arrow'));
    const back = event.key === 'ArrowLeft' || event.key === 'ArrowDown' || event.key === 'PageDown';
    const on = event.key === 'ArrowRight' || event.key === 'ArrowUp' || event.key === 'PageUp';
    if (back || on) {
      this.send({ type: 'timeline-step', by: byMark ? 'mark' : 'point', direction: back ? -1 : 1 });
    } else if (event.key === 'Home') {
      this.ask(this.first);
    } else if (event.key === 'End') {
      this.goLive();
    } else {
      return;
    }
    // The handle moves when the point is shown, not by the browser's own step; and the arrows
    // are not the knob's here.
    event.preventDefault();
    event.stopPropagation();
  }

  // One view on its way at a time: a drag asks for the newest point only.
  ask(point) {
    this.asked = point;
    if (!this.waiting) {
      this.waiting = true;
      this.send({ type: 'timeline-view', point });
    }
  }

  goLive() {
    this.asked = null;
    this.send({ type: 'timeline-live' });
  }

  // ---- from the worker ----

  update({ first, last, marks, whole }) {
    this.first = first;
    this.last = last;
    this.marks = (whole ? marks : [...this.marks, ...marks]).filter((mark) => mark.point >= first && mark.point <= last);
    this.render();
  }

  shown(point) {
    this.viewing = point;
    this.waiting = false;
    if (this.asked !== null && this.asked !== point) {
      const next = this.asked;
      this.asked = null;
      this.ask(next);
      return;
    }
    this.asked = null;
    this.render();
  }

  // Live again; `resumed`: from the point shown, and the journal after it is gone.
  wentLive(resumed = false) {
    if (resumed && this.viewing !== null) {
      this.last = this.viewing;
      this.marks = this.marks.filter((mark) => mark.point <= this.last);
    }
    this.viewing = null;
    this.waiting = false;
    this.asked = null;
    this.render();
  }

  // ---- drawing ----

  // The labels of the marks at `point`, joined ("key F2, MAIN MENU"), or ''.
  labelsAt(point) {
    const labels = [];
    for (let i = this.marks.length - 1; i >= 0 && this.marks[i].point >= point; --i) {
      if (this.marks[i].point === point) {
        labels.unshift(this.marks[i].label);
      }
    }
    return labels.join(', ');
  }

  // Where `point` stands on the track, 0..1.
  fraction(point) {
    return this.last > this.first ? (point - this.first) / (this.last - this.first) : 1;
  }

  markNear(clientX) {
    const box = this.markLayer.getBoundingClientRect();
    let best = null;
    let bestDistance = MARK_REACH_PX;
    for (const mark of this.marks.slice(-MARKS_DRAWN)) {
      const distance = Math.abs(box.left + this.fraction(mark.point) * box.width - clientX);
      if (distance <= bestDistance) {
        best = mark;
        bestDistance = distance;
      }
    }
    return best;
  }

  render() {
    const empty = this.last === 0;
    const point = this.viewing ?? this.last;
    this.handle.min = String(this.first);
    this.handle.max = String(this.last);
    this.handle.value = String(point);
    this.handle.disabled = empty;
    const labels = this.labelsAt(point);
    const time = pointTime(point, this.pointMs);
    const said = `${time}, event point ${point}${labels !== '' ? `, ${labels}` : ''}${this.viewing === null ? ', live' : ''}`;
    this.handle.setAttribute('aria-valuetext', empty ? 'No journal yet' : said);
    this.time.textContent = empty ? 'Nothing yet: the journal starts at ON'
      : this.viewing === null ? `Live ${time}` : `${time} / ${pointTime(this.last, this.pointMs)}${labels !== '' ? ` \u00b7 ${labels}` : ''}`;
    this.container.classList.toggle('viewing', this.viewing !== null);
    this.live.disabled = this.viewing === null;
    this.resume.disabled = this.viewing === null;
    this.drawMarks();
  }

  drawMarks() {
    const drawn = this.marks.slice(-MARKS_DRAWN);
    const key = `${this.first}:${this.last}:${drawn.length}:${drawn.at(-1)?.point ?? 0}`;
    if (key === this.drawnKey) {
      return;
    }
    this.drawnKey = key;
    this.markLayer.replaceChildren(...drawn.map((mark) => {
      const tick = element('span', `tl-mark ${mark.kind}`);
      tick.style.left = `${(this.fraction(mark.point) * 100).toFixed(3)}%`;
      return tick;
    }));
  }
}
