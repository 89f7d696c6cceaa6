// The page's figures for docs/performance.md, measured in headless Chromium on this machine (run by
// scripts/measure_web.sh, which builds what it needs first):
//   size        the built page's files, as they are and gzip -9
//   load        navigation to the first frame drawn on the LCD, ON clicked as soon as the page
//               has its controls (median of 5 fresh loads)
//   processor   the worker thread's share of a core at x1 (20 cycles a second) and at x60
//               (1200), from the kernel's count of its processor time (/proc), over 30 s on the
//               altimeter page; the page's own thread and the whole browser beside it
//   memory      the renderer's resident memory, the worker's WebAssembly memory and the page's
//               JavaScript heap, sampled over a run at x60 (MINUTES, default 3: as many cycles as
//               3 hours at 20 a second); between the browser's own collections the resident
//               memory rises with garbage, so it is also taken after a forced collection at the
//               start and at the end; all of the browser's processes together, as resident
//               sizes and as proportional ones (PSS, a shared page counted once); a memory dump
//               of every process at each sample names the allocators that grew most
//   cycle       firmware_cycle calls a second, the same loop natively and as WebAssembly in node,
//               alternately, and the one as a share of the other
// Usage: node scripts/measure_web.mjs NATIVE_CYCLE_LOOP WASM_CYCLE_LOOP_JS [MINUTES]
// (ZR50_MEASURE=memory,load or the like measures only those; ZR50_MEASURE_SPEED=1 runs the
// memory run at x1 instead of x60; ZR50_MEASURE_IDLE=1 runs it with the instrument left OFF and
// the slider still: what the measuring and a page that does nothing add on their own.)
import { execFileSync } from 'node:child_process';
import { readdirSync, readFileSync, statSync } from 'node:fs';
import path from 'node:path';
import { gzipSync } from 'node:zlib';
import { commLines, openBrowser } from '../tests/web/support/browser.js';
import { SITE_DIR } from '../tests/web/support/paths.js';

const [nativeLoop, wasmLoop, minutesArgument] = process.argv.slice(2);
const minutes = Number(minutesArgument ?? 3);
const memorySpeed = Number(process.env.ZR50_MEASURE_SPEED ?? 60);
const memoryIdle = process.env.ZR50_MEASURE_IDLE === '1';
const CLOCK_TICKS = 100;  // USER_HZ: /proc counts processor time in hundredths of a second

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

function sizes() {
  let raw = 0;
  let gzipped = 0;
  const files = readdirSync(SITE_DIR).filter((name) => statSync(path.join(SITE_DIR, name)).isFile());
  for (const name of files) {
    const bytes = readFileSync(path.join(SITE_DIR, name));
    raw += bytes.length;
    gzipped += gzipSync(bytes, { level: 9 }).length;
    console.log(`  ${name.padEnd(22)} ${(bytes.length / 1024).toFixed(1).padStart(7)} kB`);
  }
  console.log(`size: ${files.length} files, ${(raw / 1024).toFixed(1)} kB, gzip -9 ${(gzipped / 1024).toFixed(1)} kB`);
}

// Clicks ON from an init script the moment the page's module has wired it.
function clickOnWhenReady() {
  document.addEventListener('DOMContentLoaded', () => {
    const on = [...document.querySelectorAll('button')].find((button) => button.textContent === 'ON');
    on.click();
  });
}

async function load() {
  const times = [];
  for (let i = 0; i < 5; ++i) {
    const browser = await openBrowser();
    try {
      const page = await browser.context.newPage();
      await page.addInitScript(clickOnWhenReady);
      await page.goto(`${browser.origin}/`);
      await page.waitForFunction(() => performance.getEntriesByName('zr50-first-lcd').length > 0);
      times.push(await page.evaluate(() => [performance.getEntriesByName('zr50-ready')[0].startTime,
        performance.getEntriesByName('zr50-first-lcd')[0].startTime]));
    } finally {
      await browser.close();
    }
  }
  console.log(`load: worker ready after ${median(times.map((t) => t[0])).toFixed(0)} ms, first LCD frame drawn after ` +
    `${median(times.map((t) => t[1])).toFixed(0)} ms (median of 5 loads)`);
}

