// The instrument's own thread: the firmware and the core (zr50.js, zr50.wasm) and their pace.
// A hidden tab stops the page's animation frames and slows its timers, not a worker's, so the
// instrument keeps its 20 cycles a second in the background. The page owns the DOM and sends the
// inputs; this posts the 912-byte frame when it changed, the lamp when it changed, the sentences
// in batches and the replay's state.
//
// From the page: on, off, key {key}, slider {which, value}, calibrate {checked},
// keyfast {checked}, replay {name, bytes}, replay-stop, pause {paused}, step, speed {factor},
// serial {live}, png {purpose}, record, record-stop, set {value, unit}, profile {name, bytes}, profile-stop; and for
// tests, which need event-point-exact moments as zr50-run has them: hold {held} (no event point
// or blink tick but on request), run {count}, tick {count}, state. Those three answer
// done {id, ...}.
// To the page: ready, frame {bytes}, lamp {red}, lines {sentences}, replay-state {...} (of a replay
// or a profile), replay-started {name, notes}, replay-failed {message}, profile-started {name},
// profile-failed {message}, set-point {ok, channel, count, held, message}, inputs {counts,
// units: {ft, m, hPa, inHg, fpm, C, F}} when they changed, paused {paused}, png {purpose, bytes},
// recording {running}, gif {bytes, seconds}, record-failed {message}, done {id, ...};
// failed {message} when the module cannot be loaded.
'use strict';

// The WebAssembly file is asked for before the loader's script, so the two come in together.
const wasmResponse = fetch('zr50.wasm');
importScripts('zr50.js');

const CYCLE_MS = 50;    // 20 event points a second; the filters count cycles
const BLINK_MS = 100;   // the blink timer, running from the moment the page opens
const SPEEDS = [1, 2, 5, 10, 30, 60];
// Bounds one wake-up's work at x60 (4 ms of timer granularity is about 5 event points).
const MOST_EVENT_POINTS_PER_WAKE = 32;
// After a stall (a debugger, a suspended machine) the pace starts again from now instead of
// racing to catch up.
const LONGEST_BACKLOG_MS = 250;
// Five batches a second for the communication window; every cycle while a receiver listens.
const LINES_INTERVAL_MS = 200;
const REPLAY_STATE_INTERVAL_MS = 250;
const INPUTS_INTERVAL_MS = 250;
// A held run posts what it made every this many event points, so nothing piles up.
const HELD_RUN_CHUNK = 200;
const KEPT_LINES = 1000;
const FRAME_BYTES = 912;  // 114 columns x 8 pages

const KEY_CODES = { centre: 0, cw: 1, ccw: 2, f1: 3, f2: 4 };
const POWER_OFF = 0;
const REPLAY_FIELDS = 11;
const PLAYED_KINDS = ['replay', 'profile', 'ramp'];
const SET_FIELDS = 5;
// zr50_inputs' units after the three counts, in its order.
const INPUT_UNITS = ['ft', 'm', 'hPa', 'inHg', 'fpm', 'C', 'F'];

let zr50 = null;
const early = [];  // messages that came before the module was ready

// The tests' pages hold the instrument from the start: event points and blink ticks only on
// request, as zr50-run takes them.
let held = new URLSearchParams(self.location.search).has('test');
let paused = false;
let speed = 1;
let serialLive = false;
let nextCycleDue = 0;
let nextBlinkDue = 0;
let timer = 0;

let frameVersion = -1;
let lampRed = -1;
let lines = [];
let linesPostedAt = 0;
let replayStatePostedAt = 0;
let replayWasActive = false;
let inputsPosted = [NaN, NaN, NaN];
let inputsPostedAt = 0;
let eventPoints = 0;  // taken since the page opened

function period() {
  return CYCLE_MS / speed;
}

function cycling() {
  return !held && !paused && zr50._zr50_power() !== POWER_OFF;
}

function advance(count) {
  const taken = zr50._zr50_advance(count);
  eventPoints += taken;
  return taken;
}

