// The page does what the window does: real clicks, keys, wheel turns, slider moves and check
// boxes give, at the same event points, exactly the LCD frames and sentences zr50-run gives for
// the same inputs. The LCD is read back from its canvas; the instrument stands still between the
// test's `run`s, as zr50-run between its lines.
import assert from 'node:assert/strict';
import { commLines, openBrowser, openPage, readLcd, run, tick, visible } from './support/browser.js';
import { after, before, test } from './support/deadlines.js';
import { runScript } from './support/zr50_run.js';

let browser;
before(async () => {
  browser = await openBrowser();
});
after(async () => {
  await browser?.close();
});

// What a user does, each with the zr50-run line of the same input.
const click = (name) => ({ line: `key ${{ F1: 'f1', Centre: 'select', F2: 'f2', Clockwise: 'cw', AntiClockwise: 'ccw' }[name]}`,
  act: (page) => page.getByRole('button', { name, exact: true }).click() });
const power = (name) => ({ line: name.toLowerCase(), act: (page) => page.getByRole('button', { name, exact: true }).click() });
const press = (key, line) => ({ line, act: (page) => page.keyboard.press(key) });
const slider = (name, value) => ({
  line: `slider ${{ Altitude: 'pressure', VSI: 'vsi', OAT: 'oat' }[name]} ${value}`,
  act: (page) => page.getByRole('slider', { name, exact: true }).fill(String(value)),
});
const box = (name, checked) => ({
  line: `${name.toLowerCase()} ${checked ? 'on' : 'off'}`,
  act: (page) => page.getByRole('checkbox', { name, exact: true }).setChecked(checked),
});
const go = (count) => ({ line: `run ${count}`, act: (page) => run(page, count) });
const ticks = (count) => ({ line: `tick ${count}`, act: (page) => tick(page, count) });
const FRAME = { line: 'frame', act: null };

// Runs the steps on the page and the same lines through zr50-run; every frame must agree.
async function compare(steps, { beforeStep = async () => {} } = {}) {
  const expected = runScript(steps.map((step) => step.line)).frames;
  const page = await openPage(browser);
  const frames = [];
  for (const step of steps) {
    await beforeStep(page, step);
    if (step === FRAME) {
      frames.push(await readLcd(page));
    } else {
      await step.act(page);
    }
  }
  assert.equal(frames.length, expected.length);
  frames.forEach((frame, i) => assert.equal(frame, expected[i], `frame ${i + 1} differs from zr50-run's`));
  return page;
}

// On, past the splash, on the altimeter page with readings.
const START = [slider('VSI', 2000), power('ON'), slider('Altitude', 3346), go(90)];

test('clicks on F1, Centre, F2 and the knob buttons move through the menus as zr50-run\'s keys', async () => {
  const page = await compare([
    ...START, FRAME,
    click('F2'), go(2), FRAME, click('F2'), go(2), FRAME,
    click('Centre'), go(2), FRAME,
    click('Clockwise'), go(2), click('Clockwise'), go(2), FRAME,
    click('Centre'), go(2), FRAME,
    click('F1'), go(2), FRAME,
    click('AntiClockwise'), go(1), click('F2'), go(2), FRAME,
  ]);
  await page.close();
});

test('the keyboard works the instrument wherever the focus is, as the window\'s', async () => {
  let focused = false;
  const page = await compare([
    ...START,
    press('F2', 'key f2'), go(2), FRAME,
    press('Enter', 'key select'), go(2), FRAME,
    press('ArrowRight', 'key cw'), go(2), press('+', 'key cw'), go(2), FRAME,
    press('ArrowLeft', 'key ccw'), go(2), FRAME,
    press('Space', 'key select'), go(2), FRAME,
    press('-', 'key ccw'), go(2), press('F1', 'key f1'), go(2), FRAME,
  ], {
    // From the second key on a slider holds the focus: it must not take the arrows.
    beforeStep: async (page, step) => {
      if (!focused && step.line === 'key select') {
        await page.getByRole('slider', { name: 'VSI', exact: true }).focus();
        focused = true;
      }
    },
  });
  assert.equal(await page.getByRole('slider', { name: 'VSI', exact: true }).inputValue(), '2000');
  await page.close();
});

test('the wheel over the face turns the knob one step a notch, small turns summed', async () => {
  const wheel = (deltaY, line) => ({
    line,
    act: async (page) => {
      const face = await page.getByRole('img', { name: 'LCD', exact: true }).boundingBox();
      await page.mouse.move(face.x + face.width / 2, face.y + face.height / 2);
      await page.mouse.wheel(0, deltaY);
    },
  });
  const page = await compare([
    ...START, click('Centre'), go(2),
    // 100 pixels are one notch; up is clockwise. 60 + 60 make a notch and a fifth, and the fifth
    // counts towards the next: 120 down then make one notch down.
    wheel(-60, '# less than a notch'), go(1), FRAME, wheel(-60, 'key cw'), go(2), FRAME,
    wheel(120, 'key ccw'), go(2), FRAME,
    wheel(-100, 'key cw'), go(2), wheel(-100, 'key cw'), go(2), FRAME,
  ]);
  await page.close();
});

