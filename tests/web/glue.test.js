// The WebAssembly module on its own, in node without a browser: the same script of inputs, given
// to it through the glue the page's worker calls, gives exactly the frames and sentences that the
// native zr50-run prints for that script.
import assert from 'node:assert/strict';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import os from 'node:os';
import path from 'node:path';
import { after, before, test } from './support/deadlines.js';
import { EXAMPLE_FLIGHT, SITE_DIR } from './support/paths.js';
import { runScript } from './support/zr50_run.js';

const KEYS = { select: 0, cw: 1, ccw: 2, f1: 3, f2: 4 };
const SLIDERS = { pressure: 0, vsi: 1, oat: 2 };

let zr50;
before(async () => {
  const createZr50 = createRequire(import.meta.url)(path.join(SITE_DIR, 'zr50.js'));
  zr50 = await createZr50();
});
// A check-point profile for the bench's script, given to both as a file.
const scratch = mkdtempSync(path.join(os.tmpdir(), 'zr50-glue-'));
const BENCH_PROFILE = path.join(scratch, 'bench.profile');
writeFileSync(BENCH_PROFILE, 'hold 400 ft 2 s\nramp to 1500 ft at 4000 fpm\nhold 1500 ft 2 s\nramp to 300 m at 5 m/s\n');
after(() => {
  rmSync(scratch, { recursive: true, force: true });
});

function text(at, length) {
  return Buffer.from(zr50.HEAPU8.subarray(at, at + length)).toString('latin1');
}

function frameText() {
  const length = zr50._zr50_frame_text();
  return text(zr50._zr50_result(), length);
}

function takeSentences(into) {
  const length = zr50._zr50_sentences_length();
  if (length > 0) {
    into.push(...text(zr50._zr50_sentences(), length).split('\0').slice(0, -1));
    zr50._zr50_sentences_clear();
  }
}

// A file's bytes and name handed to `start` (the replay's or the profile's).
function startWithFile(start, file) {
  const bytes = readFileSync(file);
  const name = Buffer.from(`${path.basename(file)}\0`);
  const data = zr50._malloc(bytes.length);
  const nameAt = zr50._malloc(name.length);
  zr50.HEAPU8.set(bytes, data);
  zr50.HEAPU8.set(name, nameAt);
  const ok = start(data, bytes.length, nameAt);
  zr50._free(data);
  zr50._free(nameAt);
  return ok;
}

const startReplay = (file) => startWithFile(zr50._zr50_replay_start, file);
const startProfile = (file) => startWithFile(zr50._zr50_profile_start, file);

// Returns zr50_set_point's answer: [known, channel, count, held, message length].
function setPoint(value, unit) {
  const word = Buffer.from(`${unit}\0`);
  const at = zr50._malloc(word.length);
  zr50.HEAPU8.set(word, at);
  const answer = Array.from(zr50.HEAP32.subarray(zr50._zr50_set_point(value, at) >> 2).slice(0, 5));
  zr50._free(at);
  return answer;
}

// The script's commands as the page's worker carries them out: one glue call each.
function runInModule(lines) {
  const frames = [];
  const sentences = [];
  zr50._zr50_init();
  for (const line of lines) {
    const [command, a, b, c] = line.split(' ');
    switch (command) {
      case 'on': zr50._zr50_on(); break;
      case 'off': zr50._zr50_off(); break;
      case 'key': zr50._zr50_key(KEYS[a]); break;
      case 'slider': zr50._zr50_slider(SLIDERS[a], Number(b)); break;
      case 'calibrate': zr50._zr50_calibrate(a === 'on' ? 1 : 0); break;
      case 'keyfast': zr50._zr50_keyfast(a === 'on' ? 1 : 0); break;
      case 'tick': zr50._zr50_tick(Number(a ?? 1)); break;
      case 'run': zr50._zr50_advance(Number(a)); break;
      case 'frame': frames.push(frameText()); break;
      case 'replay':
        if (a === 'off') {
          zr50._zr50_replay_stop();
        } else {
          assert.equal(startReplay(a), 1, `replay ${a}`);
        }
        break;
      case 'set': assert.equal(setPoint(Number(b), c)[0], 1, line); break;
      case 'profile':
        if (a === 'off') {
          zr50._zr50_profile_stop();
        } else {
          assert.equal(startProfile(a), 1, `profile ${a}`);
        }
        break;
      default: throw new Error(`no such command in these scripts: ${command}`);
    }
    takeSentences(sentences);
  }
  return { frames, sentences };
}