// ---- what goes to the page ----

// One char a byte, made at once rather than a char at a time (a sentence is at most 56 bytes).
function latin1(bytes, start, end) {
  return String.fromCharCode.apply(null, bytes.subarray(start, end));
}

function takeSentences() {
  const length = zr50._zr50_sentences_length();
  if (length === 0) {
    return;
  }
  const at = zr50._zr50_sentences();
  const bytes = zr50.HEAPU8;
  let start = at;
  for (let i = at; i < at + length; ++i) {
    if (bytes[i] === 0) {
      lines.push(latin1(bytes, start, i));
      start = i + 1;
    }
  }
  zr50._zr50_sentences_clear();
  // Without a receiver only the newest lines can ever be shown.
  if (!serialLive && lines.length > KEPT_LINES) {
    lines.splice(0, lines.length - KEPT_LINES);
  }
}

// A text the module left in its result, `length` bytes (up to the NUL without one).
function resultText(length = null) {
  return new TextDecoder().decode(resultBytes(length));
}

function replayState() {
  const at = zr50._zr50_replay_state() >> 2;
  const f = zr50.HEAP32.subarray(at, at + REPLAY_FIELDS);
  const kind = PLAYED_KINDS[f[10]] ?? '';
  return {
    active: f[0] === 1,
    nextMs: f[1],
    durationMs: f[2],
    ended: f[3] === 1,
    held: [f[4] === 1, f[5] === 1, f[6] === 1],
    counts: [f[7], f[8], f[9]],
    kind,
    // A profile says its step and the time left in it.
    text: kind === 'profile' ? resultText(zr50._zr50_profile_status()) : '',
  };
}

// The inputs as counts and in units, for the bench's boxes; posted when the counts changed. Read
// in place, so a wake with nothing new makes no garbage.
function postInputs(flush, now) {
  const at = zr50._zr50_inputs() >> 3;
  const f = zr50.HEAPF64;
  const unchanged = f[at] === inputsPosted[0] && f[at + 1] === inputsPosted[1] && f[at + 2] === inputsPosted[2];
  if (unchanged || (!flush && now - inputsPostedAt < INPUTS_INTERVAL_MS)) {
    return;
  }
  const counts = [f[at], f[at + 1], f[at + 2]];
  const units = {};
  INPUT_UNITS.forEach((unit, i) => {
    units[unit] = f[at + 3 + i];
  });
  inputsPosted = counts;
  inputsPostedAt = now;
  postMessage({ type: 'inputs', counts, units });
}

// `flush`: post the sentences now, whatever the batch interval.
function publish(flush) {
  const version = zr50._zr50_frame_version();
  if (version !== frameVersion) {
    frameVersion = version;
    const at = zr50._zr50_frame();
    const bytes = zr50.HEAPU8.slice(at, at + FRAME_BYTES);
    postMessage({ type: 'frame', bytes }, [bytes.buffer]);
  }
  const red = zr50._zr50_lamp_red();
  if (red !== lampRed) {
    lampRed = red;
    postMessage({ type: 'lamp', red: red === 1 });
  }
  takeSentences();
  const now = performance.now();
  if (lines.length > 0 && (flush || serialLive || now - linesPostedAt >= LINES_INTERVAL_MS)) {
    postMessage({ type: 'lines', sentences: lines });
    lines = [];
    linesPostedAt = now;
  }
  postInputs(flush, now);
  // The whole state (and a profile's text) only when it is posted: most wakes post none.
  const stateAt = zr50._zr50_replay_state() >> 2;
  const active = zr50.HEAP32[stateAt] === 1;
  if ((active || replayWasActive) && (flush || !active || now - replayStatePostedAt >= REPLAY_STATE_INTERVAL_MS)) {
    const state = replayState();
    postMessage({ type: 'replay-state', state });
    replayStatePostedAt = now;
    replayWasActive = state.active;
  }
}

// ---- the pace ----

