// The table of the messages between the page and its worker (site/messages.js), in node: what
// each side posts is refused unless the table names its type and exactly its fields, and a side
// that leaves a message of the table unhandled, or handles one the table does not have, is told
// which. The page and the worker run these checks on every message they post and at start, so
// the browser tests fail on a message that drifted from the table.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { before, test } from './support/deadlines.js';
import { SITE_DIR, SOURCE_DIR } from './support/paths.js';

let messages;
before(async () => {
  await import(path.join(SITE_DIR, 'messages.js'));
  messages = globalThis.zr50Messages;
});

test('every message of the table passes with its own fields, and an id only from the page', () => {
  for (const to of ['toWorker', 'toPage']) {
    for (const [type, fields] of Object.entries(messages[to])) {
      const message = { type, ...Object.fromEntries(fields.map((name) => [name, 0])) };
      assert.equal(messages.check(to, message), message, `${to} ${type}`);
    }
  }
  assert.doesNotThrow(() => messages.check('toWorker', { type: 'run', count: 5, id: 3 }));
  assert.throws(() => messages.check('toPage', { type: 'lamp', red: true, id: 3 }), /'lamp' has no field 'id'/);
});

const REFUSED = [
  ['an unknown type to the worker', 'toWorker', { type: 'keys', key: 'f1' }, /no message 'keys' goes to the worker/],
  ['an unknown type to the page', 'toPage', { type: 'frames', bytes: [], text: '' }, /no message 'frames' goes to the page/],
  ['a type of the other way', 'toPage', { type: 'on' }, /no message 'on' goes to the page/],
  ['a field missing', 'toWorker', { type: 'slider', which: 0 }, /'slider' lacks 'value'/],
  ['two fields missing', 'toPage', { type: 'set-point', ok: true, channel: 0, count: 3 }, /lacks 'held', 'message'/],
  ['a field misspelt', 'toWorker', { type: 'speed', factr: 2 }, /'speed' has no field 'factr'/],
  ['a field too many', 'toPage', { type: 'lamp', red: true, green: false }, /'lamp' has no field 'green'/],
  ['a field given by the prototype only', 'toWorker', { type: 'key', __proto__: { key: 'f1' } }, /'key' lacks 'key'/],
];

for (const [name, to, message, error] of REFUSED) {
  test(`refused: ${name}`, () => {
    assert.throws(() => messages.check(to, message), error);
  });
}

test('a side that handles other messages than the table sends it is told which', () => {
  const toPage = Object.keys(messages.toPage);
  assert.doesNotThrow(() => messages.checkHandled('toPage', toPage));
  assert.throws(() => messages.checkHandled('toPage', toPage.filter((type) => type !== 'lamp')),
    /to the page: not handled: lamp$/);
  assert.throws(() => messages.checkHandled('toWorker', [...Object.keys(messages.toWorker), 'reboot']),
    /to the worker: not in the table: reboot$/);
  assert.deepEqual(messages.mismatch('toWorker', ['on', 'reboot']).unknown, ['reboot']);
  assert.ok(messages.mismatch('toWorker', ['on', 'reboot']).unhandled.includes('off'));
});

test('the table cannot be changed by the code that reads it', () => {
  assert.throws(() => {
    messages.toPage.lamp.push('green');
  }, TypeError);
  assert.throws(() => {
    messages.toWorker.reboot = [];
  }, TypeError);
});

// Each side posts through the check: a message written as a bare postMessage would go unchecked.
test('the page and the worker post only through the table', () => {
  const site = path.join(SOURCE_DIR, 'simulator/web/site');
  const worker = readFileSync(path.join(site, 'instrument_worker.js'), 'utf8');
  const page = readFileSync(path.join(site, 'page.js'), 'utf8');
  assert.deepEqual(worker.match(/postMessage\(/g), ['postMessage('], 'the worker posts in one place');
  assert.match(worker, /postMessage\(zr50Messages\.check\('toPage', /);
  assert.deepEqual(page.match(/worker\.postMessage\(/g), ['worker.postMessage('], 'the page posts in one place');
  assert.match(page, /worker\.postMessage\(zr50Messages\.check\('toWorker', /);
  assert.match(worker, /zr50Messages\.checkHandled\('toWorker', Object\.keys\(handlers\)\)/);
  assert.match(page, /zr50Messages\.checkHandled\('toPage', Object\.keys\(shown\)\)/);
});
