// A browser test always ends, whatever Chromium leaves behind: a child that outlives the browser
// and keeps writing its profile, a browser that stops answering, or a profile something else
// still fills, is ended or waited for within the teardown's own deadline, and the server is
// stopped; a step that fails or hangs keeps none after it from running. Nothing is left for
// node to wait on.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { chmodSync, existsSync, mkdtempSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { openBrowser } from './support/browser.js';
import { launchChromium } from './support/cdp.js';
import { after, test } from './support/deadlines.js';
import { CHROMIUM } from './support/paths.js';
import { closeAll, groupProcesses, sleep, withDeadline } from './support/teardown.js';

// The longest a close may take here: the driver's close, then ending the processes and removing
// the profile, each bounded well under this.
const CLOSE_MS = 30000;

const scratch = mkdtempSync(path.join(os.tmpdir(), 'zr50-teardown-'));
// The browsers' profiles, and whatever else they leave in the temporary folder, land here (a
// short path: Chromium's socket paths are made under it).
const TMP = mkdtempSync(path.join(os.tmpdir(), 'zr50-tmp-'));
process.env.TMPDIR = TMP;
after(() => closeAll([scratch, TMP].map((folder) => [`removing ${folder}`, () => rmSync(folder, { recursive: true, force: true })])));

// Chromium with a child of its own that outlives it: deaf to SIGTERM, it writes files into the
// profile until it is killed, as Chromium's children do for a moment after the browser ends.
const STAND_IN = path.join(scratch, 'chromium-with-straggler');
writeFileSync(STAND_IN, `#!/bin/bash
for arg; do
  case $arg in --user-data-dir=*) profile=\${arg#--user-data-dir=} ;; esac
done
(
  trap '' TERM
  exec 3>&- 4>&-
  mkdir -p "$profile/Default"
  i=0
  while :; do
    for n in 1 2 3 4 5; do : > "$profile/Default/straggler-$((i++))"; done
    sleep 0.01
  done
) &
exec ${CHROMIUM} "$@"
`);
chmodSync(STAND_IN, 0o755);

// A writer outside the browser's processes that fills `dir` with new files, `rounds` times.
// Resolves with the process once it has written.
async function fill(dir, rounds) {
  const writer = spawn('bash', ['-c', `mkdir -p "$1"; i=0; while (( i < $2 * 5 )); do
    for n in 1 2 3 4 5; do : > "$1/outsider-$((i++))"; done; sleep 0.01; done`, 'fill', dir, String(rounds)],
  { stdio: 'ignore' });
  await waitUntil(() => existsSync(dir) && readdirSync(dir).some((name) => name.startsWith('outsider-')), 'the writer\'s first file');
  return writer;
}

// `what` may be a function, to tell the state at the deadline.
async function waitUntil(condition, what, ms = 20000) {
  const deadline = Date.now() + ms;
  while (!condition()) {
    assert.ok(Date.now() < deadline, `${typeof what === 'function' ? what() : what} within ${ms} ms`);
    await sleep(20);
  }
}

// Closes `browser`, returning how long it took and what it threw.
async function timedClose(browser) {
  const started = Date.now();
  const error = await withDeadline(browser.close().then(() => null, (failure) => failure), CLOSE_MS, 'close()');
  return { ms: Date.now() - started, error };
}

async function refused(origin) {
  return fetch(origin).then(() => false, () => true);
}

// Handles that would keep node from ending once the tests are done (processes, pipes, sockets),
// beyond those in `before` (node's own output is a pipe under the test runner).
function heldOpen(before = []) {
  const left = [...before];
  return process.getActiveResourcesInfo().filter((kind) => {
    const known = left.indexOf(kind);
    if (known >= 0) {
      left.splice(known, 1);
      return false;
    }
    return /Process|Pipe|TCP|Server/.test(kind);
  });
}

const DRIVERS = [
  ['playwright-core', (options) => openBrowser(options)],
  ['the DevTools protocol', (options) => launchChromium(options)],
];