const SCRIPTS = {
  'the splash and the altimeter page': ['on', 'frame', 'run 40', 'frame', 'run 39', 'frame', 'run 1', 'frame', 'run 20', 'frame'],
  'sliders move the readings': [
    'slider vsi 2000', 'on', 'slider pressure 3346', 'run 100', 'frame', 'slider pressure 3000', 'run 60', 'frame',
    'key f2', 'run 2', 'slider vsi 1500', 'run 40', 'frame', 'key f2', 'run 2', 'key f2', 'run 2', 'slider oat 2300',
    'run 20', 'frame',
  ],
  'keys through the main menu': [
    'slider vsi 2000', 'on', 'run 90', 'key select', 'run 2', 'frame', 'key cw', 'run 2', 'key cw', 'run 2', 'frame',
    'key select', 'run 2', 'frame', 'key f1', 'run 2', 'frame', 'key ccw', 'run 1', 'key f2', 'run 2', 'frame',
  ],
  'KeyFast turns the knob ten steps a click': [
    'keyfast on', 'on', 'run 85', 'key select', 'run 1', 'key cw', 'run 4', 'frame', 'run 12', 'frame', 'keyfast off',
    'key ccw', 'run 2', 'frame',
  ],
  'Calibrate opens the longer menu': ['calibrate on', 'on', 'run 85', 'key select', 'run 2', 'key ccw', 'run 2', 'frame'],
  'blink ticks and the deviation page': [
    'slider vsi 2000', 'on', 'slider pressure 3000', 'run 85', 'key f2', 'run 1', 'key f2', 'run 1', 'key f2', 'run 1',
    'key f2', 'run 1', 'key f1', 'run 2', 'tick 11', 'run 1', 'frame', 'tick 11', 'run 1', 'frame',
  ],
  'OFF, then ON again': ['on', 'run 100', 'off', 'run 5', 'frame', 'on', 'run 3', 'frame', 'run 100', 'frame'],
  'a replay of the example flight': [
    'on', 'run 80', `replay ${EXAMPLE_FLIGHT}`, 'key select', 'run 2', 'key cw', 'run 2', 'run 600', 'frame',
    'run 1800', 'frame', 'replay off', 'run 20', 'frame',
  ],
  'set points in units and a check-point profile': [
    'on', 'run 80', 'set altitude 1200 m', 'set oat 5 F', 'set vsi 2.5 m/s', 'run 60', 'frame', 'set pressure 29.92 inHg',
    'set oat -12.5 C', 'set vsi -800 fpm', 'run 60', 'frame', `profile ${BENCH_PROFILE}`, 'run 200', 'frame', 'run 300',
    'frame', 'profile off', 'set altitude 60000 ft', 'run 40', 'frame',
  ],
};

for (const [name, script] of Object.entries(SCRIPTS)) {
  test(name, () => {
    const expected = runScript(script);
    const actual = runInModule(script);
    assert.ok(expected.frames.length > 0 && expected.sentences.length > 0, 'zr50-run printed frames and sentences');
    assert.equal(actual.frames.length, expected.frames.length);
    actual.frames.forEach((frame, i) => assert.equal(frame, expected.frames[i], `frame ${i + 1}`));
    assert.deepEqual(actual.sentences, expected.sentences);
  });
}

test('a log that cannot be used is refused with the reader\'s reason and changes nothing', () => {
  zr50._zr50_init();
  const bytes = Buffer.from('time_s,speed\n0,1\n1,2\n');
  const name = Buffer.from('broken.csv\0');
  const data = zr50._malloc(bytes.length);
  const nameAt = zr50._malloc(name.length);
  zr50.HEAPU8.set(bytes, data);
  zr50.HEAPU8.set(name, nameAt);
  assert.equal(zr50._zr50_replay_start(data, bytes.length, nameAt), 0);
  const at = zr50._zr50_result();
  let end = at;
  while (zr50.HEAPU8[end] !== 0) {
    ++end;
  }
  assert.match(text(at, end - at), /^Cannot replay broken\.csv: .+/);
  assert.equal(zr50.HEAP32[zr50._zr50_replay_state() >> 2], 0, 'no replay runs');
  zr50._free(data);
  zr50._free(nameAt);
});

