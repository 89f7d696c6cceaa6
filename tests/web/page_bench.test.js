// The installer's bench on the page, as the window's Sensors dialog: values typed in units become
// the counts zr50-run's `set` makes (same frames, sentences and counts at the same event points),
// a value beyond the converter is held and says so, a check-point profile runs exactly as
// zr50-run's `profile FILE` with its step in the strip and the dialog, and a malformed profile is
// refused with its line and changes nothing, as is one over the core's size limit.
import assert from 'node:assert/strict';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { commLines, openBrowser, openPage, readLcd, run, textMatches, visible } from './support/browser.js';
import { after, before, test } from './support/deadlines.js';
import { closeAll } from './support/teardown.js';
import { runScript } from './support/zr50_run.js';

let browser;
let scratch;
before(async () => {
  browser = await openBrowser();
  scratch = mkdtempSync(path.join(os.tmpdir(), 'zr50-bench-'));
});
after(() => closeAll([
  ['closing the browser', () => browser?.close()],
  ['removing the scratch folder', () => scratch && rmSync(scratch, { recursive: true, force: true })],
]));

const SLIDERS = [['Altitude', 'adc_input_pressure'], ['VSI', 'adc_input_vsi'], ['OAT', 'adc_input_oat']];

async function openBench(page) {
  await page.getByRole('button', { name: 'ON', exact: true }).click();
  await run(page, 80);
  await page.getByRole('button', { name: 'Sensors...', exact: true }).click();
  const dialog = page.getByRole('dialog', { name: 'Sensors', exact: true });
  await dialog.waitFor();
  return dialog;
}

// Types a value into a box and enters it, as a user does.
async function enter(dialog, name, value) {
  const box = dialog.getByRole('spinbutton', { name, exact: true });
  await box.fill(String(value));
  await box.press('Enter');
  await box.blur();
}

// The count beside a box (an output, so a status).
const countOf = (dialog, name) => dialog.getByRole('status', { name: `${name} count`, exact: true });

function writeProfile(name, text) {
  const file = path.join(scratch, name);
  writeFileSync(file, text);
  return file;
}

async function chooseProfile(page, dialog, file) {
  const chooser = page.waitForEvent('filechooser');
  await dialog.getByRole('button', { name: 'Run profile...', exact: true }).click();
  await (await chooser).setFiles(file);
}

test('values typed in units drive the instrument as zr50-run\'s set does', async () => {
  const page = await openPage(browser);
  const dialog = await openBench(page);
  await dialog.getByRole('combobox', { name: 'Temperature unit', exact: true }).selectOption('F');
  await enter(dialog, 'Altitude', 5000);
  await enter(dialog, 'Temperature', -4);
  await enter(dialog, 'Vertical speed', 500);
  await textMatches(countOf(dialog, 'Vertical speed'), /^count \d+$/);
  await run(page, 100);

  const expected = runScript(['on', 'run 80', 'set altitude 5000 ft', 'set oat -4 F', 'set vsi 500 fpm', 'run 100',
    'frame', 'dump']);
  const dump = expected.dumps[0];
  assert.equal(await readLcd(page), expected.frames[0]);
  assert.deepEqual((await commLines(page)).slice(-100), expected.sentences.slice(-100).map(visible));
  // Each count shows beside its box, and the sliders stand there as the window's do.
  for (const [[slider, field], box] of SLIDERS.map((s, i) => [s, ['Altitude', 'Vertical speed', 'Temperature'][i]])) {
    assert.equal(await textMatches(countOf(dialog, box), new RegExp(`^count ${dump[field]}$`)), `count ${dump[field]}`);
    assert.equal(await page.getByRole('slider', { name: slider, exact: true }).inputValue(), dump[field]);
  }
  // The box keeps the value as typed; another unit shows the same input in it.
  assert.equal(await dialog.getByRole('spinbutton', { name: 'Altitude', exact: true }).inputValue(), '5000');
  await dialog.getByRole('combobox', { name: 'Altitude unit', exact: true }).selectOption('m');
  const metres = Number(await dialog.getByRole('spinbutton', { name: 'Altitude', exact: true }).inputValue());
  assert.ok(Math.abs(metres - 1524) <= 3, `5000 ft is about 1524 m, not ${metres}`);
  await page.close();
});

test('a box keeps the keys it is typed with, and F2 still reaches the instrument', async () => {
  const page = await openPage(browser);
  const dialog = await openBench(page);
  const box = dialog.getByRole('spinbutton', { name: 'Temperature', exact: true });
  await box.click();
  await box.press('Enter');
  await box.press('ArrowLeft');
  await box.press('F2');
  await run(page, 2);
  const expected = runScript(['on', 'run 80', 'key f2', 'run 2', 'frame']);
  assert.equal(await readLcd(page), expected.frames[0]);
  await page.close();
});