for (const [driver, open] of DRIVERS) {
  test(`through ${driver}, a child that outlives Chromium and writes its profile is ended and the profile removed`, async () => {
    const held = heldOpen();
    const browser = await open({ executable: STAND_IN });
    const straggling = path.join(browser.profile, 'Default');
    await waitUntil(() => existsSync(straggling) && readdirSync(straggling).some((name) => name.startsWith('straggler-')),
      'the straggler\'s first file');
    assert.ok(groupProcesses(browser.group).length > 1, 'Chromium and its straggler run in one group');
    const { ms, error } = await timedClose(browser);
    assert.equal(error, null, `close() failed: ${error?.message}`);
    assert.ok(ms < CLOSE_MS, `close() took ${ms} ms`);
    assert.deepEqual(groupProcesses(browser.group, `--user-data-dir=${browser.profile}`), [], 'no process of the browser is left');
    assert.ok(!existsSync(browser.profile), 'the profile is removed');
    // The driver removes its own downloads folder a moment after the browser has gone.
    await waitUntil(() => readdirSync(TMP).length === 0, () => `nothing else left in the temporary folder (${readdirSync(TMP)})`, 5000);
    if (browser.origin !== undefined) {
      assert.ok(await refused(browser.origin), 'the server is stopped');
    }
    await waitUntil(() => heldOpen(held).length === 0, () => `nothing keeps node waiting (${heldOpen(held)})`, 5000);
  });
}

test('a profile something else still fills for a while is removed once it stops, and the server stopped', async () => {
  const browser = await openBrowser();
  const writer = await fill(path.join(browser.profile, 'Default', 'filled'), 100);
  assert.equal(writer.exitCode, null, 'the writer still writes when the browser is closed');
  const { error } = await timedClose(browser);
  assert.equal(error, null, `close() failed: ${error?.message}`);
  assert.ok(!existsSync(browser.profile), 'the profile is removed');
  // The driver removes its own downloads folder a moment after the browser has gone.
  await waitUntil(() => readdirSync(TMP).length === 0, () => `nothing else left in the temporary folder (${readdirSync(TMP)})`, 5000);
  assert.ok(await refused(browser.origin), 'the server is stopped');
  await withDeadline(new Promise((resolve) => (writer.exitCode === null ? writer.once('exit', resolve) : resolve())),
    20000, 'the writer\'s end');
});

test('a browser that stops answering is ended all the same, its profile removed and the server stopped', async () => {
  const browser = await openBrowser();
  const page = await browser.context.newPage();
  await page.goto(`${browser.origin}/`);
  process.kill(-browser.group, 'SIGSTOP');
  const { ms, error } = await timedClose(browser);
  assert.equal(error, null, `close() failed: ${error?.message}`);
  assert.ok(ms < CLOSE_MS, `close() took ${ms} ms`);
  assert.deepEqual(groupProcesses(browser.group, `--user-data-dir=${browser.profile}`), [], 'no process of the browser is left');
  assert.ok(!existsSync(browser.profile), 'the profile is removed');
  // The driver removes its own downloads folder a moment after the browser has gone.
  await waitUntil(() => readdirSync(TMP).length === 0, () => `nothing else left in the temporary folder (${readdirSync(TMP)})`, 5000);
  assert.ok(await refused(browser.origin), 'the server is stopped');
});

test('every step of a close runs, a hung one cut off at its deadline, and all failures are told', async () => {
  const ran = [];
  const started = Date.now();
  const error = await closeAll([
    ['a failing step', () => {
      ran.push('failing');
      throw new Error('broken');
    }],
    ['a hung step', () => {
      ran.push('hung');
      return new Promise(() => {});
    }],
    ['the last step', () => ran.push('last')],
  ], 300).then(() => null, (failure) => failure);
  assert.deepEqual(ran, ['failing', 'hung', 'last']);
  assert.ok(Date.now() - started < 5000, 'the hung step was cut off');
  assert.match(error?.message ?? 'no error', /a failing step: broken; a hung step: it did not finish within 300 ms/);
});