test('input codes outside the tables are ignored', () => {
  const script = ['on', 'run 85', 'frame'];
  const expected = runScript(script).frames[0];
  zr50._zr50_init();
  zr50._zr50_on();
  for (const bad of [-1, 5, 1000]) {
    zr50._zr50_key(bad);
    zr50._zr50_slider(bad, 2000);
  }
  for (const unit of ['yd', '', 'FT', 's']) {
    assert.equal(setPoint(5000, unit)[0], 0, `'${unit}' is no unit of a sensor input`);
  }
  zr50._zr50_advance(85);
  assert.equal(frameText(), expected);
});

// The worker paces event points with the core's pacer, the window's and zr50-run --paced's rule:
// after a 2 s stall one event point runs and the pace goes on from there; a backlog under the
// limit is caught up.
test('the module paces a 2 s stall as the window and zr50-run do', () => {
  const period = zr50._zr50_event_point_ms();
  assert.equal(period, 50);
  const backlog = zr50._zr50_pace_longest_backlog_ms();
  zr50._zr50_pace_restart(1, 1000.25);
  const stallEnd = 1000.25 + period + 2000;
  assert.equal(zr50._zr50_pace_due(stallEnd), 1);
  zr50._zr50_pace_ran();
  assert.equal(zr50._zr50_pace_wait_ms(stallEnd), period);
  assert.equal(zr50._zr50_pace_due(stallEnd + 40), 0, 'the next one is a period after the stall');

  zr50._zr50_pace_restart(1, 0);
  assert.equal(zr50._zr50_pace_due(period + backlog), backlog / period + 1);
  zr50._zr50_pace_restart(2, 0);
  assert.equal(zr50._zr50_pace_due(period / 2), 1, 'x2 halves the period');
});

// The worker's wake-up hands the session the clock: the blink timer and the event points follow
// the window's and zr50-run --paced's rule, so a 2 s stall runs one blink tick and one event
// point, and both go on from there.
test('a wake-up after a 2 s stall runs one blink tick and one event point', () => {
  zr50._zr50_init();
  const blinkMs = zr50._zr50_blink_period_ms();
  assert.equal(blinkMs, 100);
  const blinkTicks = () => zr50._zr50_blink_position();
  const start = 5000.5;
  zr50._zr50_blink_restart(start);
  zr50._zr50_on();
  zr50._zr50_pace_restart(1, start);
  let taken = 0;
  for (let now = start + 50; now <= start + 500; now += 50) {
    taken += zr50._zr50_wake(now, 1);
  }
  assert.equal(taken, 10, 'half a second on time: ten event points');
  assert.equal(blinkTicks(), 5, 'and five blink ticks');
  const stalled = start + 2500;
  assert.equal(zr50._zr50_wake(stalled, 1), 1);
  assert.equal(blinkTicks(), 6, 'one tick for the stall');
  assert.equal(zr50._zr50_wake(stalled + 50, 1), 1);
  assert.equal(zr50._zr50_wake(stalled + 60, 1), 0);
  assert.equal(zr50._zr50_wake(stalled + 100, 1), 1);
  assert.equal(blinkTicks(), 7, 'the next a period after the stall');
  // Not cycling (paused, off, held): the blink goes on alone.
  assert.equal(zr50._zr50_wake(stalled + 310, 0), 0);
  assert.equal(blinkTicks(), 9);
});

// The record the page's worker reads once instead of numbers of its own (zr50_describe): read
// through it, the module's answers say what they should.
function described() {
  const length = zr50._zr50_describe();
  return JSON.parse(text(zr50._zr50_result(), length));
}

function resultText(length) {
  return text(zr50._zr50_result(), length);
}

function record(heap, at, names) {
  return Object.fromEntries(names.map((name, i) => [name, heap[at + i]]));
}

