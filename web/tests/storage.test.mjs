// What a reload keeps, under Node with a stand-in for local storage: the
// game, its clock (paused), the side, the settings; and what it refuses.
// Each tab's game apart from the others', and the tab's name (tabs.js).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { snapshot, save, load, defaultSettings, GAME_KEY, gameKey, KEPT_GAMES } from '../src/storage.js';
import { thisTab } from '../src/tabs.js';
import { newRecord, playOn } from '../src/game.js';
import { newClock, press } from '../src/clock.js';

function memory(entries = []) {
  const items = new Map(entries);
  return {
    getItem: (k) => items.get(k) ?? null,
    setItem: (k, v) => items.set(k, String(v)),
    removeItem: (k) => items.delete(k),
    key: (i) => [...items.keys()][i] ?? null,
    get length() {
      return items.size;
    },
    items,
  };
}

function pageState() {
  const record = newRecord();
  playOn(record, 'e4', 'player');
  playOn(record, 'c5', 'engine');
  playOn(record, 'Nf3', 'player');
  const clock = newClock({ base: 60_000, increment: 2000 }, 'w');
  press(clock, 0);
  press(clock, 1000);
  press(clock, 5000);
  // Scores of the graph, kept on the moves.
  Object.assign(record.plies[0], { eval: 0.3, evalText: '+0.30' });
  Object.assign(record.plies[1], { eval: 0.2, evalText: '+0.20' });
  return {
    record,
    viewPly: 1,
    userColor: 'w',
    orientation: 'black',
    analysis: false,
    clock,
    ending: null,
    gameLevel: '1400',
  };
}

test('a game comes back as it was left, its clock paused at the time it showed', () => {
  const storage = memory();
  const settings = { ...defaultSettings(), mode: 'nodes', budget: '4', showLineGame: false, lines: '5', elo: '800', reviewNodes: '20000' };
  // Black's clock has run 1.5 s of its turn when the page is left.
  assert.ok(save(storage, snapshot(pageState(), settings, 6500), 'tab'));
  const { game, settings: back } = load(storage, 'tab');
  assert.deepEqual(back, settings);
  assert.deepEqual(game.record.plies.map((p) => [p.san, p.by]), [['e4', 'player'], ['c5', 'engine'], ['Nf3', 'player']]);
  assert.equal(game.viewPly, 1);
  assert.equal(game.orientation, 'black');
  assert.deepEqual(game.clock.remaining, { w: 58_000, b: 58_500 });
  assert.equal(game.clock.turn, 'b');
  assert.equal(game.clock.since, null, 'paused');
  assert.deepEqual(game.record.plies.map((p) => p.evalText), ['+0.30', '+0.20', undefined]);
  assert.equal(game.level, '1400', 'the game keeps its own level, not the next one');
  // Older pages kept the node budget as 'level'.
  assert.ok(save(storage, snapshot(pageState(), { mode: 'nodes', level: '4' }, 0), 'older'));
  assert.equal(load(storage, 'older').settings.budget, '4');
});

test('nothing kept, a broken or tampered store: no game, or the settings alone', () => {
  assert.equal(load(memory(), 'tab'), null);
  // (The key of the pages before tabs: what a tab without a game of its own reads.)
  const storage = memory();
  storage.setItem(GAME_KEY, '{not json');
  assert.equal(load(storage, 'tab'), null);
  const data = snapshot(pageState(), defaultSettings(), 0);
  const cases = [
    [{ ...data, version: 99 }, null],
    // (A page before the tree kept the line alone.)
    [{ ...data, tree: undefined, moves: ['e2e4', 'e2e4'] }, 'no game'],
    [{ ...data, startFen: 'nonsense' }, 'no game'],
    [{ ...data, clock: { ...data.clock, remaining: { w: -5, b: 1 } } }, 'no clock'],
    [{ ...data, viewPly: 40 }, 'live view'],
    [{ ...data, settings: { mode: 12, showLineAnalysis: 'yes' } }, 'default settings'],
    [{ ...data, settings: { lines: '9', elo: '1300' } }, 'default settings'],
    [{ ...data, settings: { reviewNodes: '0' } }, 'default settings'],
    [{ ...data, tree: { ...data.tree, nodes: [...data.tree.nodes, { p: 5, m: 'e2e4' }] } }, 'no game'],
    [{ ...data, tree: { ...data.tree, nodes: [{ p: -1, m: 'e2e5' }] } }, 'no game'],
    [{ ...data, level: '99999' }, 'full strength'],
    // A game kept before there were levels.
    [{ ...data, level: undefined }, 'full strength'],
  ];
  for (const [stored, expected] of cases) {
    storage.setItem(GAME_KEY, JSON.stringify(stored));
    const got = load(storage, 'tab');
    if (expected === null) assert.equal(got, null);
    else if (expected === 'no game') assert.equal(got.game, null);
    else if (expected === 'no clock') assert.equal(got.game.clock, null);
    else if (expected === 'live view') assert.equal(got.game.viewPly, null);
    else if (expected === 'full strength') assert.equal(got.game.level, 'full');
    else assert.deepEqual(got.settings, defaultSettings());
  }
  // A browser that keeps nothing: saving fails quietly.
  assert.equal(save({ setItem: () => { throw new Error('full'); } }, data, 'tab'), false);
  assert.equal(save(undefined, data, 'tab'), false);
});