// The browser's processes and, of its renderer, the threads by name; processor time in ticks.
function browserThreads(profile) {
  const processes = [];
  for (const pid of readdirSync('/proc').filter((name) => /^\d+$/.test(name))) {
    let command = '';
    try {
      command = readFileSync(`/proc/${pid}/cmdline`, 'latin1');
    } catch {
      continue;
    }
    if (!command.includes(profile)) {
      continue;
    }
    const ticks = (stat) => {
      // After the command name in parentheses: utime and stime are fields 14 and 15.
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      return Number(fields[11]) + Number(fields[12]);
    };
    const threads = {};
    for (const task of readdirSync(`/proc/${pid}/task`)) {
      try {
        const name = readFileSync(`/proc/${pid}/task/${task}/comm`, 'latin1').trim();
        threads[`${pid}/${task}/${name}`] = ticks(readFileSync(`/proc/${pid}/task/${task}/stat`, 'latin1'));
      } catch {
        // the thread has ended
      }
    }
    processes.push({ pid, renderer: command.includes('--type=renderer'), threads });
  }
  return processes;
}

// Resident memory in MB: all of it, or one kind (`RssAnon`: the process's own, `RssFile`: pages
// of files it maps, such as the browser's code, shared with the other processes).
function rss(pid, kind = 'VmRSS') {
  const status = readFileSync(`/proc/${pid}/status`, 'latin1');
  return Number(new RegExp(`${kind}:\\s+(\\d+)`).exec(status)[1]) / 1024;
}

// Proportional memory in MB: each page a process maps counted as its share among the processes
// that map it, so that a sum over processes counts a shared page (the browser's code) once. A sum
// of resident sizes counts it once for each process that has touched it.
function pss(pid) {
  const rollup = readFileSync(`/proc/${pid}/smaps_rollup`, 'latin1');
  return Number(/^Pss:\s+(\d+)/m.exec(rollup)[1]) / 1024;
}

// One measure of a process (a pid's MB) added up over the browser's processes.
function allProcesses(processes, measure = rss) {
  return processes.reduce((sum, p) => {
    try {
      return sum + measure(p.pid);
    } catch {
      return sum;  // gone meanwhile
    }
  }, 0);
}

async function startInstrument(browser, switchOn = true) {
  const page = await browser.context.newPage();
  await page.goto(`${browser.origin}/`);
  await page.waitForFunction(() => performance.getEntriesByName('zr50-ready').length > 0);
  if (!switchOn) {
    return page;
  }
  await page.getByRole('slider', { name: 'VSI', exact: true }).fill('2000');
  await page.getByRole('button', { name: 'ON', exact: true }).click();
  await page.getByRole('slider', { name: 'Altitude', exact: true }).fill('3346');
  await page.waitForTimeout(5000);  // past the 4 s splash
  return page;
}

// At x1 (20 cycles a second) and at x60 (1200): the share a cycle costs shows at x60.
async function processor() {
  for (const speed of [1, 60]) {
    await processorAt(speed);
  }
}

async function processorAt(speed) {
  const browser = await openBrowser();
  try {
    const page = await startInstrument(browser);
    if (speed !== 1) {
      await page.getByRole('combobox', { name: 'Speed', exact: true }).selectOption(String(speed));
      await page.waitForTimeout(2000);
    }
    const seconds = 30;
    const before = browserThreads(browser.profile);
    await new Promise((resolve) => setTimeout(resolve, seconds * 1000));
    const after = browserThreads(browser.profile);
    const share = (filter) => {
      let ticks = 0;
      for (const process of after) {
        for (const [thread, t] of Object.entries(process.threads)) {
          if (filter(process, thread)) {
            const start = before.find((p) => p.pid === process.pid)?.threads[thread] ?? 0;
            ticks += t - start;
          }
        }
      }
      return (100 * ticks) / CLOCK_TICKS / seconds;
    };
    const worker = share((p, thread) => p.renderer && thread.endsWith('/DedicatedWorker'));
    const main = share((p, thread) => p.renderer && thread.split('/')[0] === thread.split('/')[1]);
    const all = share(() => true);
    console.log(`processor at x${speed} (${20 * speed} cycles a second), ${seconds} s: worker ${worker.toFixed(2)} % of a core, the page's ` +
      `thread ${main.toFixed(2)} %, the whole browser ${all.toFixed(2)} %`);
  } finally {
    await browser.close();
  }
}