test('slider moves change the readings, and their counts show the positions', async () => {
  const page = await compare([
    ...START, FRAME,
    slider('Altitude', 3000), go(60), FRAME,
    click('F2'), go(2), slider('VSI', 1500), go(40), FRAME,
    click('F2'), go(2), click('F2'), go(2), slider('OAT', 2300), go(20), FRAME,
  ]);
  for (const [name, value] of [['Altitude', '3000'], ['VSI', '1500'], ['OAT', '2300']]) {
    const slider = page.getByRole('slider', { name, exact: true });
    assert.equal(await slider.inputValue(), value);
    const count = await slider.evaluate((input) => input.labels[0].nextElementSibling.textContent);
    assert.equal(count, value, `${name}'s count beside it`);
  }
  await page.close();
});

test('KeyFast turns the knob ten steps a click and Calibrate opens the longer menu', async () => {
  const page = await compare([
    box('KeyFast', true), ...START, click('Centre'), go(1), click('Clockwise'), go(4), FRAME, go(12), FRAME,
    box('KeyFast', false), click('AntiClockwise'), go(2), FRAME,
    box('Calibrate', true), go(2), FRAME,
    click('F1'), go(2), ticks(11), go(1), FRAME,
  ]);
  await page.close();
});

test('the communication window shows zr50-run\'s newest 1000 sentences', async () => {
  const steps = [slider('VSI', 2000), power('ON'), slider('Altitude', 3346), go(600), slider('Altitude', 3100), go(500),
    slider('OAT', 2500), go(300)];
  const expected = runScript(steps.map((step) => step.line)).sentences;
  assert.ok(expected.length > 1000);
  const page = await openPage(browser);
  for (const step of steps) {
    await step.act(page);
  }
  const lines = await commLines(page);
  assert.deepEqual(lines, expected.slice(-1000).map(visible));
  // The control pictures stand for STX, ETX and CR: the receiver gets those bytes.
  assert.match(lines.at(-1), /\u240d$/);
  await page.close();
});

// The communication window's blocks of lines as laid out, and where the newest of them stands in
// the view (in CSS px: the page may be drawn scaled).
const commLayout = (page) => page.getByRole('log', { name: 'Communication Window', exact: true }).evaluate((log) => {
  const blocks = Array.from(log.querySelectorAll(':scope > :not(.comm-above)'));
  return {
    laidOut: blocks.reduce((sum, block) => sum + block.textContent.split('\n').length, 0),
    newestTop: blocks.at(-1).offsetTop - log.scrollTop,
    scrollHeight: log.scrollHeight,
    atEnd: log.scrollTop + log.clientHeight >= log.scrollHeight - 2,
  };
});

// Scrolls the window by `by` px, as a wheel or a key would, and waits for the page to be told.
const scrollComm = (page, by) => page.getByRole('log', { name: 'Communication Window', exact: true }).evaluate(async (log, px) => {
  const scrolled = new Promise((resolve) => log.addEventListener('scroll', resolve, { once: true }));
  log.scrollTop += px;
  await scrolled;
}, by);

test('following the newest line the window lays out only the newest few; scrolled back it holds all 1000 where they stood', async () => {
  const page = await openPage(browser);
  for (const step of [slider('VSI', 2000), power('ON'), slider('Altitude', 3346), go(1100)]) {
    await step.act(page);
  }
  const following = await commLayout(page);
  assert.ok(following.atEnd);
  assert.ok(following.laidOut < 100, `${following.laidOut} lines laid out while following`);
  // The scroll bar is that of all 1000 lines of 14 px (and the view's two 1 px paddings).
  assert.equal(following.scrollHeight, 1000 * 14 + 2);

  // Three lines back: the others are laid out above, and the lines in view stay where they were.
  await scrollComm(page, -42);
  const back = await commLayout(page);
  assert.equal(back.laidOut, 1000);
  assert.equal(back.scrollHeight, following.scrollHeight);
  assert.equal(back.newestTop, following.newestTop + 42);

  // Scrolled back, new lines come below, the oldest go above, and the lines in view stay put.
  const inView = await page.getByRole('log', { name: 'Communication Window', exact: true }).evaluateHandle((log) => log.lastElementChild);
  const whereInView = () => inView.evaluate((block) => block.offsetTop - block.parentElement.scrollTop);
  const before = await whereInView();
  await run(page, 20);
  const reading = await commLayout(page);
  assert.equal(reading.laidOut, 1000);
  assert.equal(reading.atEnd, false);
  assert.equal(await whereInView(), before);

  // Back at the end, it follows the newest line again with only the newest few laid out.
  await scrollComm(page, 1e6);
  await run(page, 20);
  const again = await commLayout(page);
  assert.ok(again.atEnd);
  assert.ok(again.laidOut < 100, `${again.laidOut} lines laid out while following again`);
  assert.equal(again.scrollHeight, following.scrollHeight);
  await page.close();
});
