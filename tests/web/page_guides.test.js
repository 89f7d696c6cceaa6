// The guides from the page: "Guides" opens the README rendered, with its pictures; every guide of
// the list opens under its own heading with every picture loaded and every link to a guide
// landing on one (an anchor on a heading of it); the rendered guides pass axe in both themes.
import assert from 'node:assert/strict';
import { axeViolations } from './support/axe.js';
import { openBrowser, openPage } from './support/browser.js';
import { after, before, test } from './support/deadlines.js';

let browser;
before(async () => {
  browser = await openBrowser({ viewport: { width: 1280, height: 720 } });
});
after(async () => {
  await browser?.close();
});

// The guide shown, once rendered: its heading, its pictures, its links to guides.
async function shownGuide(page) {
  await page.getByRole('heading', { level: 1 }).waitFor();
  await page.waitForFunction(() => [...document.querySelectorAll('.guide img')].every((img) => img.complete));
  return page.evaluate(() => ({
    title: document.querySelector('.guide h1').textContent,
    broken: [...document.querySelectorAll('.guide img')].filter((img) => img.naturalWidth === 0).map((img) => img.src),
    pictures: document.querySelectorAll('.guide img').length,
    links: [...document.querySelectorAll('.guide a[href^="?page="]')].map((a) => a.getAttribute('href')),
    headings: document.querySelectorAll('.guide h1').length,
  }));
}

test('Guides opens the README with its pictures; every guide opens under its heading, its pictures and links sound', async () => {
  const page = await openPage(browser);
  await page.getByRole('link', { name: 'Guides', exact: true }).click();
  const readme = await shownGuide(page);
  assert.equal(readme.title, 'ZR-50 simulator');
  assert.ok(readme.pictures >= 2 && readme.broken.length === 0, `the README's pictures: ${readme.broken}`);

  const nav = page.getByRole('navigation', { name: 'Guides', exact: true }).getByRole('link');
  const guides = await nav.evaluateAll((links) => links.map((a) => [a.getAttribute('href'), a.textContent]));
  assert.ok(guides.length >= 10, `${guides.length} guides`);
  const targets = new Set();
  for (const [href, title] of guides) {
    await page.goto(new URL(href, page.url()).href);
    const guide = await shownGuide(page);
    assert.equal(guide.title, title, href);
    assert.equal(guide.headings, 1, `${href} has one h1`);
    assert.deepEqual(guide.broken, [], `${href}: every picture loads`);
    guide.links.forEach((link) => targets.add(link));
  }
  // Every link to a guide names one of the list, and its anchor a heading there.
  const names = new Set(guides.map(([href]) => new URL(href, 'http://x/').searchParams.get('page')));
  for (const target of targets) {
    const url = new URL(target, 'http://x/');
    assert.ok(names.has(url.searchParams.get('page')), `${target} is a guide`);
    if (url.hash.length > 1) {
      await page.goto(new URL(target, page.url()).href);
      await shownGuide(page);
      assert.equal(await page.locator(`[id="${decodeURIComponent(url.hash.slice(1))}"]`).count(), 1, `${target} lands on a heading`);
    }
  }
  await page.close();
});

test('a guide reads as a page: a table of the browser guide, its code, and no axe violation light or dark', async () => {
  for (const scheme of ['light', 'dark']) {
    const page = await browser.context.newPage();
    await page.emulateMedia({ colorScheme: scheme });
    await page.goto(`${browser.origin}/guide/?page=browser.md`);
    await shownGuide(page);
    const table = page.getByRole('table').first();
    assert.equal(await table.getByRole('columnheader').first().textContent(), 'instrument');
    assert.ok(await page.locator('.guide pre code').count() >= 1, 'the commands as code');
    assert.deepEqual(await axeViolations(page), [], scheme);
    await page.close();
  }
});
