// What a screen reader meets on the page, read as axe-core and Chromium's accessibility tree read
// it: no axe violation of any impact, contrast included, light and dark and on a phone, off,
// running, with the Sensors dialog or the FlightGear form open and replaying; one h1 and every
// control by role and name; the slider counts named and quiet; a 6 s replay at x60 changing the live regions
// at most three times; the Sensors dialog taking the focus and giving it back, with keys only; the
// LCD reading "Off" while the instrument is off.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { axeViolations } from './support/axe.js';
import { drop, openBrowser, openPage, run } from './support/browser.js';
import { after, before, test } from './support/deadlines.js';
import { EXAMPLE_FLIGHT } from './support/paths.js';

let browser;
before(async () => {
  browser = await openBrowser({ viewport: { width: 1280, height: 720 } });
});
after(async () => {
  await browser?.close();
});

const lcdDescription = (page) => page.evaluate(() => document.getElementById('lcd-text').textContent);

// Light and dark, and on a phone held upright, whose tools are tabs.
for (const [what, scheme, phone] of [['light', 'light', false], ['dark', 'dark', false], ['a phone, dark', 'dark', true]]) {
  test(`axe finds no violation off, running, with the Sensors dialog open and replaying: ${what}`, async () => {
    const own = phone ? await openBrowser({ viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, isMobile: true, hasTouch: true }) : null;
    try {
      const page = await (own ?? browser).context.newPage();
      await page.emulateMedia({ colorScheme: scheme });
      await openPage(own ?? browser, { page });
      assert.equal(await page.evaluate(() => matchMedia('(prefers-color-scheme: dark)').matches), scheme === 'dark');
      assert.deepEqual(await axeViolations(page), [], 'off');
      await page.getByRole('button', { name: 'ON', exact: true }).click();
      await run(page, 120);
      assert.deepEqual(await axeViolations(page), [], 'running');
      await page.getByRole('button', { name: 'Sensors...', exact: true }).click();
      await page.getByRole('dialog', { name: 'Sensors', exact: true }).waitFor();
      assert.deepEqual(await axeViolations(page), [], 'the Sensors dialog open');
      await page.getByRole('button', { name: 'Close', exact: true }).click();
      if (phone) {
        await page.getByRole('tab', { name: 'Sources', exact: true }).tap();
      }
      await page.getByRole('button', { name: 'Live from FlightGear...', exact: true }).click();
      await page.getByRole('textbox', { name: "FlightGear's web server", exact: true }).waitFor();
      assert.deepEqual(await axeViolations(page), [], 'the FlightGear form open');
      await page.getByRole('button', { name: 'Cancel', exact: true }).click();
      await drop(page, 'climb-and-descent.csv', readFileSync(EXAMPLE_FLIGHT, 'latin1'));
      await page.getByRole('progressbar', { name: 'Replay progress', exact: true }).waitFor();
      await run(page, 200);
      assert.deepEqual(await axeViolations(page), [], 'replaying');
      if (phone) {
        for (const name of ['Controls', 'Line', 'Capture']) {
          await page.getByRole('tab', { name, exact: true }).tap();
          assert.deepEqual(await axeViolations(page), [], `the ${name} tab`);
        }
      }
      await page.close();
    } finally {
      await own?.close();
    }
  });
}

test('axe finds no violation with the timeline showing a past moment, in the light and dark themes', async () => {
  const page = await openPage(browser);
  await page.getByRole('button', { name: 'ON', exact: true }).click();
  await run(page, 120);
  await page.getByRole('button', { name: 'F2', exact: true }).click();
  await run(page, 40);
  await page.getByRole('slider', { name: 'Timeline', exact: true }).fill('60');
  await page.getByRole('button', { name: 'Resume from here', exact: true }).waitFor({ state: 'visible' });
  await page.waitForFunction(() => !document.querySelector('#timeline .tl-resume').disabled);
  assert.deepEqual(await axeViolations(page), [], 'light');
  await page.emulateMedia({ colorScheme: 'dark' });
  assert.deepEqual(await axeViolations(page), [], 'dark');
  await page.close();
});

