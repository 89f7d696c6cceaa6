// The timeline's side of the instrument's worker: the journal's span and marks posted as they
// grow, a past event point viewed while the instrument holds, the steps by one point or one mark,
// back to live, and the instrument going on from the point viewed. Loaded into the worker with
// importScripts; the worker merges its handlers into its own, and its state below is the worker's
// too (the pace asks `viewing`, publishing calls publishTimeline).
'use strict';

const TIMELINE_INTERVAL_MS = 250;

// The point shown while the instrument holds; null while live.
let viewing = null;
// What the page was last told of the span; its marks up to postedLast.
let postedFirst = -1;
let postedLast = -1;
let timelinePostedAt = 0;

// { first, last, now } by the names the module gives.
function journalSpan() {
  return record(zr50.HEAPF64, zr50._zr50_journal_span() >> 3, described.journalSpan);
}

// "POINT\tKIND\tLABEL" lines from the module as marks.
function journalMarks(from) {
  const length = zr50._zr50_journal_marks(from);
  if (length === 0) {
    return [];
  }
  return resultText(length).split('\n').filter((line) => line !== '').map((line) => {
    const [point, kind, label] = line.split('\t');
    return { point: Number(point), kind, label };
  });
}

// The span when it changed, with the marks the page has not had; all of them again once the
// journal was cut short or started again (`whole`).
function publishTimeline(flush, now) {
  const { first, last, now: live } = journalSpan();
  if (first === postedFirst && last === postedLast) {
    return;
  }
  if (!flush && now - timelinePostedAt < TIMELINE_INTERVAL_MS) {
    return;
  }
  const whole = last < postedLast || first > postedLast || first < postedFirst;
  const marks = journalMarks(whole ? first : postedLast + 1);
  postedFirst = first;
  postedLast = last;
  timelinePostedAt = now;
  post({ type: 'timeline', first, last, now: live, marks, whole });
}

function showView(point) {
  if (zr50._zr50_journal_view(point) !== 1) {
    return;
  }
  if (viewing === null) {
    // The instrument holds: no event point and no blink tick until it goes live again.
    clearInterval(timer);
    timer = 0;
    timerInterval = 0;
  }
  viewing = point;
  const at = zr50._zr50_journal_view_frame();
  const bytes = zr50.HEAPU8.slice(at, at + described.frameBytes);
  const text = resultText(zr50._zr50_journal_view_text());
  const length = zr50._zr50_journal_view_lines();
  const lines = [];
  const data = zr50.HEAPU8;
  const start = zr50._zr50_result();
  for (let i = start, from = start; i < start + length; ++i) {
    if (data[i] === 0) {
      lines.push(latin1(data, from, i));
      from = i + 1;
    }
  }
  post({ type: 'view', point, bytes, text, red: zr50._zr50_journal_view_lamp_red() === 1, lines });
}

// Back to the live instrument: its frame and lamp are posted again, and its clocks start over
// from now, as after a pause.
function goLive(resumed) {
  viewing = null;
  frameVersion = -1;
  lampRed = -1;
  restartClocks();
  const at = zr50._zr50_inputs() >> 3;
  const counts = Array.from(zr50.HEAPF64.subarray(at, at + described.inputs.counts));
  post({ type: 'live', resumed, counts, calibrate: zr50._zr50_calibrate_checked() === 1,
    keyfast: zr50._zr50_keyfast_checked() === 1 });
}

function clampToSpan(point) {
  const { first, last } = journalSpan();
  return Math.min(Math.max(Math.round(point), first), last);
}

// What the user does to the live instrument ends a view first: it acts on the live state.
const LIVE_INPUTS = new Set(['on', 'off', 'key', 'slider', 'calibrate', 'keyfast', 'replay', 'flightgear', 'set',
  'profile', 'memory', 'zero-vsi', 'forget', 'step', 'run', 'tick', 'pause', 'speed']);

function leaveViewFor(type) {
  if (viewing !== null && LIVE_INPUTS.has(type)) {
    goLive(false);
  }
}

const timelineHandlers = {
  'timeline-view'(m) {
    if (Number.isFinite(m.point) && !zr50Journal.empty()) {
      showView(clampToSpan(m.point));
    }
  },
  'timeline-step'(m) {
    if (zr50Journal.empty()) {
      return;
    }
    const { last } = journalSpan();
    const from = viewing ?? last;
    const direction = m.direction < 0 ? -1 : 1;
    let to = from + direction;
    if (m.by === 'mark') {
      const mark = zr50._zr50_journal_mark_step(from, direction);
      to = mark >= 0 ? mark : direction < 0 ? from : last;
    }
    showView(clampToSpan(to));
  },
  'save-script'(m) {
    saveScript(String(m.name), String(m.date));
  },
  'timeline-live'() {
    if (viewing !== null) {
      goLive(false);
    }
  },
  'timeline-resume'() {
    if (viewing === null) {
      return;
    }
    if (zr50._zr50_journal_resume(viewing) !== 1) {
      post({ type: 'timeline-failed', message: resultText() });
      return;
    }
    // What drove the inputs then cannot be put back: a followed FlightGear is let go too.
    stopFlightgear();
    goLive(true);
    postedLast = -1;
  },
};

// The session as a script and the files beside it, each as bytes; or why it cannot be written.
function saveScript(name, date) {
  const nameText = moduleText(name);
  const dateText = moduleText(date);
  const count = zr50._zr50_session_script(nameText, dateText);
  zr50._free(nameText);
  zr50._free(dateText);
  if (count === 0) {
    post({ type: 'script-failed', message: resultText() });
    return;
  }
  const parts = [];
  for (let i = 0; i < count; ++i) {
    const partName = resultText(zr50._zr50_session_script_name(i));
    const at = zr50._zr50_session_script_data(i);
    parts.push({ name: partName, bytes: zr50.HEAPU8.slice(at, at + zr50._zr50_session_script_length(i)) });
  }
  zr50._zr50_session_script_release();
  post({ type: 'script', parts }, parts.map((part) => part.bytes.buffer));
}

const zr50Journal = {
  empty: () => journalSpan().last === 0,
};
