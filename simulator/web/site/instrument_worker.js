// The instrument's own thread: the firmware and the core (zr50.js, zr50.wasm) and their pace.
// A hidden tab stops the page's animation frames and slows its timers, not a worker's, so the
// instrument keeps its 20 cycles a second in the background. The page owns the DOM and sends the
// inputs; what the worker posts after it has run something is worker_publish.js's, and how it reads
// and writes the module's memory module_memory.js's.
//
// The messages both ways, each with its fields, are the table in messages.js.
'use strict';

// The WebAssembly file is asked for before the loader's script, so the two come in together.
const wasmResponse = fetch('zr50.wasm');
importScripts('messages.js', 'zr50.js', 'module_memory.js', 'worker_publish.js', 'flightgear_link.js',
  'worker_timeline.js');

// The pace of the event points and the 100 ms blink timer, running from the moment the page
// opens, are the module's session's (the window's and zr50-run --paced's rule): a wake-up hands it
// the clock and it runs what is due, the blink ticks and the event points caught up after a stall.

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

let eventPoints = 0;  // taken since the page opened
let flightgear = null;  // the WebSocket to FlightGear's web server, while followed

// What goes to the page, as the message table has it.
function post(message, transfer = []) {
  postMessage(zr50Messages.check('toPage', message), transfer);
}

function restartPace() {
  zr50._zr50_pace_restart(speed, performance.now());
  timerInterval = -1;  // the timer starts again with the pace: its wake-ups meet the deadlines
}

function cycling() {
  return !held && !paused && viewing === null && zr50._zr50_power() !== powerOff;
}

function advance(count) {
  const taken = zr50._zr50_advance(count);
  eventPoints += taken;
  return taken;
}

// ---- the pace ----

// One repeating timer, armed again only when its interval changes. A timeout armed at every
// wake-up (60 a second at x60) leaves an object of the browser's own heap behind each time, which
// only the worker's rare full collections take: that heap grew by about 1 MB a minute. A wake-up
// runs what is due by the clock, so a late or early one costs no event point.
function schedule() {
  let interval = 0;
  if (!held && viewing === null) {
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
  'standard-day'() {
    const at = zr50._zr50_standard_day() >> 2;
    // Each moves its slider as a set point typed on the bench does.
    for (let channel = 0; channel < described.inputs.counts; ++channel) {
      post({ type: 'set-point', ok: true, channel, count: zr50.HEAP32[at + channel], held: false, message: '' });
    }
    postInputs(true, performance.now());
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
Object.assign(handlers, timelineHandlers);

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
  leaveViewFor(message.type);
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
    keptLines: described.keptLines, vsiNotZeroed: described.vsiNotZeroed, inputsAtEnds: described.inputsAtEnds,
    standardDay: described.standardDay });
  for (const message of early.splice(0)) {
    handle(message);
  }
  schedule();
}).catch(failed);
