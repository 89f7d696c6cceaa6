// A phone held upright (390 x 844): the face stays on the screen while the tools below it are
// used, the sliders, the Sensors dialog and the replay row, so the LCD is always in view; during a
// replay the strip's whole flight time is on the screen too.
import assert from 'node:assert/strict';
import { writeFile } from 'node:fs/promises';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { openBrowser, openPage, run } from './support/browser.js';

const VIEWPORT = { width: 390, height: 844 };
const FLIGHT = path.join(path.dirname(fileURLToPath(import.meta.url)), '..', '..', 'docs', 'flights');

let browser;
before(async () => {
  browser = await openBrowser({ viewport: VIEWPORT, deviceScaleFactor: 3, isMobile: true, hasTouch: true });
});
after(async () => {
  await browser?.close();
});

// The LCD canvas lies wholly on the screen, and `control` (just used) is on it too and not
// covered by the face.
async function assertLcdAndControlInView(page, control, what) {
  const lcd = await page.getByRole('img', { name: 'LCD', exact: true }).boundingBox();
  assert.ok(lcd.x >= 0 && lcd.y >= 0 && lcd.x + lcd.width <= VIEWPORT.width && lcd.y + lcd.height <= VIEWPORT.height,
    `the LCD (${JSON.stringify(lcd)}) is on the screen while ${what}`);
  const reachable = await control.evaluate((element) => {
    const r = element.getBoundingClientRect();
    const hit = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);
    return hit !== null && (hit === element || element.contains(hit) || hit.contains(element));
  });
  assert.ok(reachable, `${what}: the control is not under the face`);
  const scrolled = await page.evaluate(() => window.scrollY);
  return scrolled;
}

test('the LCD stays on the screen while the sliders, the Sensors dialog and the replay row are used', async () => {
  const page = await openPage(browser);
  await page.getByRole('button', { name: 'ON', exact: true }).tap();
  await run(page, 90);

  const altitude = page.getByRole('slider', { name: 'Altitude', exact: true });
  await altitude.scrollIntoViewIfNeeded();
  await altitude.fill('3346');
  await assertLcdAndControlInView(page, altitude, 'the Altitude slider is moved');

  await page.getByRole('button', { name: 'Sensors...', exact: true }).tap();
  const dialog = page.locator('.bench');
  await dialog.scrollIntoViewIfNeeded();
  const box = dialog.getByRole('button', { name: 'Close', exact: true });
  await box.scrollIntoViewIfNeeded();
  await assertLcdAndControlInView(page, box, 'the Sensors dialog is open');
  await box.tap();

  // The replay row, in the Sources tab: the page itself never scrolls, only the tab's content.
  await page.getByRole('tab', { name: 'Sources', exact: true }).tap();
  const [chooser] = await Promise.all([
    page.waitForEvent('filechooser'),
    page.getByRole('button', { name: 'Replay flight...', exact: true }).tap(),
  ]);
  const flights = (await import('node:fs')).readdirSync(FLIGHT).filter((f) => /\.(csv|igc)$/i.test(f));
  await chooser.setFiles(path.join(FLIGHT, flights[0]));
  const pause = page.getByRole('button', { name: 'Pause', exact: true });
  await pause.scrollIntoViewIfNeeded();
  await pause.tap();
  await run(page, 20);
  const scrolled = await assertLcdAndControlInView(page, pause, 'the replay row is in use');
  assert.equal(scrolled, 0, 'the page stays where it is');
  // The strip's time, whole and on the screen, with the replay paused.
  const state = page.getByRole('status', { name: 'Replay state', exact: true });
  assert.match(await state.textContent(), /^\d+:\d\d:\d\d \/ \d+:\d\d:\d\d, paused$/);
  const strip = await state.evaluate((element) => {
    const r = element.getBoundingClientRect();
    return { left: r.left, top: r.top, right: r.right, bottom: r.bottom, cut: element.scrollWidth > element.clientWidth + 0.5 };
  });
  assert.ok(!strip.cut && strip.left >= 0 && strip.top >= 0 && strip.right <= VIEWPORT.width && strip.bottom <= VIEWPORT.height,
    `the strip's time lies whole on the screen: ${JSON.stringify(strip)}`);
  // The picture to look at, kept only where asked for (ZR50_SCREENSHOTS=DIR): a run leaves nothing.
  const picture = await page.screenshot();
  assert.equal(picture.subarray(1, 4).toString('latin1'), 'PNG');
  if (process.env.ZR50_SCREENSHOTS) {
    const file = path.join(process.env.ZR50_SCREENSHOTS, 'zr50-phone.png');
    await writeFile(file, picture);
    console.log(`screenshot: ${file}`);
  }
  await page.close();
});
