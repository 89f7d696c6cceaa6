// The page: the window's controls as real buttons, sliders and check boxes, wired to the
// instrument's worker (instrument_worker.js). Each handler only sends an input; what the
// instrument shows comes back from the worker. What goes either way is the table in messages.js.
import './messages.js';
import { Bench } from './bench.js';
import { CommWindow } from './comm_window.js';
import { bindKeyboard, bindWheel, keyTooltip } from './keyboard.js';
import { ToolTabs, fitToWindow } from './layout.js';
import { LCD_FRAME_BYTES, LcdView } from './lcd.js';
import { LcdText } from './lcd_text.js';
import { Recording } from './recording.js';
import { ReplayStrip } from './replay_strip.js';
import { SerialOut } from './serial_out.js';
import { Timeline, pointTime } from './timeline.js';

const SLIDERS = ['pressure', 'vsi', 'oat'];

const $ = (selector) => document.querySelector(selector);
// Started by the page's first script, so the WebAssembly loads while these modules do.
const { worker, messages: earlyMessages } = window.zr50Early;
const { zr50Messages } = globalThis;
const send = (message, transfer = []) => worker.postMessage(zr50Messages.check('toWorker', message), transfer);

const lcd = new LcdView($('.lcd'), $('.lcd-picture'));
const lcdText = new LcdText($('#lcd-text'), $('.lcd-announce'));
const comm = new CommWindow($('.comm-lines'));
const strip = new ReplayStrip($('.strip'), $('.strip-announce'), $('.strip-offer'));
const lamp = $('.lamp');
const sliders = SLIDERS.map((name) => ({ input: $(`.slider.${name}`), count: $(`.count.${name}`) }));
let paused = false;
let replayState = null;

// The page's status line, for what its own tools did: copied, saved, recorded, refused. Its text
// is whole in its tooltip too, should the line be narrower than the message.
const statusLine = $('.status-line');
// Until something is said, a hint; gone once a replay starts.
const statusHint = statusLine.textContent;
function say(text, error = false) {
  statusLine.textContent = text;
  statusLine.title = text;
  statusLine.classList.toggle('error', error);
}

// ---- the instrument's keys: areas on the face, knob buttons, keyboard and wheel ----

const pressKey = (key) => {
  lcdText.key();
  send({ type: 'key', key });
};
for (const button of document.querySelectorAll('[data-key]')) {
  button.title = keyTooltip(button.dataset.key);
  button.addEventListener('click', () => pressKey(button.dataset.key));
}
bindKeyboard(window, pressKey);
bindWheel($('.face'), pressKey);

// A click does not move the focus, so Enter and Space stay the centre button's after a click on
// any control, as in the window whose buttons take no focus; Tab still reaches every control.
for (const control of document.querySelectorAll('button, input[type="checkbox"]')) {
  control.addEventListener('mousedown', (event) => event.preventDefault());
}

$('.on').addEventListener('click', () => send({ type: 'on' }));
$('.off').addEventListener('click', () => send({ type: 'off' }));

// The sliders stand at 1 but deliver nothing, and their counts show 0, until first moved.
sliders.forEach(({ input, count }, which) => {
  input.addEventListener('input', () => {
    count.textContent = input.value;
    send({ type: 'slider', which, value: Number(input.value) });
  });
});

for (const box of ['calibrate', 'keyfast']) {
  const input = $(`input.${box}`);
  input.addEventListener('change', () => send({ type: box, checked: input.checked }));
}

// ---- replays: dropped or chosen files, pause, step and speed ----

// The worker reads the file, unless the core refuses it unread by its size.
function replayFile(file) {
  send({ type: 'replay', file });
}

const fileInput = $('.replay-file');
$('.replay-choose').addEventListener('click', () => fileInput.click());
fileInput.addEventListener('change', () => {
  if (fileInput.files.length === 1) {
    replayFile(fileInput.files[0]);
  }
  fileInput.value = '';
});
document.addEventListener('dragover', (event) => {
  if (event.dataTransfer?.types.includes('Files')) {
    event.preventDefault();
    event.dataTransfer.dropEffect = 'copy';
  }
});
document.addEventListener('drop', (event) => {
  event.preventDefault();
  const files = event.dataTransfer?.files;
  if (files?.length === 1) {
    replayFile(files[0]);
  }
});
$('.replay-stop').addEventListener('click', () => send({ type: 'replay-stop' }));

