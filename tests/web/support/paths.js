// Where the tests find what they drive: the built page, zr50-run from the native build and the
// browser. CTest sets the three; run by hand from a clone, the defaults are the usual folders.
import { existsSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

export const SOURCE_DIR = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../..');
export const SITE_DIR = process.env.ZR50_SITE_DIR ?? path.join(SOURCE_DIR, 'build-web/site');
export const ZR50_RUN = process.env.ZR50_RUN ?? path.join(SOURCE_DIR, 'build/simulator/run/zr50-run');
export const CHROMIUM = process.env.ZR50_CHROMIUM ?? '/usr/bin/chromium';
export const EXAMPLE_FLIGHT = path.join(SOURCE_DIR, 'docs/flights/climb-and-descent.csv');

for (const [name, file] of [['the built page', path.join(SITE_DIR, 'index.html')], ['zr50-run', ZR50_RUN]]) {
  if (!existsSync(file)) {
    throw new Error(`${name} is missing at ${file}: build it first (bash scripts/web.sh --build, cmake --build build)`);
  }
}
