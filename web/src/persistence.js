// What a reload finds: the game and the settings, saved in the browser's
// local storage (storage.js) under this tab's name (tabs.js) after every
// change and when the page is left, and read back when the page starts.
import { readLevel } from './level.js';
import { snapshot, save, load } from './storage.js';
import { thisTab } from './tabs.js';
import { now } from './state.js';

// state and its query gameOver (a clock game under way comes back paused).
export function createPersistence({ state, gameOver }) {
  // This tab's name: its game is kept apart from those of other tabs.
  let tab = null;

  function persist() {
    if (state.pendingSetup || !tab) return;
    save(globalThis.localStorage, snapshot(state, state.settings, now()), tab.name);
  }

  function restore() {
    let kept = null;
    try {
      kept = load(globalThis.localStorage, tab.name);
    } catch {
      kept = null;
    }
    if (!kept) return;
    state.settings = kept.settings;
    state.gameLevel = readLevel(kept.settings.elo);
    const game = kept.game;
    if (!game) return;
    Object.assign(state, {
      record: game.record,
      viewPly: game.viewPly,
      userColor: game.userColor,
      orientation: game.orientation,
      analysis: game.analysis,
      clock: game.analysis ? null : game.clock,
      ending: game.ending,
      review: game.review,
      gameLevel: game.level,
    });
    // A clock game under way comes back paused: no time runs while the page was away.
    state.paused = !!state.clock && !gameOver() && state.clock.free === 0;
  }

  // The tab's name, before its game is read.
  function openTab() {
    tab = thisTab({ onRenamed: persist });
  }

  function wire() {
    // What the clocks show when the page is left is what a reload finds.
    addEventListener('pagehide', persist);
  }

  return { openTab, restore, wire, persist };
}