// ---- FlightGear's web server (fgfs --httpd=5400), followed by the worker's WebSocket ----

// The address is asked for in a form in place, the last one offered; storage may be refused.
const FLIGHTGEAR_HOST_KEY = 'zr50.flightgearHost';
let flightgearWhy = '';
const flightgearStart = $('.flightgear-start');
const flightgearForm = $('.flightgear-form');
const flightgearHost = $('.flightgear-host');
function showFlightgearForm(open) {
  flightgearForm.hidden = !open;
  flightgearStart.setAttribute('aria-expanded', String(open));
  if (open) {
    let last = null;
    try {
      last = localStorage.getItem(FLIGHTGEAR_HOST_KEY);
    } catch {
      // The usual address then.
    }
    flightgearHost.value = last ?? '127.0.0.1:5400';
    flightgearHost.focus();
    flightgearHost.select();
  }
}
flightgearStart.addEventListener('click', () => showFlightgearForm(flightgearForm.hidden));
flightgearForm.addEventListener('submit', (event) => {
  event.preventDefault();
  const host = flightgearHost.value.trim();
  if (host === '') {
    flightgearHost.focus();
    return;
  }
  try {
    localStorage.setItem(FLIGHTGEAR_HOST_KEY, host);
  } catch {
    // Asked for again next time.
  }
  showFlightgearForm(false);
  flightgearStart.focus();
  send({ type: 'flightgear', host });
});
$('.flightgear-cancel').addEventListener('click', () => {
  showFlightgearForm(false);
  flightgearStart.focus();
});
flightgearForm.addEventListener('keydown', (event) => {
  if (event.key === 'Escape') {
    event.preventDefault();
    showFlightgearForm(false);
    flightgearStart.focus();
  }
});
$('.flightgear-stop').addEventListener('click', () => send({ type: 'flightgear-stop' }));

const pauseButton = $('.pause');
pauseButton.addEventListener('click', () => send({ type: 'pause', paused: !paused }));
$('.step').addEventListener('click', () => send({ type: 'step' }));
$('select.speed').addEventListener('change', (event) => send({ type: 'speed', factor: Number(event.target.value) }));

// The core's speeds, x1 first, and its converter range, as the module gives them. The sliders
// keep the position they stand at.
function offerSpeeds(speeds) {
  $('select.speed').replaceChildren(...speeds.map((factor) => new Option(`x${factor}`, String(factor))));
}
function offerSliders({ min, max }) {
  for (const { input } of sliders) {
    input.min = String(min);
    input.max = String(max);
  }
}

// ---- the bench: inputs in units and check-point profiles ----

// ---- the instrument's memory: its VSI zero outlives the page in the browser's storage ----

// The tests' page (?test) keeps nothing: each starts as the instrument's first run.
const keepsMemory = !new URLSearchParams(location.search).has('test');
const MEMORY_KEY = 'zr50-instrument-memory';
let vsiZeroed = false;
let zeroing = false;

// Storage may be refused (a private window, a policy): the instrument then starts as new.
function storedMemory() {
  try {
    return localStorage.getItem(MEMORY_KEY);
  } catch {
    return null;
  }
}
function storeMemory(text) {
  try {
    localStorage.setItem(MEMORY_KEY, text);
  } catch {
    // Kept for this page's life only.
  }
}
if (keepsMemory && storedMemory() !== null) {
  send({ type: 'memory', text: storedMemory() });
}

const memoryActions = {
  zeroVsi() {
    zeroing = true;
    syncOffer();
    send({ type: 'zero-vsi' });
  },
  forget() {
    send({ type: 'forget' });
  },
};

// On, while every input stands at an end of the converter (a new instrument's sliders at 1) and
// nothing drives them, the strip offers a standard day at sea level; set, the inputs leave the
// ends and the offer goes.
const standardDay = $('.standard-day');
let inputsAtEnds = false;
function syncStandardDay() {
  standardDay.hidden = !inputsAtEnds || replayState !== null;
}
standardDay.addEventListener('click', () => send({ type: 'standard-day' }));

// While a replay or a profile drives an instrument that holds no VSI zero, the strip offers one.
function syncOffer() {
  strip.setOffer(replayState !== null && !vsiZeroed && !zeroing);
}

