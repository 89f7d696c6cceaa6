// The timeline under the face: dragged back, the page shows the frame, lamp, sentences and reading
// zr50-run has at that event point while the instrument holds; "Resume from here" goes on as a
// script that restores a checkpoint taken there; its keys step by one point and one mark without
// turning the knob; going live gives back the live frame and lines. The timeline is found by role
// and name, as a user's screen reader finds it.
import assert from 'node:assert/strict';
import { copyFileSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { commLines, drop, openBrowser, openPage, readLcd, run, saveSession, visible } from './support/browser.js';
import { after, before, test } from './support/deadlines.js';
import { EXAMPLE_FLIGHT } from './support/paths.js';
import { runScript } from './support/zr50_run.js';

let browser;
before(async () => {
  browser = await openBrowser();
});
after(async () => {
  await browser?.close();
});

const KEY_LINES = { F1: 'f1', Centre: 'select', F2: 'f2', Clockwise: 'cw', AntiClockwise: 'ccw' };
const SLIDER_LINES = { Altitude: 'pressure', VSI: 'vsi', OAT: 'oat' };

// What a user does, each with its zr50-run line; `run` steps count the event points.
const click = (name) => ({ line: `key ${KEY_LINES[name]}`, act: (page) => page.getByRole('button', { name, exact: true }).click() });
const power = (name) => ({ line: name.toLowerCase(), power: name, act: (page) => page.getByRole('button', { name, exact: true }).click() });
const slider = (name, value) => ({
  line: `slider ${SLIDER_LINES[name]} ${value}`,
  act: (page) => page.getByRole('slider', { name, exact: true }).fill(String(value)),
});
const box = (name, checked) => ({
  line: `${name.toLowerCase()} ${checked ? 'on' : 'off'}`,
  act: (page) => page.getByRole('checkbox', { name, exact: true }).setChecked(checked),
});
const go = (count) => ({ line: `run ${count}`, count, act: (page) => run(page, count) });

// A session with screens, a knob, a slider move and an alarm-free stretch of flight: ON takes
// event point 1, each run its count.
const SESSION = [
  slider('VSI', 2000), power('ON'), slider('Altitude', 3346), go(90),
  click('F2'), go(40), click('F2'), go(30), slider('Altitude', 3000), go(60),
  click('Centre'), go(20), click('Clockwise'), go(25), click('Centre'), go(40),
  click('F1'), go(30), box('KeyFast', true), slider('OAT', 2300), go(120), box('KeyFast', false), click('F2'), go(200),
];

// The event point the steps leave the instrument at (ON makes the first).
function pointAfter(steps) {
  let point = 0;
  for (const step of steps) {
    point += step.count ?? (step.power === 'ON' ? 1 : 0);
  }
  return point;
}

// The steps up to event point `point`, a run cut where it passes it.
function stepsTo(steps, point) {
  const taken = [];
  let at = 0;
  for (const step of steps) {
    if (step.count !== undefined) {
      const count = Math.min(step.count, point - at);
      if (count <= 0) {
        break;
      }
      taken.push(count === step.count ? step : go(count));
      at += count;
    } else {
      if (at >= point && step.power !== 'ON') {
        break;
      }
      taken.push(step);
      at += step.power === 'ON' ? 1 : 0;
    }
  }
  assert.equal(at, point, `the steps reach event point ${point}`);
  return taken;
}
const linesTo = (steps, point) => stepsTo(steps, point).map((step) => step.line);

const handle = (page) => page.getByRole('slider', { name: 'Timeline', exact: true });
const lampLabel = (page) => page.locator('.lamp').getAttribute('aria-label');
const reading = (page) => page.evaluate(() => document.getElementById('lcd-text').textContent);

// Waits until the handle says it stands at `point` (the worker has shown it).
async function standsAt(page, point, { live = false } = {}) {
  const pattern = new RegExp(`event point ${point}\\b.*${live ? ', live$' : ''}`);
  await page.waitForFunction(([text, isLive]) => {
    const value = document.querySelector('#timeline input[type="range"]')?.getAttribute('aria-valuetext') ?? '';
    return new RegExp(text).test(value) && (isLive || !value.endsWith(', live'));
  }, [pattern.source, live]);
}

// Plays `steps` and waits until the timeline's live end is `end`.
async function playSession(page, steps = SESSION, end = pointAfter(steps)) {
  for (const step of steps) {
    await step.act(page);
  }
  await standsAt(page, end, { live: true });
}

async function dragTo(page, point) {
  await handle(page).fill(String(point));
  await standsAt(page, point);
}

test('the timeline is a region with a slider named Timeline and its buttons, shown under the face', async () => {
  const page = await openPage(browser);
  const region = page.getByRole('region', { name: 'Timeline', exact: true });
  await region.waitFor();
  assert.equal(await handle(page).count(), 1);
  assert.equal(await handle(page).isDisabled(), true, 'nothing to go back to before ON');
  await power('ON').act(page);
  await run(page, 30);
  await standsAt(page, 31, { live: true });
  assert.equal(await handle(page).isDisabled(), false);
  assert.match(await handle(page).getAttribute('aria-valuetext'), /^0:01\.55, event point 31, live$/);
  for (const name of ['Live', 'Resume from here']) {
    assert.equal(await page.getByRole('button', { name, exact: true }).isDisabled(), true, `${name} while live`);
  }
  const face = await page.getByRole('region', { name: 'Instrument face', exact: true }).boundingBox();
  const box = await region.boundingBox();
  assert.ok(box.y >= face.y + face.height, 'under the face');
  await page.close();
});

test('dragged back 10 s the page holds and shows zr50-run\'s frame, lamp, lines and reading of that event point', async () => {
  const page = await openPage(browser);
  const end = pointAfter(SESSION);
  const back = end - 200;
  // The reading and the lamp the live page showed at that point, on the way.
  const before = stepsTo(SESSION, back);
  assert.equal(SESSION[before.length - 1], before.at(-1), 'the point falls between two steps');
  await playSession(page, before);
  const readingThen = await reading(page);
  const lampThen = await lampLabel(page);
  await playSession(page, SESSION.slice(before.length), end);
  const liveFrame = await readLcd(page);
  const liveLines = await commLines(page);

  await dragTo(page, back);
  const expected = runScript([...linesTo(SESSION, back), 'frame']);
  assert.equal(await readLcd(page), expected.frames[0], 'the frame of that event point');
  assert.deepEqual(await commLines(page), expected.sentences.slice(-1000).map(visible), 'the lines up to it');
  assert.equal(await reading(page), readingThen, 'the reading shown then');
  assert.equal(await lampLabel(page), lampThen);
  assert.equal(await page.getByRole('button', { name: 'Resume from here', exact: true }).isDisabled(), false);
  assert.notEqual(await readLcd(page), liveFrame, 'the moment differs from the live one');

  await page.getByRole('button', { name: 'Live', exact: true }).click();
  await standsAt(page, end, { live: true });
  assert.equal(await readLcd(page), liveFrame, 'live again: the live frame');
  assert.deepEqual(await commLines(page), liveLines, 'live again: the live lines');
  await page.close();
});

test('Resume from here goes on as a script that restores a checkpoint taken at that point', async () => {
  const page = await openPage(browser);
  const end = pointAfter(SESSION);
  const back = end - 200;
  await playSession(page);
  await dragTo(page, back);
  await page.getByRole('button', { name: 'Resume from here', exact: true }).click();
  await standsAt(page, back, { live: true });
  assert.equal(await handle(page).getAttribute('max'), String(back), 'the later journal is dropped');
  // KeyFast was on then: the knob turns ten steps a click again.
  assert.equal(await page.getByRole('checkbox', { name: 'KeyFast', exact: true }).isChecked(), true);
  const after = [click('F2'), go(30), slider('VSI', 1800), go(40), click('Centre'), go(20), click('Clockwise'), go(15)];
  for (const step of after) {
    await step.act(page);
  }
  await standsAt(page, back + 105, { live: true });

  const rest = SESSION.map((step) => step.line).slice(linesTo(SESSION, back).length);
  const script = [...linesTo(SESSION, back), 'checkpoint here', ...rest, 'restore here', ...after.map((step) => step.line), 'frame'];
  const expected = runScript(script);
  assert.equal(await readLcd(page), expected.frames[0]);
  // The sentences since the point resumed from are the restored script's.
  const sinceRestore = runScript([...linesTo(SESSION, back), ...after.map((step) => step.line)]).sentences;
  assert.deepEqual(await commLines(page), sinceRestore.slice(-1000).map(visible));
  // The sliders stand where the inputs were then, not where they were moved later.
  assert.equal(await page.getByRole('slider', { name: 'OAT', exact: true }).inputValue(), '2300');
  await page.close();
});

test('Left and Right step one event point, Page Up and Down one mark, End goes live; the knob never turns', async () => {
  const page = await openPage(browser);
  const end = pointAfter(SESSION);
  await playSession(page);
  const liveFrame = await readLcd(page);
  // The last F2 was clicked 200 points before the end: its cycle is the next point.
  const lastKey = end - 200 + 1;
  await handle(page).focus();
  await page.keyboard.press('ArrowLeft');
  await standsAt(page, end - 1);
  await page.keyboard.press('ArrowLeft');
  await standsAt(page, end - 2);
  await page.keyboard.press('ArrowRight');
  await standsAt(page, end - 1);
  await page.keyboard.press('PageDown');
  await standsAt(page, lastKey);
  assert.match(await handle(page).getAttribute('aria-valuetext'), /key F2/);
  assert.equal(await readLcd(page), runScript([...linesTo(SESSION, lastKey), 'frame']).frames[0]);
  await page.keyboard.press('Control+ArrowLeft');
  const before = Number(/event point (\d+)/.exec(await handle(page).getAttribute('aria-valuetext'))[1]);
  assert.ok(before < lastKey, 'one mark further back');
  await page.keyboard.press('PageUp');
  await standsAt(page, lastKey);
  await page.keyboard.press('Home');
  await standsAt(page, 1);
  assert.match(await handle(page).getAttribute('aria-valuetext'), /^0:00\.05, event point 1, power on$/);
  await page.keyboard.press('End');
  await standsAt(page, end, { live: true });
  assert.equal(await readLcd(page), liveFrame, 'the arrows on the timeline turned no knob');
  // The arrows are the knob's again off the timeline.
  await page.evaluate(() => document.activeElement.blur());
  await page.keyboard.press('ArrowRight');
  await run(page, 2);
  assert.equal(await readLcd(page), runScript([...SESSION.map((step) => step.line), 'key cw', 'run 2', 'frame']).frames[0]);
  await page.close();
});

test('letting go of the handle at the end goes back to live', async () => {
  const page = await openPage(browser);
  await power('ON').act(page);
  await run(page, 100);
  await standsAt(page, 101, { live: true });
  await dragTo(page, 50);
  await handle(page).fill('101');
  await standsAt(page, 101, { live: true });
  await run(page, 10);
  await standsAt(page, 111, { live: true });
  await page.close();
});

test('while a moment is shown the running instrument holds, and goes on once live', async () => {
  const page = await openPage(browser, { test: false });
  await power('ON').act(page);
  await page.waitForFunction(() => Number(document.querySelector('#timeline input[type="range"]').max) > 20);
  await dragTo(page, 10);
  const end = await handle(page).getAttribute('max');
  const shown = await readLcd(page);
  await new Promise((resolve) => setTimeout(resolve, 600));
  assert.equal(await handle(page).getAttribute('max'), end, 'no event point taken while held');
  assert.equal(await readLcd(page), shown);
  await page.getByRole('button', { name: 'Live', exact: true }).click();
  await page.waitForFunction((held) => Number(document.querySelector('#timeline input[type="range"]').max) > held + 5,
    Number(end));
  await page.close();
});

test('a page session saved as a script passes in zr50-run and ends on the page\'s last frame, byte for byte', async () => {
  const folder = mkdtempSync(path.join(tmpdir(), 'zr50-page-session-'));
  try {
    const page = await openPage(browser);
    const steps = [
      slider('VSI', 2000), power('ON'), go(90), slider('Altitude', 3346), go(20),
      click('F2'), go(10), click('Clockwise'), go(6), click('AntiClockwise'), go(6), click('F2'), go(10),
    ];
    for (const step of steps) {
      await step.act(page);
    }
    // A replay at x10 (the held page takes its points on request whatever the speed).
    await page.getByRole('combobox', { name: 'Speed', exact: true }).selectOption('10');
    await drop(page, 'climb-and-descent.csv', readFileSync(EXAMPLE_FLIGHT, 'latin1'));
    await page.getByRole('progressbar', { name: 'Replay progress', exact: true }).waitFor();
    await run(page, 400);
    await page.getByRole('button', { name: 'Stop replay', exact: true }).click();
    // A setting changed in the menu, a box, OFF and ON again.
    for (const step of [
      click('Centre'), go(4), click('Clockwise'), go(4), click('Centre'), go(4), click('Clockwise'), go(4),
      click('Centre'), go(4), box('Calibrate', true), go(10), power('OFF'), go(5), power('ON'), go(120),
      slider('OAT', 2200), go(30),
    ]) {
      await step.act(page);
    }
    const lastFrame = await readLcd(page);
    const names = await saveSession(page, folder);
    assert.match(names[0], /^session-\d{8}-\d{4}\.zr50$/);
    assert.ok(names.includes(names[0].replace(/\.zr50$/, '.frame')), 'its last frame beside it');
    // The replayed log, where the script looks for it.
    copyFileSync(EXAMPLE_FLIGHT, path.join(folder, 'climb-and-descent.csv'));
    const script = readFileSync(path.join(folder, names[0]), 'latin1');
    assert.match(script, /^expect text /m, 'the screens are expected');
    assert.match(script, /^expect frame /m, 'and the last frame');
    // zr50-run stops with an error on an expectation that fails; the frame after it is the page's.
    const ran = runScript([...script.split('\n'), 'frame'], { cwd: folder });
    assert.equal(ran.frames.at(-1), lastFrame);
    await page.close();
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
});

test('a saved session scrubbed back 10 s shows the frame zr50-run shows at that event point of the script', async () => {
  const folder = mkdtempSync(path.join(tmpdir(), 'zr50-page-session-'));
  try {
    const page = await openPage(browser);
    await playSession(page);
    const names = await saveSession(page, folder);
    const script = readFileSync(path.join(folder, names[0]), 'latin1').split('\n');
    const end = pointAfter(SESSION);
    const back = end - 200;
    await dragTo(page, back);
    // The script's lines up to that event point: its runs counted from ON, the one that passes it cut.
    const cut = [];
    let at = 0;
    for (const line of script) {
      const runLine = /^run (\d+)\b/.exec(line);
      if (/^on\b/.test(line)) {
        at += 1;
      } else if (runLine !== null) {
        const count = Math.min(Number(runLine[1]), back - at);
        if (count <= 0) {
          break;
        }
        cut.push(`run ${count}`);
        at += count;
        continue;
      } else if (/^expect frame\b/.test(line) || (at >= back && !/^#|^$/.test(line))) {
        break;
      }
      cut.push(line);
    }
    assert.equal(at, back);
    assert.equal(await readLcd(page), runScript([...cut, 'frame'], { cwd: folder }).frames.at(-1));
    await page.close();
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
});
