// The instrument's module's memory as the worker reads and writes it: texts and bytes the module
// left in its result or returned, arrays read by the field names the module described, and text
// handed to the module. Loaded into the instrument's worker with importScripts, beside zr50.js:
// `zr50` is the worker's module once it is ready.
'use strict';

// One char a byte, made at once rather than a char at a time (a sentence is at most 56 bytes).
function latin1(bytes, start, end) {
  return String.fromCharCode.apply(null, bytes.subarray(start, end));
}

// One decoder for all of the module's texts: each one made is an object of the browser's own heap,
// which the worker's rare full collections alone take back.
const textDecoder = new TextDecoder();

// A text the module left in its result, `length` bytes (up to the NUL without one).
function resultText(length = null) {
  return textDecoder.decode(resultBytes(length));
}

// An array the module returned at `at` (in elements of `heap`) as {field: value}, by the field
// names the module described for it.
function record(heap, at, names) {
  return Object.fromEntries(names.map((name, i) => [name, heap[at + i]]));
}

// Text for the module, NUL-terminated, in memory it must free.
function moduleText(text) {
  const bytes = new TextEncoder().encode(`${text}\0`);
  const at = zr50._malloc(bytes.length);
  zr50.HEAPU8.set(bytes, at);
  return at;
}

function resultBytes(length = null) {
  return bytesAt(zr50._zr50_result(), length);
}

// The module's bytes from `at`, `length` of them (up to the NUL without one).
function bytesAt(at, length = null) {
  let end = at;
  if (length === null) {
    while (zr50.HEAPU8[end] !== 0) {
      ++end;
    }
  } else {
    end = at + length;
  }
  return zr50.HEAPU8.slice(at, end);
}
