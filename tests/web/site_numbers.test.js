// The page writes no number of the core: the speeds, unit factors, decimals, file limits, the
// layout of what the module returns, the converter's range, the line settings and the lines kept
// all come from the module. Each rule below looks for one way such a number comes back into
// simulator/web/site/*.js or its index.html (comments aside); the rules are first shown to find the
// copies the page once kept, so a rule that can no longer fail is noticed.
import assert from 'node:assert/strict';
import { readdirSync, readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';
import { before, test } from './support/deadlines.js';
import { SITE_DIR, SOURCE_DIR } from './support/paths.js';

const PAGE_SOURCES = path.join(SOURCE_DIR, 'simulator/web/site');

let described;
before(async () => {
  const createZr50 = createRequire(import.meta.url)(path.join(SITE_DIR, 'zr50.js'));
  const zr50 = await createZr50();
  const length = zr50._zr50_describe();
  const at = zr50._zr50_result();
  described = JSON.parse(Buffer.from(zr50.HEAPU8.subarray(at, at + length)).toString('utf8'));
});

const escape = (text) => text.replace(/[.*+?^${}()|[\]\\/]/g, '\\$&');

// name -> regular expression, built from what the module describes where it can be.
function rules() {
  const speedRuns = [];
  for (let i = 0; i + 3 <= described.speeds.length; ++i) {
    speedRuns.push(described.speeds.slice(i, i + 3).join('\\s*,\\s*'));
  }
  const units = described.inputs.units.map(escape).join('|');
  const bauds = described.line.baudRates;
  const baudRuns = [];
  for (let i = 0; i + 3 <= bauds.length; ++i) {
    baudRuns.push(bauds.slice(i, i + 3).join('\\D+'));
  }
  return {
    'a run of the speeds': new RegExp(`\\b(${speedRuns.join('|')})\\b`),
    'a unit factor': /\b(0\.3048|3\.2808\d*|33\.86\d*|0\.0295\d*|29\.92\d*|1013\.25|196\.85\d*|0\.00508|273\.15|1\.8)\b|\b(5\s*\/\s*9|9\s*\/\s*5)\b/,
    'a file limit': /\b(\d+\s*\*\s*1024\b|268435456|1048576)|\b\d+\s*[kM]B\b|larger than/,
    // As an object literal writes it ("ft: 0"), not a conditional ("? m : 0").
    'places per unit': new RegExp(`(^|[{,\\s])['"]?(${units})['"]?:\\s*\\d`),
    'a count of fields': /\w*FIELDS\s*=\s*\d/,
    'an offset into an answer': /\b(at|\w+At)\s*\+\s*\d+/,
    'a code by name': /\b(centre|cw|ccw|f1|f2)\s*:\s*\d|\bPOWER_\w+\s*=\s*\d/,
    "the frame's size": /\b912\b/,
    // An answer's fields by their places: a fourth and beyond ("f[10]") is a layout, not a pair.
    'a field by its place': /\w\[\s*([3-9]|\d{2,})\s*\]/,
    'time text by hand': /\b3600\b|%\s*60\b/,
    "the converter's range": new RegExp(`\\b${described.sliders.max}\\b|\\bm(in|ax)=["']?\\d`),
    'a run of the baud rates': new RegExp(`\\b(${baudRuns.join('|')})\\b`),
    'the default line': new RegExp(`\\b${described.line.default.baudRate}\\b|\\b[78][NEO][12]\\b`),
    // "9600,8N1" put together from the four settings, as the core's format_line_settings does.
    'the line named by hand': /\$\{[^}]+\},\$\{[^}]+\}\$\{[^}]+\}\$\{/,
    'a line setting as an option': /<option[^>]*>\s*\d+\s*<\/option>/,
    // Not a unit's step ("/ 1000" from ms to s), but a count of lines.
    'the lines kept': new RegExp(`(?<![/*]\\s*)\\b${described.keptLines}\\b`),
  };
}