// A memory dump of every Chromium process, by allocator, in MB: keyed "PROCESS pid ALLOCATOR"
// (top-level allocators and their first level, such as blink_gc/workers, the browser's own heap of
// the page's workers, which is neither the worker's JavaScript heap nor the WebAssembly memory).
async function memoryDump(cdp) {
  const events = [];
  const onData = (event) => events.push(...event.value);
  cdp.on('Tracing.dataCollected', onData);
  const complete = new Promise((resolve) => cdp.once('Tracing.tracingComplete', resolve));
  await cdp.send('Tracing.start', {
    traceConfig: {
      includedCategories: ['disabled-by-default-memory-infra', '__metadata'], excludedCategories: ['*'],
      memoryDumpConfig: { triggers: [] },
    },
    transferMode: 'ReportEvents',
  });
  await cdp.send('Tracing.requestMemoryDump', { deterministic: false, levelOfDetail: 'detailed' });
  await cdp.send('Tracing.end');
  await complete;
  cdp.off('Tracing.dataCollected', onData);
  const names = new Map(events.filter((event) => event.ph === 'M' && event.name === 'process_name')
    .map((event) => [event.pid, event.args.name]));
  const sizes = new Map();
  for (const event of events) {
    for (const [allocator, entry] of Object.entries(event.ph === 'v' ? event.args?.dumps?.allocators ?? {} : {})) {
      const size = entry.attrs?.size?.value;
      if (size !== undefined && allocator.split('/').length <= 2 && !allocator.includes('0x')) {
        sizes.set(`${names.get(event.pid) ?? 'process'} ${event.pid} ${allocator}`, parseInt(size, 16) / 1048576);
      }
    }
  }
  return sizes;
}

// The allocators that grew most between two dumps.
function grown(before, after, count) {
  return [...after].map(([key, size]) => [key, size - (before.get(key) ?? 0)])
    .sort((x, y) => y[1] - x[1]).slice(0, count)
    .map(([key, change]) => `${key} ${change >= 0 ? '+' : ''}${change.toFixed(2)}`);
}

// Speaks to the instrument's worker on its own target, through the page's session (the page
// attaches to its worker; messages go to the worker's session and come back as events): the
// worker's JavaScript heap is not part of the page's Runtime.getHeapUsage.
async function workerSession(cdp) {
  const attached = new Promise((resolve) => {
    cdp.on('Target.attachedToTarget', (event) => {
      if (event.targetInfo.type === 'worker') {
        resolve(event.sessionId);
      }
    });
  });
  await cdp.send('Target.setAutoAttach', { autoAttach: true, waitForDebuggerOnStart: false, flatten: false });
  const sessionId = await attached;
  const waiting = new Map();
  let nextId = 1;
  cdp.on('Target.receivedMessageFromTarget', (event) => {
    if (event.sessionId === sessionId) {
      const answer = JSON.parse(event.message);
      waiting.get(answer.id)?.(answer);
      waiting.delete(answer.id);
    }
  });
  return (method, params = {}) => new Promise((resolve, reject) => {
    const id = nextId++;
    waiting.set(id, (answer) => (answer.error ? reject(new Error(answer.error.message)) : resolve(answer.result)));
    cdp.send('Target.sendMessageToTarget', { sessionId, message: JSON.stringify({ id, method, params }) }).catch(reject);
  });
}

