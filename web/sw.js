// The site's service worker: it keeps this build's files, so that a second visit plays
// with the network gone and an installed copy starts like an app. Each build has its
// own cache (the build writes its version below); a new build's worker fills its own
// cache, takes over, and drops the older ones.
'use strict';

const Version = '';   // the build fills this line in
const Files = [];     // and this one
const Cache = `xmasdemo-${Version}`;

self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    const cache = await caches.open(Cache);
    await cache.addAll(Files.map((name) => new Request(name, { cache: 'reload' })));
    await self.skipWaiting();
  })());
});

self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    for (const key of await caches.keys()) {
      if (key.startsWith('xmasdemo-') && key !== Cache) await caches.delete(key);
    }
    await self.clients.claim();
  })());
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith((async () => {
    // The page with ?seed=N is the same page.
    const kept = await caches.match(request, { cacheName: Cache, ignoreSearch: true });
    return kept || fetch(request);
  })());
});
