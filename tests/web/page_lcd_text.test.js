// The LCD as text on the page: the canvas's accessible description, read through Chromium's
// accessibility tree, is zr50-run's reading of the same screen and changes with it; the live region
// speaks a new page or menu, not the altitude ticking by; "Copy LCD text" (and Ctrl+Shift+C) puts
// the reading on the clipboard.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { openBrowser, openPage, run } from './support/browser.js';
import { runScript } from './support/zr50_run.js';

let browser;
before(async () => {
  browser = await openBrowser();
});
after(async () => {
  await browser?.close();
});

// The LCD's image node as the accessibility tree has it: its name and its description.
async function lcdNode(page) {
  const cdp = await page.context().newCDPSession(page);
  try {
    const { nodes } = await cdp.send('Accessibility.getFullAXTree');
    const lcd = nodes.filter((n) => ['img', 'image'].includes(n.role?.value) && n.name?.value === 'LCD');
    assert.equal(lcd.length, 1, 'one LCD image in the accessibility tree');
    return { name: lcd[0].name.value, description: lcd[0].description?.value ?? '' };
  } finally {
    await cdp.detach();
  }
}

// zr50-run's reading (the dump's lcd_text) after `lines`; the screens used here are plain ASCII.
function zr50RunReading(lines) {
  const { dumps } = runScript([...lines, 'dump']);
  return dumps.at(-1).lcd_text;
}

const START = ['slider vsi 2000', 'on', 'slider pressure 3000', 'run 100'];

async function start(page) {
  await page.getByRole('slider', { name: 'VSI', exact: true }).fill('2000');
  await page.getByRole('button', { name: 'ON', exact: true }).click();
  await page.getByRole('slider', { name: 'Altitude', exact: true }).fill('3000');
  await run(page, 100);
}

const announced = (page) => page.locator('.lcd-announce').textContent();

// Waits, at most `ms`, until the live region says `text`.
async function waitAnnounced(page, text, ms = 5000) {
  await page.waitForFunction((t) => document.querySelector('.lcd-announce').textContent === t, text, { timeout: ms });
}

test('the canvas\'s description is zr50-run\'s reading and follows the screen', async () => {
  const page = await openPage(browser);
  await start(page);
  const flight = await lcdNode(page);
  assert.equal(flight.name, 'LCD');
  assert.equal(flight.description, zr50RunReading(START));
  assert.match(flight.description, /^Altimeter MSL \/ VSI: [-+]\d+ ft\/m \/ 2666 ft \/ 1013 mB$/);

  await page.getByRole('button', { name: 'Centre', exact: true }).click();
  await run(page, 2);
  const menu = await lcdNode(page);
  assert.equal(menu.description, zr50RunReading([...START, 'key select', 'run 2']));
  assert.equal(menu.description, 'MAIN MENU / > EXIT MENU / item 1 of 5');
  await page.close();
});

test('the live region speaks a new screen and a key, not the altitude moving', async () => {
  const page = await openPage(browser);
  await start(page);
  const flight = await lcdNode(page);
  await waitAnnounced(page, flight.description);

  // Another altitude: the description follows, the first line stays, nothing is said.
  await page.getByRole('slider', { name: 'Altitude', exact: true }).fill('3100');
  await run(page, 40);
  const lower = await lcdNode(page);
  assert.notEqual(lower.description, flight.description);
  await new Promise((resolve) => setTimeout(resolve, 2500));
  assert.equal(await announced(page), flight.description);

  // A key: the menu is said, within the 2 s the region waits between two announcements.
  await page.getByRole('button', { name: 'Centre', exact: true }).click();
  await run(page, 2);
  await waitAnnounced(page, 'MAIN MENU / > EXIT MENU / item 1 of 5', 3000);
  // The knob moves the cursor: the first line stays, but a key was pressed, so it is said.
  await page.getByRole('button', { name: 'Clockwise', exact: true }).click();
  await run(page, 2);
  await waitAnnounced(page, 'MAIN MENU / > MAX/MIN VALUES / item 2 of 5', 3000);
  await page.close();
});

test('Copy LCD text and Ctrl+Shift+C put the reading on the clipboard', async () => {
  await browser.context.grantPermissions(['clipboard-read', 'clipboard-write'], { origin: browser.origin });
  const page = await openPage(browser);
  await start(page);
  await page.getByRole('button', { name: 'Centre', exact: true }).click();
  await run(page, 2);
  const { description } = await lcdNode(page);
  for (const copy of [() => page.getByRole('button', { name: 'Copy LCD text', exact: true }).click(),
    () => page.keyboard.press('Control+Shift+C')]) {
    await page.evaluate(() => navigator.clipboard.writeText('nothing yet'));
    await copy();
    await page.waitForFunction(async (t) => (await navigator.clipboard.readText()) === t, description, { timeout: 5000 });
  }
  assert.equal(await page.evaluate(() => navigator.clipboard.readText()), 'MAIN MENU / > EXIT MENU / item 1 of 5');
  await page.close();
});