// Code without its comments: a comment may say what a number stands for. HTML's comments go too,
// and its scripts are code.
function code(text) {
  return text.replace(/<!--[\s\S]*?-->/g, '').replace(/\/\*[\s\S]*?\*\//g, '').replace(/(^|\s)\/\/.*$/gm, '$1');
}

// The blank lines left where a comment was keep the lines' numbers.
function findings(text) {
  const found = [];
  code(text.replace(/<!--[\s\S]*?-->/g, (comment) => comment.replace(/[^\n]/g, ''))).split('\n').forEach((line, i) => {
    for (const [name, rule] of Object.entries(rules())) {
      if (rule.test(line)) {
        found.push(`${name}, line ${i + 1}: ${line.trim()}`);
      }
    }
  });
  return found;
}

// What the page kept before the module gave it: every rule finds its line.
const OLD_COPIES = {
  'a run of the speeds': 'const SPEEDS = [1, 2, 5, 10, 30, 60];',
  'a unit factor': 'const metres = feet * 0.3048;',
  'a file limit': 'const FLIGHT_LOG_MAX_BYTES = 256 * 1024 * 1024;',
  'places per unit': 'const DECIMALS = { ft: 0, m: 0, hPa: 2, inHg: 2, fpm: 0, C: 1, F: 1 };',
  'a count of fields': 'const REPLAY_FIELDS = 11;',
  'an offset into an answer': 'const unchanged = f[at] === inputsPosted[0] && f[at + 1] === inputsPosted[1];',
  'a code by name': "const KEY_CODES = { centre: 0, cw: 1, ccw: 2, f1: 3, f2: 4 };",
  "the frame's size": 'const FRAME_BYTES = 912;',
  'a field by its place': "const kind = PLAYED_KINDS[f[10]] ?? '';",
  'time text by hand': 'return `${Math.floor(seconds / 3600)}:${two(Math.floor(seconds / 60) % 60)}`;',
  "the converter's range": '<input type="range" class="slider vsi" id="slider-vsi" min="0" max="4096" step="1" value="1">',
  'a run of the baud rates': '<option>1200</option><option>2400</option><option>4800</option><option selected>9600</option>',
  'the default line': 'const DEFAULT_LINE = { baudRate: 9600, dataBits: 8, parity: \'none\', stopBits: 1 };',
  'the line named by hand': 'return `${settings.baudRate},${settings.dataBits}${parity}${settings.stopBits}`;',
  'the line named by hand': 'return `${settings.baudRate},${settings.dataBits}${parity}${settings.stopBits}`;',
  'a line setting as an option': '<select class="stop-bits" id="stop-bits"><option selected>1</option><option>2</option></select>',
  'the lines kept': 'export const COMM_WINDOW_LINES = 1000;',
};


test('each rule finds the copy the page once kept, and nothing in a comment', () => {
  for (const [name, line] of Object.entries(OLD_COPIES)) {
    assert.ok(findings(line).some((found) => found.startsWith(`${name},`)), `${name} finds: ${line}`);
    assert.deepEqual(findings(`// ${line}`), [], `${name} leaves a comment alone`);
    assert.deepEqual(findings(`<!-- ${line}\n  -->`), [], `${name} leaves an HTML comment alone`);
  }
  assert.ok(findings('cutoff = 1.8;').length > 0 && findings('const speeds = [5, 10, 30];').length > 0);
  assert.ok(findings('<!-- a\nb -->\nmax="4096"').some((found) => found.endsWith('line 3: max="4096"')),
    'lines keep their numbers past a comment');
  assert.deepEqual(findings('seconds: (points * zr50._zr50_event_point_ms()) / 1000'), [], 'a unit step is no count of lines');
});

test("no number of the core in the page's JavaScript and HTML", () => {
  const files = readdirSync(PAGE_SOURCES).filter((name) => name.endsWith('.js') || name.endsWith('.html'));
  assert.ok(files.includes('instrument_worker.js') && files.includes('page.js') && files.includes('index.html'),
    `the page's sources in ${PAGE_SOURCES}`);
  const found = files.flatMap((name) => findings(readFileSync(path.join(PAGE_SOURCES, name), 'utf8')).map((f) => `${name}: ${f}`));
  assert.deepEqual(found, [], 'ask the module (zr50_describe and the calls beside it) instead');
});
