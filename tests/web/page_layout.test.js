// The page fits the browser window: the window's arrangement scaled whole on a wide screen, one
// column (face above, controls below) on a phone held upright where touch works; no control
// overlaps another; the LCD's canvas is a whole multiple of 114 x 64 shown on exactly that many
// device pixels, never smoothed, at any zoom and pixel ratio.
import assert from 'node:assert/strict';
import { openBrowser, openPage, readLcd, run } from './support/browser.js';
import { test } from './support/deadlines.js';
import { runScript } from './support/zr50_run.js';

const CONTROLS = [
  ['button', ['ON', 'OFF', 'F1', 'Centre', 'F2', 'Clockwise', 'AntiClockwise', 'Replay flight...', 'Stop replay', 'Pause',
    'Step', 'Copy LCD picture', 'Save LCD picture', 'Copy LCD text', 'Connect receiver...']],
  ['slider', ['Altitude', 'VSI', 'OAT']],
  ['checkbox', ['Calibrate', 'KeyFast']],
  ['img', ['LCD', 'Alarm lamp: red']],
  ['log', ['Communication Window']],
  ['combobox', ['Speed', 'Baud', 'Data bits', 'Parity', 'Stop bits']],
];

// Every control's box in page coordinates (scrolled into view first, so below the fold counts).
// On a phone the face stays at the top of the screen as the page scrolls: its controls are
// measured with the page at its top, where the face sits in the column.
async function controlBoxes(page) {
  const boxes = [];
  for (const [role, names] of CONTROLS) {
    for (const name of names) {
      const control = page.getByRole(role, { name, exact: true });
      if (await control.evaluate((element) => element.closest('.face') !== null)) {
        await page.evaluate(() => window.scrollTo(0, 0));
      } else {
        await control.scrollIntoViewIfNeeded();
      }
      const box = await control.evaluate((element) => {
        const r = element.getBoundingClientRect();
        return { x: r.left + window.scrollX, y: r.top + window.scrollY, width: r.width, height: r.height };
      });
      boxes.push({ name: `${role} "${name}"`, ...box });
    }
  }
  return boxes;
}

function assertNoOverlap(boxes, pageWidth) {
  for (const box of boxes) {
    assert.ok(box.width > 0 && box.height > 0, `${box.name} is shown`);
    assert.ok(box.x >= -0.5 && box.x + box.width <= pageWidth + 0.5, `${box.name} lies within the page's width`);
  }
  for (let i = 0; i < boxes.length; ++i) {
    for (let j = i + 1; j < boxes.length; ++j) {
      const [a, b] = [boxes[i], boxes[j]];
      const overlap = a.x < b.x + b.width - 0.5 && b.x < a.x + a.width - 0.5 && a.y < b.y + b.height - 0.5 &&
        b.y < a.y + a.height - 0.5;
      assert.ok(!overlap, `${a.name} and ${b.name} overlap`);
    }
  }
}

test('wide: the window\'s arrangement scaled whole to the browser window, nothing overlapping', async () => {
  const browser = await openBrowser({ viewport: { width: 1242, height: 952 } });
  try {
    const page = await openPage(browser);
    assertNoOverlap(await controlBoxes(page), 1242);
    const face = await page.getByRole('region', { name: 'Instrument face', exact: true }).boundingBox();
    // 621 x 476 twice over: the face's 310 px become 620.
    assert.equal(Math.round(face.width), 620);
    const on = await page.getByRole('button', { name: 'ON', exact: true }).boundingBox();
    const comm = await page.getByRole('log', { name: 'Communication Window', exact: true }).boundingBox();
    assert.ok(comm.x > face.x + face.width, 'the communication window beside the face');
    assert.ok(on.y > face.y + face.height, 'ON under the face');
  } finally {
    await browser.close();
  }
});

test('a phone held upright: the face above the controls, nothing overlapping, and taps work', async () => {
  const browser = await openBrowser({ viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, isMobile: true, hasTouch: true });
  try {
    const page = await openPage(browser);
    const boxes = await controlBoxes(page);
    assertNoOverlap(boxes, 390);
    await page.evaluate(() => window.scrollTo(0, 0));
    const face = await page.getByRole('region', { name: 'Instrument face', exact: true }).evaluate((e) => e.getBoundingClientRect().bottom + window.scrollY);
    const below = boxes.filter((b) => !['button "F1"', 'button "Centre"', 'button "F2"', 'button "Clockwise"',
      'button "AntiClockwise"', 'img "LCD"', 'img "Alarm lamp: red"'].includes(b.name));
    for (const box of below) {
      assert.ok(box.y >= face - 0.5, `${box.name} lies below the face`);
    }
    await page.getByRole('button', { name: 'ON', exact: true }).tap();
    await run(page, 90);
    await page.getByRole('button', { name: 'F2', exact: true }).tap();
    await run(page, 2);
    await page.getByRole('button', { name: 'Centre', exact: true }).tap();
    await run(page, 2);
    await page.getByRole('button', { name: 'Clockwise', exact: true }).tap();
    await run(page, 2);
    const expected = runScript(['on', 'run 90', 'key f2', 'run 2', 'key select', 'run 2', 'key cw', 'run 2', 'frame']).frames[0];
    assert.equal(await readLcd(page), expected);
  } finally {
    await browser.close();
  }
});

test('the LCD is exact blocks at any zoom and pixel ratio', async () => {
  // [viewport, pixel ratio, device pixels a block]: zoom 1.5 at ratio 2, zoom 2 at 1, and a
  // zoom of about 1.61 at 1.25, where 2 x 1.61 x 1.25 rounds to 4.
  for (const [viewport, ratio, block] of [[{ width: 932, height: 714 }, 2, 6], [{ width: 1242, height: 952 }, 1, 4],
    [{ width: 1000, height: 800 }, 1.25, 4]]) {
    const browser = await openBrowser({ viewport, deviceScaleFactor: ratio });
    try {
      const page = await openPage(browser);
      await page.getByRole('button', { name: 'ON', exact: true }).click();
      await run(page, 30);
      const canvas = page.getByRole('img', { name: 'LCD', exact: true });
      const shown = await canvas.evaluate((c) => ({
        width: c.width,
        height: c.height,
        devicePixels: c.getBoundingClientRect().width * window.devicePixelRatio,
        rendering: getComputedStyle(c).imageRendering,
      }));
      assert.equal(shown.width, 114 * block, `${viewport.width} x ${viewport.height} at ${ratio}`);
      assert.equal(shown.height, 64 * block);
      assert.ok(Math.abs(shown.devicePixels - shown.width) < 0.01, `shown on ${shown.devicePixels} device pixels`);
      assert.equal(shown.rendering, 'pixelated');
      // Every block one solid colour, as zr50-run's frame says.
      assert.equal(await readLcd(page), runScript(['on', 'run 30', 'frame']).frames[0]);
    } finally {
      await browser.close();
    }
  }
});