function memoryChanged({ text, zeroed }) {
  if (keepsMemory) {
    storeMemory(text);
  }
  vsiZeroed = zeroed;
  bench.setZeroed(zeroed);
  syncOffer();
}

// "cannot zero ..." as a sentence in the strip.
function zeroingEnded({ state, message }) {
  zeroing = false;
  syncOffer();
  if (state !== 'done' && message !== '') {
    strip.showMessage(`${message.charAt(0).toUpperCase()}${message.slice(1)}.`);
  }
}

$('.strip-offer').addEventListener('click', () => memoryActions.zeroVsi());

const bench = new Bench({ dialog: $('.bench'), opener: $('.bench-show') }, send, (message) => strip.showMessage(message),
  memoryActions);

// A set point moves its slider as the window's does, without handing the count on again.
function showSetPoint(answer) {
  bench.setPointMade(answer);
  const slider = sliders[answer.channel];
  if (answer.ok && slider !== undefined) {
    slider.input.value = String(answer.count);
    slider.count.textContent = String(answer.count);
  }
}

// What plays (a replay or a profile) drives the inputs: the strip shows it, the sliders follow.
function showReplay(state) {
  const active = state !== null && state.active;
  replayState = active ? state : null;
  if (active && statusLine.textContent === statusHint) {
    say('');
  }
  strip.show(replayState);
  syncOffer();
  syncStandardDay();
  bench.update(null, replayState);
  $('.replay-stop').disabled = !active || state.kind !== 'replay';
  sliders.forEach(({ input, count }, i) => {
    input.disabled = active;
    // The sliders show the replayed counts, without handing them to the instrument again.
    if (active) {
      input.value = String(state.counts[i]);
      count.textContent = String(state.counts[i]);
    }
  });
}

// ---- the LCD picture: copy and save, made from the frame by the core ----

const pngWaiting = { copy: [], save: [] };
function framePng(purpose) {
  return new Promise((resolve) => {
    pngWaiting[purpose].push(resolve);
    send({ type: 'png', purpose });
  });
}

function copyLcdPicture() {
  const png = framePng('copy').then((bytes) => new Blob([bytes], { type: 'image/png' }));
  // The item is made within the click, its picture follows: the clipboard needs the click.
  navigator.clipboard.write([new ClipboardItem({ 'image/png': png })]).then(
    () => say('LCD picture copied.'),
    (error) => say(`Cannot copy the LCD picture: ${error.message}`, true));
}

function saveLcdPicture() {
  framePng('save').then((bytes) => {
    const link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob([bytes], { type: 'image/png' }));
    link.download = 'zr50-lcd.png';
    link.click();
    setTimeout(() => URL.revokeObjectURL(link.href), 60000);
    say('LCD picture saved as zr50-lcd.png.');
  });
}

// The run report as one page to print, with the receiver's line as the core names it.
async function saveReport() {
  const date = `${new Date().toISOString().slice(0, 16).replace('T', ' ')} UTC`;
  const named = await nameLine(serial.coreLine(serial.lineSettings()));
  send({ type: 'report', date, line: named.text });
}

function downloadReport(bytes) {
  const link = document.createElement('a');
  link.href = URL.createObjectURL(new Blob([bytes], { type: 'text/html' }));
  link.download = 'zr50-report.html';
  link.click();
  setTimeout(() => URL.revokeObjectURL(link.href), 60000);
  say('Report saved as zr50-report.html.');
}

function copyLcdText() {
  lcdText.copy().then(
    () => say('LCD text copied.'),
    (error) => say(`Cannot copy the LCD text: ${error.message}`, true));
}

$('.copy-lcd').addEventListener('click', copyLcdPicture);
$('.copy-lcd-text').addEventListener('click', copyLcdText);
// Ctrl+Shift+C: the LCD's text, as the window's face menu has it.
window.addEventListener('keydown', (event) => {
  if ((event.ctrlKey || event.metaKey) && event.shiftKey && !event.altKey && event.key.toLowerCase() === 'c') {
    event.preventDefault();
    copyLcdText();
  }
});
$('.save-lcd').addEventListener('click', saveLcdPicture);
$('.save-report').addEventListener('click', saveReport);
window.addEventListener('keydown', (event) => {
  if (!(event.ctrlKey || event.metaKey) || event.altKey || event.shiftKey) {
    return;
  }
  const key = event.key.toLowerCase();
  // Ctrl+C copies selected text where there is some, the LCD picture otherwise.
  if (key === 'c' && String(window.getSelection()).length === 0) {
    event.preventDefault();
    copyLcdPicture();
  } else if (key === 's') {
    event.preventDefault();
    saveLcdPicture();
  }
});

