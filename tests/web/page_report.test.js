// The page's Save report downloads the report zr50-run writes for the same run: the check-point
// profile chosen after the splash and run to its end gives the same page, sheet and plot alike,
// but for the line that names the program and the date.
import assert from 'node:assert/strict';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { openBrowser, openPage, run } from './support/browser.js';
import { after, before, test } from './support/deadlines.js';
import { SOURCE_DIR } from './support/paths.js';
import { closeAll } from './support/teardown.js';
import { runScript } from './support/zr50_run.js';

let browser;
let scratch;
before(async () => {
  browser = await openBrowser();
  scratch = mkdtempSync(path.join(os.tmpdir(), 'zr50-report-'));
});
after(() => closeAll([
  ['closing the browser', () => browser?.close()],
  ['removing the scratch folder', () => scratch && rmSync(scratch, { recursive: true, force: true })],
]));

const CHECKPOINTS = path.join(SOURCE_DIR, 'docs', 'profiles', 'checkpoints.profile');
const EVENT_POINTS = 34400;  // the profile's 28 minutes and a little more

const withoutMadeLine = (html) => html.replace(/<p class="made">[^<]*<\/p>/, '<p class="made"></p>');

test('Save report downloads the report zr50-run writes for the same profile', async () => {
  const page = await openPage(browser);
  await page.getByRole('button', { name: 'ON', exact: true }).click();
  await run(page, 80);
  await page.getByRole('button', { name: 'Sensors...', exact: true }).click();
  const dialog = page.getByRole('dialog', { name: 'Sensors', exact: true });
  const chooser = page.waitForEvent('filechooser');
  await dialog.getByRole('button', { name: 'Run profile...', exact: true }).click();
  await (await chooser).setFiles(CHECKPOINTS);
  await dialog.getByRole('status', { name: 'Profile state', exact: true }).filter({ hasText: /^step 1\// }).waitFor();
  await run(page, EVENT_POINTS);
  await dialog.getByRole('button', { name: 'Close', exact: true }).click();

  const download = page.waitForEvent('download');
  await page.getByRole('button', { name: 'Save report', exact: true }).click();
  const saved = await download;
  assert.equal(saved.suggestedFilename(), 'zr50-report.html');
  const pagePath = path.join(scratch, 'page.html');
  await saved.saveAs(pagePath);
  const fromPage = readFileSync(pagePath, 'utf8');
  assert.match(fromPage, /<p class="made">ZR-50 page \d+\.\d+ &middot; \d{4}-\d\d-\d\d \d\d:\d\d UTC<\/p>/);
  assert.match(fromPage, /9 of 9<\/strong> holds pass/);

  const runPath = path.join(scratch, 'run.html');
  runScript(['on', 'run 80', `profile ${CHECKPOINTS}`, `run ${EVENT_POINTS}`], { args: ['--report', runPath] });
  assert.equal(withoutMadeLine(fromPage), withoutMadeLine(readFileSync(runPath, 'utf8')));
  await page.close();
});