function schedule() {
  clearTimeout(timer);
  timer = 0;
  if (held) {
    return;
  }
  const due = cycling() ? Math.min(nextBlinkDue, nextCycleDue) : nextBlinkDue;
  timer = setTimeout(wake, Math.max(0, due - performance.now()));
}

function wake() {
  const now = performance.now();
  if (now - nextBlinkDue > LONGEST_BACKLOG_MS) {
    nextBlinkDue = now;
  }
  while (nextBlinkDue <= now) {
    zr50._zr50_tick(1);
    nextBlinkDue += BLINK_MS;
  }
  if (cycling()) {
    const p = period();
    if (now - nextCycleDue > LONGEST_BACKLOG_MS) {
      nextCycleDue = now;
    }
    // A timer may fire a little early: within a tenth of a period counts as due.
    for (let ran = 0; ran < MOST_EVENT_POINTS_PER_WAKE && nextCycleDue <= now + p / 10; ++ran) {
      nextCycleDue += p;
      if (advance(1) === 0) {
        break;
      }
    }
  }
  publish(false);
  schedule();
}

function restartPace() {
  const now = performance.now();
  nextCycleDue = now + period();
  nextBlinkDue = now + BLINK_MS;
}

// ---- what comes from the page ----

// A file's bytes and name handed to the module's `start` (a replay's or a profile's): whether it
// was taken. Its state follows at once, not at the next interval.
function startWithFile(start, name, buffer) {
  const bytes = new Uint8Array(buffer);
  const data = zr50._malloc(Math.max(bytes.length, 1));
  const text = moduleText(name);
  zr50.HEAPU8.set(bytes, data);
  const ok = start(data, bytes.length, text) === 1;
  zr50._free(data);
  zr50._free(text);
  if (ok) {
    replayStatePostedAt = -Infinity;
  }
  return ok;
}

function startReplay(name, buffer) {
  if (startWithFile(zr50._zr50_replay_start, name, buffer)) {
    postMessage({ type: 'replay-started', name, notes: resultText(zr50._zr50_replay_notes()) });
  } else {
    postMessage({ type: 'replay-failed', message: resultText() });
  }
}

function startProfile(name, buffer) {
  if (startWithFile(zr50._zr50_profile_start, name, buffer)) {
    postMessage({ type: 'profile-started', name });
  } else {
    postMessage({ type: 'profile-failed', message: resultText() });
  }
}

// Text for the module, NUL-terminated, in memory it must free.
function moduleText(text) {
  const bytes = new TextEncoder().encode(`${text}\0`);
  const at = zr50._malloc(bytes.length);
  zr50.HEAPU8.set(bytes, at);
  return at;
}

function setPoint(value, unit) {
  const text = moduleText(unit);
  const at = zr50._zr50_set_point(value, text) >> 2;
  zr50._free(text);
  const f = zr50.HEAP32.slice(at, at + SET_FIELDS);
  postMessage({
    type: 'set-point', ok: f[0] === 1, channel: f[1], count: f[2], held: f[3] === 1,
    message: f[4] > 0 ? resultText(f[4]) : '',
  });
  // The count it became, at once, so the bench never shows the value before it.
  postInputs(true, performance.now());
}

function resultBytes(length = null) {
  const at = zr50._zr50_result();
  let end = at;
  if (length === null) {
    while (zr50.HEAPU8[end] !== 0) {
      ++end;
    }
  } else {
    end = at + length;
  }
  return zr50.HEAPU8.slice(at, end);
}

function heldRun(count) {
  let left = count;
  while (left > 0) {
    const chunk = Math.min(left, HELD_RUN_CHUNK);
    const taken = advance(chunk);
    publish(true);
    if (taken < chunk) {
      break;
    }
    left -= chunk;
  }
}