const recording = new Recording({
  record: $('.record-lcd'), stop: $('.stop-recording'), send, say,
});

// ---- the receiver ----

// The core names a line ("9600,8N1"), or says why it cannot be had; one answer to each, in turn.
const lineNames = [];
function nameLine(line) {
  return new Promise((resolve) => {
    lineNames.push(resolve);
    send({ type: 'line', ...line });
  });
}

const serial = new SerialOut({
  connect: $('.serial-connect'),
  disconnect: $('.serial-disconnect'),
  baud: $('select.baud'),
  dataBits: $('select.data-bits'),
  parity: $('select.parity'),
  stopBits: $('select.stop-bits'),
  status: $('.status'),
}, (live) => send({ type: 'serial', live }), nameLine);

// ---- the timeline: a past moment shown while the instrument holds ----

function showLamp(red) {
  lamp.classList.toggle('maroon', !red);
  lamp.setAttribute('aria-label', red ? 'Alarm lamp: red' : 'Alarm lamp: maroon');
}

const timeline = new Timeline($('#timeline'), send, { onSave: saveSession });

// session-YYYYMMDD-HHMM in the browser's own time, as a file from today would be named.
function sessionName(now = new Date()) {
  const two = (n) => String(n).padStart(2, '0');
  return `session-${now.getFullYear()}${two(now.getMonth() + 1)}${two(now.getDate())}-${two(now.getHours())}${two(now.getMinutes())}`;
}

function saveSession() {
  const date = `${new Date().toISOString().slice(0, 16).replace('T', ' ')} UTC`;
  send({ type: 'save-script', name: sessionName(), date });
}

// The script and each file it names, as downloads of their own: they land side by side, where
// the script looks for them.
function downloadScript(parts) {
  for (const { name, bytes } of parts) {
    const link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob([bytes], { type: 'text/plain' }));
    link.download = name;
    link.click();
    setTimeout(() => URL.revokeObjectURL(link.href), 60000);
  }
  const beside = parts.slice(1).map((part) => part.name);
  say(`Session saved as ${parts[0].name}${beside.length > 0 ? ` with ${beside.join(', ')} beside it` : ''}.`);
}
// The communication window's live lines while it shows a past moment's.
let liveLines = null;

function showView({ point, bytes, text, red, lines }) {
  const before = comm.swap(lines);
  liveLines ??= before;
  lcd.present(bytes);
  lcdText.update(text);
  showLamp(red);
  timeline.shown(point);
}

// Live again: the live frame and lamp follow from the worker. Resumed, the lines of the moment
// stay, and the sliders and boxes are set as they were then, without handing them on again.
function showLive({ resumed, counts, calibrate, keyfast }) {
  if (liveLines !== null && !resumed) {
    comm.swap(liveLines, { shown: true });
  }
  liveLines = null;
  if (resumed) {
    sliders.forEach(({ input, count }, i) => {
      input.value = String(counts[i]);
      count.textContent = String(counts[i]);
    });
    $('input.calibrate').checked = calibrate;
    $('input.keyfast').checked = keyfast;
    say(`Resumed from ${pointTime(timeline.viewing)}; what came after it is dropped.`);
  }
  timeline.wentLive(resumed);
}

// ---- what the worker says ----

const answers = new Map();
let nextAnswer = 1;
function ask(message) {
  const id = nextAnswer++;
  return new Promise((resolve) => {
    answers.set(id, resolve);
    send({ ...message, id });
  });
}

