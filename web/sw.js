// Keeps the app and every content file it has fetched, so that after one visit it starts and plays
// with no network. The build writes its version below: a new build is a new cache, and the old one
// goes once the new one is in place.
'use strict';
const version = '@VERSION@';
const cacheName = 'tovik-' + version;
// The page itself: what every start needs before any content.
const shell = ['./', 'index.html', 'app.js', 'tovik.js', 'tovik.wasm', 'manifest.webmanifest',
  'icons/192.png', 'icons/512.png', 'content/files.json'];

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(cacheName).then((cache) => cache.addAll(shell)).then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
    .then((names) => Promise.all(names.filter((n) => n.startsWith('tovik-') && n !== cacheName).map((n) => caches.delete(n))))
    .then(() => self.clients.claim()));
});

// A part of a kept file, for a video the browser reads in pieces: a slice of the kept body, which
// the browser reads from its cache as it is played rather than the whole clip into memory.
async function rangeOf(response, range) {
  const match = /^bytes=(\d*)-(\d*)$/.exec(range);
  const body = await response.blob();
  if (!match) return new Response(body, { status: 200, headers: response.headers });
  const size = body.size;
  let start = match[1] === '' ? Math.max(0, size - Number(match[2])) : Number(match[1]);
  let end = match[1] !== '' && match[2] !== '' ? Math.min(size - 1, Number(match[2])) : size - 1;
  if (start >= size || start > end) return new Response(null, { status: 416, headers: { 'Content-Range': 'bytes */' + size } });
  const headers = new Headers(response.headers);
  headers.set('Content-Range', `bytes ${start}-${end}/${size}`);
  headers.set('Content-Length', String(end - start + 1));
  return new Response(body.slice(start, end + 1), { status: 206, headers });
}

async function answer(request) {
  const cache = await caches.open(cacheName);
  const url = new URL(request.url);
  url.search = url.pathname.endsWith('/') || url.pathname.endsWith('index.html') ? '' : url.search;
  const key = url.pathname.endsWith('/') ? new URL('index.html', url).href : url.href;
  let response = await cache.match(key);
  const range = request.headers.get('range');
  // A part of a clip not kept yet comes from the network as asked; the whole file is kept when
  // the page fills the cache.
  if (!response && range) return fetch(request);
  if (!response) {
    // The whole file is fetched and kept, even when a video asked for a part of it.
    response = await fetch(key);
    if (response.ok && response.status === 200) await cache.put(key, response.clone());
  }
  return range && response.status === 200 ? rangeOf(response, range) : response;
}

// Whether `bytes` more still fit in what the browser lets this site keep, with a tenth left over
// (so the progress store never meets a full quota); true where the browser does not say.
async function fits(bytes) {
  if (!self.navigator.storage || !self.navigator.storage.estimate) return true;
  const { usage, quota } = await self.navigator.storage.estimate();
  return !quota || usage + bytes <= quota * 0.9;
}

// Fills the cache with what the page lists ([address, size], what a screen shows before the clips),
// two files at a time, as far as the site's storage allows, and tells the page how it went.
async function fill(files, client) {
  const cache = await caches.open(cacheName);
  let i = 0;
  let complete = true;
  const one = async () => {
    while (i < files.length) {
      const [address, size] = files[i++];
      const url = new URL(address, self.registration.scope).href;
      if (await cache.match(url)) continue;
      if (!await fits(size)) {
        complete = false;  // played from the network while it is there
        continue;
      }
      try {
        const response = await fetch(url);
        if (response.ok) await cache.put(url, response);
        else complete = false;
      } catch (e) {
        complete = false;  // offline: the next visit goes on
      }
    }
  };
  await Promise.all([one(), one()]);
  if (client) client.postMessage({ tovikCached: complete ? 'all' : 'part' });
}

self.addEventListener('message', (event) => {
  if (event.data && Array.isArray(event.data.tovikFill)) event.waitUntil(fill(event.data.tovikFill, event.source));
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith(answer(request));
});
