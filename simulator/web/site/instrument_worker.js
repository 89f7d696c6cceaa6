// The instrument's own thread: the firmware and the core (zr50.js, zr50.wasm) and their pace.
// A hidden tab stops the page's animation frames and slows its timers, not a worker's, so the
// instrument keeps its 20 cycles a second in the background. The page owns the DOM and sends the
// inputs; this posts the 912-byte frame when it changed, the lamp when it changed, the sentences
// in batches and the replay's state.
//
// The messages both ways, each with its fields, are the table in messages.js.
'use strict';

// The WebAssembly file is asked for before the loader's script, so the two come in together.
const wasmResponse = fetch('zr50.wasm');
importScripts('messages.js', 'zr50.js', 'flightgear_link.js');

// The pace of the event points and the 100 ms blink timer, running from the moment the page
// opens, are the module's session's (the window's and zr50-run --paced's rule): a wake-up hands it
// the clock and it runs what is due, the blink ticks and the event points caught up after a stall.
// Five batches a second for the communication window; every cycle while a receiver listens.
const LINES_INTERVAL_MS = 200;
const REPLAY_STATE_INTERVAL_MS = 250;
const INPUTS_INTERVAL_MS = 250;
// A held run posts what it made every this many event points, so nothing piles up.
const HELD_RUN_CHUNK = 200;

let zr50 = null;
// What the module says of itself (zr50_describe), read once it is ready: the speeds, the codes of
// keys, power and zeroing by name, the frame's size and the layout of the arrays it returns, each
// a list of field names in order. No number of the core is written here.
let described = null;
let powerOff = -1;
const early = [];  // messages that came before the module was ready

// The tests' pages hold the instrument from the start: event points and blink ticks only on
// request, as zr50-run takes them.
let held = new URLSearchParams(self.location.search).has('test');
let paused = false;
let speed = 1;
let serialLive = false;
let timer = 0;
let timerInterval = 0;  // of the repeating timer that runs, 0 when none

let frameVersion = -1;
let frameOff = null;
let lampRed = -1;
let lines = [];
let linesPostedAt = 0;
let replayStatePostedAt = 0;
let replayWasActive = false;
let inputsPosted = [];
let inputsPostedAt = 0;
let eventPoints = 0;  // taken since the page opened
let flightgear = null;  // the WebSocket to FlightGear's web server, while followed
let flightgearPostedAt = 0;
const FLIGHTGEAR_STATUS_INTERVAL_MS = 250;
let zeroWatched = false;  // "Zero VSI at rest" runs: its end is told to the page

// What goes to the page, as the message table has it.
function post(message, transfer = []) {
  postMessage(zr50Messages.check('toPage', message), transfer);
}

function restartPace() {
  zr50._zr50_pace_restart(speed, performance.now());
  timerInterval = -1;  // the timer starts again with the pace: its wake-ups meet the deadlines
}

function cycling() {
  return !held && !paused && zr50._zr50_power() !== powerOff;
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
  if (!serialLive && lines.length > described.keptLines) {
    lines.splice(0, lines.length - described.keptLines);
  }
}

// One decoder for all of the module's texts: each one made is an object of the browser's own heap,
// which the worker's rare full collections alone take back.
const textDecoder = new TextDecoder();

// A text the module left in its result, `length` bytes (up to the NUL without one).
function resultText(length = null) {
  return textDecoder.decode(resultBytes(length));
}

// An array the module returned at `at` (in elements of `heap`) as {field: value}, by the field
// names the module described for it.
function record(heap, at, names) {
  return Object.fromEntries(names.map((name, i) => [name, heap[at + i]]));
}

function replayState() {
  const f = record(zr50.HEAP32, zr50._zr50_replay_state() >> 2, described.replayState);
  const kind = described.playedKinds[f.kind] ?? '';
  return {
    active: f.active === 1,
    nextMs: f.nextMs,
    durationMs: f.durationMs,
    ended: f.ended === 1,
    paused,
    held: [f.pressureHeld === 1, f.vsiHeld === 1, f.oatHeld === 1],
    counts: [f.pressureCount, f.vsiCount, f.oatCount],
    kind,
    // As the core says it: a replay's flight time or a profile's step and the time left in it,
    // then paused and the held inputs.
    text: f.active === 1 ? resultText(zr50._zr50_played_status(paused ? 1 : 0)) : '',
  };
}

