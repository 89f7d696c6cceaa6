// What the instrument's worker posts to the page after it has run something: the frame when it
// changed (with the LCD read as text), the lamp when it changed, the sentences in batches, the
// inputs (and whether they stand at the converter's ends), FlightGear's line, the instrument's
// memory, the end of a zeroing and the state of what plays. Loaded into the worker with importScripts; its state below is the worker's too (a start
// posts the state of what plays at once, a zeroing is watched from its start).
'use strict';

// Five batches a second for the communication window; every cycle while a receiver listens.
const LINES_INTERVAL_MS = 200;
const REPLAY_STATE_INTERVAL_MS = 250;
const INPUTS_INTERVAL_MS = 250;
const FLIGHTGEAR_STATUS_INTERVAL_MS = 250;

let frameVersion = -1;
let frameOff = null;
let lampRed = -1;
let lines = [];
let linesPostedAt = 0;
let replayStatePostedAt = 0;
let replayWasActive = false;
let inputsPosted = [];
let inputsPostedAt = 0;
let flightgearPostedAt = 0;
let zeroWatched = false;  // "Zero VSI at rest" runs: its end is told to the page
let atEndsPosted = null;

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

// The frame when it changed, and the lamp.
function publishFrame() {
  const version = zr50._zr50_frame_version();
  // Off, the reading says "Off" though the frame stays as it was.
  const off = zr50._zr50_power() === powerOff;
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
}

// `flush`: post the sentences now, whatever the batch interval.
function publish(flush) {
  const now = performance.now();
  publishTimeline(flush, now);
  // A past moment of the timeline is on show: the live frame and lamp wait for its end.
  if (viewing === null) {
    publishFrame();
  }
  takeSentences();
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
  postAtEnds();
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

// Whether the instrument is on with every input at an end of the converter, when that changes:
// the page then offers a standard day.
function postAtEnds() {
  const atEnds = zr50._zr50_power() !== powerOff && zr50._zr50_inputs_at_ends() === 1;
  if (atEnds !== atEndsPosted) {
    atEndsPosted = atEnds;
    post({ type: 'inputs-at-ends', atEnds });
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
