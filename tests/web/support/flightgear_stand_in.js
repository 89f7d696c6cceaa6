// A stand-in for FlightGear's web server (--httpd) on 127.0.0.1, for the page's tests: node's
// own HTTP server upgrades GET /PropertyListener to a WebSocket (the accept made with node's
// SHA-1), reads the client's masked text frames and answers as FlightGear 2020.3 does: a
// property's value on its first addListener since the server started (FlightGear watches a
// property once for all clients, so a reconnection gets nothing until the value changes), on get,
// and on every change. It can stop and start again on the same port (a new FlightGear).
import { createHash } from 'node:crypto';
import { createServer } from 'node:http';

const GUID = '258EAFA5-E914-47DA-95CA-C5AB0DC85B11';

// One unmasked server frame.
export function frame(payload, opcode = 0x1, fin = true) {
  const body = Buffer.from(payload, 'utf8');
  const head = body.length < 126 ? Buffer.from([(fin ? 0x80 : 0) | opcode, body.length])
    : Buffer.from([(fin ? 0x80 : 0) | opcode, 126, body.length >> 8, body.length & 0xff]);
  return Buffer.concat([head, body]);
}

// A number as FlightGear's JSON writer prints it: whole numbers bare, tiny or huge ones with an
// exponent, the rest with six decimals.
function flightgearNumber(value) {
  if (Number.isInteger(value)) {
    return String(value);
  }
  if (Math.abs(value) < 1e-6 || Math.abs(value) > 1e9) {
    return value.toExponential(6).replace(/e([+-])(\d)$/, (exponent, sign, digit) => `e${sign}0${digit}`);
  }
  return value.toFixed(6);
}

// A push with FlightGear's members in its order.
export function pushJson(path, value, ts = 12.5) {
  const name = path.slice(path.lastIndexOf('/') + 1);
  return `{"path":"${path}","name":"${name}","value":${flightgearNumber(value)},"type":"double","index":0,`
    + `"ts":${flightgearNumber(ts)},"nChildren":0}`;
}

export class FlightgearStandIn {
  constructor() {
    this.port = 0;
    this.messages = [];
    this.values = new Map();
    this.sockets = new Set();
    this.listened = new Set();
    this.watched = new Set();
    this.server = null;
  }

  async start() {
    this.watched = new Set();
    this.server = createServer((request, response) => {
      response.writeHead(404).end();
    });
    this.server.on('upgrade', (request, socket) => this.upgrade(request, socket));
    await new Promise((resolve) => this.server.listen(this.port, '127.0.0.1', resolve));
    this.port = this.server.address().port;
  }

  // FlightGear quits: every connection and the listener close.
  async stop() {
    for (const socket of this.sockets) {
      socket.destroy();
    }
    this.sockets.clear();
    await new Promise((resolve) => this.server.close(resolve));
  }

  get address() {
    return `127.0.0.1:${this.port}`;
  }

  setValue(path, value) {
    this.values.set(path, value);
    if (this.listened.has(path)) {
      this.sendRaw(frame(pushJson(path, value)));
    }
  }

  sendRaw(bytes) {
    for (const socket of this.sockets) {
      socket.write(bytes);
    }
  }

  upgrade(request, socket) {
    const key = request.headers['sec-websocket-key'];
    if (request.url !== '/PropertyListener' || !key) {
      socket.end('HTTP/1.1 404 Not Found\r\n\r\n');
      return;
    }
    const accept = createHash('sha1').update(key + GUID).digest('base64');
    socket.write(`HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Accept: ${accept}\r\n\r\n`);
    this.sockets.add(socket);
    this.listened = new Set();
    let input = Buffer.alloc(0);
    socket.on('data', (chunk) => {
      input = Buffer.concat([input, chunk]);
      while (input.length >= 6) {
        const length = input[1] & 0x7f;  // a subscription is shorter than 126 bytes
        if (input.length < 6 + length) {
          break;
        }
        const mask = input.subarray(2, 6);
        const text = Buffer.from(input.subarray(6, 6 + length).map((b, i) => b ^ mask[i % 4])).toString('utf8');
        const opcode = input[0] & 0x0f;
        input = input.subarray(6 + length);
        if (opcode !== 0x1) {
          continue;
        }
        this.messages.push(text);
        const listen = JSON.parse(text);
        let answer = listen.command === 'get';
        if (listen.command === 'addListener') {
          this.listened.add(listen.node);
          answer = !this.watched.has(listen.node);
          this.watched.add(listen.node);
        }
        if (answer && this.values.has(listen.node)) {
          socket.write(frame(pushJson(listen.node, this.values.get(listen.node))));
        }
      }
    });
    socket.on('close', () => this.sockets.delete(socket));
    socket.on('error', () => this.sockets.delete(socket));
  }
}