const handlers = {
  on() {
    zr50._zr50_on();
    // The pace starts over with the power-on sequence, as the window's timer does.
    nextCycleDue = performance.now() + period();
  },
  off() {
    zr50._zr50_off();
  },
  key(m) {
    zr50._zr50_key(Object.hasOwn(KEY_CODES, m.key) ? KEY_CODES[m.key] : -1);
  },
  slider(m) {
    zr50._zr50_slider(m.which | 0, m.value | 0);
  },
  calibrate(m) {
    zr50._zr50_calibrate(m.checked ? 1 : 0);
  },
  keyfast(m) {
    zr50._zr50_keyfast(m.checked ? 1 : 0);
  },
  replay(m) {
    startReplay(String(m.name), m.bytes);
  },
  'replay-stop'() {
    zr50._zr50_replay_stop();
  },
  set(m) {
    if (Number.isFinite(m.value)) {
      setPoint(m.value, String(m.unit));
    }
  },
  profile(m) {
    startProfile(String(m.name), m.bytes);
  },
  'profile-stop'() {
    zr50._zr50_profile_stop();
  },
  pause(m) {
    paused = Boolean(m.paused);
    nextCycleDue = performance.now() + period();
    postMessage({ type: 'paused', paused });
  },
  step() {
    if (paused && zr50._zr50_power() !== POWER_OFF) {
      advance(1);
    }
  },
  speed(m) {
    if (SPEEDS.includes(m.factor)) {
      speed = m.factor;
      // The next event point comes one new period after now, not at the old deadline.
      nextCycleDue = performance.now() + period();
    }
  },
  serial(m) {
    serialLive = Boolean(m.live);
  },
  png(m) {
    const bytes = resultBytes(zr50._zr50_frame_png(2));
    postMessage({ type: 'png', purpose: m.purpose, bytes }, [bytes.buffer]);
  },
  hold(m) {
    held = Boolean(m.held);
    restartPace();
  },
  run(m) {
    heldRun(Math.max(0, m.count | 0));
  },
  tick(m) {
    zr50._zr50_tick(Math.max(0, m.count | 0));
  },
  state() {},
  record() {
    if (zr50._zr50_record_start() === 1) {
      postMessage({ type: 'recording', running: true });
    } else {
      postMessage({ type: 'record-failed', message: 'the GIF cannot be started' });
    }
  },
  'record-stop'() {
    const points = zr50._zr50_record_event_points();
    const length = zr50._zr50_record_stop();
    if (length < 0) {
      postMessage({ type: 'recording', running: false });
      return;
    }
    const at = zr50._zr50_record_gif();
    const bytes = zr50.HEAPU8.slice(at, at + length);
    zr50._zr50_record_release();
    postMessage({ type: 'gif', bytes, seconds: points * CYCLE_MS / 1000 }, [bytes.buffer]);
  },
};

function handle(message) {
  const handler = Object.hasOwn(handlers, message.type) ? handlers[message.type] : null;
  if (handler === null) {
    return;
  }
  handler(message);
  const answers = message.id !== undefined;
  publish(answers || message.type === 'step');
  if (answers) {
    postMessage({
      type: 'done',
      id: message.id,
      power: zr50._zr50_power(),
      eventPoints,
      time: performance.now(),
    });
  }
  schedule();
}

self.onmessage = (event) => {
  if (zr50 === null) {
    early.push(event.data);
  } else {
    handle(event.data);
  }
};

function failed(error) {
  postMessage({ type: 'failed', message: String(error && error.message ? error.message : error) });
}

// Compiled while it streams in; Emscripten's loader would only start the fetch once it runs.
// A server that does not call it application/wasm gets it compiled from its bytes.
function instantiateWasm(imports, done) {
  WebAssembly.instantiateStreaming(wasmResponse, imports)
    .catch(() => fetch('zr50.wasm').then((response) => response.arrayBuffer()).then((bytes) => WebAssembly.instantiate(bytes, imports)))
    .then((result) => done(result.instance, result.module), failed);
  return {};
}

createZr50({ instantiateWasm }).then((module) => {
  zr50 = module;
  zr50._zr50_init();
  restartPace();
  postMessage({ type: 'ready' });
  for (const message of early.splice(0)) {
    handle(message);
  }
  schedule();
}, failed);
