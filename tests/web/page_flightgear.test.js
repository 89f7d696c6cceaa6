// Flying along with FlightGear on the page: "Live from FlightGear..." asks for the host in a form, the
// worker's WebSocket subscribes to a stand-in FlightGear web server byte for byte, its pushes
// (split into fragments too) reach the instrument as they reach zr50-run, bad pushes are counted,
// a FlightGear that quits is lost and found again, and Stop ends it.
import assert from 'node:assert/strict';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import net from 'node:net';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { commLines, openBrowser, openPage, readLcd, run, saveSession, visible } from './support/browser.js';
import { FlightgearStandIn, frame, pushJson } from './support/flightgear_stand_in.js';
import { runScript } from './support/zr50_run.js';

// FlightGear's pressure in inHg, and what the core makes of it in hPa (the protocol file's factor).
const HPA_PER_INHG = 33.8638866667;
const inhgAt = (feet) => (1013.25 * (1 - 6.8755856e-6 * feet) ** 5.2558797) / HPA_PER_INHG;

const SUBSCRIPTIONS = [
  '{"command":"addListener","node":"/environment/pressure-inhg"}',
  '{"command":"addListener","node":"/velocities/vertical-speed-fps"}',
  '{"command":"addListener","node":"/environment/temperature-degc"}',
  '{"command":"addListener","node":"/sim/time/elapsed-sec"}',
  '{"command":"get","node":"/environment/pressure-inhg"}',
  '{"command":"get","node":"/velocities/vertical-speed-fps"}',
  '{"command":"get","node":"/environment/temperature-degc"}',
];

let browser;
let flightgear;
before(async () => {
  browser = await openBrowser();
  flightgear = new FlightgearStandIn();
  await flightgear.start();
});
after(async () => {
  await browser?.close();
  await flightgear?.stop();
});

const stripState = (page) => page.getByRole('status', { name: 'Replay state', exact: true });