async function memory() {
  const browser = await openBrowser();
  try {
    const page = await startInstrument(browser, !memoryIdle);
    await page.getByRole('combobox', { name: 'Speed', exact: true }).selectOption(String(memorySpeed));
    const renderer = browserThreads(browser.profile).find((p) => p.renderer && Object.keys(p.threads)
      .some((t) => t.endsWith('/DedicatedWorker'))).pid;
    const cdp = await browser.context.newCDPSession(page);
    const worker = await workerSession(cdp);
    // The Altitude slider moves every second, between two heights, as a user's hand would.
    if (!memoryIdle) {
      await page.evaluate(() => {
        const slider = document.querySelector('.slider.pressure');
        let up = false;
        setInterval(() => {
          up = !up;
          slider.value = up ? '3500' : '3346';
          slider.dispatchEvent(new Event('input', { bubbles: true }));
        }, 1000);
      });
    }
    const samples = [];
    const sample = async (at) => {
      const heap = await cdp.send('Runtime.getHeapUsage');
      const workerHeap = await worker('Runtime.getHeapUsage');
      const wasm = await page.workers()[0].evaluate(() => zr50.HEAPU8.length);
      // One list for the three sums, so they add up the same processes.
      const processes = browserThreads(browser.profile);
      samples.push({
        at, rss: rss(renderer), heap: heap.usedSize / 1048576, workerHeap: workerHeap.usedSize / 1048576,
        wasm: wasm / 1048576, all: allProcesses(processes), allAnon: allProcesses(processes, (pid) => rss(pid, 'RssAnon')),
        allPss: allProcesses(processes, pss),
        rendererAnon: rss(renderer, 'RssAnon'), rendererFile: rss(renderer, 'RssFile'),
        dump: await memoryDump(cdp),  // last, so the resident sizes are taken before it
      });
      samples.at(-1).workersBlink = samples.at(-1).dump.get(`Renderer ${renderer} blink_gc/workers`) ?? NaN;
      samples.at(-1).pageBlink = samples.at(-1).dump.get(`Renderer ${renderer} blink_gc/main`) ?? NaN;
    };
    const collected = async () => {
      await cdp.send('HeapProfiler.collectGarbage');
      await worker('HeapProfiler.collectGarbage');
      await page.waitForTimeout(2000);
      return rss(renderer);
    };
    await sample(0);
    await page.waitForTimeout(15000);  // the communication window fills up
    const collectedFirst = await collected();
    const steps = Math.max(1, Math.round(minutes * 4));
    for (let i = 1; i <= steps; ++i) {
      await page.waitForTimeout((minutes * 60000) / steps);
      await sample((i * minutes * 60) / steps);
    }
    const collectedLast = await collected();
    console.log(`  renderer MB by second: ${samples.map((x) => `${x.at.toFixed(0)}: ${x.rss.toFixed(1)}`).join(', ')}`);
    console.log(`  worker heap MB by second: ${samples.map((x) => `${x.at.toFixed(0)}: ${x.workerHeap.toFixed(2)}`).join(', ')}`);
    console.log(`  all of Chromium's processes MB by second: ${samples.map((x) => `${x.at.toFixed(0)}: ${x.all.toFixed(0)}`).join(', ')}`);
    console.log(`  all of Chromium's processes, shared pages once (PSS), MB by second: ${samples.map((x) => `${x.at.toFixed(0)}: ${x.allPss.toFixed(1)}`).join(', ')}`);
    console.log(`  their own (anonymous) MB by second: ${samples.map((x) => `${x.at.toFixed(0)}: ${x.allAnon.toFixed(1)}`).join(', ')}`);
    console.log(`  the workers' Blink heap MB by second: ${samples.map((x) => `${x.at.toFixed(0)}: ${x.workersBlink.toFixed(2)}`).join(', ')}`);
    console.log(`  the page's Blink heap MB by second: ${samples.map((x) => `${x.at.toFixed(0)}: ${x.pageBlink.toFixed(2)}`).join(', ')}`);
    console.log(`  renderer's own / of files MB by second: ${samples.map((x) => `${x.at.toFixed(0)}: ${x.rendererAnon.toFixed(1)}/${x.rendererFile.toFixed(1)}`).join(', ')}`);
    // The growth is counted from the first minute on: the communication window fills and the
    // heaps find their size before it.
    const first = samples.find((s) => s.at >= 60) ?? samples.at(-1);
    console.log(`  grown most from ${first.at.toFixed(0)} s to the end (MB): ${grown(first.dump, samples.at(-1).dump, 12).join(', ')}`);
    const middle = samples[Math.floor(samples.length / 2)];
    console.log(`  grown most from ${middle.at.toFixed(0)} s to the end (MB): ${grown(middle.dump, samples.at(-1).dump, 12).join(', ')}`);
    const lines = (await commLines(page)).length;
    const last = samples.at(-1);
    const most = Math.max(...samples.slice(1).map((s) => s.rss));
    const run = memoryIdle ? 'the instrument OFF' : `${minutes * 60 * 20 * memorySpeed} cycles`;
    console.log(`memory over ${minutes} min at x${memorySpeed} (${run}): renderer ` +
      `${samples[0].rss.toFixed(1)} MB at the start, ${first.rss.toFixed(1)} MB after ${first.at.toFixed(0)} s, ` +
      `${last.rss.toFixed(1)} MB at the end (most ${most.toFixed(1)} MB); after a collection ` +
      `${collectedFirst.toFixed(1)} MB at the start and ${collectedLast.toFixed(1)} MB at the end; ` +
      `WebAssembly memory ${first.wasm.toFixed(0)} -> ` +
      `${last.wasm.toFixed(0)} MB; page heap ${first.heap.toFixed(1)} -> ${last.heap.toFixed(1)} MB; ` +
      `worker heap ${first.workerHeap.toFixed(2)} -> ${last.workerHeap.toFixed(2)} MB ` +
      `(its Blink heap ${first.workersBlink.toFixed(2)} -> ${last.workersBlink.toFixed(2)} MB); ` +
      `all of Chromium's processes ${first.all.toFixed(0)} -> ${last.all.toFixed(0)} MB ` +
      `(shared pages once ${first.allPss.toFixed(0)} -> ${last.allPss.toFixed(0)} MB; ` +
      `their own ${first.allAnon.toFixed(0)} -> ${last.allAnon.toFixed(0)} MB); ` +
      `${lines} lines in the communication window`);
  } finally {
    await browser.close();
  }
}

