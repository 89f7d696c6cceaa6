// docs/web-wide.png and docs/web-narrow.png: the page in headless Chromium, replaying the
// example flight two minutes into its climb (the VSI zeroed on the ground first), on a 1366 x 768
// laptop screen and on a phone held upright. Run by scripts/web_screenshot.sh and
// scripts/pictures.sh; written into the folder given (standing for docs/), docs/ by default.
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { openBrowser, openPage, run } from '../tests/web/support/browser.js';
import { EXAMPLE_FLIGHT, SOURCE_DIR } from '../tests/web/support/paths.js';

const OUT = path.resolve(process.argv[2] ?? path.join(SOURCE_DIR, 'docs'));
const SHOTS = [
  { file: 'docs/web-wide.png', viewport: { width: 1366, height: 768 }, deviceScaleFactor: 1 },
  { file: 'docs/web-narrow.png', viewport: { width: 390, height: 844 }, deviceScaleFactor: 2, isMobile: true, hasTouch: true },
];

for (const shot of SHOTS) {
  const browser = await openBrowser(shot);
  try {
    const page = await openPage(browser);
    await page.getByRole('button', { name: 'ON', exact: true }).click();
    await run(page, 80);
    await page.evaluate(([name, text]) => {
      const transfer = new DataTransfer();
      transfer.items.add(new File([text], name, { type: 'text/csv' }));
      document.dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
    }, [path.basename(EXAMPLE_FLIGHT), readFileSync(EXAMPLE_FLIGHT, 'latin1')]);
    await page.getByRole('progressbar', { name: 'Replay progress', exact: true }).waitFor();
    // Centre, knob to VSI SETUP, centre, knob to ZERO VSI, centre, F1 ("ZERO"); then centre past
    // the message, knob to DONE, centre, knob to EXIT, centre: the altimeter page.
    const CW = 'Clockwise';
    const CCW = 'AntiClockwise';
    for (const key of ['Centre', CW, CW, CW, CW, 'Centre', CW, 'Centre', 'F1', 'Centre', CCW, 'Centre', CCW, CCW, CCW, CCW,
      'Centre']) {
      await page.getByRole('button', { name: key, exact: true }).click();
      await run(page, 2);
    }
    await run(page, 2300);
    await page.mouse.move(0, 0);
    const file = path.join(OUT, path.relative('docs', shot.file));
    await page.screenshot({ path: file, fullPage: true });
    console.log(`wrote ${file}`);
  } finally {
    await browser.close();
  }
}
