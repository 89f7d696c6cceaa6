// Debian's Chromium driven over its DevTools protocol directly, for the one thing the driver
// cannot do: a hidden tab. playwright-core emulates focus on every page it attaches to, and a
// page with focus emulated always reports itself visible, so a page hidden behind another tab
// must not be attached by it. Needs node's WebSocket (node --experimental-websocket).
import { startChromium } from './chromium.js';
import { closeAll, withDeadline } from './teardown.js';

// Chromium and a connection to it. close() ends it with all its processes and removes the
// profile; a call still waiting for an answer then fails instead of waiting for ever.
export async function launchChromium(options = {}) {
  const browser = await startChromium({ args: ['--window-size=1242,952'], executable: options.executable });
  let socket = null;
  const waiting = new Map();
  const close = () => closeAll([
    ['closing the connection', () => socket?.close()],
    ['ending Chromium', () => browser.stop()],
  ]);
  try {
    socket = new WebSocket(browser.endpoint);
    await withDeadline(new Promise((resolve, reject) => {
      socket.onopen = resolve;
      socket.onerror = () => reject(new Error(`cannot connect to ${browser.endpoint}`));
    }), 30000, 'the connection to Chromium');
  } catch (error) {
    await close().catch(() => {});
    throw error;
  }
  socket.onclose = () => {
    for (const answer of waiting.values()) {
      answer({ error: { message: 'Chromium closed the connection' } });
    }
    waiting.clear();
  };
  let lastId = 0;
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
  return { send, profile: browser.profile, group: browser.group, close };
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
