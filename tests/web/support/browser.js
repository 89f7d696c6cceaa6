// Debian's Chromium, headless, driven by playwright-core (never a downloaded browser), with a
// fresh profile for each test file; and what the tests read from the page.
import assert from 'node:assert/strict';
import path from 'node:path';
import { chromium } from 'playwright-core';
import { browserGroup, endBrowser, newProfile } from './chromium.js';
import { CHROMIUM } from './paths.js';
import { startServer } from './server.js';
import { closeAll } from './teardown.js';

const ARGS = [
  '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
  '--disable-component-update', '--disable-sync',
];

// A browser with its own server. close() ends the browser with every process it started,
// removes the profile and stops the server, each whatever happened to the others. `executable`
// stands in for Debian's Chromium.
export async function openBrowser(options = {}) {
  const profile = await newProfile();
  let context = null;
  let group = null;
  let server = null;
  // Chromium is ended before the driver lets go of it: the driver's own close waits until every
  // process holding the browser's output has gone, children that outlive it included.
  const close = () => closeAll([
    ['ending Chromium', () => endBrowser(group, profile)],
    // Told at once or a moment later that the browser has gone, the driver has let go of it.
    ['closing the driver', () => context?.close().catch((error) => {
      if (!/has been closed/.test(error.message)) {
        throw error;
      }
    })],
    ['stopping the server', () => server?.stop()],
  ]);
  try {
    context = await chromium.launchPersistentContext(profile, {
      executablePath: options.executable ?? CHROMIUM,
      headless: true,
      args: ARGS,
      viewport: options.viewport ?? { width: 1242, height: 952 },
      deviceScaleFactor: options.deviceScaleFactor ?? 1,
      hasTouch: options.hasTouch ?? false,
      isMobile: options.isMobile ?? false,
      acceptDownloads: true,
      timeout: 30000,
    });
    group = browserGroup(profile);
    server = await startServer();
    return { context, server, profile, group, origin: server.origin, close };
  } catch (error) {
    await close().catch(() => {});
    throw error;
  }
}

// Opens the page and waits until its worker is ready. With `test`, the instrument stands still
// between the test's own `run` and `tick` (event-point-exact, as zr50-run).
export async function openPage(browser, { test = true, page = null, errors = null } = {}) {
  const p = page ?? await browser.context.newPage();
  if (errors !== null) {
    p.on('console', (message) => {
      if (message.type() === 'error' || message.type() === 'warning') {
        errors.push(`${message.type()}: ${message.text()}`);
      }
    });
    p.on('pageerror', (error) => errors.push(`page error: ${error.message}`));
  }
  await p.goto(`${browser.origin}/${test ? '?test' : ''}`);
  await p.waitForFunction(() => performance.getEntriesByName('zr50-ready').length > 0);
  return p;
}

// The test hooks: `run N` event points, `tick N` blink ticks; each resolves once the page shows
// what they made.
// A file dropped on the instrument's face, as from a file manager.
export async function drop(page, name, text) {
  const dataTransfer = await page.evaluateHandle(([fileName, content]) => {
    const transfer = new DataTransfer();
    transfer.items.add(new File([content], fileName, { type: 'text/csv' }));
    return transfer;
  }, [name, text]);
  const face = page.getByRole('region', { name: 'Instrument face', exact: true });
  await face.dispatchEvent('dragover', { dataTransfer });
  await face.dispatchEvent('drop', { dataTransfer });
}

export const run = (page, count) => page.evaluate((n) => window.zr50Test.run(n), count);
export const tick = (page, count) => page.evaluate((n) => window.zr50Test.tick(n), count);
export const state = (page) => page.evaluate(() => window.zr50Test.state());

// The LCD read back from its canvas (found by role and name) as 64 lines of 114 '#'/'.'. Every
// block must be one solid colour, black or the LCD's ground; anything else is an error.
export async function readLcd(page) {
  const canvas = page.getByRole('img', { name: 'LCD', exact: true });
  const result = await canvas.evaluate((element) => {
    const context = element.getContext('2d');
    const { width, height } = element;
    if (width % 114 !== 0 || height % 64 !== 0 || width / 114 !== height / 64) {
      return { error: `canvas ${width} x ${height} is not a whole multiple of 114 x 64` };
    }
    const block = width / 114;
    const data = context.getImageData(0, 0, width, height).data;
    const colour = (x, y) => {
      const i = 4 * (y * width + x);
      return `${data[i]},${data[i + 1]},${data[i + 2]},${data[i + 3]}`;
    };
    let text = '';
    for (let y = 0; y < 64; ++y) {
      for (let x = 0; x < 114; ++x) {
        const first = colour(x * block, y * block);
        for (let dy = 0; dy < block; ++dy) {
          for (let dx = 0; dx < block; ++dx) {
            if (colour(x * block + dx, y * block + dy) !== first) {
              return { error: `LCD pixel (${x}, ${y}) is not one solid block` };
            }
          }
        }
        if (first === '0,0,0,255') {
          text += '#';
        } else if (first === '244,247,252,255') {
          text += '.';
        } else {
          return { error: `LCD pixel (${x}, ${y}) has colour ${first}` };
        }
      }
      text += '\n';
    }
    return { text };
  });
  if (result.error) {
    throw new Error(result.error);
  }
  return result.text;
}

// Waits until the element's text matches `pattern` (the page answers a moment later), then
// checks it.
export async function textMatches(locator, pattern, timeout = 10000) {
  const deadline = Date.now() + timeout;
  let text = await locator.textContent();
  while (!pattern.test(text) && Date.now() < deadline) {
    await new Promise((resolve) => setTimeout(resolve, 50));
    text = await locator.textContent();
  }
  return text;
}

// The communication window's lines as shown (control pictures), oldest first. While it follows the
// newest line it lays out only the newest few, so it is scrolled to its top first, as a reader
// would, which lays out all of them; then back to its end, where it follows again.
export function commLines(page) {
  return page.getByRole('log', { name: 'Communication Window' }).evaluate(async (log) => {
    if (log.scrollTop > 0) {
      const scrolled = new Promise((resolve) => log.addEventListener('scroll', resolve, { once: true }));
      log.scrollTop = 0;
      await scrolled;
    }
    const lines = Array.from(log.querySelectorAll(':scope > :not(.comm-above)'),
      (block) => block.textContent.split('\n')).flat();
    log.scrollTop = log.scrollHeight;
    return lines;
  });
}

// A sentence as the communication window shows it.
export function visible(sentence) {
  return Array.from(sentence, (c) => {
    const code = c.charCodeAt(0);
    return code < 0x20 ? String.fromCharCode(0x2400 + code) : code === 0x7f ? '\u2421' : c;
  }).join('');
}

// Every download the click makes, saved into `folder`: the script first, then the files it names,
// as the status line lists them.
export async function saveSession(page, folder) {
  const downloads = [];
  page.on('download', (download) => downloads.push(download));
  await page.getByRole('button', { name: 'Save session as script', exact: true }).click();
  const said = await textMatches(page.getByRole('status', { name: 'Status', exact: true }), /^Session saved as /);
  const names = /^Session saved as (\S+?)(?: with (.*) beside it)?\.$/.exec(said);
  assert.ok(names !== null, said);
  const expected = [names[1], ...(names[2]?.split(', ') ?? [])];
  const deadline = Date.now() + 10000;
  while (downloads.length < expected.length && Date.now() < deadline) {
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  assert.deepEqual(downloads.map((download) => download.suggestedFilename()), expected);
  for (const download of downloads) {
    await download.saveAs(path.join(folder, download.suggestedFilename()));
  }
  return expected;
}
