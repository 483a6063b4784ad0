// The level choice under Node: the levels offered, what a stored value
// comes back as, the options each search sends the engine (only those that
// change), whether a game shows the engine's line, and the PGN's ratings.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { FULL, levelChoices, readLevel, isLimited, levelName, levelOffered, levelOptions, showsLineByDefault, levelTags } from '../src/level.js';
import { optionLines } from '../src/engine.js';

test('the levels: 800 to 2400 by 200, weakest first, then full strength', () => {
  const choices = levelChoices();
  assert.deepEqual(
    choices.map((c) => c.value),
    ['800', '1000', '1200', '1400', '1600', '1800', '2000', '2200', '2400', FULL],
  );
  assert.equal(choices[0].text, 'Beginner 800');
  assert.equal(choices.at(-2).text, 'Expert 2400');
  assert.equal(levelName(FULL), 'Full strength');
  for (const [stored, level] of [['1200', '1200'], [FULL, FULL], ['1300', FULL], [1200, FULL], [null, FULL], ['', FULL]]) {
    assert.equal(readLevel(stored), level, String(stored));
  }
  assert.equal(isLimited('800'), true);
  assert.equal(isLimited(FULL), false);
  assert.equal(isLimited('junk'), false);
});

test('the levels offered: those within the range the engine declares', () => {
  const range = { min: 800, max: 2000 };
  const offered = levelChoices().filter((c) => levelOffered(c.value, range)).map((c) => c.value);
  assert.deepEqual(offered, ['800', '1000', '1200', '1400', '1600', '1800', '2000', FULL]);
  assert.equal(levelChoices().every((c) => levelOffered(c.value, undefined)), true, 'all while the engine has said nothing');
  assert.equal(levelOffered('800', { min: 1000, max: 2400 }), false);
});

test('each search sends the options it needs, and only when they change', () => {
  assert.deepEqual(levelOptions(FULL), { UCI_LimitStrength: false });
  assert.deepEqual(levelOptions('1200'), { UCI_LimitStrength: true, UCI_Elo: 1200 });
  // Held within the range the engine declares.
  assert.deepEqual(levelOptions('800', { min: 1000, max: 2000 }), { UCI_LimitStrength: true, UCI_Elo: 1000 });
  assert.deepEqual(levelOptions('2400', { min: 1000, max: 2000 }), { UCI_LimitStrength: true, UCI_Elo: 2000 });
  // A fresh engine: one line, full strength.
  const sent = { MultiPV: '1', UCI_LimitStrength: 'false' };
  const steps = [
    // the search's options, the lines sent before its go
    [{ MultiPV: 1, ...levelOptions(FULL) }, []],
    [{ MultiPV: 1, ...levelOptions('1600') }, ['setoption name UCI_LimitStrength value true', 'setoption name UCI_Elo value 1600']],
    [{ MultiPV: 1, ...levelOptions('1600') }, []],
    // Analysis, or a hint: full strength, and in analysis its lines.
    [{ MultiPV: 3, ...levelOptions(FULL) }, ['setoption name MultiPV value 3', 'setoption name UCI_LimitStrength value false']],
    [{ MultiPV: 1, ...levelOptions('1600') }, ['setoption name MultiPV value 1', 'setoption name UCI_LimitStrength value true']],
    [{ MultiPV: 1, ...levelOptions('1000') }, ['setoption name UCI_Elo value 1000']],
  ];
  for (const [wanted, lines] of steps) assert.deepEqual(optionLines(sent, wanted), lines, JSON.stringify(wanted));
});

test("a game hides the engine's line at a limited level or a node budget without a clock", () => {
  const cases = [
    // level, strength mode, on the clock, shown
    [FULL, 'time', false, true],
    [FULL, 'depth', false, true],
    [FULL, 'nodes', false, false],
    [FULL, 'nodes', true, true],
    ['1200', 'time', false, false],
    ['2400', 'time', true, false],
  ];
  for (const [level, mode, clocked, shown] of cases) {
    assert.equal(showsLineByDefault(level, mode, clocked), shown, `${level} ${mode} ${clocked}`);
  }
});

test("the PGN gives Varnock's rating at a limited level, and only for a side it played alone", () => {
  assert.deepEqual(levelTags('1400', { w: 'Player', b: 'Varnock' }), { BlackElo: '1400' });
  assert.deepEqual(levelTags('1400', { w: 'Varnock', b: 'Player and Varnock' }), { WhiteElo: '1400' });
  assert.deepEqual(levelTags(FULL, { w: 'Player', b: 'Varnock' }), {});
});
