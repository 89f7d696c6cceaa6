// The sentences to a receiver through Web Serial. The browser's navigator.serial is replaced,
// before the page loads, by a stand-in whose port records what it is sent: every sentence arrives
// byte for byte as zr50-run prints it, whole; a busy port drops and counts; an unplugged one stops
// the sending with a message and can be chosen again; a browser without Web Serial is told.
import assert from 'node:assert/strict';
import { openBrowser, openPage, run, textMatches } from './support/browser.js';
import { after, before, test } from './support/deadlines.js';
import { runScript } from './support/zr50_run.js';

let browser;
before(async () => {
  browser = await openBrowser();
});
after(async () => {
  await browser?.close();
});

// The stand-in: requestPort hands out a new port each time; each port keeps every chunk written
// to it. `stallFrom` makes that write and all after it never finish (a port that stopped taking
// data); `failFrom` makes them fail (an adapter pulled out mid-write).
function serialStandIn() {
  class StandInPort extends EventTarget {
    constructor(number) {
      super();
      this.number = number;
      this.chunks = [];
      this.options = null;
      this.closed = false;
    }

    async open(options) {
      this.options = options;
      const port = this;
      this.writable = new WritableStream({
        write(chunk) {
          const n = port.chunks.push(Array.from(chunk));
          if (window.standIn.failFrom !== undefined && n >= window.standIn.failFrom) {
            return Promise.reject(new Error('device lost'));
          }
          if (window.standIn.stallFrom !== undefined && n >= window.standIn.stallFrom) {
            return new Promise(() => {});
          }
          return undefined;
        },
      });
    }

    async close() {
      this.closed = true;
    }
  }
  window.standIn = { ports: [] };
  Object.defineProperty(navigator, 'serial', {
    configurable: true,
    value: {
      async requestPort() {
        const port = new StandInPort(window.standIn.ports.length);
        window.standIn.ports.push(port);
        return port;
      },
    },
  });
}

async function pageWithStandIn() {
  const page = await browser.context.newPage();
  await page.addInitScript(serialStandIn);
  return openPage(browser, { page });
}

const received = (page, port) => page.evaluate((n) => {
  const chunks = window.standIn.ports[n].chunks;
  return { text: chunks.map((c) => String.fromCharCode(...c)).join(''), chunks: chunks.map((c) => String.fromCharCode(...c)) };
}, port);

const status = (page) => page.getByRole('status', { name: 'Receiver status' }).textContent();

// The status follows the port's answers, which come a moment after the sentences.
async function statusSays(page, pattern) {
  assert.match(await textMatches(page.getByRole('status', { name: 'Receiver status' }), pattern), pattern);
}

async function connect(page) {
  await page.getByRole('button', { name: 'Connect receiver...', exact: true }).click();
  await page.getByRole('button', { name: 'Disconnect', exact: true }).waitFor();
}

// ON with readings, through the splash: its last event point runs the first cycle, whose
// sentence is the first.
async function start(page) {
  await page.getByRole('slider', { name: 'VSI', exact: true }).fill('2000');
  await page.getByRole('button', { name: 'ON', exact: true }).click();
  await page.getByRole('slider', { name: 'Altitude', exact: true }).fill('3346');
  await run(page, 80);
}
const START = ['slider vsi 2000', 'on', 'slider pressure 3346', 'run 80'];

test('the receiver gets every sentence byte for byte with the chosen line settings', async () => {
  const page = await pageWithStandIn();
  await page.getByRole('combobox', { name: 'Baud', exact: true }).selectOption('19200');
  await page.getByRole('combobox', { name: 'Data bits', exact: true }).selectOption('7');
  await page.getByRole('combobox', { name: 'Parity', exact: true }).selectOption('even');
  await page.getByRole('combobox', { name: 'Stop bits', exact: true }).selectOption('2');
  await connect(page);
  await start(page);
  await run(page, 450);
  await page.getByRole('slider', { name: 'Altitude', exact: true }).fill('2900');
  await run(page, 150);
  const expected = runScript([...START, 'run 450', 'slider pressure 2900', 'run 150']).sentences;
  assert.equal(expected.length, 601);
  const got = await received(page, 0);
  assert.equal(got.text, expected.join(''));
  assert.deepEqual(await page.evaluate(() => window.standIn.ports[0].options),
    { baudRate: 19200, dataBits: 7, parity: 'even', stopBits: 2, flowControl: 'none' });
  // The line settings hold while the port is open.
  assert.ok(await page.getByRole('combobox', { name: 'Baud', exact: true }).isDisabled());
  await statusSays(page, /^Sending to the receiver at 19200,7E2: 601 sentences sent\.$/);
  await page.close();
});

