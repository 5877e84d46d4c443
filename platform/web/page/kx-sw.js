// The page's service worker: it keeps the page, the modules and the shipped
// files of one build in a cache named for that build, so that a second
// visit starts without the network. The build writes BUILD (a hash of the
// page's files) and FILES; a new build is a new worker, which fills its
// own cache, takes over, and deletes every older build's cache. A page that
// was open goes on with what it holds (every module compiled, the shipped
// files in memory) until it is reloaded.
const BUILD = '@BUILD@';
const FILES = ['@FILES@'];
const PREFIX = 'kx-bowls-';
const CACHE = PREFIX + BUILD;

self.addEventListener('install', (event) => {
  // The files as the server sends them now: never an older copy from the
  // HTTP cache.
  const requests = FILES.map((name) => new Request(name, { cache: 'no-cache' }));
  event.waitUntil(caches.open(CACHE).then((cache) => cache.addAll(requests)).then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
    .then((names) => Promise.all(names.filter((n) => n.startsWith(PREFIX) && n !== CACHE).map((n) => caches.delete(n))))
    .then(() => self.clients.claim()));
});

// The page itself, whatever its query (program=, fresh=, keys=...).
function isPage(url) {
  const scope = new URL(self.registration.scope);
  return url.pathname === scope.pathname || url.pathname === `${scope.pathname}index.html`;
}

// The build's own files by their address.
const OWN = new Set(FILES.map((name) => new URL(name, self.location.href).href));

// A file of the build comes from the cache; anything else of this site
// (a key script, say) from the network, kept for when there is none.
async function answer(request) {
  const url = new URL(request.url);
  const cache = await caches.open(CACHE);
  if (request.mode === 'navigate' && isPage(url)) {
    const page = await cache.match('index.html', { ignoreVary: true });
    if (page) return page;
  } else if (OWN.has(url.origin + url.pathname) && !url.search) {
    const kept = await cache.match(request, { ignoreVary: true });
    if (kept) return kept;
  }
  try {
    const response = await fetch(request);
    if (response.ok && response.type === 'basic' && request.mode !== 'navigate') {
      await cache.put(request, response.clone()).catch(() => {});
    }
    return response;
  } catch (e) {
    const old = await cache.match(request, { ignoreVary: true });
    if (old) return old;
    throw e;
  }
}

self.addEventListener('fetch', (event) => {
  const url = new URL(event.request.url);
  if (event.request.method !== 'GET' || url.origin !== self.location.origin) return;
  if (!url.href.startsWith(self.registration.scope)) return;
  event.respondWith(answer(event.request));
});
