// The instrument keeps its 20 event points a second in a tab hidden behind another: the page's
// own timers and animation frames slow down or stop there, but the worker that owns the pace
// does not. The tab is hidden for real (another tab in front, the renderer backgrounded as in
// everyday use), so this test drives Chromium over its protocol without the usual driver.
import assert from 'node:assert/strict';
import { attachTab, launchChromium } from './support/cdp.js';
import { after, before, test } from './support/deadlines.js';
import { startServer } from './support/server.js';
import { closeAll } from './support/teardown.js';

let browser;
let server;
before(async () => {
  server = await startServer();
  browser = await launchChromium();
});
after(() => closeAll([['closing Chromium', () => browser?.close()], ['stopping the server', () => server?.stop()]]));

// Event points a second, from the worker's own count and clock, over `ms` of the test's time.
async function rate(tab, ms) {
  const from = await tab.evaluate('window.zr50Test.state()');
  await new Promise((resolve) => setTimeout(resolve, ms));
  const to = await tab.evaluate('window.zr50Test.state()');
  return ((to.eventPoints - from.eventPoints) * 1000) / (to.time - from.time);
}

test('a hidden tab still runs 20 event points a second', async () => {
  const { targetInfos } = await browser.send('Target.getTargets');
  const tab = await attachTab(browser, targetInfos.find((t) => t.type === 'page').targetId);
  await tab.send('Page.enable');
  await tab.send('Page.navigate', { url: `${server.origin}/?test` });
  await tab.waitFor("performance.getEntriesByName('zr50-ready').length > 0");
  await tab.evaluate('window.zr50Test.hold(false)');
  await tab.click('button', 'ON');
  await tab.waitFor("performance.getEntriesByName('zr50-first-lcd').length > 0");
  // Past the splash, the cycles themselves.
  await tab.waitFor('window.zr50Test.state().then((s) => s.eventPoints > 100)');
  const shown = await rate(tab, 2000);

  await browser.send('Target.createTarget', { url: 'about:blank', newWindow: false, background: false });
  await tab.waitFor("document.visibilityState === 'hidden'");
  const hidden = await rate(tab, 4000);
  assert.equal(await tab.evaluate('document.visibilityState'), 'hidden', 'the tab stayed hidden throughout');
  for (const [where, measured] of [['shown', shown], ['hidden', hidden]]) {
    assert.ok(measured > 18 && measured < 22, `${where}: ${measured.toFixed(1)} event points a second, not 20`);
  }
});
