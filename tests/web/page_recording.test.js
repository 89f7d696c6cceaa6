// "Record LCD" and "Stop recording" (and Ctrl+R): the page's GIF of the LCD comes from the same
// encoder as zr50-run's, fed at the same event points, so for the same events it is the very file
// that `record FILE` ... `record off` writes.
import assert from 'node:assert/strict';
import { readFile, rm } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { openBrowser, openPage, run } from './support/browser.js';
import { runScript } from './support/zr50_run.js';

let browser;
before(async () => {
  browser = await openBrowser();
});
after(async () => {
  await browser?.close();
});

// Power-on through the splash into the altimeter page, a climb, the main menu and the knob: many
// pictures, a change of the whole screen, small boxes and stills.
const BEFORE = ['slider vsi 2000', 'on', 'run 5'];
const RECORDED = ['run 60', 'slider pressure 3346', 'run 40', 'key select', 'run 8', 'key cw', 'run 30'];

async function zr50RunGif() {
  const file = path.join(os.tmpdir(), `zr50-web-record-${process.pid}.gif`);
  runScript([...BEFORE, `record ${file}`, ...RECORDED, 'record off']);
  const bytes = await readFile(file);
  await rm(file);
  return bytes;
}

async function play(page, lines) {
  for (const line of lines) {
    const [word, a, b] = line.split(' ');
    if (word === 'run') {
      await run(page, Number(a));
    } else if (word === 'on') {
      await page.getByRole('button', { name: 'ON', exact: true }).click();
    } else if (word === 'slider') {
      const name = { vsi: 'VSI', pressure: 'Altitude' }[a];
      await page.getByRole('slider', { name, exact: true }).fill(b);
    } else if (word === 'key') {
      const name = { select: 'Centre', cw: 'Clockwise' }[a];
      await page.getByRole('button', { name, exact: true }).click();
    }
  }
}

for (const [how, start, stop] of [
  ['the buttons', (page) => page.getByRole('button', { name: 'Record LCD', exact: true }).click(),
    (page) => page.getByRole('button', { name: 'Stop recording', exact: true }).click()],
  ['Ctrl+R', (page) => page.keyboard.press('Control+r'), (page) => page.keyboard.press('Control+r')]]) {
  test(`${how} record the GIF zr50-run writes for the same events`, async () => {
    const page = await openPage(browser);
    await play(page, BEFORE);
    await start(page);
    // The worker says it records: Stop recording becomes the button to press.
    await page.waitForFunction(() => !document.querySelector('.stop-recording').disabled, null, { timeout: 5000 });
    assert.equal(await page.getByRole('button', { name: 'Record LCD', exact: true }).isEnabled(), false);
    await play(page, RECORDED);
    const download = page.waitForEvent('download', { timeout: 10000 });
    await stop(page);
    const file = await (await download).path();
    assert.equal((await download).suggestedFilename(), 'zr50-lcd.gif');
    const gif = await readFile(file);
    assert.equal(gif.subarray(0, 6).toString('latin1'), 'GIF89a');
    assert.deepEqual(gif, await zr50RunGif());
    assert.equal(await page.getByRole('button', { name: 'Record LCD', exact: true }).isEnabled(), true);
    await page.close();
  });
}
