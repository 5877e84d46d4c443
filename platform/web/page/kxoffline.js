// The page kept for offline play: its service worker (kx-sw.js) keeps every
// file of this build, so a second visit starts without the network.
//
// It registers only on a page served over http(s) (a service worker needs
// one, and a page opened from the disk has none), and not with sw=0 in the
// query. It registers once the first program and the companions are
// loaded, so that its own downloads never hold up a start.

export function keepForOffline(host, wanted) {
  if (!wanted || !('serviceWorker' in navigator) || !/^https?:$/.test(location.protocol)) return Promise.resolve(null);
  const hadWorker = !!navigator.serviceWorker.controller;
  // A new build's worker has taken over: this page goes on with what it has
  // loaded, and the next start is the new build.
  navigator.serviceWorker.addEventListener('controllerchange', () => {
    if (hadWorker) host.say('A new version of the game is kept in this browser: it starts when you reload the page.');
  });
  return navigator.serviceWorker.register('kx-sw.js', { updateViaCache: 'none' }).catch((e) => {
    console.warn('not kept for offline play:', e);
    return null;
  });
}
