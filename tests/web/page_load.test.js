// The page as a user opens it: it loads without a console error, asks nothing of any other
// origin, offers every control by role and name, ON plays the splash into the altimeter page
// at the instrument's own pace, and once loaded it works without its server.
import assert from 'node:assert/strict';
import { openBrowser, openPage, readLcd } from './support/browser.js';
import { after, before, test } from './support/deadlines.js';
import { runScript } from './support/zr50_run.js';

// The 80 frames of the splash, as zr50-run draws them.
function splashFrames() {
  return new Set(runScript(['on', 'frame', ...Array.from({ length: 79 }, () => ['run 1', 'frame']).flat()]).frames);
}

let browser;
before(async () => {
  browser = await openBrowser();
});
after(async () => {
  await browser?.close();
});

test('the page loads without a console error and asks only its own origin', async () => {
  const errors = [];
  const urls = [];
  const page = await browser.context.newPage();
  // Every request of the page and of its workers goes through the context.
  browser.context.on('request', (request) => urls.push(request.url()));
  await openPage(browser, { page, errors, test: false });
  await page.getByRole('button', { name: 'ON', exact: true }).click();
  await page.waitForFunction(() => performance.getEntriesByName('zr50-first-lcd').length > 0);
  assert.deepEqual(errors, []);
  const foreign = urls.filter((url) => !url.startsWith(`${browser.origin}/`) && !url.startsWith('data:'));
  assert.deepEqual(foreign, []);
  for (const file of ['/zr50.wasm', '/zr50.js', '/instrument_worker.js', '/face.jpg']) {
    assert.ok(browser.server.requests.includes(file), `${file} was served`);
  }
  await page.close();
});

test('every control has its role and accessible name', async () => {
  const page = await openPage(browser);
  const controls = [
    ['button', ['ON', 'OFF', 'F1', 'Centre', 'F2', 'Clockwise', 'AntiClockwise', 'Replay flight...', 'Pause',
      'Copy LCD picture', 'Save LCD picture', 'Connect receiver...']],
    ['slider', ['Altitude', 'VSI', 'OAT']],
    ['checkbox', ['Calibrate', 'KeyFast']],
    ['img', ['LCD']],
    ['log', ['Communication Window']],
    ['combobox', ['Speed', 'Baud', 'Data bits', 'Parity', 'Stop bits']],
  ];
  for (const [role, names] of controls) {
    for (const name of names) {
      assert.equal(await page.getByRole(role, { name, exact: true }).count(), 1, `${role} "${name}"`);
    }
  }
  for (const name of ['Altitude', 'VSI', 'OAT']) {
    const slider = page.getByRole('slider', { name, exact: true });
    assert.equal(await slider.getAttribute('min'), '0');
    assert.equal(await slider.getAttribute('max'), '4096');
  }
  // The canvas is an image of the LCD whose own size is a whole multiple of 114 x 64.
  const size = await page.getByRole('img', { name: 'LCD', exact: true }).evaluate((c) => [c.width, c.height]);
  assert.equal(size[0] % 114, 0);
  assert.equal(size[0] / 114, size[1] / 64);
  await page.close();
});

test('ON plays the splash and the altimeter page follows, at 20 event points a second', async () => {
  const splash = splashFrames();
  // With no slider moved the inputs stand still, so after the splash the page settles on this.
  const altimeter = runScript(['on', 'run 300', 'frame']).frames[0];

  const page = await openPage(browser, { test: false });
  const lcd = page.getByRole('img', { name: 'LCD', exact: true });
  await page.getByRole('button', { name: 'ON', exact: true }).click();
  const started = Date.now();
  await page.waitForFunction(() => performance.getEntriesByName('zr50-first-lcd').length > 0);
  // Seen early in the splash, the LCD is one of the splash's 80 frames.
  const early = await readLcd(page);
  assert.ok(splash.has(early), 'a splash frame shows after ON');
  let frame = early;
  while (frame !== altimeter && Date.now() - started < 25000) {
    await page.waitForTimeout(250);
    frame = await readLcd(page);
  }
  assert.equal(frame, altimeter, 'the altimeter page follows the splash');
  // The 80 splash frames take 4 s at 20 a second.
  assert.ok(Date.now() - started >= 3800, 'the splash was not cut short');
  assert.ok(await lcd.isVisible());
  await page.close();
});

test('once loaded, the page keeps working with its server gone', async () => {
  const own = await openBrowser();
  try {
    const page = await openPage(own, { test: false });
    // The service worker has cached the site and controls the page.
    await page.evaluate(() => navigator.serviceWorker.ready);
    await page.waitForFunction(() => navigator.serviceWorker.controller !== null);
    await own.server.stop();
    const errors = [];
    await openPage(own, { page, test: false });
    page.on('pageerror', (error) => errors.push(error.message));
    await page.getByRole('button', { name: 'ON', exact: true }).click();
    await page.waitForFunction(() => performance.getEntriesByName('zr50-first-lcd').length > 0);
    assert.ok(splashFrames().has(await readLcd(page)), 'the instrument runs offline');
    assert.deepEqual(errors, []);
  } finally {
    await own.close().catch(() => {});
  }
});
