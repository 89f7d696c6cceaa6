// node:test's test and hooks with deadlines well under CTest's 300 s for a whole file, so a hang
// fails the test or hook it hung in, with its name, and the after-hooks still run. A hook's
// deadline leaves room for a browser's own launch and close deadlines (each under a minute), so
// those fail first and clean up behind them.
import * as nodeTest from 'node:test';

export const TEST_MS = 120000;
export const HOOK_MS = 90000;

export function test(name, options, fn) {
  if (typeof options === 'function') {
    return nodeTest.test(name, { timeout: TEST_MS }, options);
  }
  return nodeTest.test(name, { timeout: TEST_MS, ...options }, fn);
}

export const before = (fn, options = {}) => nodeTest.before(fn, { timeout: HOOK_MS, ...options });
export const after = (fn, options = {}) => nodeTest.after(fn, { timeout: HOOK_MS, ...options });
