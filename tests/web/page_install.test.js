// Installable: Chromium finds the web app manifest, its icons and the service worker, and reports
// no installability errors; the app's start page, its manifest and its icons then come from the
// service worker's cache with the server gone, so an installed app starts offline. (The page's
// own offline run after a first visit is checked in page_load.)
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { openBrowser, openPage } from './support/browser.js';

let browser;
before(async () => {
  browser = await openBrowser();
});
after(async () => {
  await browser?.close().catch(() => {});
});

async function installabilityErrors(page) {
  const cdp = await browser.context.newCDPSession(page);
  try {
    const deadline = Date.now() + 15000;
    for (;;) {
      // The manifest and the worker are checked once both are in; until then an error may say
      // only that the check is not done.
      const { installabilityErrors } = await cdp.send('Page.getInstallabilityErrors');
      if (installabilityErrors.length === 0 || Date.now() > deadline) {
        return installabilityErrors;
      }
      await page.waitForTimeout(250);
    }
  } finally {
    await cdp.detach();
  }
}

test('Chromium reports no installability errors, and the manifest names the app and its icons', async () => {
  const page = await openPage(browser, { test: false });
  await page.evaluate(() => navigator.serviceWorker.ready);
  await page.waitForFunction(() => navigator.serviceWorker.controller !== null);
  assert.deepEqual(await installabilityErrors(page), []);
  const manifest = await page.evaluate(async () => {
    const link = document.querySelector('link[rel=manifest]');
    return (await fetch(link.href)).json();
  });
  assert.equal(manifest.display, 'standalone');
  assert.ok(manifest.name && manifest.short_name);
  const sizes = manifest.icons.map((icon) => icon.sizes).sort();
  assert.deepEqual(sizes, ['192x192', '512x512']);
  // Each icon is a PNG of the size it claims.
  for (const icon of manifest.icons) {
    const size = await page.evaluate(async (src) => {
      const bitmap = await createImageBitmap(await (await fetch(src)).blob());
      return `${bitmap.width}x${bitmap.height}`;
    }, icon.src);
    assert.equal(size, icon.sizes);
  }
  await page.close();
});

test('with the server gone, the app starts from its start_url and shows its icons', async () => {
  const page = await openPage(browser, { test: false });
  await page.evaluate(() => navigator.serviceWorker.ready);
  await page.waitForFunction(() => navigator.serviceWorker.controller !== null);
  const start = await page.evaluate(async () => {
    const link = document.querySelector('link[rel=manifest]');
    const manifest = await (await fetch(link.href)).json();
    return { url: new URL(manifest.start_url, link.href).href, icons: manifest.icons.map((i) => new URL(i.src, link.href).href) };
  });
  await browser.server.stop();
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  await page.goto(start.url);
  await page.waitForFunction(() => performance.getEntriesByName('zr50-ready').length > 0, null, { timeout: 15000 });
  const offline = await page.evaluate(async (urls) => {
    const answers = [];
    for (const url of [document.querySelector('link[rel=manifest]').href, ...urls]) {
      answers.push((await fetch(url)).ok);
    }
    return answers;
  }, start.icons);
  assert.deepEqual(offline, [true, true, true]);
  assert.deepEqual(errors, []);
  await page.close();
});
