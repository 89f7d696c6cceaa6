// The page fits the browser window: on the screens people use (1280 x 720, 1366 x 768, 1920 x 1080)
// the face and its strip beside the tools with nothing to scroll, on a phone held upright the face
// above the tools' tabs; no two controls overlap and every one is on the screen, or in a tab that
// is; the LCD fills its panel, its canvas a whole multiple of 114 x 64 shown on exactly that many
// device pixels, never smoothed, at any zoom and pixel ratio.
import assert from 'node:assert/strict';
import { openBrowser, openPage, readLcd, run } from './support/browser.js';
import { test } from './support/deadlines.js';
import { runScript } from './support/zr50_run.js';

const CONTROLS = [
  ['button', ['ON', 'OFF', 'F1', 'Centre', 'F2', 'Clockwise', 'AntiClockwise', 'Sensors...', 'Replay flight...', 'Stop replay',
    'Live from FlightGear...', 'Stop', 'Pause', 'Step', 'Copy LCD picture', 'Save LCD picture', 'Copy LCD text', 'Record LCD',
    'Stop recording', 'Save report', 'Connect receiver...']],
  ['slider', ['Altitude', 'VSI', 'OAT']],
  ['checkbox', ['Calibrate', 'KeyFast']],
  ['img', ['LCD', 'Alarm lamp: red']],
  ['log', ['Communication Window']],
  ['combobox', ['Speed', 'Baud', 'Data bits', 'Parity', 'Stop bits']],
];

// Every control's box on the screen as it stands, with the tab (if any) it is in.
async function controlBoxes(page) {
  const boxes = [];
  for (const [role, names] of CONTROLS) {
    for (const name of names) {
      // Those in a tab not shown too: each is measured where its tab shows it.
      const control = page.getByRole(role, { name, exact: true, includeHidden: true });
      const box = await control.evaluate((element) => {
        const r = element.getBoundingClientRect();
        const panel = element.closest('[role="tabpanel"]');
        return { x: r.left, y: r.top, width: r.width, height: r.height, tab: panel?.getAttribute('aria-labelledby') ?? null };
      });
      boxes.push({ name: `${role} "${name}"`, ...box });
    }
  }
  return boxes;
}

function assertInView(boxes, viewport) {
  for (const box of boxes) {
    assert.ok(box.width > 0 && box.height > 0, `${box.name} is shown`);
    assert.ok(box.x >= -0.5 && box.y >= -0.5 && box.x + box.width <= viewport.width + 0.5 &&
      box.y + box.height <= viewport.height + 0.5, `${box.name} (${JSON.stringify(box)}) lies on the screen`);
  }
}

function assertNoOverlap(boxes) {
  for (let i = 0; i < boxes.length; ++i) {
    for (let j = i + 1; j < boxes.length; ++j) {
      const [a, b] = [boxes[i], boxes[j]];
      const overlap = a.x < b.x + b.width - 0.5 && b.x < a.x + a.width - 0.5 && a.y < b.y + b.height - 0.5 &&
        b.y < a.y + a.height - 0.5;
      assert.ok(!overlap, `${a.name} and ${b.name} overlap`);
    }
  }
}

// The LCD's canvas spans the LCD's 228 of the face's 310 (the panel less its 1 px edge and the
// window's spare pixel): whole blocks, no border left where a block was rounded down.
async function assertLcdFillsItsPanel(page, what) {
  const face = await page.getByRole('region', { name: 'Instrument face', exact: true }).boundingBox();
  const lcd = await page.getByRole('img', { name: 'LCD', exact: true }).boundingBox();
  assert.ok(Math.abs(lcd.width - (face.width * 228) / 310) < 0.5, `${what}: the LCD is ${lcd.width} px of a ${face.width} px face`);
}

