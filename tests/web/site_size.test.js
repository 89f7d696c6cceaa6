// The whole page, every file a visitor's browser fetches to run it, stays under 600 kB as built:
// the WebAssembly module is built whole-program optimised, which inlines and can grow it. The
// guides in guide/ are fetched only when one is read, and are not counted.
import assert from 'node:assert/strict';
import { readdirSync, statSync } from 'node:fs';
import path from 'node:path';
import { test } from './support/deadlines.js';
import { SITE_DIR } from './support/paths.js';

const PAGE_LIMIT_BYTES = 600 * 1024;

test('the built page is under 600 kB', () => {
  const files = readdirSync(SITE_DIR).filter((name) => statSync(path.join(SITE_DIR, name)).isFile());
  const sizes = files.map((name) => [name, statSync(path.join(SITE_DIR, name)).size]);
  const total = sizes.reduce((sum, [, size]) => sum + size, 0);
  assert.ok(files.includes('zr50.wasm') && files.includes('index.html'), `the page is built in ${SITE_DIR}`);
  const largest = sizes.sort((a, b) => b[1] - a[1]).slice(0, 3).map(([name, size]) => `${name} ${(size / 1024).toFixed(1)} kB`);
  assert.ok(total < PAGE_LIMIT_BYTES, `${(total / 1024).toFixed(1)} kB in ${files.length} files; largest: ${largest.join(', ')}`);
});