async function until(condition, what, timeout = 10000) {
  const deadline = Date.now() + timeout;
  while (!(await condition())) {
    assert.ok(Date.now() < deadline, `timed out waiting for ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
}

// Event points until the strip's text matches (the status comes with the next event point).
async function stripUntil(page, pattern, timeout = 10000) {
  let text = '';
  await until(async () => {
    await run(page, 1);
    text = await stripState(page).textContent();
    return pattern.test(text);
  }, `the strip to match ${pattern}, last "${text}"`, timeout);
  return text;
}

test('the page follows FlightGear: subscriptions, pushes in fragments, rejects, lost and live again, Stop', async () => {
  flightgear.setValue('/environment/pressure-inhg', inhgAt(1500));
  flightgear.setValue('/velocities/vertical-speed-fps', 0);
  flightgear.setValue('/environment/temperature-degc', 5);
  const page = await openPage(browser);
  await page.getByRole('button', { name: 'ON', exact: true }).click();
  await run(page, 80);

  await page.getByRole('button', { name: 'Live from FlightGear...', exact: true }).click();
  const host = page.getByRole('textbox', { name: "FlightGear's web server", exact: true });
  assert.equal(await host.inputValue(), '127.0.0.1:5400', 'the usual address offered');
  assert.ok(await host.evaluate((input) => input === document.activeElement), 'the address takes the focus');
  await host.fill(flightgear.address);
  await page.getByRole('button', { name: 'Connect', exact: true }).click();
  await host.waitFor({ state: 'hidden' });
  await until(() => flightgear.messages.length >= SUBSCRIPTIONS.length, 'the subscriptions');
  assert.deepEqual(flightgear.messages, SUBSCRIPTIONS);

  // The elapsed time in three fragments keeps it live; a bad push and a NaN are counted.
  const elapsed = pushJson('/sim/time/elapsed-sec', 12.5);
  flightgear.sendRaw(Buffer.concat([frame(elapsed.slice(0, 9), 0x1, false), frame(elapsed.slice(9, 30), 0x0, false),
    frame(elapsed.slice(30), 0x0, true)]));
  flightgear.sendRaw(frame('{"path":"/environment/temperature-degc","value":'));
  flightgear.sendRaw(frame('{"path":"/environment/temperature-degc","value":nan}'));
  const live = await stripUntil(page, /, 2 rejected$/);
  assert.match(live, new RegExp(`^FlightGear ${flightgear.address.replaceAll('.', '\\.')}: live, \\d+ updates/s, 2 rejected$`));
  assert.equal(await page.getByRole('button', { name: 'Stop', exact: true }).isDisabled(), false);

  // Settled, the sentence's altitude is zr50-run's for the same altitude, within one step of
  // the converter (a few feet).
  await run(page, 200);
  const expected = runScript(['on', 'run 80', 'set altitude 1500 ft', 'set vsi 0 fpm', 'set oat 5 C', 'run 201']);
  const altitude = (sentence) => Number(sentence.slice(4, 10));
  const shown = await commLines(page);
  const pageFeet = altitude(shown.at(-1));
  const runFeet = altitude(visible(expected.sentences.at(-1)));
  assert.ok(Math.abs(runFeet - 1500) <= 10, `zr50-run says ${runFeet} ft`);
  assert.ok(Math.abs(pageFeet - runFeet) <= 10, `the page says ${pageFeet} ft, zr50-run ${runFeet} ft`);

  await flightgear.stop();
  await stripUntil(page, /: lost \d+ s, not connected \(closed by FlightGear\), trying again every 3 s/);
  flightgear.setValue('/environment/pressure-inhg', inhgAt(2500));
  await flightgear.start();
  await stripUntil(page, /: live, /, 15000);
  await until(() => flightgear.messages.length >= 2 * SUBSCRIPTIONS.length, 'the subscriptions again');

  await page.getByRole('button', { name: 'Stop', exact: true }).click();
  await stripState(page).waitFor({ state: 'hidden', timeout: 10000 });
  assert.equal(await page.getByRole('button', { name: 'Stop', exact: true }).isDisabled(), true);
});

// The address typed into the page's own form, and Enter.
async function connectTo(page, address) {
  await page.getByRole('button', { name: 'Live from FlightGear...', exact: true }).click();
  const host = page.getByRole('textbox', { name: "FlightGear's web server", exact: true });
  await host.fill(address);
  await host.press('Enter');
  await host.waitFor({ state: 'hidden' });
}

test('a server that takes the connection and never answers is lost and tried again', async () => {
  // The kernel completes each connection; nothing is ever written back.
  const sockets = [];
  const silent = net.createServer((socket) => sockets.push(socket));
  await new Promise((resolve) => silent.listen(0, '127.0.0.1', resolve));
  const address = `127.0.0.1:${silent.address().port}`;
  try {
    const page = await openPage(browser);
    await page.getByRole('button', { name: 'ON', exact: true }).click();
    await run(page, 80);
    await connectTo(page, address);
    await stripUntil(page, /not connected \(no WebSocket answer within 2 s\), trying again every 3 s/);
    // The reason whole in the status line, however narrow the strip.
    assert.equal(await page.getByRole('status', { name: 'Status', exact: true }).textContent(),
      'FlightGear is not connected: no WebSocket answer within 2 s.');
    await until(() => sockets.length >= 2, 'a second try', 10000);
    await page.getByRole('button', { name: 'Stop', exact: true }).click();
  } finally {
    for (const socket of sockets) {
      socket.destroy();
    }
    await new Promise((resolve) => silent.close(resolve));
  }
});

test('a FlightGear session saved as a script replays through its flight log in zr50-run to the page\'s last frame', async () => {
  const folder = mkdtempSync(path.join(tmpdir(), 'zr50-page-feed-'));
  try {
    flightgear.setValue('/environment/pressure-inhg', inhgAt(1200));
    flightgear.setValue('/velocities/vertical-speed-fps', 0);
    flightgear.setValue('/environment/temperature-degc', 8);
    const page = await openPage(browser);
    await page.getByRole('button', { name: 'ON', exact: true }).click();
    await run(page, 80);
    await connectTo(page, flightgear.address);
    await stripUntil(page, /: live, /);
    // A climb the feed flies: each push at an event point of its own.
    for (let feet = 1250; feet <= 1600; feet += 50) {
      flightgear.setValue('/environment/pressure-inhg', inhgAt(feet));
      flightgear.setValue('/velocities/vertical-speed-fps', 10);
      await run(page, 10);
    }
    await run(page, 60);
    await page.getByRole('button', { name: 'Stop', exact: true }).click();
    await stripState(page).waitFor({ state: 'hidden', timeout: 10000 });
    await run(page, 20);
    const lastFrame = await readLcd(page);
    const names = await saveSession(page, folder);
    assert.ok(names.some((name) => name.endsWith('.csv')), `a flight log beside the script: ${names.join(', ')}`);
    const script = readFileSync(path.join(folder, names[0]), 'latin1');
    const ran = runScript([...script.split('\n'), 'frame'], { cwd: folder });
    assert.equal(ran.frames.at(-1), lastFrame);
    await page.close();
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
});
