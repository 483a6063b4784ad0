// The analysis lines under Node: how many are asked for, the set of one
// finished depth that the panel shows (never the best line of one depth over
// the others of the last), and their arrows, the best the boldest.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readLineCount, linesFor, lineArrows, DEFAULT_LINES, MAX_LINES } from '../src/lines.js';
import { newSearch, takeInfo, playedLine } from '../src/analysis.js';
import { parseInfo } from '../src/engine.js';

const START = 'rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1';

test('the count of lines: a choice from 1 to 5, no more than the legal moves, one without any', () => {
  assert.equal(DEFAULT_LINES, 3);
  assert.equal(MAX_LINES, 5);
  for (const [value, count] of [['1', 1], ['5', 5], [4, 4], ['0', 3], ['6', 3], ['2.5', 3], ['', 3], [null, 3], ['3x', 3]]) {
    assert.equal(readLineCount(value), count, String(value));
  }
  for (const [wanted, legal, count] of [[3, 20, 3], [5, 2, 2], [3, 1, 1], [3, 0, 1]]) {
    assert.equal(linesFor(wanted, legal), count, `${wanted} of ${legal}`);
  }
});

test("a depth's lines are shown together, once all have come", () => {
  const search = newSearch('analysis', 0, START, 3);
  const take = (line) => takeInfo(search, parseInfo(line));
  const shown = () => search.lines.map((l) => `${l.depth}:${l.pv[0]}`).join(' ');
  const steps = [
    // line, rank taken, the shown set changed, the shown set after it
    ['info depth 5 seldepth 7 multipv 1 score cp 30 nodes 100 nps 1000 time 100 pv e2e4 e7e5', 1, false, ''],
    ['info depth 5 seldepth 7 multipv 2 score cp 20 nodes 100 nps 1000 time 100 pv d2d4 d7d5', 2, false, ''],
    ['info depth 5 seldepth 7 multipv 3 score cp 10 nodes 100 nps 1000 time 100 pv g1f3', 3, true, '5:e2e4 5:d2d4 5:g1f3'],
    // The next depth's best line waits for the other two.
    ['info depth 6 seldepth 9 multipv 1 score cp 25 nodes 300 nps 1000 time 300 pv d2d4 g8f6', 1, false, '5:e2e4 5:d2d4 5:g1f3'],
    // Bounds, progress lines and ranks beyond the count do not count.
    ['info depth 6 seldepth 9 multipv 2 score cp 40 lowerbound nodes 350 pv e2e4', 0, false, '5:e2e4 5:d2d4 5:g1f3'],
    ['info depth 6 currmove c2c4 currmovenumber 3', 0, false, '5:e2e4 5:d2d4 5:g1f3'],
    ['info depth 6 seldepth 9 multipv 4 score cp 5 nodes 400 pv c2c4', 4, false, '5:e2e4 5:d2d4 5:g1f3'],
    // A rank out of turn, or of another depth, is not part of the set.
    ['info depth 6 seldepth 9 multipv 3 score cp 5 nodes 400 pv c2c4', 3, false, '5:e2e4 5:d2d4 5:g1f3'],
    ['info depth 5 seldepth 9 multipv 2 score cp 5 nodes 400 pv c2c4', 2, false, '5:e2e4 5:d2d4 5:g1f3'],
    ['info depth 6 seldepth 9 multipv 2 score cp 20 nodes 400 pv e2e4 e7e5', 2, false, '5:e2e4 5:d2d4 5:g1f3'],
    ['info depth 6 seldepth 9 multipv 3 score cp 15 nodes 500 pv g1f3', 3, true, '6:d2d4 6:e2e4 6:g1f3'],
  ];
  for (const [line, rank, changed, after] of steps) {
    assert.deepEqual(takeInfo(search, parseInfo(line)), { rank, shown: changed }, line);
    assert.equal(shown(), after, line);
  }
  // The counts are the best rank's latest, kept through a progress line without them.
  assert.deepEqual([search.latest.depth, search.latest.nodes, search.latest.seldepth], [6, 300, 9]);
  take('info depth 7 currmove e2e4 currmovenumber 1');
  assert.deepEqual([search.latest.depth, search.latest.nodes], [7, 300]);
  take('info depth 7 seldepth 11 nodes 900 nps 2000 hashfull 3 time 450');
  assert.deepEqual([search.latest.depth, search.latest.nodes], [7, 900]);
});

test('one line at a time without multipv; an engine giving fewer lines than asked still shows them, a depth late', () => {
  const one = newSearch('play', 0, START);
  assert.deepEqual(takeInfo(one, parseInfo('info depth 1 score cp 30 nodes 20 pv e2e4')), { rank: 1, shown: true });
  assert.deepEqual(takeInfo(one, parseInfo('info depth 2 score cp 10 nodes 90 pv d2d4 d7d5')), { rank: 1, shown: true });
  assert.deepEqual(one.lines.map((l) => l.pv[0]), ['d2d4']);
  const short = newSearch('analysis', 0, START, 3);
  takeInfo(short, parseInfo('info depth 1 score cp 30 nodes 20 pv e2e4'));
  assert.deepEqual(short.lines, []);
  takeInfo(short, parseInfo('info depth 2 score cp 10 nodes 90 pv d2d4'));
  assert.deepEqual(short.lines.map((l) => `${l.depth}:${l.pv[0]}`), ['1:e2e4']);
});

test("the line of the move played: of any rank, even beyond those shown; the best's without one", () => {
  const search = newSearch('play', 0, START);
  for (const line of [
    'info depth 2 multipv 1 score cp 30 nodes 90 pv e2e4 e7e5',
    'info depth 2 multipv 2 score cp 10 nodes 90 pv d2d4',
    'info depth 3 multipv 1 score cp 25 nodes 200 pv e2e4 e7e5 g1f3',
    'info depth 3 multipv 2 score cp 5 nodes 200 pv g1f3',
    'info depth 3 multipv 3 score cp -20 nodes 200 pv a2a3',
    'info depth 4 multipv 1 score cp 99 lowerbound nodes 300 pv a2a3',
  ]) {
    takeInfo(search, parseInfo(line));
  }
  assert.deepEqual(search.lines.map((l) => l.pv[0]), ['e2e4'], 'one line shown');
  assert.deepEqual(playedLine(search, 'a2a3').score, { cp: -20 });
  assert.deepEqual(playedLine(search, 'd2d4').score, { cp: 10 });
  assert.deepEqual(playedLine(search, 'h2h4').score, { cp: 25 });
});

test('arrows: one per line, the best green and the boldest, thinner by rank, legal ones only, one per square pair', () => {
  const lines = ['e2e4', 'd2d4', 'e7e8q', 'e7e8n', 'h2h5', 'g1f3'].map((move) => ({ pv: [move] }));
  const legal = (lan) => lan !== 'h2h5';
  const shapes = lineArrows(lines, legal);
  assert.deepEqual(
    shapes.map((s) => `${s.orig}${s.dest} ${s.brush}`),
    ['e2e4 green', 'd2d4 paleGreen', 'e7e8 paleGreen', 'g1f3 paleGreen'],
  );
  const widths = shapes.map((s) => s.modifiers.lineWidth);
  for (let k = 1; k < widths.length; k++) assert.ok(widths[k] < widths[k - 1], `line ${k + 1} is thinner: ${widths}`);
  assert.deepEqual(lineArrows([], legal), []);
  assert.deepEqual(lineArrows([{ pv: [] }], legal), []);
});