// The inputs as counts and in units, for the bench's boxes; posted when the counts changed. Read
// in place, so a wake with nothing new makes no garbage. The module writes each value with its
// unit's places.
function postInputs(flush, now) {
  const at = zr50._zr50_inputs() >> 3;
  const f = zr50.HEAPF64;
  const countsGiven = described.inputs.counts;
  let unchanged = inputsPosted.length === countsGiven;
  for (let i = 0; unchanged && i < countsGiven; ++i) {
    unchanged = f[at + i] === inputsPosted[i];
  }
  if (unchanged || (!flush && now - inputsPostedAt < INPUTS_INTERVAL_MS)) {
    return;
  }
  const counts = Array.from(f.subarray(at, at + countsGiven));
  const texts = resultText(zr50._zr50_inputs_text()).split('\n');
  const units = {};
  described.inputs.units.forEach((unit, i) => {
    units[unit] = texts[i];
  });
  inputsPosted = counts;
  inputsPostedAt = now;
  post({ type: 'inputs', counts, units });
}

// `flush`: post the sentences now, whatever the batch interval.
function publish(flush) {
  const version = zr50._zr50_frame_version();
  // Off, the reading says "Off" though the frame stays as it was.
  const off = zr50._zr50_power() === 0;
  if (version !== frameVersion || off !== frameOff) {
    frameVersion = version;
    frameOff = off;
    const at = zr50._zr50_frame();
    const bytes = zr50.HEAPU8.slice(at, at + described.frameBytes);
    // The reading goes with its frame: the page's description changes with the picture. The
    // 912 bytes are copied, not transferred: a transfer list makes an options object in the
    // browser's heap at every frame, up to 60 a second.
    post({ type: 'frame', bytes, text: resultText(zr50._zr50_lcd_text()) });
  }
  const red = zr50._zr50_lamp_red();
  if (red !== lampRed) {
    lampRed = red;
    post({ type: 'lamp', red: red === 1 });
  }
  takeSentences();
  const now = performance.now();
  if (lines.length > 0 && (flush || serialLive || now - linesPostedAt >= LINES_INTERVAL_MS)) {
    post({ type: 'lines', sentences: lines });
    lines = [];
    linesPostedAt = now;
  }
  postInputs(flush, now);
  if (flightgear !== null && (flush || now - flightgearPostedAt >= FLIGHTGEAR_STATUS_INTERVAL_MS)) {
    post({ type: 'flightgear', text: resultText(zr50._zr50_fg_status()) });
    flightgearPostedAt = now;
  }
  postMemory();
  // The whole state (and a profile's text) only when it is posted: most wakes post none.
  const stateAt = zr50._zr50_replay_state() >> 2;
  const active = zr50.HEAP32[stateAt + described.replayState.indexOf('active')] === 1;
  if ((active || replayWasActive) && (flush || !active || now - replayStatePostedAt >= REPLAY_STATE_INTERVAL_MS)) {
    const state = replayState();
    post({ type: 'replay-state', state });
    replayStatePostedAt = now;
    replayWasActive = state.active;
  }
}

// The memory when it changed, for the page's storage; the end of a zeroing.
function postMemory() {
  const length = zr50._zr50_memory_changed();
  if (length > 0) {
    post({ type: 'memory', text: resultText(length), zeroed: zr50._zr50_vsi_zeroed() === 1 });
  }
  if (zeroWatched) {
    const state = described.zeroVsi[zr50._zr50_zero_vsi_state()];
    if (state !== 'running') {
      zeroWatched = false;
      post({ type: 'zero-vsi', state, message: resultText() });
    }
  }
}

// ---- the pace ----

// One repeating timer, armed again only when its interval changes. A timeout armed at every
// wake-up (60 a second at x60) leaves an object of the browser's own heap behind each time, which
// only the worker's rare full collections take: that heap grew by about 1 MB a minute. A wake-up
// runs what is due by the clock, so a late or early one costs no event point.
function schedule() {
  let interval = 0;
  if (!held) {
    const blinkMs = zr50._zr50_blink_period_ms();
    interval = cycling() ? Math.min(blinkMs, zr50._zr50_pace_start_interval_ms()) : blinkMs;
  }
  if (interval === timerInterval) {
    return;
  }
  clearInterval(timer);
  timer = interval > 0 ? setInterval(wake, interval) : 0;
  timerInterval = interval;
}

