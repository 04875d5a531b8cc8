// Keeps the playground working offline once it has been loaded: every file
// of the site is cached at install, and answered from the cache when the
// network does not answer. Files are fetched afresh while online, so a new
// build is picked up on the next load.
const cacheName = 'as85-playground';

self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    const cache = await caches.open(cacheName);
    // The build lists every file of the site in files.json.
    const files = await (await fetch('files.json', { cache: 'no-store' })).json();
    await cache.addAll(['./', ...files]);
    await self.skipWaiting();
  })());
});

self.addEventListener('activate', (event) => event.waitUntil(self.clients.claim()));

self.addEventListener('fetch', (event) => {
  if (event.request.method !== 'GET') return;
  event.respondWith((async () => {
    const cache = await caches.open(cacheName);
    try {
      const response = await fetch(event.request);
      if (response.ok) cache.put(event.request, response.clone());
      return response;
    } catch {
      const cached = await cache.match(event.request, { ignoreSearch: true });
      if (cached) return cached;
      throw new Error('offline and not cached: ' + event.request.url);
    }
  })());
});
