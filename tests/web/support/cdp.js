// Debian's Chromium driven over its DevTools protocol directly, for the one thing the driver
// cannot do: a hidden tab. playwright-core emulates focus on every page it attaches to, and a
// page with focus emulated always reports itself visible, so a page hidden behind another tab
// must not be attached by it. Needs node's WebSocket (node --experimental-websocket).
import { spawn } from 'node:child_process';
import { mkdtemp, rm } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { CHROMIUM } from './paths.js';

const ARGS = [
  '--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
  '--disable-component-update', '--disable-sync', '--remote-debugging-port=0', '--window-size=1242,952',
];

export async function launchChromium() {
  const profile = await mkdtemp(path.join(os.tmpdir(), 'zr50-chromium-'));
  const child = spawn(CHROMIUM, [...ARGS, `--user-data-dir=${profile}`, 'about:blank'], { stdio: ['ignore', 'ignore', 'pipe'] });
  const address = await new Promise((resolve, reject) => {
    let text = '';
    child.stderr.on('data', (data) => {
      text += data;
      const found = /DevTools listening on (ws:\S+)/.exec(text);
      if (found) {
        resolve(found[1]);
      }
    });
    child.on('exit', (code) => reject(new Error(`chromium ended with ${code}: ${text}`)));
  });
  const socket = new WebSocket(address);
  await new Promise((resolve, reject) => {
    socket.onopen = resolve;
    socket.onerror = reject;
  });
  let lastId = 0;
  const waiting = new Map();
  socket.onmessage = (event) => {
    const message = JSON.parse(event.data);
    const answer = waiting.get(message.id);
    if (answer !== undefined) {
      waiting.delete(message.id);
      answer(message);
    }
  };
  const send = (method, params = {}, sessionId = undefined) => new Promise((resolve, reject) => {
    const id = ++lastId;
    waiting.set(id, (message) => (message.error ? reject(new Error(`${method}: ${message.error.message}`)) : resolve(message.result)));
    socket.send(JSON.stringify({ id, method, params, sessionId }));
  });
  return {
    send,
    async close() {
      socket.close();
      child.kill();
      await new Promise((resolve) => child.once('exit', resolve));
      await rm(profile, { recursive: true, force: true });
    },
  };
}

// A tab of the browser: script evaluation and clicks on controls found by role and name, from
// the accessibility tree as a screen reader sees it.
export async function attachTab(browser, targetId) {
  const { sessionId } = await browser.send('Target.attachToTarget', { targetId, flatten: true });
  const send = (method, params = {}) => browser.send(method, params, sessionId);
  const evaluate = async (expression) => {
    const { result, exceptionDetails } = await send('Runtime.evaluate', { expression, awaitPromise: true, returnByValue: true });
    if (exceptionDetails) {
      throw new Error(`${expression}: ${exceptionDetails.text}`);
    }
    return result.value;
  };
  return {
    send,
    evaluate,
    async waitFor(expression, timeout = 20000) {
      const deadline = Date.now() + timeout;
      while (!(await evaluate(expression))) {
        if (Date.now() > deadline) {
          throw new Error(`not true within ${timeout} ms: ${expression}`);
        }
        await new Promise((resolve) => setTimeout(resolve, 50));
      }
    },
    async click(role, name) {
      const { root } = await send('DOM.getDocument', { depth: 0 });
      const { nodes } = await send('Accessibility.queryAXTree', { nodeId: root.nodeId, accessibleName: name, role });
      if (nodes.length !== 1) {
        throw new Error(`${nodes.length} controls are ${role} "${name}"`);
      }
      const { model } = await send('DOM.getBoxModel', { backendNodeId: nodes[0].backendDOMNodeId });
      const [x1, y1, , , x3, y3] = model.content;
      const at = { x: (x1 + x3) / 2, y: (y1 + y3) / 2, button: 'left', clickCount: 1 };
      await send('Input.dispatchMouseEvent', { type: 'mousePressed', ...at });
      await send('Input.dispatchMouseEvent', { type: 'mouseReleased', ...at });
    },
  };
}
