// PGN under Node: several games told apart, errors in plain words, and the
// page's game written with its tags.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { Chess } from 'chess.js';
import { splitGames, readGame, readPgn, gameSummary, writePgn } from '../src/pgn.js';
import { newRecord, playOn } from '../src/game.js';

const TWO = `[Event "One"]
[White "Ann"]
[Black "Bob"]
[Result "1-0"]

1. e4 e5 2. Qh5 Nc6 3. Bc4 Nf6 4. Qxf7# 1-0

[Event "Two"]
[White "Cy"]
[Black "Di"]
[Date "2024.05.01"]

1. d4 d5 *
`;

test('several games in one text are told apart and summed up', () => {
  assert.equal(splitGames(TWO).length, 2);
  assert.equal(splitGames('1. e4 e5 *').length, 1, 'movetext alone is one game');
  const { games } = readPgn(TWO);
  assert.deepEqual(
    games.map((g, i) => gameSummary(g, i)),
    ['1. Ann – Bob, 1-0, 4 moves', '2. Cy – Di, *, 1 move (2024.05.01)'],
  );
  assert.deepEqual(readPgn('  \n'), { error: 'there is no game in it' });
});

test('movetext with comments, variations, annotations and numbers glued to moves', () => {
  const game = readGame('1.e4 {best by test} e5 (1... c5 2. Nf3) 2.Nf3!? $1 Nc6 ; a remark\n3. Bb5 a6 4. 0-0 *');
  assert.equal(game.error, undefined, game.error);
  assert.deepEqual(
    game.moves.map((m) => m.san),
    ['e4', 'e5', 'Nf3', 'Nc6', 'Bb5', 'a6', 'O-O'],
  );
  const fen = readGame('[SetUp "1"]\n[FEN "k7/4P3/8/8/8/8/8/K7 w - - 0 1"]\n\n1. e8=Q+ *');
  assert.equal(fen.startFen, 'k7/4P3/8/8/8/8/8/K7 w - - 0 1');
  assert.equal(fen.moves[0].san, 'e8=Q+');
});

test('errors name the move and the text that could not be read', () => {
  const cases = [
    ['1. e4 e5 2. Qxf7', 'move 2 for White: “Qxf7” is not a legal move there'],
    ['1. e4 e5 2. Nf3 Zz9', 'move 2 for Black: “Zz9” is not a move'],
    ['[FEN "4k3/8/8/8/8/8/8/4K3 b - - 0 20"]\n\n20... Kd7 21. Ke9', 'move 21 for White: “Ke9” is not a move'],
    ['1. e4 {open', 'a comment opened with “{” is never closed'],
    ['1. e4 (1. d4', 'a variation opened with “(” is never closed'],
    ['1. e4 )', 'a “)” closes no variation'],
    ['[FEN "8/8/8/8/8/8/8/8 w - - 0 1"]\n\n*', /^its FEN tag is not a position that can be played \(/],
  ];
  for (const [text, error] of cases) {
    const { error: got } = readGame(text);
    if (error instanceof RegExp) assert.match(got, error, text);
    else assert.equal(got, error, text);
  }
});

test("the page's game in PGN: the roster first, the moves wrapped, a set-up position named", () => {
  const record = newRecord();
  for (let i = 0; i < 20; i++) for (const san of ['Nf3', 'Nf6', 'Ng1', 'Ng8']) playOn(record, san);
  const tags = { Event: 'E', Site: 'S', Date: '2024.01.01', Round: '-', White: 'Player', Black: 'Varnock', Result: '*', TimeControl: '300+2' };
  const text = writePgn({ startFen: record.startFen, plies: record.plies.slice(0, 9), tags, result: '*' });
  const lines = text.split('\n');
  assert.deepEqual(lines.slice(0, 8).map((l) => l.split(' ')[0]), ['[Event', '[Site', '[Date', '[Round', '[White', '[Black', '[Result', '[TimeControl']);
  assert.ok(lines.every((l) => l.length <= 80));
  const back = new Chess();
  back.loadPgn(text);
  assert.equal(back.history().length, 9);
  const black = newRecord('4k3/8/8/8/8/8/4P3/4K3 b - - 0 1');
  playOn(black, 'Kd7');
  const setUp = writePgn({ startFen: black.startFen, plies: black.plies, tags: { Event: 'x"y' }, result: '*' });
  assert.match(setUp, /\[Event "x\\"y"\]/);
  assert.match(setUp, /\[SetUp "1"\]\n\[FEN "4k3\/8\/8\/8\/8\/8\/4P3\/4K3 b - - 0 1"\]/);
  assert.match(setUp, /\n1\.\.\. Kd7 \*\n$/);
});