test('a value beyond the converter is held at its end and says so', async () => {
  const page = await openPage(browser);
  const dialog = await openBench(page);
  await enter(dialog, 'Altitude', 60000);
  const count = countOf(dialog, 'Altitude');
  assert.equal(await textMatches(count, /^count 0, held$/), 'count 0, held');
  assert.match(await count.getAttribute('title'), /beyond .*range; held at count 0/);
  assert.equal(await page.getByRole('slider', { name: 'Altitude', exact: true }).inputValue(), '0');
  await page.close();
});

test('a profile runs as zr50-run runs it, with its step shown, and Stop profile ends it', async () => {
  const page = await openPage(browser);
  const dialog = await openBench(page);
  const file = writeProfile('short.profile', '# two holds with a climb between\nhold 400 ft 3 s\n' +
    'ramp to 2000 ft at 3000 fpm\nhold 2000 ft 3 s\n');
  await chooseProfile(page, dialog, file);
  const profileState = dialog.getByRole('status', { name: 'Profile state', exact: true });
  await textMatches(profileState, /^step 1\/3/);
  await run(page, 300);

  const expected = runScript(['on', 'run 80', `profile ${file}`, 'run 300', 'frame', 'dump']);
  const dump = expected.dumps[0];
  assert.equal(dump.profile_step, '2');
  assert.equal(await readLcd(page), expected.frames[0]);
  assert.deepEqual((await commLines(page)).slice(-300), expected.sentences.slice(-300).map(visible));
  const step = /^step 2\/3 · ramp to 2000 ft · 0:\d\d left$/;
  assert.match(await textMatches(profileState, step), step);
  const strip = page.getByRole('status', { name: 'Replay state', exact: true });
  assert.match(await textMatches(strip, step), step);
  // The inputs follow the profile, read-only, and a replay's stop leaves it alone.
  for (const [name, field] of SLIDERS) {
    const slider = page.getByRole('slider', { name, exact: true });
    assert.equal(await slider.inputValue(), dump[field]);
    assert.ok(await slider.isDisabled());
  }
  assert.ok(await dialog.getByRole('spinbutton', { name: 'Altitude', exact: true }).evaluate((box) => box.readOnly));
  assert.equal(await dialog.getByRole('status', { name: 'Inputs driven by', exact: true }).textContent(),
    'Following the profile (read-only)');
  assert.ok(await page.getByRole('button', { name: 'Stop replay', exact: true }).isDisabled());

  await dialog.getByRole('button', { name: 'Stop profile', exact: true }).click();
  assert.equal(await textMatches(profileState, /^No profile runs$/), 'No profile runs');
  await page.getByRole('progressbar', { name: 'Replay progress', exact: true }).waitFor({ state: 'hidden' });
  assert.ok(await page.getByRole('slider', { name: 'Altitude', exact: true }).isEnabled());
  assert.equal(await dialog.getByRole('spinbutton', { name: 'Altitude', exact: true }).evaluate((box) => box.readOnly), false);
  await page.close();
});

test('a malformed profile is refused with its line and changes nothing', async () => {
  const page = await openPage(browser);
  const dialog = await openBench(page);
  await enter(dialog, 'Altitude', 3000);
  // The count beside the box may still be the one from before; the worker answers in turn, so
  // its answer to the set point is in once a run asked after it is done.
  await run(page, 1);
  const before = await page.getByRole('slider', { name: 'Altitude', exact: true }).inputValue();
  await chooseProfile(page, dialog, writeProfile('bad.profile', 'hold 400 ft 20 s\nhold 400 yd 20 s\n'));
  const why = /^Cannot run profile bad\.profile: line 2: .*'yd'/;
  const profileState = dialog.getByRole('status', { name: 'Profile state', exact: true });
  assert.match(await textMatches(profileState, why), why);
  assert.match(await textMatches(page.getByRole('status', { name: 'Replay state', exact: true }), why), why);
  // One over the core's limit is refused by its size, unread, with the core's words.
  await chooseProfile(page, dialog, writeProfile('big.profile', `${'#'.repeat(1024 * 1024)}\n`));
  const tooLarge = /^Cannot run profile big\.profile: big\.profile is larger than 1024 kB$/;
  assert.match(await textMatches(profileState, tooLarge), tooLarge);
  await run(page, 20);
  const slider = page.getByRole('slider', { name: 'Altitude', exact: true });
  assert.equal(await slider.inputValue(), before);
  assert.ok(await slider.isEnabled());
  await page.close();
});