for (const viewport of [{ width: 1280, height: 720 }, { width: 1366, height: 768 }, { width: 1920, height: 1080 }]) {
  test(`${viewport.width} x ${viewport.height}: nothing scrolls or overlaps, every control on the screen, the face the hero`, async () => {
    const browser = await openBrowser({ viewport });
    try {
      const page = await openPage(browser);
      const size = await page.evaluate(() => ({
        height: document.documentElement.scrollHeight,
        width: document.documentElement.scrollWidth,
      }));
      assert.ok(size.height <= viewport.height && size.width <= viewport.width, `the page is ${size.width} x ${size.height}`);
      assert.equal(await page.getByRole('tablist').count(), 0, 'no tabs on a wide screen');
      const boxes = await controlBoxes(page);
      assertInView(boxes, viewport);
      assertNoOverlap(boxes);
      const face = await page.getByRole('region', { name: 'Instrument face', exact: true }).boundingBox();
      assert.ok(face.height >= viewport.height * 0.6, `the face is ${face.height} px high of ${viewport.height}`);
      const on = await page.getByRole('button', { name: 'ON', exact: true }).boundingBox();
      const comm = await page.getByRole('log', { name: 'Communication Window', exact: true }).boundingBox();
      assert.ok(on.x > face.x + face.width && comm.x > on.x + on.width, 'the face, then the tools, then the line');
      await assertLcdFillsItsPanel(page, `${viewport.width} x ${viewport.height}`);
      // The timeline's room is kept under the strip: shown, it still fits.
      await page.evaluate(() => { document.getElementById('timeline').hidden = false; });
      const timeline = await page.getByRole('region', { name: 'Timeline', exact: true }).boundingBox();
      assert.ok(timeline.y > face.y + face.height && timeline.y + 48 <= viewport.height - 28,
        `the timeline at ${timeline.y} fits above the status line`);
      assert.ok(await page.evaluate(() => document.documentElement.scrollHeight) <= viewport.height, 'no scroll with the timeline');
    } finally {
      await browser.close();
    }
  });
}

test('a phone held upright: the face above the tools\' tabs, every control in view in its tab, nothing overlapping, and taps work', async () => {
  const viewport = { width: 390, height: 844 };
  const browser = await openBrowser({ viewport, deviceScaleFactor: 3, isMobile: true, hasTouch: true });
  try {
    const page = await openPage(browser);
    const tabs = page.getByRole('tablist', { name: 'Tools', exact: true }).getByRole('tab');
    assert.ok(await tabs.count() >= 3, 'the tools are in tabs');
    const faceBottom = await page.getByRole('region', { name: 'Instrument face', exact: true }).evaluate((e) => e.getBoundingClientRect().bottom);
    const seen = new Set();
    for (let t = 0; t < await tabs.count(); ++t) {
      const tab = tabs.nth(t);
      await tab.tap();
      assert.equal(await tab.getAttribute('aria-selected'), 'true');
      const tabId = await tab.getAttribute('id');
      // The face's own controls and the tab's, each scrolled into view within the tab.
      const shown = (await controlBoxes(page)).filter((box) => box.tab === null || box.tab === tabId);
      const boxes = [];
      // Where each stands in the tab's content: the tab scrolls when the tools are taller.
      const laidOut = [];
      for (const box of shown) {
        const [role, name] = [box.name.split(' ')[0], box.name.slice(box.name.indexOf('"') + 1, -1)];
        const control = page.getByRole(role, { name, exact: true });
        if (box.tab !== null) {
          await control.scrollIntoViewIfNeeded();
          assert.ok(box.y >= faceBottom - 0.5 || (await control.boundingBox()).y >= faceBottom - 0.5, `${box.name} lies below the face`);
        }
        const onScreen = await control.boundingBox();
        const scrolled = box.tab === null ? 0 : await page.evaluate(() => document.querySelector('.panels').scrollTop);
        boxes.push({ ...box, ...onScreen });
        laidOut.push({ ...box, ...onScreen, y: onScreen.y + scrolled });
        seen.add(box.name);
      }
      assertInView(boxes, viewport);
      assertNoOverlap(laidOut);
    }
    assert.equal(seen.size, CONTROLS.reduce((sum, [, names]) => sum + names.length, 0), 'every control is in a tab or on the face');
    await assertLcdFillsItsPanel(page, 'the phone');
    await tabs.first().tap();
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
  // [viewport, pixel ratio, device pixels a block]: the face zoomed to the largest whole block that
  // fits: 1.5 at 1, 2.5 at 1, 1.75 at 2, 1.6 at 1.25 and 7/6 on a phone at 3.
  for (const [viewport, ratio, block, phone] of [[{ width: 1280, height: 720 }, 1, 3], [{ width: 1920, height: 1080 }, 1, 5],
    [{ width: 1366, height: 768 }, 2, 7], [{ width: 1280, height: 720 }, 1.25, 4], [{ width: 390, height: 844 }, 3, 7, true]]) {
    const browser = await openBrowser({ viewport, deviceScaleFactor: ratio, isMobile: phone, hasTouch: phone });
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
      await assertLcdFillsItsPanel(page, `${viewport.width} x ${viewport.height} at ${ratio}`);
      // Every block one solid colour, as zr50-run's frame says.
      assert.equal(await readLcd(page), runScript(['on', 'run 30', 'frame']).frames[0]);
    } finally {
      await browser.close();
    }
  }
});
