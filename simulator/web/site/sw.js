// Keeps the page working offline once loaded: every file of the site is cached when the worker
// installs, and each later fetch goes to the server first (so a new build shows at once) and to
// the cache when the server cannot be reached; the guides under guide/ are kept as they are read.
// Requests to other origins are left alone; the page makes none.
const CACHE = 'zr50-page';
const FILES = [
  './', 'index.html', 'style.css', 'page.js', 'layout.js', 'lcd.js', 'lcd_text.js', 'comm_window.js', 'serial_out.js',
  'replay_strip.js', 'keyboard.js', 'recording.js', 'bench.js', 'instrument_worker.js', 'module_memory.js',
  'worker_publish.js', 'worker_timeline.js', 'timeline.js', 'timeline.css', 'flightgear_link.js', 'messages.js',
  'zr50.js', 'zr50.wasm', 'face.jpg', 'manifest.webmanifest', 'icon-192.png', 'icon-512.png',
];

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(CACHE).then((cache) => cache.addAll(FILES)).then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(self.clients.claim());
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) {
    return;
  }
  event.respondWith(fetch(request).then((response) => {
    if (response.ok) {
      const copy = response.clone();
      event.waitUntil(caches.open(CACHE).then((cache) => cache.put(request, copy)));
    }
    return response;
  }, () => caches.match(request, { ignoreSearch: true }).then((cached) => cached ?? Response.error())));
});
