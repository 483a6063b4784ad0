// The game and the settings kept in the browser's local storage, so that a
// reload finds them as they were (a clock game comes back paused). Each tab
// keeps its own game under its own key (tabs.js names the tab), so two tabs
// never overwrite each other's; a tab with none of its own, a new one, takes
// the game saved last by any. What is read back is checked: a stored game
// whose moves no longer replay, or a setting out of its range, is dropped
// rather than trusted. The game is kept whole: its tree of moves with their
// comments, NAGs and scores (tree.js), its tags, and its review.
import { replayRecord } from './game.js';
import { storedTree, treeFromStored } from './tree.js';
import { readReview } from './review.js';
import { readLineCount, DEFAULT_LINES } from './lines.js';
import { readLevel, FULL } from './level.js';

// The one key of the pages before tabs kept games apart; read as the oldest game.
export const GAME_KEY = 'varnock-game';
const TAB_PREFIX = `${GAME_KEY}:`;
export const gameKey = (tab) => TAB_PREFIX + tab;
// Games kept at most: those of the tabs saved last (one per tab).
export const KEPT_GAMES = 8;
const VERSION = 1;

export function defaultSettings() {
  return {
    mode: 'time',
    movetime: '1000',
    depth: '6',
    // The node budget's step (1 to 12), when the strength is a node budget.
    budget: '6',
    clockControl: '',
    clockMinutes: '2',
    clockIncrement: '1',
    // null: as the game's level says (off against a limited level).
    showLineGame: null,
    showLineAnalysis: true,
    // The lines analysis shows, and the level of the next game.
    lines: String(DEFAULT_LINES),
    elo: FULL,
    // A review's node budget a position ('': the default of varnock annotate).
    reviewNodes: '',
  };
}

// What the page keeps: plain data only (no rules state).
export function snapshot(state, settings, now) {
  const clock = state.clock && {
    control: state.clock.control,
    remaining: {
      w: Math.round(state.clock.remaining.w - (state.clock.since !== null && state.clock.turn === 'w' ? now - state.clock.since : 0)),
      b: Math.round(state.clock.remaining.b - (state.clock.since !== null && state.clock.turn === 'b' ? now - state.clock.since : 0)),
    },
    turn: state.clock.turn,
    free: state.clock.free,
    flagged: state.clock.flagged,
  };
  return {
    version: VERSION,
    startFen: state.record.startFen,
    // The line on the board, as pages before the tree kept the game.
    moves: state.record.plies.map((p) => p.lan),
    by: state.record.plies.map((p) => (p.by === 'engine' ? 'e' : 'p')),
    tree: storedTree(state.record),
    tags: state.record.tags,
    review: state.review,
    viewPly: state.viewPly,
    userColor: state.userColor,
    orientation: state.orientation,
    analysis: state.analysis,
    clock,
    ending: state.ending,
    level: state.gameLevel,
    settings,
  };
}

// The tabs' games in storage, newest first: [{ key, saved }].
function keptGames(storage) {
  const games = [];
  for (let i = 0; i < storage.length; i++) {
    const key = storage.key(i);
    if (key !== GAME_KEY && !key?.startsWith(TAB_PREFIX)) continue;
    let saved = 0;
    try {
      saved = Number(JSON.parse(storage.getItem(key))?.saved) || 0;
    } catch {
      // Unreadable: the oldest, the first to go.
    }
    games.push({ key, saved });
  }
  return games.sort((a, b) => b.saved - a.saved);
}

// time: the wall clock (ms), which orders the games of several tabs.
export function save(storage, data, tab, time = Date.now()) {
  try {
    storage.setItem(gameKey(tab), JSON.stringify({ ...data, saved: time }));
    // The tabs closed longest ago give way, and the key of older pages with them.
    for (const { key } of keptGames(storage).slice(KEPT_GAMES)) storage.removeItem(key);
    storage.removeItem(GAME_KEY);
    return true;
  } catch {
    return false;
  }
}

// The text of the game to restore: the tab's own, or the one saved last.
function keptText(storage, tab) {
  const own = storage.getItem(gameKey(tab));
  if (own !== null) return own;
  const newest = keptGames(storage)[0];
  return newest ? storage.getItem(newest.key) : null;
}

const isColor = (c) => c === 'w' || c === 'b';
const isTime = (t) => Number.isFinite(t) && t >= 0 && t <= 600 * 60_000 * 2;

