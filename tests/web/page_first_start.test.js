// A new instrument after ON stands at the converter's ends (the sliders at 1: 50860 ft, the OAT
// UNDERRANGE): the strip offers a standard day at sea level, one click sets it through the bench's
// set points exactly as zr50-run's `set` does (about 0 ft and 1013 mB, a real OAT), and the offer
// goes; it is not made while the instrument is off, nor once a slider has left the ends.
import assert from 'node:assert/strict';
import { commLines, openBrowser, openPage, readLcd, run, visible } from './support/browser.js';
import { after, before, test } from './support/deadlines.js';
import { runScript } from './support/zr50_run.js';

const OFFER = 'Inputs at their lowest counts: Standard day at sea level';

let browser;
before(async () => {
  browser = await openBrowser({ viewport: { width: 1280, height: 720 } });
});
after(async () => {
  await browser?.close();
});

const lcdText = (page) => page.evaluate(() => document.getElementById('lcd-text').textContent);
const offer = (page) => page.getByRole('button', { name: OFFER, exact: true, includeHidden: true });

test('after ON the strip offers a standard day; one click gives 0 ft, 1013 mB and 15 C as zr50-run\'s set, and the offer goes', async () => {
  const page = await openPage(browser);
  await run(page, 5);
  assert.equal(await offer(page).isVisible(), false, 'no offer while off');
  await page.getByRole('button', { name: 'ON', exact: true }).click();
  await run(page, 90);
  await offer(page).waitFor({ state: 'visible' });
  assert.match(await lcdText(page), /50860/, 'the converter\'s end shows first');

  await offer(page).click();
  await offer(page).waitFor({ state: 'hidden' });
  await run(page, 100);
  const expected = runScript(['on', 'run 90', 'set pressure 1013.25 hPa', 'set vsi 0 fpm', 'set oat 15 C', 'run 100',
    'frame', 'dump']);
  assert.equal(await readLcd(page), expected.frames[0]);
  assert.deepEqual((await commLines(page)).slice(-50), expected.sentences.slice(-50).map(visible));
  const dump = expected.dumps[0];
  for (const [name, field] of [['Altitude', 'adc_input_pressure'], ['VSI', 'adc_input_vsi'], ['OAT', 'adc_input_oat']]) {
    assert.equal(await page.getByRole('slider', { name, exact: true }).inputValue(), dump[field], `the ${name} slider moved there`);
  }
  // About 0 ft against 1013 mB, and the OAT page a temperature, not UNDERRANGE.
  const reading = await lcdText(page);
  assert.match(reading, /(^|\D)-?\d{1,2} ft/, reading);
  assert.match(reading, /1013 ?mB/, reading);
  // F2 steps through the pages to the OAT's.
  let oat = '';
  for (let i = 0; i < 12 && !/OAT MAX/.test(oat); ++i) {
    await page.getByRole('button', { name: 'F2', exact: true }).click();
    await run(page, 4);
    oat = await lcdText(page);
  }
  assert.match(oat, /OAT MAX/, 'the OAT page');
  assert.doesNotMatch(oat, /UNDERRANGE|OVERRANGE|ERROR/, oat);
  assert.match(oat, / \/ \+1[45] °C \/ /, oat);
  await page.close();
});

test('a slider moved off the ends takes the offer away, and back at 1 it is made again', async () => {
  const page = await openPage(browser);
  await page.getByRole('button', { name: 'ON', exact: true }).click();
  await run(page, 90);
  await offer(page).waitFor({ state: 'visible' });
  const altitude = page.getByRole('slider', { name: 'Altitude', exact: true });
  await altitude.fill('2000');
  await run(page, 2);
  await offer(page).waitFor({ state: 'hidden' });
  await altitude.fill('1');
  await run(page, 2);
  await offer(page).waitFor({ state: 'visible' });
  await page.getByRole('button', { name: 'OFF', exact: true }).click();
  await run(page, 2);
  await offer(page).waitFor({ state: 'hidden' });
  await page.close();
});
