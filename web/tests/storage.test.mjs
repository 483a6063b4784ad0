// What a reload keeps, under Node with a stand-in for local storage: the
// game, its clock (paused), the side, the settings; and what it refuses.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { snapshot, save, load, defaultSettings, GAME_KEY } from '../src/storage.js';
import { newRecord, playOn } from '../src/game.js';
import { newClock, press } from '../src/clock.js';

function memory() {
  const items = new Map();
  return { getItem: (k) => items.get(k) ?? null, setItem: (k, v) => items.set(k, String(v)), items };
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
  return {
    record,
    viewPly: 1,
    userColor: 'w',
    orientation: 'black',
    analysis: false,
    clock,
    ending: null,
    evals: [0.3, 0.2],
    titles: ['1. e4: +0.30', '1… c5: +0.20'],
    gameLevel: '1400',
  };
}

test('a game comes back as it was left, its clock paused at the time it showed', () => {
  const storage = memory();
  const settings = { ...defaultSettings(), mode: 'nodes', level: '4', showLineGame: false, lines: '5', elo: '800' };
  // Black's clock has run 1.5 s of its turn when the page is left.
  assert.ok(save(storage, snapshot(pageState(), settings, 6500)));
  const { game, settings: back } = load(storage);
  assert.deepEqual(back, settings);
  assert.deepEqual(game.record.plies.map((p) => [p.san, p.by]), [['e4', 'player'], ['c5', 'engine'], ['Nf3', 'player']]);
  assert.equal(game.viewPly, 1);
  assert.equal(game.orientation, 'black');
  assert.deepEqual(game.clock.remaining, { w: 58_000, b: 58_500 });
  assert.equal(game.clock.turn, 'b');
  assert.equal(game.clock.since, null, 'paused');
  assert.deepEqual(game.evals, [0.3, 0.2]);
  assert.equal(game.level, '1400', 'the game keeps its own level, not the next one');
});

test('nothing kept, a broken or tampered store: no game, or the settings alone', () => {
  assert.equal(load(memory()), null);
  const storage = memory();
  storage.setItem(GAME_KEY, '{not json');
  assert.equal(load(storage), null);
  const data = snapshot(pageState(), defaultSettings(), 0);
  const cases = [
    [{ ...data, version: 99 }, null],
    [{ ...data, moves: ['e2e4', 'e2e4'] }, 'no game'],
    [{ ...data, startFen: 'nonsense' }, 'no game'],
    [{ ...data, clock: { ...data.clock, remaining: { w: -5, b: 1 } } }, 'no clock'],
    [{ ...data, viewPly: 40 }, 'live view'],
    [{ ...data, settings: { mode: 12, showLineAnalysis: 'yes' } }, 'default settings'],
    [{ ...data, settings: { lines: '9', elo: '1300' } }, 'default settings'],
    [{ ...data, level: '99999' }, 'full strength'],
    // A game kept before there were levels.
    [{ ...data, level: undefined }, 'full strength'],
  ];
  for (const [stored, expected] of cases) {
    storage.setItem(GAME_KEY, JSON.stringify(stored));
    const got = load(storage);
    if (expected === null) assert.equal(got, null);
    else if (expected === 'no game') assert.equal(got.game, null);
    else if (expected === 'no clock') assert.equal(got.game.clock, null);
    else if (expected === 'live view') assert.equal(got.game.viewPly, null);
    else if (expected === 'full strength') assert.equal(got.game.level, 'full');
    else assert.deepEqual(got.settings, defaultSettings());
  }
  // A browser that keeps nothing: saving fails quietly.
  assert.equal(save({ setItem: () => { throw new Error('full'); } }, data), false);
});