function wake() {
  eventPoints += zr50._zr50_wake(performance.now(), cycling() ? 1 : 0);
  publish(false);
  schedule();
}

function restartClocks() {
  restartPace();
  zr50._zr50_blink_restart(performance.now());
}

// ---- what comes from the page ----

// A chosen or dropped file handed to the module's `start` (a replay's or a profile's) unless its
// `refused` (by the core's limit on its size, before it is read): whether it was taken, else why
// not in the module's result. Its state follows at once, not at the next interval.
function startWithFile(start, refused, file) {
  const text = moduleText(file.name);
  let ok = false;
  if (refused(file.size, text) === 0) {
    const bytes = new Uint8Array(new FileReaderSync().readAsArrayBuffer(file));
    const data = zr50._malloc(Math.max(bytes.length, 1));
    zr50.HEAPU8.set(bytes, data);
    ok = start(data, bytes.length, text) === 1;
    zr50._free(data);
  }
  zr50._free(text);
  if (ok) {
    replayStatePostedAt = -Infinity;
  }
  return ok;
}

// A file that could not be read (gone since it was chosen, say), as the core words its refusal.
function unreadable(error, file, why) {
  const name = moduleText(file.name);
  const reason = moduleText(why.message);
  const text = resultText(error(name, reason));
  zr50._free(name);
  zr50._free(reason);
  return text;
}

function startReplay(file) {
  try {
    if (startWithFile(zr50._zr50_replay_start, zr50._zr50_replay_refused, file)) {
      post({ type: 'replay-started', tooltip: resultText(zr50._zr50_played_tooltip()) });
    } else {
      post({ type: 'replay-failed', message: resultText() });
    }
  } catch (error) {
    post({ type: 'replay-failed', message: unreadable(zr50._zr50_replay_error, file, error) });
  }
}

