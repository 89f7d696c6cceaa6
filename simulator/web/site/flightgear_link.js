// The worker's WebSocket to FlightGear's web server (fgfs --httpd=PORT): the browser's own
// WebSocket, because a page may open no other socket. It sends the module's subscriptions when
// it opens, hands every text frame to the module, and tries again every 3 s when the connection
// is refused or ends, until stopped. As the native client, it gives up on a server that has not
// opened the WebSocket 2 s after the try began, and on one silent for 10 s (a running FlightGear
// pushes its elapsed time every frame), and tries again. Loaded into the instrument's worker with
// importScripts.
'use strict';

const FLIGHTGEAR_RETRY_MS = 3000;
const FLIGHTGEAR_ANSWER_WITHIN_MS = 2000;
const FLIGHTGEAR_SILENT_AFTER_MS = 10000;

class FlightgearLink {
  // `module` is the instrument's module; `subscriptions` the texts to send on opening.
  constructor(module, host, subscriptions) {
    this.module = module;
    this.url = `ws://${host}/PropertyListener`;
    this.subscriptions = subscriptions;
    this.socket = null;
    this.retry = 0;
    this.deadline = 0;
    this.stopped = false;
    this.encoder = new TextEncoder();
    this.connect();
  }

  connect() {
    this.retry = 0;
    let socket;
    try {
      socket = new WebSocket(this.url);
    } catch (error) {
      this.ended(`cannot open ${this.url}: ${error.message}`);
      return;
    }
    this.socket = socket;
    let opened = false;
    this.watch(socket, FLIGHTGEAR_ANSWER_WITHIN_MS, 'no WebSocket answer within 2 s');
    socket.onopen = () => {
      opened = true;
      this.watch(socket, FLIGHTGEAR_SILENT_AFTER_MS, 'nothing from FlightGear for 10 s');
      this.link(true, '');
      for (const text of this.subscriptions) {
        socket.send(text);
      }
    };
    socket.onmessage = (event) => {
      this.watch(socket, FLIGHTGEAR_SILENT_AFTER_MS, 'nothing from FlightGear for 10 s');
      if (typeof event.data === 'string') {
        this.push(event.data);
      }
    };
    // A browser says no more than that the connection failed or closed.
    socket.onclose = () => {
      if (this.socket === socket) {
        clearTimeout(this.deadline);
        this.socket = null;
        this.ended(opened ? 'closed by FlightGear' : 'no answer: is FlightGear running with --httpd?');
      }
    };
  }

  // Ends `socket` as lost with `why` unless something comes within `ms`.
  watch(socket, ms, why) {
    clearTimeout(this.deadline);
    this.deadline = setTimeout(() => {
      if (this.socket === socket) {
        this.socket = null;
        socket.onclose = null;
        socket.close();
        this.ended(why);
      }
    }, ms);
  }

  push(text) {
    const bytes = this.encoder.encode(text);
    const at = this.module._malloc(Math.max(bytes.length, 1));
    this.module.HEAPU8.set(bytes, at);
    this.module._zr50_fg_push(at, bytes.length);
    this.module._free(at);
  }

  link(connected, why) {
    const bytes = this.encoder.encode(`${why}\0`);
    const at = this.module._malloc(bytes.length);
    this.module.HEAPU8.set(bytes, at);
    this.module._zr50_fg_link(connected ? 1 : 0, at);
    this.module._free(at);
  }

  ended(why) {
    if (this.stopped) {
      return;
    }
    this.link(false, why);
    this.retry = setTimeout(() => this.connect(), FLIGHTGEAR_RETRY_MS);
  }

  stop() {
    this.stopped = true;
    clearTimeout(this.retry);
    clearTimeout(this.deadline);
    if (this.socket !== null) {
      const socket = this.socket;
      this.socket = null;
      socket.close();
    }
  }
}