// Alternately, so both see the same machine (other builds come and go on it); the best of each
// over ZR50_CYCLE_ROUNDS rounds (default 5), each round itself the best of 5 runs of 200,000.
function cycles() {
  const run = (command, args) => Number(/cycles_per_s (\d+)/.exec(execFileSync(command, args, { encoding: 'utf8' }))[1]);
  const rounds = Number(process.env.ZR50_CYCLE_ROUNDS ?? 5);
  let native = 0;
  let wasm = 0;
  for (let i = 0; i < rounds; ++i) {
    const n = run(nativeLoop, ['200000']);
    const w = run(process.execPath, ['--no-experimental-fetch', wasmLoop, '200000']);
    console.log(`  round ${i + 1}: native ${n}, WebAssembly ${w} (${((100 * w) / n).toFixed(0)} %)`);
    native = Math.max(native, n);
    wasm = Math.max(wasm, w);
  }
  console.log(`cycle: native ${native} firmware cycles a second, WebAssembly in node ${wasm}: ` +
    `${((100 * wasm) / native).toFixed(0)} % of native (best of ${rounds}; load average ` +
    `${readFileSync('/proc/loadavg', 'latin1').split(' ').slice(0, 3).join(' ')})`);
}

const parts = (process.env.ZR50_MEASURE ?? 'size,cycle,load,processor,memory').split(',');
for (const [name, measure] of [['size', sizes], ['cycle', cycles], ['load', load], ['processor', processor], ['memory', memory]]) {
  if (parts.includes(name)) {
    await measure();
  }
}
