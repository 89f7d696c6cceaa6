// Replaying a flight on the page: a log dropped on it or chosen with "Replay flight..." becomes
// the inputs exactly as zr50-run's `replay FILE` (same frames, sentences and counts at the same
// event points), the strip shows its flight time, Pause holds the instrument and Step takes it one
// cycle on, Speed runs more cycles a second, Stop gives the sliders back, and a log that cannot be
// used says why and changes nothing.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { commLines, drop, openBrowser, openPage, readLcd, run, state, textMatches, visible } from './support/browser.js';
import { after, before, test } from './support/deadlines.js';
import { EXAMPLE_FLIGHT, ZR50_RUN } from './support/paths.js';
import { runScript } from './support/zr50_run.js';

// What zr50-run says of `replay NAME` with these bytes, without its "zr50-run: line 1: ".
function runnerError(name, bytes) {
  const dir = mkdtempSync(join(tmpdir(), 'zr50-page-replay-'));
  try {
    writeFileSync(join(dir, name), bytes, 'latin1');
    const runner = spawnSync(ZR50_RUN, ['-'], { input: `replay ${name}\n`, cwd: dir, encoding: 'latin1' });
    assert.equal(runner.status, 2, runner.stderr);
    return runner.stderr.replace(/^zr50-run: line 1: /, '').trimEnd();
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

let browser;
before(async () => {
  browser = await openBrowser();
});
after(async () => {
  await browser?.close();
});

const strip = (page) => page.getByRole('progressbar', { name: 'Replay progress', exact: true });
const stripState = (page) => page.getByRole('status', { name: 'Replay state', exact: true });
const stripText = (page) => stripState(page).textContent();

async function start(page) {
  await page.getByRole('button', { name: 'ON', exact: true }).click();
  await run(page, 80);
}

function flightTime(ms) {
  const s = Math.floor(ms / 1000);
  return `${Math.floor(s / 3600)}:${String(Math.floor(s / 60) % 60).padStart(2, '0')}:${String(s % 60).padStart(2, '0')}`;
}

test('a dropped example log replays as zr50-run replays it', async () => {
  const page = await openPage(browser);
  await start(page);
  await drop(page, 'climb-and-descent.csv', readFileSync(EXAMPLE_FLIGHT, 'latin1'));
  await strip(page).waitFor();
  // The VSI zeroed on the ground, as the replay guide tells, then two minutes of the climb.
  const keys = ['select', 'cw', 'cw', 'cw', 'select', 'cw', 'select', 'f1'];
  for (const key of keys) {
    await page.getByRole('button', { name: { select: 'Centre', cw: 'Clockwise', f1: 'F1' }[key], exact: true }).click();
    await run(page, 3);
  }
  await run(page, 2400);
  const expected = runScript(['on', 'run 80', `replay ${EXAMPLE_FLIGHT}`, ...keys.flatMap((k) => [`key ${k}`, 'run 3']),
    'run 2400', 'frame', 'dump']);
  const dump = expected.dumps[0];
  assert.equal(await readLcd(page), expected.frames[0]);
  assert.deepEqual((await commLines(page)).slice(-200), expected.sentences.slice(-200).map(visible));
  // The sliders show the replayed counts and cannot be moved.
  for (const [name, field] of [['Altitude', 'adc_input_pressure'], ['VSI', 'adc_input_vsi'], ['OAT', 'adc_input_oat']]) {
    const slider = page.getByRole('slider', { name, exact: true });
    assert.equal(await slider.inputValue(), dump[field], `${name} shows the replayed count`);
    assert.ok(await slider.isDisabled());
  }
  assert.match(await stripText(page), new RegExp(`^${flightTime(Number(dump.replay_ms))} / 0:16:\\d\\d$`));
  // Hovering tells the file and how the reader made the inputs it lacks.
  const tooltip = await stripState(page).evaluate((text) => text.parentElement.title);
  assert.match(tooltip, /^Replaying climb-and-descent\.csv\n.*vertical speed derived/s);
  await page.close();
});

test('chosen with Replay flight..., paused, stepped, sped up and stopped', async () => {
  const page = await openPage(browser);
  await start(page);
  await page.evaluate(() => window.zr50Test.hold(false));
  const chooser = page.waitForEvent('filechooser');
  await page.getByRole('button', { name: 'Replay flight...', exact: true }).click();
  await (await chooser).setFiles(EXAMPLE_FLIGHT);
  await strip(page).waitFor();

  await page.getByRole('button', { name: 'Pause', exact: true }).click();
  assert.match(await textMatches(stripState(page), /, paused$/), /, paused$/);
  const step = page.getByRole('button', { name: 'Step', exact: true });
  assert.ok(await step.isEnabled());
  const held = (await state(page)).eventPoints;
  await page.waitForTimeout(400);
  assert.equal((await state(page)).eventPoints, held, 'no event point while paused');
  await step.click();
  assert.equal((await state(page)).eventPoints, held + 1, 'Step takes one event point');

  // The speeds are the core's, offered as the window offers them.
  const speeds = page.getByRole('combobox', { name: 'Speed', exact: true });
  assert.deepEqual(await speeds.locator('option').allTextContents(), ['x1', 'x2', 'x5', 'x10', 'x30', 'x60']);
  await speeds.selectOption('10');
  await page.getByRole('button', { name: 'Pause', exact: true }).click();
  const from = await state(page);
  await page.waitForTimeout(1500);
  const to = await state(page);
  const rate = ((to.eventPoints - from.eventPoints) * 1000) / (to.time - from.time);
  assert.ok(rate > 120 && rate < 230, `x10 runs about 200 event points a second, not ${rate.toFixed(0)}`);

  const pressure = page.getByRole('slider', { name: 'Altitude', exact: true });
  await page.getByRole('button', { name: 'Stop replay', exact: true }).click();
  await strip(page).waitFor({ state: 'hidden' });
  assert.ok(await pressure.isEnabled(), 'the sliders are the inputs again');
  assert.notEqual(await pressure.inputValue(), '1', 'keeping the last replayed count');
  await page.close();
});

test('a log that cannot be used says why in the strip and a running replay goes on', async () => {
  const page = await openPage(browser);
  await start(page);
  await drop(page, 'climb-and-descent.csv', readFileSync(EXAMPLE_FLIGHT, 'latin1'));
  await strip(page).waitFor();
  await run(page, 100);
  const speeds = 'time_s,speed_kt\n0,100\n1,101\n';
  await drop(page, 'speeds.csv', speeds);
  const why = /^Cannot replay speeds\.csv: /;
  const said = await textMatches(stripState(page), why);
  assert.equal(
    said,
    'Cannot replay speeds.csv: CSV header needs one of the columns pressure_hpa, altitude_ft, altitude_m',
  );
  assert.equal(said, runnerError('speeds.csv', speeds), "zr50-run's words for the same file");
  await run(page, 100);
  const expected = runScript(['on', 'run 80', `replay ${EXAMPLE_FLIGHT}`, 'run 200', 'frame']);
  assert.equal(await readLcd(page), expected.frames[0], 'the first replay went on');
  await page.close();
});