test('the answers read by their described layout', () => {
  const d = described();
  zr50._zr50_init();
  assert.equal(d.power[zr50._zr50_power()], 'off');
  zr50._zr50_on();
  assert.equal(d.power[zr50._zr50_power()], 'splash');
  zr50._zr50_advance(81);
  assert.equal(d.power[zr50._zr50_power()], 'running');
  assert.equal(d.zeroVsi[zr50._zr50_zero_vsi_state()], 'idle');
  assert.equal(d.frameBytes, frameText().split('\n').filter((line) => line !== '')[0].length * 8, 'eight pages of columns');

  const set = (value, unit) => record(zr50.HEAP32, zr50._zr50_set_point(value, moduleWord(unit)) >> 2, d.setPoint);
  const altitude = set(1200, 'm');
  assert.deepEqual([altitude.ok, altitude.channel, altitude.held, altitude.messageLength], [1, 0, 0, 0]);
  const oat = set(5, 'F');
  assert.deepEqual([oat.ok, oat.channel], [1, 2]);
  const held = set(-500, 'C');
  assert.equal(held.held, 1);
  assert.match(resultText(held.messageLength), /-500 C/);

  const at = zr50._zr50_inputs() >> 3;
  const counts = Array.from(zr50.HEAPF64.subarray(at, at + d.inputs.counts));
  const values = Array.from(zr50.HEAPF64.subarray(at + d.inputs.counts, at + d.inputs.counts + d.inputs.units.length));
  assert.equal(counts[2], held.count, 'the OAT count the set point made');
  const texts = resultText(zr50._zr50_inputs_text()).split('\n');
  assert.equal(texts.length, d.inputs.units.length + 1);
  assert.deepEqual(d.inputs.units, ['ft', 'm', 'hPa', 'inHg', 'fpm', 'C', 'F']);
  // The places are the unit's own: whole feet and metres, hundredths of hPa and inHg, tenths of C.
  const places = { ft: 0, m: 0, hPa: 2, inHg: 2, C: 1, F: 1 };
  d.inputs.units.forEach((unit, i) => {
    if (unit in places) {
      assert.equal(texts[i], (Math.round(values[i] * 10 ** places[unit]) / 10 ** places[unit]).toString(), unit);
    }
  });
  const metres = Number(texts[d.inputs.units.indexOf('m')]);
  assert.ok(Math.abs(metres - 1200) <= 5, `1200 m set, ${metres} m read back from its count`);

  assert.equal(startReplay(EXAMPLE_FLIGHT), 1);
  zr50._zr50_advance(40);
  const state = record(zr50.HEAP32, zr50._zr50_replay_state() >> 2, d.replayState);
  assert.equal(state.active, 1);
  assert.equal(d.playedKinds[state.kind], 'replay');
  assert.ok(state.nextMs > 0 && state.durationMs > state.nextMs && state.ended === 0, JSON.stringify(state));
  assert.ok([state.pressureCount, state.vsiCount, state.oatCount].every((count) => count > 0 && count <= 4096));
  zr50._zr50_replay_stop();
  assert.equal(zr50.HEAP32[(zr50._zr50_replay_state() >> 2) + d.replayState.indexOf('active')], 0);

  // The speeds the page offers, each a pace the module takes: x1 first, one period a factor shorter.
  assert.equal(d.speeds[0], 1);
  const period = zr50._zr50_event_point_ms();
  for (const speed of d.speeds) {
    zr50._zr50_pace_restart(speed, 0);
    assert.equal(zr50._zr50_pace_due(period / speed), 1, `x${speed}`);
  }
  assert.ok(d.speeds.every((speed, i) => i === 0 || speed > d.speeds[i - 1]));
});

function moduleWord(word) {
  const bytes = Buffer.from(`${word}\0`);
  const at = zr50._malloc(bytes.length);
  zr50.HEAPU8.set(bytes, at);
  return at;
}

test('files over the core\'s limits are refused by their size, unread', () => {
  const name = moduleWord('big.igc');
  const cases = [
    [zr50._zr50_replay_refused, 256 * 2 ** 20, ''],
    [zr50._zr50_replay_refused, 256 * 2 ** 20 + 1, 'Cannot replay big.igc: big.igc is larger than 256 MB'],
    [zr50._zr50_replay_refused, 2 ** 40, 'Cannot replay big.igc: big.igc is larger than 256 MB'],
    [zr50._zr50_profile_refused, 2 ** 20, ''],
    [zr50._zr50_profile_refused, 2 ** 20 + 1, 'Cannot run profile big.igc: big.igc is larger than 1024 kB'],
  ];
  for (const [refused, size, message] of cases) {
    assert.equal(resultText(refused(size, name)), message, `${size} bytes`);
  }
  zr50._free(name);
});

test('flight times are written by the core', () => {
  const cases = [[0, '0:00:00'], [59999, '0:00:59'], [3723000, '1:02:03'], [-5, '0:00:00'], [NaN, '0:00:00'],
    [36000000, '10:00:00']];
  for (const [ms, expected] of cases) {
    assert.equal(resultText(zr50._zr50_flight_time_text(ms)), expected, `${ms} ms`);
  }
});