// The moves of a kept game, or null.
const movesOf = (storage, tab) => load(storage, tab)?.game?.record.plies.map((p) => p.san).join(' ') ?? null;

function gameOf(...sans) {
  const record = newRecord();
  for (const san of sans) playOn(record, san, 'player');
  return snapshot({ ...pageState(), record, viewPly: null, clock: null }, defaultSettings(), 0);
}

test('each tab keeps its own game; a new tab takes the one saved last; the oldest give way', () => {
  const storage = memory();
  save(storage, gameOf('e4'), 'a', 1000);
  save(storage, gameOf('d4'), 'b', 2000);
  assert.equal(movesOf(storage, 'a'), 'e4', 'a tab reloaded finds its own game');
  assert.equal(movesOf(storage, 'b'), 'd4');
  assert.equal(movesOf(storage, 'new'), 'd4', 'a new tab finds the game saved last');
  save(storage, gameOf('e4', 'c5'), 'a', 3000);
  assert.equal(movesOf(storage, 'b'), 'd4', 'untouched by the other tab');
  assert.equal(movesOf(storage, 'new'), 'e4 c5');
  // The key of older pages: read by a tab without its own game, dropped once tabs save.
  const old = memory([[GAME_KEY, JSON.stringify(gameOf('c4'))]]);
  assert.equal(movesOf(old, 'a'), 'c4');
  save(old, gameOf('c4', 'e5'), 'a', 10);
  assert.deepEqual([...old.items.keys()], [gameKey('a')]);
  // More tabs than are kept: those saved longest ago go, an unreadable entry first.
  const many = memory([[gameKey('broken'), '{not json']]);
  for (let i = 0; i < KEPT_GAMES + 2; i++) save(many, gameOf(i % 2 ? 'e4' : 'd4'), `t${i}`, 100 + i);
  assert.equal(many.items.size, KEPT_GAMES);
  assert.deepEqual(
    [...many.items.keys()].sort(),
    Array.from({ length: KEPT_GAMES }, (_, i) => gameKey(`t${i + 2}`)).sort(),
  );
  assert.equal(movesOf(many, 't0'), 'e4', 'a tab whose game has gone takes the newest');
  // A tab's own game that cannot be read is not replaced by another's.
  const own = memory([[gameKey('a'), '{not json'], [gameKey('b'), JSON.stringify({ ...gameOf('e4'), saved: 5 })]]);
  assert.equal(load(own, 'a'), null);
});

// A session storage for each tab; a copy of one is what a duplicated tab starts with.
const session = (entries) => memory(entries);
const within = (promise, ms, what) =>
  Promise.race([promise, new Promise((_, fail) => setTimeout(() => fail(new Error(what)), ms).unref())]);

test("a tab's name: kept over a reload, its own in a new tab, a new one for a duplicated tab", async (t) => {
  // Every tab's channel closed, whatever the outcome, or the test never ends.
  const tabs = [];
  t.after(() => tabs.forEach((tab) => tab.close()));
  const startTab = (options) => tabs[tabs.push(thisTab(options)) - 1];
  const first = session();
  const a = startTab({ session: first });
  assert.match(a.name, /\S{8,}/);
  assert.equal(first.getItem('varnock-tab'), a.name);
  // A reload: the same session storage, the same name.
  a.close();
  const reloaded = startTab({ session: first });
  assert.equal(reloaded.name, a.name);
  // A new tab: a name of its own.
  const other = startTab({ session: session() });
  assert.notEqual(other.name, a.name);
  // A duplicated tab starts with the first's session storage: the first
  // answers, and the copy takes a new name; the first keeps its own.
  const copied = session([...first.items]);
  let copy;
  const name = await within(new Promise((done) => (copy = startTab({ session: copied, onRenamed: done }))), 5000, 'no new name');
  assert.equal(copy.name, name);
  assert.notEqual(name, a.name);
  assert.notEqual(name, other.name);
  assert.equal(copied.getItem('varnock-tab'), name);
  assert.equal(reloaded.name, a.name);
  assert.equal(first.getItem('varnock-tab'), a.name);
  // Without a channel or a session storage, still a name.
  const bare = startTab({ session: undefined, Channel: undefined });
  assert.ok(bare.name);
});
