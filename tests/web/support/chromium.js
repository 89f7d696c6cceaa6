// Debian's Chromium in a process group of its own (the driver starts it so too), with a fresh
// profile: ending it takes every process it started (zygotes, renderers, utilities) and waits
// for them before the profile is removed, since they write into it until they are gone.
import { spawn } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { mkdtemp, readlink } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { CHROMIUM } from './paths.js';
import { closeAll, endGroup, groupProcesses, removeTree, withDeadline } from './teardown.js';

// Every process of a Chromium names its profile on its command line.
const profileMarker = (profile) => `--user-data-dir=${profile}`;

// A fresh profile.
export const newProfile = () => mkdtemp(path.join(os.tmpdir(), 'zr50-chromium-'));

// The folder Chromium makes in the system's temporary folder for the socket that keeps a profile
// to one browser, found through the profile's link to it; it stays there when Chromium is
// killed. Null if there is none.
async function singletonFolder(profile) {
  try {
    const folder = path.dirname(await readlink(path.join(profile, 'SingletonSocket')));
    return path.basename(folder).startsWith('org.chromium.') ? folder : null;
  } catch {
    return null;
  }
}

// Groups still running; killed outright if node ends without closing them.
const running = new Set();
process.on('exit', () => {
  for (const group of running) {
    try {
      process.kill(-group, 'SIGKILL');
    } catch {
      // Gone already.
    }
  }
});

// The process group of the Chromium this node started on `profile`, or null if none runs.
export function browserGroup(profile) {
  const own = groupProcesses(null, profileMarker(profile));
  for (const pid of own) {
    try {
      const stat = readFileSync(`/proc/${pid}/stat`, 'latin1');
      const [, ppid, pgrp] = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      if (Number(ppid) === process.pid) {
        running.add(Number(pgrp));
        return Number(pgrp);
      }
    } catch {
      // Ended meanwhile.
    }
  }
  return null;
}

// Ends every process of the Chromium on `profile` (its group, when known, and any process that
// names the profile), then removes the profile and the folder of its socket, each even if the
// step before failed.
export async function endBrowser(group, profile) {
  const singleton = await singletonFolder(profile);
  await closeAll([
    ['ending its processes', async () => {
      await endGroup(group, { marker: profileMarker(profile) });
      running.delete(group);
    }],
    ['removing the profile', () => removeTree(profile)],
    ['removing its socket\'s folder', () => singleton && removeTree(singleton)],
  ]);
}

const ARGS = [
  '--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
  '--disable-component-update', '--disable-sync', '--remote-debugging-port=0',
];

// Starts Chromium with `args` beside the usual ones and returns { endpoint, profile, group,
// stop() } once its DevTools endpoint listens. `executable` stands in for Debian's Chromium.
export async function startChromium({ args = [], executable = CHROMIUM, ms = 30000 } = {}) {
  const profile = await newProfile();
  const child = spawn(executable, [...ARGS, ...args, profileMarker(profile), 'about:blank'], {
    detached: true,
    stdio: ['ignore', 'ignore', 'pipe'],
  });
  const group = child.pid;
  if (group !== undefined) {
    running.add(group);
  }
  // The last of what it says, for an error.
  let said = '';
  let exited = null;
  const ended = new Promise((resolve) => {
    child.once('exit', (code, signal) => {
      exited = `ended with ${signal ?? code}`;
      resolve();
    });
    child.once('error', (error) => {
      exited = `did not start: ${error.message}`;
      resolve();
    });
  });
  const stop = () => closeAll([
    ['ending Chromium', () => endBrowser(group ?? null, profile)],
    ['Chromium\'s exit', () => ended],
    // Its crash reporters leave the group and may still hold the pipe for a moment.
    ['closing Chromium\'s output', () => child.stderr.destroy()],
  ]);
  try {
    const endpoint = await withDeadline(new Promise((resolve, reject) => {
      child.stderr.on('data', (data) => {
        said = (said + data).slice(-4000);
        const found = /DevTools listening on (ws:\S+)/.exec(said);
        if (found) {
          resolve(found[1]);
        }
      });
      ended.then(() => reject(new Error(`Chromium ${exited}: ${said}`)));
    }), ms, 'Chromium\'s start');
    return { endpoint, profile, group, stop };
  } catch (error) {
    await stop().catch(() => {});
    throw error;
  }
}
