// Cross-origin isolation, which lets the page share memory with the engine's
// worker (and so stop a search without ending the worker). A static host
// sends no isolation headers, so a service worker (npm's coi-serviceworker,
// served beside the page) adds them to every response of this origin; the
// page reloads once, the first time, to be served through it.
const RELOADED = 'varnock-isolation-reload';

// 'isolated'; 'reloading' (the page is about to load again); or why not:
// 'no-service-worker' (an old browser, a private window, a page not served
// over https or from this machine), 'refused' (registered, yet the page is
// still not isolated: the host or the browser does not allow it).
export async function isolate({ script = 'coi-serviceworker.js', win = globalThis } = {}) {
  if (win.crossOriginIsolated === true) {
    win.sessionStorage?.removeItem(RELOADED);
    return 'isolated';
  }
  const workers = win.navigator?.serviceWorker;
  if (!win.isSecureContext || !workers) return 'no-service-worker';
  let tried = false;
  try {
    tried = win.sessionStorage?.getItem(RELOADED) === '1';
  } catch {
    tried = false;
  }
  if (tried) return 'refused';
  try {
    // A browser or host that blocks service workers may never answer.
    const late = new Promise((_, fail) => setTimeout(() => fail(new Error('no answer')), 5000));
    await Promise.race([workers.register(script).then(() => workers.ready), late]);
  } catch {
    return 'no-service-worker';
  }
  try {
    win.sessionStorage.setItem(RELOADED, '1');
  } catch {
    // Without session storage a second try could loop: give up here.
    return 'refused';
  }
  win.location.reload();
  return 'reloading';
}

export const ISOLATION_TEXT = {
  isolated:
    'The page is cross-origin isolated (through a service worker that adds the headers): it shares a stop flag with the engine, so one engine lives as long as the page, keeps its table from move to move, and Stop ends a search at once.',
  'no-service-worker':
    'This browser could not isolate the page (no service worker here: an old browser, a private window, or a page not served over https), so the engine cannot hear Stop while it searches: every stop, step or new position ends the engine and starts a fresh one, which takes a second or two.',
  refused:
    'The page could not be made cross-origin isolated here (the host or the browser does not allow it), so the engine cannot hear Stop while it searches: every stop, step or new position ends the engine and starts a fresh one, which takes a second or two.',
};