test('the page has one h1 and every control its role and name', async () => {
  const page = await openPage(browser);
  assert.equal(await page.getByRole('heading', { level: 1 }).count(), 1);
  for (const [role, name] of [
    ['button', 'ON'], ['button', 'OFF'], ['button', 'F1'], ['button', 'Centre'], ['button', 'F2'],
    ['button', 'Clockwise'], ['button', 'AntiClockwise'], ['slider', 'Altitude'], ['slider', 'VSI'],
    ['slider', 'OAT'], ['checkbox', 'Calibrate'], ['checkbox', 'KeyFast'], ['button', 'Sensors...'],
    ['log', 'Communication Window'], ['img', 'LCD'], ['status', 'Altitude count'], ['status', 'VSI count'],
    ['status', 'OAT count'], ['button', 'Replay flight...'], ['button', 'Stop replay'], ['button', 'Live from FlightGear...'],
    ['button', 'Stop'], ['button', 'Pause'], ['button', 'Step'], ['combobox', 'Speed'], ['button', 'Copy LCD picture'],
    ['button', 'Save LCD picture'], ['button', 'Copy LCD text'], ['button', 'Record LCD'], ['button', 'Stop recording'],
    ['button', 'Save report'], ['button', 'Connect receiver...'], ['combobox', 'Baud'], ['combobox', 'Data bits'],
    ['combobox', 'Parity'], ['combobox', 'Stop bits'], ['status', 'Receiver status'], ['status', 'Status'],
    ['img', 'Alarm lamp: red'], ['region', 'Instrument face'], ['region', 'Timeline'], ['slider', 'Timeline'],
    ['button', 'Live'], ['button', 'Resume from here'],
  ]) {
    assert.equal(await page.getByRole(role, { name, exact: true }).count(), 1, `${role} "${name}"`);
  }
  await page.close();
});

test('the slider counts are named and quiet, and a 6 s replay at x60 changes the live regions at most 3 times', async () => {
  const page = await openPage(browser, { test: false });
  for (const name of ['Altitude count', 'VSI count', 'OAT count']) {
    assert.equal(await page.getByRole('status', { name, exact: true }).getAttribute('aria-live'), 'off', name);
  }
  await page.getByRole('button', { name: 'ON', exact: true }).click();
  await page.waitForFunction(() => document.getElementById('lcd-text').textContent.startsWith('Altimeter'), null,
    { timeout: 15000 });
  await page.getByRole('combobox', { name: 'Speed', exact: true }).selectOption('60');
  // Every change of a region a screen reader would speak: an element with aria-live other than
  // off, or a role that is live by itself (an output is a status) without aria-live="off".
  await page.evaluate(() => {
    window.liveChanges = [];
    const liveRegion = (node) => {
      for (let e = node instanceof Element ? node : node.parentElement; e !== null; e = e.parentElement) {
        const live = e.getAttribute('aria-live');
        if (live !== null) {
          return live === 'off' ? null : e;
        }
        if (['status', 'log', 'alert', 'timer', 'marquee'].includes(e.getAttribute('role')) || e.localName === 'output') {
          return e;
        }
      }
      return null;
    };
    new MutationObserver((mutations) => {
      for (const mutation of mutations) {
        const region = liveRegion(mutation.target);
        if (region !== null && region.closest('[hidden]') === null) {
          window.liveChanges.push(`${region.className || region.localName}: ${region.textContent}`);
        }
      }
    }).observe(document.body, { subtree: true, childList: true, characterData: true });
  });
  await drop(page, 'climb-and-descent.csv', readFileSync(EXAMPLE_FLIGHT, 'latin1'));
  await page.waitForTimeout(6000);
  const changes = await page.evaluate(() => window.liveChanges);
  const counts = await page.getByRole('status', { name: 'Altitude count', exact: true }).textContent();
  assert.notEqual(counts, '1', 'the replay moved the Altitude slider');
  assert.ok(changes.length <= 3, changes.join('\n'));
  assert.ok(changes.length >= 1, 'the replay\'s start was said');
  await page.close();
});

test('the Sensors dialog takes the focus, keeps Tab within it and gives the focus back, with keys only', async () => {
  const page = await openPage(browser);
  const opener = page.getByRole('button', { name: 'Sensors...', exact: true });
  await opener.focus();
  await page.keyboard.press('Enter');
  const dialog = page.getByRole('dialog', { name: 'Sensors', exact: true });
  await dialog.waitFor();
  assert.equal(await dialog.getAttribute('aria-modal'), 'true');
  const inDialog = () => page.evaluate(() => document.querySelector('.bench').contains(document.activeElement));
  assert.ok(await inDialog(), 'the focus went into the dialog');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'set-altitude');
  for (let i = 0; i < 15; ++i) {
    await page.keyboard.press('Tab');
    assert.ok(await inDialog(), `Tab ${i + 1} left the dialog`);
  }
  await page.keyboard.press('Shift+Tab');
  assert.ok(await inDialog(), 'Shift+Tab left the dialog');
  await page.keyboard.press('Escape');
  await dialog.waitFor({ state: 'hidden' });
  assert.ok(await page.evaluate(() => document.activeElement.classList.contains('bench-show')), 'the focus is back on Sensors...');
  await page.close();
});

test('the LCD reads Off while the instrument is off', async () => {
  const page = await openPage(browser);
  assert.equal(await lcdDescription(page), 'Off');
  await page.getByRole('button', { name: 'ON', exact: true }).click();
  await run(page, 100);
  assert.match(await lcdDescription(page), /^Altimeter MSL/);
  await page.getByRole('button', { name: 'OFF', exact: true }).click();
  await run(page, 2);
  await page.waitForFunction(() => document.getElementById('lcd-text').textContent === 'Off', null, { timeout: 5000 });
  await page.close();
});
