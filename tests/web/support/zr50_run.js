// The real zr50-run from the native build: a script's frames and sentences as it prints them, the
// reference every comparison of the page and of the WebAssembly module is made against.
import { execFileSync } from 'node:child_process';
import { ZR50_RUN } from './paths.js';

// 64 lines of 114 '#'/'.': the form of zr50-run's `frame`.
export const FRAME_LINES = 64;

// Undoes zr50-run's escapes of a sentence (\r, \\, \xHH) into one char a byte.
export function unescapeSentence(line) {
  return line.replace(/\\(r|\\|x[0-9a-f]{2})/g, (_, code) => {
    if (code === 'r') {
      return '\r';
    }
    if (code === '\\') {
      return '\\';
    }
    return String.fromCharCode(parseInt(code.slice(1), 16));
  });
}

// Runs `script` (lines of commands) and returns { frames: [text...], sentences: [raw...],
// dumps: [{name: value}...] }, in the order printed: each `frame` gives 64 lines, each cycle one
// `serial:` line, each `dump` its name=value lines. `options.args` go before the script's '-'.
export function runScript(lines, options = {}) {
  const output = execFileSync(ZR50_RUN, [...(options.args ?? []), '-'], {
    input: `${lines.join('\n')}\n`,
    cwd: options.cwd,
    encoding: 'latin1',
    maxBuffer: 256 * 1024 * 1024,
  });
  const frames = [];
  const sentences = [];
  const dumps = [];
  let dump = null;
  const rows = output.split('\n');
  for (let i = 0; i < rows.length; ++i) {
    const row = rows[i];
    const field = /^([a-z0-9_]+)=(.*)$/.exec(row);
    if (field !== null) {
      if (dump === null) {
        dump = {};
        dumps.push(dump);
      }
      dump[field[1]] = field[2];
      continue;
    }
    dump = null;
    if (row.startsWith('serial: ')) {
      sentences.push(unescapeSentence(row.slice('serial: '.length)));
    } else if (/^[#.]{114}$/.test(row)) {
      frames.push(`${rows.slice(i, i + FRAME_LINES).join('\n')}\n`);
      i += FRAME_LINES - 1;
    }
  }
  return { frames, sentences, dumps };
}