test('the converter range the page offers is the one the core holds a slider to', () => {
  const { sliders } = described();
  zr50._zr50_init();
  const pressureCount = () => zr50.HEAPF64[zr50._zr50_inputs() >> 3];
  for (const [position, count] of [[sliders.max + 500, sliders.max], [sliders.min - 500, sliders.min],
    [sliders.max, sliders.max], [sliders.min + 1, sliders.min + 1]]) {
    zr50._zr50_slider(0, position);
    assert.equal(pressureCount(), count, `slider moved to ${position}`);
  }
});

// zr50_line_text: the name of a line, "9600,8N1", or why the core will not have it.
function lineText(baud, dataBits, parity, stopBits) {
  const named = zr50._zr50_line_text(baud, dataBits, parity.charCodeAt(0) || 0, stopBits);
  const at = zr50._zr50_result();
  return { named: named === 1, text: text(at, zr50.HEAPU8.indexOf(0, at) - at) };
}

test('every line the page offers is one the core takes, named as the window names it', () => {
  const { line } = described();
  const def = line.default;
  assert.deepEqual(lineText(def.baudRate, def.dataBits, def.parity, def.stopBits), { named: true, text: '9600,8N1' });
  let offered = 0;
  for (const baud of line.baudRates) {
    for (const dataBits of line.dataBits) {
      for (const parity of line.parities) {
        for (const stopBits of line.stopBits) {
          assert.deepEqual(lineText(baud, dataBits, parity, stopBits),
            { named: true, text: `${baud},${dataBits}${parity}${stopBits}` });
          ++offered;
        }
      }
    }
  }
  assert.equal(offered, 8 * 2 * 3 * 2, 'the window\'s dialog offers as many');
  assert.ok(line.baudRates.includes(def.baudRate) && line.parities.includes(def.parity));
});

const REFUSED_LINES = [
  [[9601, 8, 'N', 1], /^baud rate 9601 is not one of 1200 .* 115200$/],
  [[9600, 9, 'N', 1], /^data bits must be 7 or 8$/],
  [[9600, 8, 'n', 1], /^parity must be N, E or O$/],
  [[9600, 8, '', 1], /^parity must be N, E or O$/],
  [[9600, 8, 'E', 0], /^stop bits must be 1 or 2$/],
];

test('a line the core does not take is refused with its reason', () => {
  for (const [line, reason] of REFUSED_LINES) {
    const { named, text: why } = lineText(...line);
    assert.equal(named, false, line.join(' '));
    assert.match(why, reason);
  }
});

test('the strip\'s tooltip, its offer and a file\'s refusal are worded by the core', () => {
  assert.equal(described().vsiNotZeroed, 'VSI not zeroed');
  zr50._zr50_init();
  assert.equal(zr50._zr50_played_tooltip(), 0, 'nothing plays');
  assert.equal(startReplay(EXAMPLE_FLIGHT), 1);
  assert.match(resultText(zr50._zr50_played_tooltip()), new RegExp(`^Replaying ${path.basename(EXAMPLE_FLIGHT)}\n.`));
  assert.equal(startProfile(BENCH_PROFILE), 1);
  assert.equal(resultText(zr50._zr50_played_tooltip()), 'Profile bench.profile');
  zr50._zr50_profile_stop();
  assert.equal(zr50._zr50_played_tooltip(), 0);

  const name = moduleWord('gone.csv');
  const why = moduleWord('the file is gone');
  assert.equal(resultText(zr50._zr50_replay_error(name, why)), 'Cannot replay gone.csv: the file is gone');
  assert.equal(resultText(zr50._zr50_profile_error(name, why)), 'Cannot run profile gone.csv: the file is gone');
  zr50._free(name);
  zr50._free(why);
});

