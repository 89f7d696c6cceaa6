// Every message between the page (page.js and its modules) and the instrument's worker
// (instrument_worker.js): its type and its fields, in one table both sides load. Each side checks
// what it posts against the table and, at start, that it handles every message the table sends
// it, so a message renamed or a field added on one side only fails at once, not in silence.
//
// A classic worker cannot import a module, so this is a plain script: the worker loads it with
// importScripts, the page's modules import it for its effect; either way it sets
// `zr50Messages` on the global object and nothing else.
'use strict';

globalThis.zr50Messages = (() => {
  // From the page. Any of them may carry an `id`: the worker then answers `done` once it has
  // carried it out and posted what it made.
  const toWorker = {
    on: [],
    off: [],
    key: ['key'],                // one of the module's key names
    slider: ['which', 'value'],  // 0 pressure, 1 VSI, 2 OAT; the slider's position
    calibrate: ['checked'],
    keyfast: ['checked'],
    replay: ['file'],            // a File: a flight log
    'replay-stop': [],
    flightgear: ['host'],        // "[HOST][:PORT]" of FlightGear's web server
    'flightgear-stop': [],
    pause: ['paused'],
    step: [],
    speed: ['factor'],           // one of the speeds `ready` gave
    serial: ['live'],            // a receiver listens: sentences every cycle, none dropped
    line: ['baudRate', 'dataBits', 'parity', 'stopBits'],  // the receiver's line, to be named
    png: ['purpose'],            // 'copy' or 'save': the LCD as a PNG
    report: ['date', 'line'],    // the run report, made on this date for this line's name
    record: [],
    'record-stop': [],
    set: ['value', 'unit'],      // a set point from the bench
    profile: ['file'],           // a File: a check-point profile
    'profile-stop': [],
    memory: ['text'],            // the stored memory, before ON
    'zero-vsi': [],
    'standard-day': [],          // a standard day at sea level, through the bench's set points
    forget: [],
    'timeline-view': ['point'],        // an event point of the journal to show while the instrument holds
    'timeline-step': ['by', 'direction'],  // by 'point' or 'mark', -1 back or 1 on, from the point shown
    'timeline-live': [],
    'timeline-resume': [],             // the instrument goes on from the point shown
    'save-script': ['name', 'date'],   // the session as NAME.zr50 and its files, made on this date
    // For the tests, which need event-point-exact moments as zr50-run has them.
    hold: ['held'],              // no event point or blink tick but on request
    run: ['count'],              // event points
    tick: ['count'],             // blink ticks
    state: [],                   // nothing: only its `done`
  };

  // From the worker.
  const toPage = {
    // The module is ready: what the page offers, as the core gives it.
    ready: ['speeds', 'sliders', 'line', 'keptLines', 'vsiNotZeroed', 'inputsAtEnds', 'standardDay'],
    failed: ['message'],             // the module cannot be loaded or started
    frame: ['bytes', 'text'],        // the frame when it changed, with the LCD read as text
    lamp: ['red'],
    lines: ['sentences'],            // the sentences in batches, one byte a char
    'replay-state': ['state'],       // what plays (a replay or a profile)
    'replay-started': ['tooltip'],   // what hovering over the strip tells of it
    'replay-failed': ['message'],
    'profile-started': ['tooltip'],
    'profile-failed': ['message'],
    flightgear: ['text'],            // the live strip's line, '' once stopped
    'flightgear-failed': ['message'],
    'set-point': ['ok', 'channel', 'count', 'held', 'message'],
    inputs: ['counts', 'units'],     // the inputs as counts and in each unit as text, when changed
    'inputs-at-ends': ['atEnds'],    // on, every input at an end of the converter: when it changes
    paused: ['paused'],
    line: ['text', 'message'],       // the line named as the core writes it, or why it cannot be
    png: ['purpose', 'bytes'],
    report: ['bytes'],               // the run report, one HTML page
    recording: ['running'],
    gif: ['bytes', 'seconds'],
    'record-failed': ['message'],
    memory: ['text', 'zeroed'],      // the instrument's memory when it changed
    'memory-note': ['note'],         // the stored memory was not taken: why
    'zero-vsi': ['state', 'message'],  // Zero VSI at rest ended: done, failed or refused
    // The journal's span in event points, the live point, and its marks ({point, kind, label}) since
    // the last one posted, or all of them when `whole`.
    timeline: ['first', 'last', 'now', 'marks', 'whole'],
    view: ['point', 'bytes', 'text', 'red', 'lines'],  // a past event point, as the instrument showed it
    live: ['resumed', 'counts', 'calibrate', 'keyfast'],  // live again; resumed: its inputs and boxes
    'timeline-failed': ['message'],
    script: ['parts'],                 // the saved session: [{name, bytes}], the script first
    'script-failed': ['message'],
    done: ['id', 'power', 'eventPoints', 'time'],
  };

  // Fields any message from the page may carry beside its own.
  const optional = { toWorker: ['id'], toPage: [] };

  for (const fields of [...Object.values(toWorker), ...Object.values(toPage)]) {
    Object.freeze(fields);
  }
  const tables = Object.freeze({ toWorker: Object.freeze(toWorker), toPage: Object.freeze(toPage) });

  // `message` as posted in direction `to` ('toWorker' or 'toPage'), or an Error naming what is
  // wrong with it: an unknown type, a field missing or one the table does not name.
  function check(to, message) {
    const fields = Object.hasOwn(tables[to], message.type) ? tables[to][message.type] : null;
    if (fields === null) {
      throw new Error(`no message '${message.type}' goes ${to === 'toPage' ? 'to the page' : 'to the worker'}`);
    }
    let given = 0;
    // Own fields only: posting copies no more than those.
    for (const name in message) {
      if (!Object.hasOwn(message, name) || name === 'type' || optional[to].includes(name)) {
        continue;
      }
      if (!fields.includes(name)) {
        throw new Error(`message '${message.type}' has no field '${name}'`);
      }
      ++given;
    }
    if (given !== fields.length) {
      const missing = fields.filter((name) => !Object.hasOwn(message, name));
      throw new Error(`message '${message.type}' lacks ${missing.map((name) => `'${name}'`).join(', ')}`);
    }
    return message;
  }

  // What the table sends in direction `to` that `handled` (the receiving side's types) leaves
  // out, and what it handles that the table does not send; both empty when they match.
  function mismatch(to, handled) {
    const sent = Object.keys(tables[to]);
    return {
      unhandled: sent.filter((type) => !handled.includes(type)),
      unknown: handled.filter((type) => !sent.includes(type)),
    };
  }

  // Throws unless the receiving side handles exactly what the table sends it.
  function checkHandled(to, handled) {
    const { unhandled, unknown } = mismatch(to, handled);
    if (unhandled.length > 0 || unknown.length > 0) {
      throw new Error(`messages ${to === 'toPage' ? 'to the page' : 'to the worker'}: `
        + `${unhandled.length > 0 ? `not handled: ${unhandled.join(', ')}` : ''}`
        + `${unhandled.length > 0 && unknown.length > 0 ? '; ' : ''}`
        + `${unknown.length > 0 ? `not in the table: ${unknown.join(', ')}` : ''}`);
    }
  }

  return Object.freeze({ toWorker, toPage, check, mismatch, checkHandled });
})();
