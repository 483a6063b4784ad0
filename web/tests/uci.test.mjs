// The page's reading of the engine's replies, in the engine's older forms
// (one-move pv, mates as cp near 16000) and in the full ones (pv of many
// moves, score mate N, bounds, seldepth, nps, bestmove with ponder).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { parseInfo, parseBestMove, parseOption, formatScore, scorePawns, matePlies } from '../src/engine.js';

test('info lines, old and new forms', () => {
  const cases = [
    [
      'info depth 9 score cp 41 time 65 nodes 113161 hashfull 2 pv b1c3',
      { depth: 9, score: { cp: 41 }, time: 65, nodes: 113161, hashfull: 2, pv: ['b1c3'] },
    ],
    [
      'info depth 12 seldepth 19 score cp -35 nodes 1221051 nps 2051000 hashfull 9 time 595 pv e2e4 e7e5 g1f3 b8c6',
      { depth: 12, seldepth: 19, score: { cp: -35 }, nodes: 1221051, nps: 2051000, hashfull: 9, time: 595, pv: ['e2e4', 'e7e5', 'g1f3', 'b8c6'] },
    ],
    ['info depth 5 score mate 3 nodes 900 pv d1d8 e8e7 a7a8q', { depth: 5, score: { mate: 3 }, nodes: 900, pv: ['d1d8', 'e8e7', 'a7a8q'] }],
    ['info depth 5 score mate -2 pv e8d8', { depth: 5, score: { mate: -2 }, pv: ['e8d8'] }],
    ['info depth 8 multipv 3 score cp -12 nodes 5000 pv d2d4 d7d5', { depth: 8, multipv: 3, score: { cp: -12 }, nodes: 5000, pv: ['d2d4', 'd7d5'] }],
    ['info depth 7 score cp 20 lowerbound nodes 10 pv e2e4', { depth: 7, score: { cp: 20, bound: 'lower' }, nodes: 10, pv: ['e2e4'] }],
    ['info depth 7 score cp 20 upperbound', { depth: 7, score: { cp: 20, bound: 'upper' } }],
    // A progress line of a long search: the depth searched, the move it is at.
    ['info depth 14 currmove e2e4 currmovenumber 3', { depth: 14 }],
    ['info depth 14 seldepth 20 nodes 900 nps 450 hashfull 3 time 2000', { depth: 14, seldepth: 20, nodes: 900, nps: 450, hashfull: 3, time: 2000 }],
    // Blanks and tabs anywhere; a word that is no move ends nothing but is left out.
    ['  info\tdepth 3  score cp 5 pv e2e4 junk e7e5 ', { depth: 3, score: { cp: 5 }, pv: ['e2e4', 'e7e5'] }],
  ];
  for (const [line, expected] of cases) assert.deepEqual(parseInfo(line), expected, line);
  for (const line of ['info string hello depth 3', 'info currmove e2e4 currmovenumber 1', 'bestmove e2e4', 'info depth x']) {
    assert.equal(parseInfo(line), null, line);
  }
});

test('the options the engine declares', () => {
  const cases = [
    ['option name MultiPV type spin default 1 min 1 max 256', { name: 'MultiPV', type: 'spin', default: '1', min: 1, max: 256 }],
    ['option name UCI_Elo type spin default 1500 min 800 max 2400', { name: 'UCI_Elo', type: 'spin', default: '1500', min: 800, max: 2400 }],
    ['option name UCI_LimitStrength type check default false', { name: 'UCI_LimitStrength', type: 'check', default: 'false' }],
    ['option name Clear Hash type button', { name: 'Clear Hash', type: 'button' }],
    ['option name Move Overhead type spin default 0 min 0 max 5000', { name: 'Move Overhead', type: 'spin', default: '0', min: 0, max: 5000 }],
  ];
  for (const [line, expected] of cases) assert.deepEqual(parseOption(line), expected, line);
  for (const line of ['option name', 'option type spin', 'id name Varnock', 'uciok']) assert.equal(parseOption(line), null, line);
});

test('bestmove with and without ponder', () => {
  assert.deepEqual(parseBestMove('bestmove e2e4'), { move: 'e2e4', ponder: undefined });
  assert.deepEqual(parseBestMove('bestmove e7e8q ponder a2a1'), { move: 'e7e8q', ponder: 'a2a1' });
  assert.equal(parseBestMove('bestmove'), null);
  assert.equal(parseBestMove('info depth 1'), null);
});

test('scores as the page shows them, from White', () => {
  const cases = [
    // score, White to move, shown, pawns on the graph (±6, mates in the band at ±7)
    [{ cp: 35 }, true, '+0.35', 0.35],
    [{ cp: 35 }, false, '-0.35', -0.35],
    [{ cp: 0 }, true, '0.00', 0],
    [{ cp: 900 }, false, '-9.00', -6],
    [{ mate: 3 }, true, '#3', 7],
    [{ mate: 3 }, false, '#-3', -7],
    [{ mate: -2 }, true, '#-2', -7],
    [{ mate: -2 }, false, '#2', 7],
    // The older form: 16000 less the plies to mate.
    [{ cp: 15999 }, true, '#1', 7],
    [{ cp: 15995 }, false, '#-3', -7],
    [{ cp: -15996 }, true, '#-2', -7],
  ];
  for (const [score, white, shown, pawns] of cases) {
    assert.equal(formatScore(score, white), shown, JSON.stringify(score));
    assert.equal(scorePawns(score, white, 6), pawns, JSON.stringify(score));
  }
  assert.equal(matePlies({ cp: 14000 }), null);
  assert.equal(matePlies({ mate: 1 }), 1);
  assert.equal(matePlies({ mate: -1 }), -2);
});
