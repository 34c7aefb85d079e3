// The service worker: keeps one build of the game in a cache of its own (the page, its code and
// content, its icons and the art pack's parts the screen needed), so that once visited the game
// starts and plays without a network. The build's table (tools/web-site) names every file under
// its hashed name; the cache is named for the build, filled whole while the worker installs and
// dropped whole when a later build's worker takes over, so a page never mixes two builds. The
// save record lives in the browser's IndexedDB, which no cache touches.
'use strict';
const BUILD = {};
const PREFIX = 'tarrowind-';
const CACHE = PREFIX + BUILD.id;
const PAGE = 'index.html';
const scope = new URL(self.registration.scope);
const href = (name) => new URL(name, scope).href;
/// Every file of this build, by its address.
const OWN = new Set(Object.values(BUILD.files).map(href));
const match = (cache, address) => cache.match(address, { ignoreVary: true, ignoreSearch: true });

/// Puts a file into the cache: from an older build's cache when it holds the same name (the same
/// bytes), else from the network (where the browser's own cache may answer).
async function keep(cache, address) {
  if (await match(cache, address)) return;
  for (const key of await caches.keys()) {
    if (!key.startsWith(PREFIX) || key === CACHE) continue;
    const old = await match(await caches.open(key), address);
    if (old) return cache.put(address, old);
  }
  const response = await fetch(address, { cache: address === href(PAGE) ? 'no-cache' : 'default' });
  if (!response.ok) throw new Error(address + ': ' + response.status);
  if (address === href(PAGE)) {
    // The page must be this worker's build, not one put up since.
    const text = await response.clone().text();
    if (!text.includes('"id": "' + BUILD.id + '"')) throw new Error('the page is of another build than its worker');
  }
  return cache.put(address, response);
}

/// The art tiers an older build's cache holds parts of: the new build keeps those at hand too.
async function tiersKept() {
  const tiers = new Set();
  for (const key of await caches.keys()) {
    if (!key.startsWith(PREFIX) || key === CACHE) continue;
    for (const request of await (await caches.open(key)).keys()) {
      const m = /\/art-(\d+)x-\d+\.[0-9a-f]+\.pics$/.exec(request.url);
      if (m) tiers.add(m[1]);
    }
  }
  return tiers;
}

self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    const cache = await caches.open(CACHE);
    const names = BUILD.core.map((name) => BUILD.files[name]);
    for (const tier of await tiersKept()) {
      for (const part of BUILD.tiers[tier] || []) names.push(BUILD.files[part.name]);
    }
    await Promise.all([keep(cache, href(PAGE)), ...names.map((name) => keep(cache, href(name)))]);
  })());
});

self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    for (const key of await caches.keys()) {
      if (key.startsWith(PREFIX) && key !== CACHE) await caches.delete(key);
    }
    await self.clients.claim();
  })());
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET') return;
  const url = new URL(request.url);
  if (url.origin !== scope.origin) return;
  if (request.mode === 'navigate') {
    // The page, whatever its query (?trace, ?art=2x); other pages go to the network.
    if (url.pathname !== scope.pathname && url.pathname !== new URL(PAGE, scope).pathname) return;
    event.respondWith(caches.open(CACHE)
      .then((cache) => match(cache, href(PAGE)))
      .then((hit) => hit || fetch(request)));
    return;
  }
  const address = url.origin + url.pathname;
  if (!OWN.has(address)) return;
  event.respondWith((async () => {
    const cache = await caches.open(CACHE);
    const hit = await match(cache, address);
    if (hit) return hit;
    const response = await fetch(request);
    if (response.ok) event.waitUntil(cache.put(address, response.clone()));
    return response;
  })());
});

// The page names the files it fetched before this worker was there (the art parts of its first
// visit): they join the cache, from the browser's own cache where it has them.
self.addEventListener('message', (event) => {
  if (!event.data || event.data.type !== 'keep' || !Array.isArray(event.data.names)) return;
  const known = event.data.names.filter((name) => name in BUILD.files);
  event.waitUntil(caches.open(CACHE)
    .then((cache) => Promise.all(known.map((name) => keep(cache, href(BUILD.files[name])))))
    .then(() => event.source && event.source.postMessage({ type: 'kept', names: known }),
          (error) => event.source && event.source.postMessage({ type: 'kept', error: String(error) })));
});
