// Which tab this is, so that each keeps its own game (storage.js). The name
// lives in the tab's session storage, which a reload keeps and a new tab
// starts without. A tab the browser duplicates starts with a copy of it,
// though: each tab says its name on a BroadcastChannel when it starts, and a
// tab that hears its own name from another answers, so that the newcomer
// takes a new one (it keeps the game it came with, saved under the new name
// from then on).
const NAME_KEY = 'varnock-tab';
const CHANNEL = 'varnock-tabs';

const newName = (random) =>
  random?.randomUUID?.() ?? `${Date.now().toString(36)}-${Math.random().toString(36).slice(2, 10)}`;

// A sandboxed page may not even look at its storage.
function sessionStore() {
  try {
    return globalThis.sessionStorage;
  } catch {
    return undefined;
  }
}

// session: the tab's session storage; Channel: BroadcastChannel (either may
// be missing: the name then lasts as long as the page). onRenamed runs when
// the tab takes a new name.
export function thisTab({ session = sessionStore(), Channel = globalThis.BroadcastChannel, random = globalThis.crypto, onRenamed } = {}) {
  let name = null;
  try {
    name = session?.getItem(NAME_KEY) ?? null;
  } catch {
    name = null;
  }
  const keep = (value) => {
    name = value;
    try {
      session?.setItem(NAME_KEY, value);
    } catch {
      // A tab that keeps nothing still has its name until it is left.
    }
  };
  if (!name) keep(newName(random));
  const tab = {
    get name() {
      return name;
    },
    close: () => {},
  };
  if (typeof Channel !== 'function') return tab;
  let channel;
  try {
    channel = new Channel(CHANNEL);
  } catch {
    return tab;
  }
  // The greeting carries a token of this page, so that a page's own answer is told from another's.
  const token = newName(random);
  channel.onmessage = ({ data }) => {
    if (!data || data.name !== name) return;
    if (data.hello && data.token !== token) channel.postMessage({ taken: true, name, to: data.token });
    else if (data.taken && data.to === token) {
      keep(newName(random));
      onRenamed?.(name);
    }
  };
  channel.postMessage({ hello: true, name, token });
  tab.close = () => channel.close();
  return tab;
}
