// Ending what a browser test started, whatever it left behind: Chromium's children may outlive
// the browser process and keep writing its profile for a moment, and one failed step must not
// keep the next from running, or leave node waiting on a server or a process for ever.
import { readdirSync, readFileSync } from 'node:fs';
import { rm } from 'node:fs/promises';

const POLL_MS = 50;

export const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// `work` (a promise) or an error naming `what` after `ms`; the timer never outlives the race.
export async function withDeadline(work, ms, what) {
  let timer;
  const late = new Promise((_, reject) => {
    timer = setTimeout(() => reject(new Error(`${what} did not finish within ${ms} ms`)), ms);
  });
  try {
    return await Promise.race([work, late]);
  } finally {
    clearTimeout(timer);
  }
}

// Runs every step, each with its own deadline, whatever the ones before it did; throws the
// failures together once all have run. A step is [what, async function].
export async function closeAll(steps, ms = 20000) {
  const failures = [];
  for (const [what, step] of steps) {
    try {
      await withDeadline(Promise.resolve().then(step), ms, 'it');
    } catch (error) {
      failures.push(new Error(`${what}: ${error.message}`, { cause: error }));
    }
  }
  if (failures.length === 1) {
    throw failures[0];
  }
  if (failures.length > 1) {
    throw new AggregateError(failures, failures.map((failure) => failure.message).join('; '));
  }
}

// The live processes of group `group` (null: none), and any other whose command line holds
// `marker` (a child that left the group but still names the profile). Zombies are gone already:
// they hold no file.
export function groupProcesses(group, marker = null) {
  const found = [];
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) {
      continue;
    }
    try {
      const stat = readFileSync(`/proc/${name}/stat`, 'latin1');
      // Fields after the command's closing parenthesis: state, parent, group.
      const [state, , pgrp] = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      if (state === 'Z' || state === 'X') {
        continue;
      }
      if (Number(pgrp) === group ||
          (marker !== null && readFileSync(`/proc/${name}/cmdline`, 'latin1').split('\0').includes(marker))) {
        found.push(Number(name));
      }
    } catch {
      // Ended while it was being read.
    }
  }
  return found;
}

function kill(group, pids) {
  for (const target of group === null ? pids : [-group, ...pids]) {
    try {
      process.kill(target, 'SIGKILL');
    } catch {
      // Already ended.
    }
  }
}

// Kills group `group` (and the stragglers `marker` finds) and waits until none is left: a killed
// process still holds its files until the kernel has taken it down. Nothing in a test's
// throwaway profile needs a clean shutdown.
export async function endGroup(group, { marker = null, ms = 8000 } = {}) {
  const deadline = Date.now() + ms;
  let left = groupProcesses(group, marker);
  while (left.length > 0) {
    if (Date.now() > deadline) {
      throw new Error(`processes ${left.join(', ')} still run ${ms} ms after they were killed`);
    }
    kill(group, left);
    await sleep(POLL_MS);
    left = groupProcesses(group, marker);
  }
}

// Removes `dir` and all in it, trying again while something still creates files in it (rmdir then
// finds it not empty) until `ms` have passed.
export async function removeTree(dir, ms = 8000) {
  const deadline = Date.now() + ms;
  for (;;) {
    try {
      await rm(dir, { recursive: true, force: true });
      return;
    } catch (error) {
      if (!['ENOTEMPTY', 'EBUSY', 'EPERM'].includes(error.code) || Date.now() > deadline) {
        throw new Error(`cannot remove ${dir} within ${ms} ms: ${error.message}`, { cause: error });
      }
    }
    await sleep(POLL_MS);
  }
}
