// The game record under Node: positions kept for each ply, move numbers,
// results (on the board, by flag, resignation or agreement), the players'
// names from who played each side, and the draw offer's rule.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { Chess } from 'chess.js';
import {
  newRecord,
  playOn,
  truncate,
  fenAt,
  chessAt,
  replayRecord,
  positionAt,
  moveNumberText,
  positionName,
  gameResult,
  playerNames,
  drawOffer,
} from '../src/game.js';
import { canMate } from '../src/clock.js';

const SCHOLAR = ['e4', 'e5', 'Bc4', 'Nc6', 'Qh5', 'Nf6', 'Qxf7#'];

test('each ply keeps its position; take-backs and replays agree with the rules', () => {
  const record = newRecord();
  for (const san of SCHOLAR) assert.ok(playOn(record, san));
  const game = new Chess();
  SCHOLAR.forEach((san, i) => {
    game.move(san);
    assert.equal(fenAt(record, i + 1), game.fen(), `after ${san}`);
  });
  assert.equal(fenAt(record, 0), new Chess().fen());
  assert.equal(chessAt(record, 7), record.chess, 'the live position is the rules state itself');
  assert.equal(chessAt(record, 3).fen(), fenAt(record, 3));
  assert.equal(playOn(record, 'e6'), null, 'no move after mate');
  assert.equal(positionAt(record, 2), 'position startpos moves e2e4 e7e5');
  truncate(record, 4);
  assert.equal(record.plies.length, 4);
  assert.equal(record.chess.fen(), fenAt(record, 4));
  assert.equal(playOn(record, 'Nf3').san, 'Nf3');
  const again = replayRecord(record.startFen, record.plies.map((p) => p.lan));
  assert.equal(again.chess.fen(), record.chess.fen());
  assert.equal(replayRecord(record.startFen, ['e2e4', 'e2e4']), null, 'an illegal stored move');
  assert.equal(replayRecord('not a fen', []), null);
});

test('move numbers, from the start position and from a set-up one with Black to move', () => {
  const start = newRecord().startFen;
  assert.deepEqual([0, 1, 2, 3, 6].map((ply) => moveNumberText(start, ply)), ['1. ', '1… ', '2. ', '2… ', '4. ']);
  const black = '4k3/8/8/8/8/8/4P3/4K3 b - - 0 17';
  assert.deepEqual([0, 1, 2].map((ply) => moveNumberText(black, ply)), ['17… ', '18. ', '18… ']);
  const record = newRecord();
  for (const san of ['e4', 'e5', 'd3']) playOn(record, san);
  assert.deepEqual([0, 2, 3].map((ply) => positionName(record, ply)), ['the start', '1… e5', '2. d3']);
});

test('results: on the board, by the flag, by resignation, by agreement', () => {
  const mate = replayRecord(newRecord().startFen, ['e2e4', 'e7e5', 'f1c4', 'b8c6', 'd1h5', 'g8f6', 'h5f7']);
  const cases = [
    [mate, null, { pgn: '1-0', text: 'Checkmate: White wins.', termination: 'normal' }],
    [newRecord(), { resigned: 'w' }, { pgn: '0-1', text: 'White resigned: Black wins.', termination: 'normal' }],
    [newRecord(), { agreed: true }, { pgn: '1/2-1/2', text: 'Draw agreed.', termination: 'normal' }],
    [newRecord(), { flagged: 'b' }, { pgn: '1-0', text: "Black's time is up: White wins.", termination: 'time forfeit' }],
    [
      newRecord('4k3/8/8/8/8/8/8/3NK3 w - - 0 1'),
      { flagged: 'b' },
      { pgn: '1/2-1/2', text: "Black's time is up, but White cannot mate: a draw.", termination: 'time forfeit' },
    ],
    [newRecord(), null, null],
  ];
  for (const [record, ending, expected] of cases) assert.deepEqual(gameResult(record, ending, canMate), expected, JSON.stringify(ending));
});

test("the players' names follow who played each side", () => {
  const record = newRecord();
  assert.deepEqual(playerNames(record, 'b'), { w: 'Varnock', b: 'Player' }, 'before any move: the sides chosen');
  playOn(record, 'e4', 'player');
  playOn(record, 'e5', 'engine');
  assert.deepEqual(playerNames(record, 'b'), { w: 'Player', b: 'Varnock' }, 'the side changed after the moves: the names stay');
  playOn(record, 'Nf3', 'engine');
  assert.deepEqual(playerNames(record, 'b'), { w: 'Player and Varnock', b: 'Varnock' });
});

test('the draw offer: past move 30 and not better than +0.20 for Varnock', () => {
  const late = newRecord('4k3/8/8/8/8/8/4P3/4K3 w - - 0 31');
  const early = newRecord('4k3/8/8/8/8/8/4P3/4K3 w - - 0 30');
  const cases = [
    [late, { cp: 20 }, true],
    [late, { cp: -300 }, true],
    [late, { cp: 21 }, false],
    [late, { mate: 4 }, false],
    [late, { mate: -4 }, true],
    [late, null, false],
    [early, { cp: 0 }, false],
  ];
  for (const [record, score, accept] of cases) {
    const answer = drawOffer(record, score);
    assert.equal(answer.accept, accept, `${record.startFen} ${JSON.stringify(score)}: ${answer.text}`);
    assert.match(answer.text, accept ? /^Varnock accepts/ : /^Varnock declines/);
  }
});