// A long run of random inputs: keys through every menu (units, sentence formats and all), sliders
// anywhere in their range, set points, a replay, OFF and ON. The module built by the WebAssembly
// compiler, with its own C library and optimisations, must still give zr50-run's frames and
// sentences byte for byte.
function randomScript(seed, cycles) {
  let state = seed >>> 0;
  const random = (n) => {
    // mulberry32: small, and the same sequence wherever it runs
    state = (state + 0x6d2b79f5) >>> 0;
    let t = state;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return (((t ^ (t >>> 14)) >>> 0) % n);
  };
  const pick = (items) => items[random(items.length)];
  const script = ['slider vsi 2000', 'on'];
  let ran = 0;
  while (ran < cycles) {
    const choice = random(100);
    if (choice < 40) {
      script.push(`key ${pick(Object.keys(KEYS))}`);
    } else if (choice < 60) {
      script.push(`slider ${pick(Object.keys(SLIDERS))} ${random(4097)}`);
    } else if (choice < 66) {
      script.push(pick([`set altitude ${random(20000) - 1000} ft`, `set altitude ${random(6000)} m`,
        `set vsi ${random(8001) - 4000} fpm`, `set oat ${random(160) - 60} C`, `set pressure ${800 + random(300)} hPa`]));
    } else if (choice < 69) {
      script.push(`tick ${1 + random(20)}`);
    } else if (choice < 71) {
      script.push(`calibrate ${pick(['on', 'off'])}`, `keyfast ${pick(['on', 'off'])}`);
    } else if (choice < 72) {
      script.push('off', `run ${1 + random(3)}`, 'on');
    } else if (choice < 73) {
      script.push(pick([`replay ${EXAMPLE_FLIGHT}`, 'replay off']));
    }
    const run = 1 + random(random(10) === 0 ? 400 : 12);
    script.push(`run ${run}`);
    ran += run;
    if (random(4) === 0) {
      script.push('frame');
    }
  }
  script.push('frame');
  return script;
}

for (const seed of [1, 48, 20270104]) {
  test(`a long random run (seed ${seed}) gives zr50-run's frames and sentences`, () => {
    const script = randomScript(seed, 30000);
    const expected = runScript(script);
    const actual = runInModule(script);
    assert.ok(expected.frames.length > 100 && expected.sentences.length > 20000, 'a long run with many frames');
    assert.equal(actual.frames.length, expected.frames.length);
    actual.frames.forEach((frame, i) => assert.equal(frame, expected.frames[i], `frame ${i + 1}`));
    assert.equal(actual.sentences.length, expected.sentences.length);
    actual.sentences.forEach((sentence, i) => assert.equal(sentence, expected.sentences[i], `sentence ${i + 1}`));
    // The run went through more than the altimeter page: many different pictures.
    assert.ok(new Set(expected.frames).size > 50, `${new Set(expected.frames).size} different frames`);
  });
}

test('the journal\'s calls take only whole points of its span, and a view leaves the live instrument as it was', () => {
  zr50._zr50_init();
  zr50._zr50_on();
  zr50._zr50_advance(109);
  const span = () => Array.from(zr50.HEAPF64.subarray(zr50._zr50_journal_span() >> 3, (zr50._zr50_journal_span() >> 3) + 3));
  // The event points count on from the tests before: the journal starts at this ON.
  const [first, last, now] = span();
  assert.deepEqual([last - first, now], [109, last]);
  for (const point of [first - 1, -1, first + 1.5, last + 1, NaN, Infinity, 2 ** 60]) {
    assert.equal(zr50._zr50_journal_view(point), 0, `view of ${point}`);
    const before = zr50._zr50_journal_mark_step(point, -1);
    assert.ok(point === last + 1 ? before > first && before <= last : before === -1, `mark before ${point}: ${before}`);
  }
  assert.equal(zr50._zr50_journal_resume(last + 1), 0);
  assert.match(text(zr50._zr50_result(), 80).split('\0')[0], new RegExp(`not in the journal; expected ${first} to ${last}`));
  const live = frameText();
  assert.equal(zr50._zr50_journal_view(first + 29), 1);
  const viewed = text(zr50._zr50_journal_view_frame(), 912);
  assert.equal(frameText(), live, 'the live frame is untouched');
  zr50._zr50_advance(10);
  const expected = runScript(['on', 'run 29', 'frame', 'run 90', 'frame']).frames;
  const frameOf = (bytes) => {
    // 912 bytes, 8 pages of 114 columns, bit 0 the top row of a page: as zr50-run's lines.
    let out = '';
    for (let y = 0; y < 64; ++y) {
      for (let x = 0; x < 114; ++x) {
        out += (bytes.charCodeAt((y >> 3) * 114 + x) >> (y & 7)) & 1 ? '#' : '.';
      }
      out += '\n';
    }
    return out;
  };
  assert.equal(frameOf(viewed), expected[0], 'the view is zr50-run\'s frame of that point');
  assert.equal(frameText(), expected[1], 'the live instrument goes on as if never viewed');
  assert.equal(zr50._zr50_journal_marks(0) > 0, true);
  assert.match(text(zr50._zr50_result(), zr50._zr50_journal_marks(0)), new RegExp(`^${first}\tpower\tpower on\n`));
});