// The lists the page offers, as the core takes them (the window's Line settings dialog has the same).
const optionsOf = (page, name) => page.getByRole('combobox', { name, exact: true }).evaluate(
  (select) => [...select.options].map((option) => `${option.selected ? '*' : ''}${option.textContent}`));

test('9600 8N1 unless chosen otherwise, and every write holds whole sentences', async () => {
  const page = await pageWithStandIn();
  assert.deepEqual(await optionsOf(page, 'Baud'),
    ['1200', '2400', '4800', '*9600', '19200', '38400', '57600', '115200']);
  assert.deepEqual(await optionsOf(page, 'Data bits'), ['7', '*8']);
  assert.deepEqual(await optionsOf(page, 'Parity'), ['*None', 'Even', 'Odd']);
  assert.deepEqual(await optionsOf(page, 'Stop bits'), ['*1', '2']);
  await connect(page);
  await start(page);
  for (let i = 0; i < 5; ++i) {
    await run(page, 3);
  }
  const expected = runScript([...START, 'run 15']).sentences;
  await statusSays(page, /^Sending to the receiver at 9600,8N1: 16 sentences sent\.$/);
  const got = await received(page, 0);
  assert.deepEqual(await page.evaluate(() => window.standIn.ports[0].options),
    { baudRate: 9600, dataBits: 8, parity: 'none', stopBits: 1, flowControl: 'none' });
  // Each write is the sentences of one run, never a piece of one: the first cycle's, then three.
  assert.deepEqual(got.chunks, [[0, 1], [1, 4], [4, 7], [7, 10], [10, 13], [13, 16]].map(([from, to]) =>
    expected.slice(from, to).join('')));
  await page.close();
});

test('while the port has not taken the last write, new sentences are dropped whole and counted', async () => {
  const page = await pageWithStandIn();
  await page.evaluate(() => {
    window.standIn.stallFrom = 2;
  });
  await connect(page);
  await start(page);
  for (let i = 0; i < 6; ++i) {
    await run(page, 1);
  }
  const expected = runScript([...START, 'run 6']).sentences;
  // The first went through, the second was taken but never finished: the five after it dropped.
  assert.equal((await received(page, 0)).text, expected.slice(0, 2).join(''));
  await statusSays(page, /1 sentence sent, 5 dropped while the port was busy/);
  await page.close();
});

test('an unplugged adapter stops the sending with a message, and the port can be chosen again', async () => {
  const page = await pageWithStandIn();
  await connect(page);
  await start(page);
  await run(page, 5);
  await page.evaluate(() => window.standIn.ports[0].dispatchEvent(new Event('disconnect')));
  assert.match(await status(page), /The receiver is lost: the adapter was unplugged/);
  await run(page, 5);
  await connect(page);
  await run(page, 4);
  const expected = runScript([...START, 'run 14']).sentences;
  assert.equal((await received(page, 0)).text, expected.slice(0, 6).join(''));
  assert.equal((await received(page, 1)).text, expected.slice(11).join(''));
  assert.ok(await page.evaluate(() => window.standIn.ports[0].closed), 'the lost port was closed');
  await page.close();
});

test('a write that fails stops the sending with a message', async () => {
  const page = await pageWithStandIn();
  await page.evaluate(() => {
    window.standIn.failFrom = 3;
  });
  await connect(page);
  await start(page);
  for (let i = 0; i < 5; ++i) {
    await run(page, 1);
  }
  await page.getByRole('button', { name: 'Connect receiver...', exact: true }).waitFor();
  await statusSays(page, /The receiver is lost: a write failed \(device lost\)/);
  assert.equal((await received(page, 0)).chunks.length, 3, 'nothing was written after the failure');
  await page.close();
});

test('a browser without Web Serial says so instead of failing', async () => {
  const page = await browser.context.newPage();
  await page.addInitScript(() => {
    Object.defineProperty(navigator, 'serial', { configurable: true, value: undefined });
  });
  const errors = [];
  await openPage(browser, { page, errors });
  const button = page.getByRole('button', { name: 'Connect receiver...', exact: true });
  assert.ok(await button.isDisabled());
  assert.match(await status(page), /this browser has no Web Serial/);
  assert.deepEqual(errors, []);
  await page.close();
});
