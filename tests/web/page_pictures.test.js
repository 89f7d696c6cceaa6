// The LCD picture saved and copied from the frame, as the window does: "Save LCD picture" (and
// Ctrl+S) downloads the very PNG that zr50-run's `frame FILE.png` writes for the same inputs
// (2 x 2 blocks); "Copy LCD picture" (and Ctrl+C) puts that picture on the clipboard.
import assert from 'node:assert/strict';
import { readFile, rm } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { openBrowser, openPage, run } from './support/browser.js';
import { after, before, test } from './support/deadlines.js';
import { runScript } from './support/zr50_run.js';

let browser;
before(async () => {
  browser = await openBrowser();
});
after(async () => {
  await browser?.close();
});

// The altimeter page with readings, and the main menu: two different pictures.
async function showScreen(page, menu) {
  await page.getByRole('slider', { name: 'VSI', exact: true }).fill('2000');
  await page.getByRole('button', { name: 'ON', exact: true }).click();
  await page.getByRole('slider', { name: 'Altitude', exact: true }).fill('3346');
  await run(page, 100);
  if (menu) {
    await page.getByRole('button', { name: 'Centre', exact: true }).click();
    await run(page, 2);
  }
}

async function zr50RunPng(menu) {
  const file = path.join(os.tmpdir(), `zr50-web-lcd-${process.pid}-${menu ? 'menu' : 'page'}.png`);
  runScript(['slider vsi 2000', 'on', 'slider pressure 3346', 'run 100', ...(menu ? ['key select', 'run 2'] : []),
    `frame ${file}`]);
  const bytes = await readFile(file);
  await rm(file);
  return bytes;
}

for (const [how, save] of [['the button', (page) => page.getByRole('button', { name: 'Save LCD picture', exact: true }).click()],
  ['Ctrl+S', (page) => page.keyboard.press('Control+s')]]) {
  test(`${how} saves the PNG zr50-run writes for the same frame`, async () => {
    const menu = how === 'Ctrl+S';
    const page = await openPage(browser);
    await showScreen(page, menu);
    const download = page.waitForEvent('download');
    await save(page);
    const file = await (await download).path();
    assert.ok((await download).suggestedFilename().endsWith('.png'));
    assert.deepEqual(await readFile(file), await zr50RunPng(menu));
    await page.close();
  });
}

test('Copy LCD picture puts the frame on the clipboard as a picture of 2 x 2 blocks', async () => {
  await browser.context.grantPermissions(['clipboard-read', 'clipboard-write'], { origin: browser.origin });
  const page = await openPage(browser);
  await showScreen(page, true);
  for (const copy of [() => page.getByRole('button', { name: 'Copy LCD picture', exact: true }).click(),
    () => page.keyboard.press('Control+c')]) {
    await page.evaluate(() => navigator.clipboard.writeText('nothing yet'));
    await copy();
    // The clipboard holds a PNG; the browser may encode it anew, so its pixels are compared.
    const text = await page.evaluate(async () => {
      const deadline = performance.now() + 5000;
      for (;;) {
        const items = await navigator.clipboard.read();
        if (items[0].types.includes('image/png')) {
          const bitmap = await createImageBitmap(await items[0].getType('image/png'));
          if (bitmap.width !== 228 || bitmap.height !== 128) {
            return `picture is ${bitmap.width} x ${bitmap.height}`;
          }
          const canvas = new OffscreenCanvas(228, 128);
          const context = canvas.getContext('2d');
          context.drawImage(bitmap, 0, 0);
          const data = context.getImageData(0, 0, 228, 128).data;
          let frame = '';
          for (let y = 0; y < 64; ++y) {
            for (let x = 0; x < 114; ++x) {
              const shades = [[0, 0], [1, 0], [0, 1], [1, 1]].map(([dx, dy]) => data[4 * ((2 * y + dy) * 228 + 2 * x + dx)]);
              if (shades.some((s) => s !== shades[0])) {
                return `LCD pixel (${x}, ${y}) is not one solid 2 x 2 block`;
              }
              frame += shades[0] < 128 ? '#' : '.';
            }
            frame += '\n';
          }
          return frame;
        }
        if (performance.now() > deadline) {
          return 'no picture on the clipboard';
        }
        await new Promise((resolve) => setTimeout(resolve, 50));
      }
    });
    const expected = runScript(['slider vsi 2000', 'on', 'slider pressure 3346', 'run 100', 'key select', 'run 2', 'frame']);
    assert.equal(text, expected.frames[0]);
  }
  await page.close();
});