function readClock(clock) {
  if (!clock || typeof clock !== 'object') return null;
  const { control, remaining, turn, free, flagged } = clock;
  if (!control || !isTime(control.base) || control.base <= 0 || !isTime(control.increment)) return null;
  if (!remaining || !isTime(remaining.w) || !isTime(remaining.b) || !isColor(turn)) return null;
  if (![0, 1, 2].includes(free) || !(flagged === null || isColor(flagged))) return null;
  // Paused: the player starts it again.
  return { control: { base: control.base, increment: control.increment }, remaining: { ...remaining }, turn, free, since: null, flagged };
}

function readEnding(ending) {
  if (!ending || typeof ending !== 'object') return null;
  if (isColor(ending.flagged)) return { flagged: ending.flagged };
  if (isColor(ending.resigned)) return { resigned: ending.resigned };
  if (ending.agreed === true) return { agreed: true };
  return null;
}

// A PGN's tags: names and values of text, or none.
function readTags(tags) {
  if (!tags || typeof tags !== 'object') return null;
  const kept = {};
  for (const [name, value] of Object.entries(tags)) {
    if (/^[A-Za-z0-9_]{1,40}$/.test(name) && typeof value === 'string' && value.length < 2000) kept[name] = value;
  }
  return kept;
}

function readSettings(stored) {
  const settings = defaultSettings();
  if (!stored || typeof stored !== 'object') return settings;
  for (const key of Object.keys(settings)) {
    // Pages before 'budget' kept the node budget as 'level'.
    const value = key === 'budget' && !('budget' in stored) ? stored.level : stored[key];
    if (key.startsWith('showLine')) {
      if (value === true || value === false || (value === null && key === 'showLineGame')) settings[key] = value;
    } else if (key === 'lines') settings.lines = String(readLineCount(value));
    else if (key === 'elo') settings.elo = readLevel(value);
    else if (key === 'reviewNodes') settings.reviewNodes = typeof value === 'string' && /^[1-9]\d{0,9}$/.test(value) ? value : '';
    else if (typeof value === 'string' && value.length < 20) settings[key] = value;
  }
  return settings;
}

// The tab's kept game (or the newest of another tab), or null when there is
// none or it cannot be trusted. The settings come back on their own when only
// the game is unusable.
export function load(storage, tab) {
  let data;
  try {
    data = JSON.parse(keptText(storage, tab) ?? 'null');
  } catch {
    return null;
  }
  if (!data || typeof data !== 'object' || data.version !== VERSION) return null;
  const settings = readSettings(data.settings);
  const moves = Array.isArray(data.moves) ? data.moves : null;
  const by = Array.isArray(data.by) ? data.by.map((b) => (b === 'e' ? 'engine' : 'player')) : [];
  let record = null;
  if (typeof data.startFen === 'string' && data.tree) record = treeFromStored(data.startFen, data.tree);
  else if (typeof data.startFen === 'string' && moves) {
    // A page before the tree: the line alone, its scores kept in lists.
    record = replayRecord(data.startFen, moves, by);
    const numbers = (list, ok) => (Array.isArray(list) ? list.map((v) => (ok(v) ? v : undefined)) : []);
    const evals = numbers(data.evals, (v) => Number.isFinite(v) && Math.abs(v) < 100);
    const titles = numbers(data.titles, (v) => typeof v === 'string' && v.length < 200);
    record?.plies.forEach((node, k) => {
      if (evals[k] !== undefined && titles[k] !== undefined) Object.assign(node, { eval: evals[k], evalText: titles[k].split(': ').at(-1) });
    });
  }
  if (!record) return { settings, game: null };
  record.tags = readTags(data.tags);
  const plies = record.plies.length;
  const game = {
    record,
    viewPly: Number.isInteger(data.viewPly) && data.viewPly >= 0 && data.viewPly < plies ? data.viewPly : null,
    userColor: isColor(data.userColor) ? data.userColor : 'w',
    orientation: data.orientation === 'black' ? 'black' : 'white',
    analysis: data.analysis === true,
    clock: readClock(data.clock),
    ending: readEnding(data.ending),
    review: readReview(data.review),
    // A game kept before levels came was at full strength.
    level: readLevel(data.level),
  };
  return { settings, game };
}