function startProfile(file) {
  try {
    if (startWithFile(zr50._zr50_profile_start, zr50._zr50_profile_refused, file)) {
      post({ type: 'profile-started', tooltip: resultText(zr50._zr50_played_tooltip()) });
    } else {
      post({ type: 'profile-failed', message: resultText() });
    }
  } catch (error) {
    post({ type: 'profile-failed', message: unreadable(zr50._zr50_profile_error, file, error) });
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
  const f = record(zr50.HEAP32, at, described.setPoint);
  post({
    type: 'set-point', ok: f.ok === 1, channel: f.channel, count: f.count, held: f.held === 1,
    message: f.messageLength > 0 ? resultText(f.messageLength) : '',
  });
  // The count it became, at once, so the bench never shows the value before it.
  postInputs(true, performance.now());
}

function resultBytes(length = null) {
  return bytesAt(zr50._zr50_result(), length);
}

// The module's bytes from `at`, `length` of them (up to the NUL without one).
function bytesAt(at, length = null) {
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
    restartPace();
  },
  off() {
    zr50._zr50_off();
  },
  key(m) {
    zr50._zr50_key(described.keys.indexOf(m.key));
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
    if (m.file instanceof File) {
      startReplay(m.file);
    }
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
    if (m.file instanceof File) {
      startProfile(m.file);
    }
  },
  'profile-stop'() {
    zr50._zr50_profile_stop();
  },
  flightgear(m) {
    stopFlightgear();
    const host = moduleText(String(m.host));
    const ok = zr50._zr50_fg_start(host) === 1;
    zr50._free(host);
    const answer = resultText();
    if (!ok) {
      post({ type: 'flightgear-failed', message: answer });
      return;
    }
    const subscriptions = resultText(zr50._zr50_fg_subscriptions()).split('\n').filter((line) => line !== '');
    flightgear = new FlightgearLink(zr50, answer, subscriptions);
  },
  'flightgear-stop'() {
    stopFlightgear();
  },
  memory(m) {
    const text = moduleText(String(m.text));
    const taken = zr50._zr50_memory_restore(text, new TextEncoder().encode(String(m.text)).length) === 1;
    zr50._free(text);
    if (!taken) {
      post({ type: 'memory-note', note: resultText() });
    }
    post({ type: 'memory', text: String(m.text), zeroed: zr50._zr50_vsi_zeroed() === 1 });
  },
  'zero-vsi'() {
    if (zr50._zr50_zero_vsi_start() === 1) {
      zeroWatched = true;
    } else {
      post({ type: 'zero-vsi', state: 'refused', message: resultText() });
    }
  },
  forget() {
    zr50._zr50_memory_forget();
  },
  pause(m) {
    paused = Boolean(m.paused);
    restartPace();
    // The strip's text says it too: it goes first, so the page never shows the pause without it.
    if (replayWasActive) {
      const state = replayState();
      post({ type: 'replay-state', state });
      replayWasActive = state.active;
    }
    post({ type: 'paused', paused });
  },
  step() {
    if (paused && zr50._zr50_power() !== powerOff) {
      advance(1);
    }
  },
  speed(m) {
    if (described.speeds.includes(m.factor)) {
      speed = m.factor;
      // The next event point comes one new period after now, not at the old deadline.
      restartPace();
    }
  },
  serial(m) {
    serialLive = Boolean(m.live);
  },
  line(m) {
    const parity = String(m.parity);
    const named = zr50._zr50_line_text(m.baudRate | 0, m.dataBits | 0, parity.length === 1 ? parity.charCodeAt(0) : 0,
      m.stopBits | 0) === 1;
    post({ type: 'line', text: named ? resultText() : '', message: named ? '' : resultText() });
  },
  png(m) {
    const bytes = resultBytes(zr50._zr50_frame_png(2));
    post({ type: 'png', purpose: m.purpose, bytes }, [bytes.buffer]);
  },
  report(m) {
    const date = moduleText(String(m.date));
    const line = moduleText(String(m.line));
    const bytes = resultBytes(zr50._zr50_report_html(date, line));
    zr50._free(date);
    zr50._free(line);
    post({ type: 'report', bytes }, [bytes.buffer]);
  },
  hold(m) {
    held = Boolean(m.held);
    restartClocks();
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
      post({ type: 'recording', running: true });
    } else {
      post({ type: 'record-failed', message: recordFailure() });
    }
  },
  'record-stop'() {
    const points = zr50._zr50_record_event_points();
    const running = zr50._zr50_recording() === 1;
    const length = zr50._zr50_record_stop();
    if (length < 0) {
      // A recording that ran and could not be finished is lost: the page says so.
      post(running ? { type: 'record-failed', message: recordFailure() } : { type: 'recording', running: false });
      return;
    }
    const at = zr50._zr50_record_gif();
    const bytes = zr50.HEAPU8.slice(at, at + length);
    zr50._zr50_record_release();
    post({ type: 'gif', bytes, seconds: (points * zr50._zr50_event_point_ms()) / 1000 }, [bytes.buffer]);
  },
};

// Why the recorder could not start or finish the GIF, as the core says it.
function recordFailure() {
  return textDecoder.decode(bytesAt(zr50._zr50_record_failure()));
}

function stopFlightgear() {
  if (flightgear !== null) {
    flightgear.stop();
    flightgear = null;
    zr50._zr50_fg_stop();
    post({ type: 'flightgear', text: '' });
  }
}

function handle(message) {
  const handler = Object.hasOwn(handlers, message.type) ? handlers[message.type] : null;
  if (handler === null) {
    return;
  }
  handler(message);
  const answers = message.id !== undefined;
  publish(answers || message.type === 'step');
  if (answers) {
    post({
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
  post({ type: 'failed', message: String(error && error.message ? error.message : error) });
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
  described = JSON.parse(resultText(zr50._zr50_describe()));
  powerOff = described.power.indexOf('off');
  zr50Messages.checkHandled('toWorker', Object.keys(handlers));
  zr50._zr50_init();
  restartClocks();
  post({ type: 'ready', speeds: described.speeds, sliders: described.sliders, line: described.line,
    keptLines: described.keptLines, vsiNotZeroed: described.vsiNotZeroed });
  for (const message of early.splice(0)) {
    handle(message);
  }
  schedule();
}).catch(failed);
