// The analysis lines under Node: how many are asked for, the set of one
// finished depth that the panel shows (never the best line of one depth over
// the others of the last), their arrows, the best the boldest, and their SAN.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { Chess } from 'chess.js';
import { readLineCount, linesFor, lineArrows, sanWriter, DEFAULT_LINES, MAX_LINES } from '../src/lines.js';
import { newSearch, takeInfo, playedLine } from '../src/analysis.js';
import { parseInfo } from '../src/engine.js';
import { sanLine } from '../src/game.js';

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

const KIWIPETE = 'r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1';

test('lines in SAN: numbers, castling, captures, en passant, checks, mate, promotions, two pieces to one square; a line ends at an illegal move', () => {
  for (const [fen, pv, text] of [
    [START, 'e2e4 e7e5 g1f3 b8c6', '1. e4 e5 2. Nf3 Nc6'],
    ['rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1', 'c7c5 g1f3 d7d6', '1… c5 2. Nf3 d6'],
    [KIWIPETE, 'e1g1 e8c8', '1. O-O O-O-O'],
    [KIWIPETE, 'e1c1 h3g2 e5f7', '1. O-O-O hxg2 2. Nxf7'],
    ['rnbqkbnr/ppp1pppp/8/8/3pP3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 3', 'd4e3', '3… dxe3'],
    [START, 'f2f3 e7e5 g2g4 d8h4', '1. f3 e5 2. g4 Qh4#'],
    ['k7/8/8/8/8/8/4K3/R6R w - - 0 1', 'a1d1 a8b7 h1h7', '1. Rad1 Kb7 2. Rh7+'],
    ['8/P6k/8/8/8/8/8/K7 w - - 0 40', 'a7a8q', '40. a8=Q'],
    ['8/P6k/8/8/8/8/8/K7 w - - 0 40', 'a7a8n', '40. a8=N'],
    // A promotion without its letter is a queen's.
    ['8/P6k/8/8/8/8/8/K7 w - - 0 40', 'a7a8 h7g6', '40. a8=Q Kg6'],
    [START, 'e2e4 e2e4 e7e5', '1. e4'],
    [START, 'e2e5', ''],
    [START, 'e2e4 x', '1. e4'],
    [START, '', ''],
  ]) {
    assert.equal(sanWriter(fen).text(pv ? pv.split(' ') : []), text, `${fen}: ${pv}`);
  }
});

test('each move of the lines of a position is played once: a line plays only its new moves', (t) => {
  let played = 0;
  const move = Chess.prototype.move;
  t.mock.method(Chess.prototype, 'move', function (...args) {
    played += 1;
    return move.apply(this, args);
  });
  const writer = sanWriter(START);
  for (const [pv, text, plays] of [
    ['e2e4 e7e5 g1f3', '1. e4 e5 2. Nf3', 3],
    ['e2e4 e7e5 g1f3', '1. e4 e5 2. Nf3', 0],
    // The next depth: the same start, one move more.
    ['e2e4 e7e5 g1f3 b8c6', '1. e4 e5 2. Nf3 Nc6', 1],
    // Another line from the second move on.
    ['e2e4 c7c5 g1f3', '1. e4 c5 2. Nf3', 2],
    ['d2d4', '1. d4', 1],
    // An illegal move is tried once.
    ['e2e4 e7e5 e7e5', '1. e4 e5', 1],
    ['e2e4 e7e5 e7e5 g1f3', '1. e4 e5', 0],
  ]) {
    played = 0;
    assert.equal(writer.text(pv.split(' ')), text, pv);
    assert.equal(played, plays, `${pv}: moves played`);
  }
});

// A small seeded generator: the same lines every run.
function random(seed) {
  let x = seed;
  return (n) => {
    x = (Math.imul(x, 1103515245) + 12345) >>> 0;
    return (x >>> 8) % n;
  };
}

test('the lines of several positions, sharing their starts, read as a line read move by move from all legal moves', () => {
  const pick = random(7);
  for (const fen of [START, KIWIPETE, '8/2P2k2/8/8/3pP3/8/6p1/4K2R b K e3 0 50', 'r1bqk2r/2p1bppp/p1np1n2/1p2p3/4P3/1BP2N2/PP1P1PPP/RNBQR1K1 b kq - 0 8']) {
    const writer = sanWriter(fen);
    let line = [];
    for (let n = 0; n < 60; n++) {
      // The next line: a start of the last one, then new moves, now and then an illegal one.
      line = line.slice(0, pick(line.length + 1));
      const game = new Chess(fen);
      for (const lan of line) game.move({ from: lan.slice(0, 2), to: lan.slice(2, 4), promotion: lan[4] });
      for (let k = pick(12); k > 0 && !game.isGameOver(); k--) {
        const moves = game.moves({ verbose: true });
        line.push(game.move(moves[pick(moves.length)]).lan);
      }
      const pv = pick(5) === 0 ? [...line, 'a1a1', ...line.slice(0, 2)] : line;
      assert.equal(writer.text(pv), sanLine(fen, pv), `${fen}: ${pv.join(' ')}`);
    }
  }
});
