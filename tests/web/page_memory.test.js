// The instrument's memory on the page: "Zero VSI at rest" from the Sensors dialog presses the
// instrument's keys to the zero (the frames are zr50-run's `zero vsi`), the dialog then reads the
// vertical speed against it; after a reload in the same browser the zero is still there, the test
// mode (?test) keeps nothing, and "Forget instrument memory" is a first run again. A replay on an
// unzeroed instrument makes the strip offer the action.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { openBrowser, openPage, readLcd, run } from './support/browser.js';
import { EXAMPLE_FLIGHT } from './support/paths.js';
import { runScript } from './support/zr50_run.js';

let browser;
before(async () => {
  browser = await openBrowser();
});
after(async () => {
  await browser?.close();
});

async function openSensors(page) {
  await page.getByRole('button', { name: 'Sensors...', exact: true }).click();
  const dialog = page.getByRole('dialog', { name: 'Sensors', exact: true });
  await dialog.waitFor();
  return dialog;
}

const vsiBox = (dialog) => dialog.getByRole('spinbutton', { name: 'Vertical speed', exact: true });
const storedMemory = (page) => page.evaluate(() => localStorage.getItem('zr50-instrument-memory'));

test('Zero VSI at rest presses the keys zr50-run presses, and the dialog reads against the zero', async () => {
  const page = await openPage(browser);
  await page.getByRole('button', { name: 'ON', exact: true }).click();
  await run(page, 80);
  const dialog = await openSensors(page);
  assert.equal(await vsiBox(dialog).getAttribute('placeholder'), 'not zeroed');
  assert.equal(await vsiBox(dialog).inputValue(), '');
  await dialog.getByRole('button', { name: 'Zero VSI at rest', exact: true }).click();
  // 17 keys, one every 4 event points, from the event point of the click; then 10 more.
  await run(page, 75);
  const expected = runScript(['on', 'run 80', 'zero vsi', 'run 10', 'frame', 'dump']);
  assert.equal(expected.dumps[0].vsi_zero_count, '2048');
  assert.equal(expected.dumps[0].screen, 'screen_flight');
  assert.equal(await readLcd(page), expected.frames[0]);
  await page.waitForFunction(() => document.querySelector('.set-value.vsi').placeholder === '');
  assert.equal(await vsiBox(dialog).inputValue(), '0');
  assert.equal(await storedMemory(page), null, 'the test mode keeps nothing');
  await page.close();
});

test('the zero outlives a reload in the same browser, not in test mode, and is forgotten on request', async () => {
  const page = await openPage(browser, { test: false });
  await page.evaluate(() => localStorage.clear());
  await page.getByRole('button', { name: 'ON', exact: true }).click();
  const dialog = await openSensors(page);
  // The splash takes 4 s; the action waits for the flight page by itself.
  await dialog.getByRole('button', { name: 'Zero VSI at rest', exact: true }).click();
  await page.waitForFunction(() => (localStorage.getItem('zr50-instrument-memory') ?? '').includes('vsi_zero_count 2048'),
    null, { timeout: 20000 });

  await page.reload();
  await page.waitForFunction(() => performance.getEntriesByName('zr50-ready').length > 0);
  const again = await openSensors(page);
  await page.waitForFunction(() => document.querySelector('.set-value.vsi').placeholder === '', null, { timeout: 10000 });
  assert.match(await storedMemory(page), /vsi_zero_count 2048/);

  // The test mode of the same browser starts as a first run, and leaves the storage alone.
  const testPage = await openPage(browser);
  const testDialog = await openSensors(testPage);
  assert.equal(await vsiBox(testDialog).getAttribute('placeholder'), 'not zeroed');
  await testPage.close();
  assert.match(await storedMemory(page), /vsi_zero_count 2048/);

  await again.getByRole('button', { name: 'Forget instrument memory', exact: true }).click();
  await page.waitForFunction(() => (localStorage.getItem('zr50-instrument-memory') ?? '').includes('vsi_zero_count 0'),
    null, { timeout: 10000 });
  await page.waitForFunction(() => document.querySelector('.set-value.vsi').placeholder === 'not zeroed');
  await page.close();
});

test('a replay on an unzeroed instrument offers the action in the strip, and a click zeroes', async () => {
  const page = await openPage(browser);
  await page.getByRole('button', { name: 'ON', exact: true }).click();
  await run(page, 80);
  const chooser = page.waitForEvent('filechooser');
  await page.getByRole('button', { name: 'Replay flight...', exact: true }).click();
  await (await chooser).setFiles(EXAMPLE_FLIGHT);
  await run(page, 2);
  const offer = page.getByRole('button', { name: 'VSI not zeroed: Zero VSI at rest', exact: true });
  await offer.waitFor({ state: 'visible' });
  await offer.click();
  await run(page, 80);
  await offer.waitFor({ state: 'hidden' });
  // The same in zr50-run: the replay drives, the zero is taken at rest all the same.
  const expected = runScript(['on', 'run 80', `replay ${EXAMPLE_FLIGHT}`, 'run 2', 'zero vsi', 'run 15', 'frame']);
  assert.equal(await readLcd(page), expected.frames[0]);
  await page.close();
});
