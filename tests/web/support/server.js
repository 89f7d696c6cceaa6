// A static server of the built page on 127.0.0.1 for one test file: the page must work from any
// such server. It can be stopped half-way, to show the page working offline.
import { createReadStream, statSync } from 'node:fs';
import { createServer } from 'node:http';
import path from 'node:path';
import { SITE_DIR } from './paths.js';

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.wasm': 'application/wasm',
  '.jpg': 'image/jpeg',
  '.png': 'image/png',
};

export async function startServer(root = SITE_DIR) {
  const requests = [];
  const server = createServer((request, response) => {
    requests.push(request.url);
    const name = decodeURIComponent(new URL(request.url, 'http://127.0.0.1').pathname);
    const file = path.join(root, name.endsWith('/') ? `${name}index.html` : name);
    let size = -1;
    try {
      size = file.startsWith(root) ? statSync(file).size : -1;
    } catch {
      size = -1;
    }
    if (size < 0) {
      response.writeHead(404, { 'content-type': 'text/plain' }).end('not found');
      return;
    }
    response.writeHead(200, {
      'content-type': TYPES[path.extname(file)] ?? 'application/octet-stream',
      'content-length': size,
      'cache-control': 'no-cache',
    });
    createReadStream(file).pipe(response);
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const origin = `http://127.0.0.1:${server.address().port}`;
  return {
    origin,
    requests,
    // Refuses new connections at once and cuts open ones, also one that came in meanwhile.
    stop: () => new Promise((resolve) => {
      const again = setInterval(() => server.closeAllConnections(), 100);
      server.close(() => {
        clearInterval(again);
        resolve();
      });
      server.closeAllConnections();
    }),
  };
}
