// The page on the screens people use, light and dark, during a replay whose strip offers to zero
// the VSI: a screenshot of each (kept where ZR50_SCREENSHOTS=DIR asks, to look at), the desktop
// sizes with nothing to scroll, the strip's whole flight time shown beside the offer, and the
// face's corners in the page's own colour, not a white square.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { writeFile } from 'node:fs/promises';
import path from 'node:path';
import { drop, openBrowser, openPage, run } from './support/browser.js';
import { test } from './support/deadlines.js';
import { EXAMPLE_FLIGHT } from './support/paths.js';

const SCREENS = [
  { name: '1280x720', viewport: { width: 1280, height: 720 }, deviceScaleFactor: 1 },
  { name: '1366x768', viewport: { width: 1366, height: 768 }, deviceScaleFactor: 1 },
  { name: '1920x1080', viewport: { width: 1920, height: 1080 }, deviceScaleFactor: 1 },
  { name: '390x844', viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, isMobile: true, hasTouch: true },
];

// The colours of the screenshot at `points` (CSS pixels), read back by the browser's own decoder.
function screenshotColours(page, png, points, ratio) {
  return page.evaluate(async ([data, where, scale]) => {
    const image = new Image();
    image.src = `data:image/png;base64,${data}`;
    await image.decode();
    const canvas = document.createElement('canvas');
    canvas.width = image.width;
    canvas.height = image.height;
    const context = canvas.getContext('2d');
    context.drawImage(image, 0, 0);
    return where.map(([x, y]) => [...context.getImageData(Math.round(x * scale), Math.round(y * scale), 1, 1).data.slice(0, 3)]);
  }, [png.toString('base64'), points, ratio]);
}

const near = (a, b) => a.every((v, i) => Math.abs(v - b[i]) <= 3);

for (const screen of SCREENS) {
  for (const scheme of ['light', 'dark']) {
    test(`${screen.name} ${scheme}: replaying, nothing to scroll, the strip's time whole, the face's corners the page's`, async () => {
      const browser = await openBrowser(screen);
      try {
        const page = await browser.context.newPage();
        await page.emulateMedia({ colorScheme: scheme });
        await openPage(browser, { page });
        await page.getByRole('button', { name: 'ON', exact: true }).click();
        await run(page, 80);
        await drop(page, 'climb-and-descent.csv', readFileSync(EXAMPLE_FLIGHT, 'latin1'));
        await page.getByRole('progressbar', { name: 'Replay progress', exact: true }).waitFor();
        await run(page, 300);
        if (screen.isMobile) {
          await page.getByRole('tab', { name: 'Sources', exact: true }).tap();
        }
        await page.getByRole('button', { name: 'Pause', exact: true }).click();
        await run(page, 1);
        await page.mouse.move(0, 0);

        const { innerWidth, innerHeight, scrollWidth, scrollHeight, background } = await page.evaluate(() => ({
          innerWidth: window.innerWidth,
          innerHeight: window.innerHeight,
          scrollWidth: document.documentElement.scrollWidth,
          scrollHeight: document.documentElement.scrollHeight,
          background: getComputedStyle(document.body).backgroundColor,
        }));
        assert.ok(scrollWidth <= innerWidth && scrollHeight <= innerHeight, `the page is ${scrollWidth} x ${scrollHeight}`);

        // The offer is on the screen, and the time is not cut for it.
        const offer = page.getByRole('button', { name: 'VSI not zeroed: Zero VSI at rest', exact: true });
        assert.ok(await offer.isVisible(), 'the strip offers to zero the VSI');
        const state = page.getByRole('status', { name: 'Replay state', exact: true });
        const text = await state.textContent();
        assert.match(text, /^0:00:1\d \/ 0:16:\d\d, paused$/);
        const strip = await state.evaluate((element) => {
          const r = element.getBoundingClientRect();
          const bar = element.parentElement.getBoundingClientRect();
          return {
            cut: element.scrollWidth > element.clientWidth + 0.5 || r.right > bar.right + 0.5,
            inView: r.left >= 0 && r.top >= 0 && r.right <= window.innerWidth && r.bottom <= window.innerHeight,
            valueText: document.querySelector('.strip-bar').getAttribute('aria-valuetext'),
          };
        });
        assert.ok(!strip.cut && strip.inView, `the strip's time "${text}" is whole and on the screen`);
        assert.equal(strip.valueText, text, 'the progress bar says the whole time too');

        const png = await page.screenshot();
        assert.equal(png.subarray(1, 4).toString('latin1'), 'PNG');
        if (process.env.ZR50_SCREENSHOTS) {
          const file = path.join(process.env.ZR50_SCREENSHOTS, `zr50-page-${screen.name}-${scheme}.png`);
          await writeFile(file, png);
          console.log(`screenshot: ${file}`);
        }

        // Just inside each corner of the face's square, outside its round bezel: the page's colour.
        const face = await page.getByRole('region', { name: 'Instrument face', exact: true }).boundingBox();
        const inset = face.width * 0.03;
        const corners = [[face.x + inset, face.y + inset], [face.x + face.width - inset, face.y + inset]];
        const [r, g, b] = background.match(/\d+/g).map(Number);
        for (const colour of await screenshotColours(page, png, corners, screen.deviceScaleFactor)) {
          assert.ok(near(colour, [r, g, b]), `a corner of the face is ${colour}, the page ${background}`);
        }
        await page.close();
      } finally {
        await browser.close();
      }
    });
  }
}

test('the two themes differ: dark text on light, light text on dark', async () => {
  const browser = await openBrowser({ viewport: { width: 1280, height: 720 } });
  try {
    const page = await browser.context.newPage();
    const luminance = () => page.evaluate(() => {
      const rgb = (colour) => colour.match(/\d+/g).slice(0, 3).map(Number);
      const style = getComputedStyle(document.body);
      const sum = (colour) => rgb(colour).reduce((a, b) => a + b, 0);
      return { background: sum(style.backgroundColor), text: sum(style.color) };
    });
    await page.emulateMedia({ colorScheme: 'light' });
    await openPage(browser, { page });
    const light = await luminance();
    await page.emulateMedia({ colorScheme: 'dark' });
    const dark = await luminance();
    assert.ok(light.background > light.text, `light: ${JSON.stringify(light)}`);
    assert.ok(dark.background < dark.text, `dark: ${JSON.stringify(dark)}`);
    await page.close();
  } finally {
    await browser.close();
  }
});