// What the worker says, by the message's type.
const shown = {
  frame(data) {
    if (data.bytes.length === LCD_FRAME_BYTES) {
      lcd.present(data.bytes);
      lcdText.update(data.text ?? '');
    }
  },
  lamp(data) {
    showLamp(data.red);
  },
  lines(data) {
    serial.send(data.sentences);
    comm.append(data.sentences);
  },
  'replay-state'(data) {
    showReplay(data.state);
  },
  'replay-started'(data) {
    strip.setTooltip(data.tooltip);
  },
  'replay-failed'(data) {
    strip.showMessage(data.message);
  },
  flightgear(data) {
    strip.showLive(data.text);
    $('.flightgear-stop').disabled = data.text === '';
    // Why it is not connected, whole, where the strip may be too narrow for it; said once a
    // reason, not at every second of the time lost.
    const why = /not connected \((.*)\)/.exec(data.text)?.[1] ?? '';
    if (why !== flightgearWhy) {
      flightgearWhy = why;
      if (why !== '') {
        say(`FlightGear is not connected: ${why}.`, true);
      }
    }
  },
  'flightgear-failed'(data) {
    strip.showMessage(data.message);
    say(data.message, true);
  },
  'profile-started'(data) {
    strip.setTooltip(data.tooltip);
  },
  'profile-failed'(data) {
    bench.profileFailed(data.message);
  },
  'set-point'(data) {
    showSetPoint(data);
  },
  inputs(data) {
    bench.update(data);
  },
  'inputs-at-ends'(data) {
    inputsAtEnds = data.atEnds;
    syncStandardDay();
  },
  memory(data) {
    memoryChanged(data);
  },
  'memory-note'(data) {
    strip.showMessage(data.note);
  },
  'zero-vsi'(data) {
    zeroingEnded(data);
  },
  paused(data) {
    paused = data.paused;
    pauseButton.setAttribute('aria-pressed', String(paused));
    $('.step').disabled = !paused;
    strip.show(replayState);
  },
  line(data) {
    lineNames.shift()?.(data);
  },
  png(data) {
    pngWaiting[data.purpose]?.shift()?.(data.bytes);
  },
  report(data) {
    downloadReport(data.bytes);
  },
  recording(data) {
    recording.handle(data);
  },
  gif(data) {
    recording.handle(data);
  },
  'record-failed'(data) {
    recording.handle(data);
  },
  timeline(data) {
    timeline.update(data);
  },
  view(data) {
    showView(data);
  },
  live(data) {
    showLive(data);
  },
  'timeline-failed'(data) {
    say(data.message, true);
  },
  script(data) {
    downloadScript(data.parts);
  },
  'script-failed'(data) {
    say(`Cannot save the session: ${data.message}`, true);
  },
  done(data) {
    // Whatever the answered request made is shown before its answer is taken.
    comm.flush();
    answers.get(data.id)?.(data);
    answers.delete(data.id);
  },
  ready(data) {
    offerSpeeds(data.speeds);
    offerSliders(data.sliders);
    serial.offer(data.line);
    comm.keep(data.keptLines);
    strip.setOfferText(`${data.vsiNotZeroed}: Zero VSI at rest`);
    standardDay.textContent = `${data.inputsAtEnds}: ${data.standardDay}`;
    standardDay.title = standardDay.textContent;
    performance.mark('zr50-ready');
  },
  failed(data) {
    say(`The instrument cannot start: ${data.message}`, true);
  },
};
zr50Messages.checkHandled('toPage', Object.keys(shown));

function onWorkerMessage({ data }) {
  if (Object.hasOwn(shown, data.type)) {
    shown[data.type](data);
  }
}
worker.onmessage = onWorkerMessage;
earlyMessages.splice(0).forEach(onWorkerMessage);

const tabs = new ToolTabs($('.tabs'), $('.panels'));
fitToWindow($('#stage'), (deviceScale) => lcd.setScale(deviceScale), (kind) => tabs.setTabbed(kind === 'narrow'));
// On a phone the bench covers the tools' tabs, never the face, and the tabs hold still under it.
$('.bench-show').addEventListener('click', () => {
  $('.panels').scrollTop = 0;
});

// After the page has loaded, so caching the site does not compete with its first load.
if ('serviceWorker' in navigator && location.protocol.startsWith('http')) {
  window.addEventListener('load', () => {
    navigator.serviceWorker.register('sw.js').catch(() => {
      // The page works without it; only offline use needs it.
    });
  });
}

// Event-point-exact control for the tests, as zr50-run's `run N` and `tick N`: with ?test the
// instrument stands still until told to go on.
if (new URLSearchParams(location.search).has('test')) {
  window.zr50Test = {
    hold: (held) => ask({ type: 'hold', held }),
    run: (count) => ask({ type: 'run', count }),
    tick: (count) => ask({ type: 'tick', count }),
    state: () => ask({ type: 'state' }),
  };
}
