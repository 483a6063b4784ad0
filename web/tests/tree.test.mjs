// The game's tree under Node: a PGN's comments, NAGs and variations read and
// written back as they were; a move from an earlier position starting a
// variation; promote and delete; the tree kept over a reload.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { Chess } from 'chess.js';
import { readGame, writePgn } from '../src/pgn.js';
import { newRecord, playOn, cutLine, selectLine, promote, removeNode, onMainLine, mainLine, truncate } from '../src/tree.js';
import { snapshot, load, save, defaultSettings } from '../src/storage.js';

// Every kind of text a game holds: a game comment, comments after moves and
// before a variation's first one, NAGs as $n and as !?, variations nested
// two deep and one of Black's, a line comment.
const ANNOTATED = `[Event "Annotated"]
[White "Ann"]
[Black "Bob"]
[Result "1-0"]

{The Italian.} 1. e4 e5 2. Nf3 $1 {the usual} (2. f4 exf4 (2... d5 {the counter} 3. exd5) 3. Nf3) 2... Nc6!?
3. Bc4 (3. Bb5 a6 4. Ba4) ({or} 3. d4) 3... Bc5 ; Giuoco Piano
4. c3 $14 1-0`;

// The tree as text: each move with its depth, comments and NAGs, in order.
function outline(record) {
  const out = [`{${record.root.comment}}`];
  const walk = (node, depth) => {
    for (const child of node.children) {
      out.push(`${'  '.repeat(depth)}${child.san}${child.nags.map((n) => ` $${n}`).join('')}${child.before ? ` <${child.before}>` : ''}${child.comment ? ` {${child.comment}}` : ''}`);
      walk(child, depth + 1);
    }
  };
  walk(record.root, 0);
  return out.join('\n');
}

const written = (game) => writePgn({ startFen: game.record.startFen, root: game.record.root, tags: game.tags, result: game.result });

test('a PGN with comments, NAGs and variations is read whole and written back as it was', () => {
  const game = readGame(ANNOTATED);
  assert.equal(game.error, undefined, game.error);
  assert.deepEqual(game.moves.map((m) => m.san), ['e4', 'e5', 'Nf3', 'Nc6', 'Bc4', 'Bc5', 'c3'], 'the main line');
  assert.deepEqual(game.record.plies.map((p) => p.san), game.moves.map((m) => m.san), 'the board shows the main line');
  const e5 = game.record.root.children[0].children[0];
  assert.deepEqual(e5.children.map((c) => c.san), ['Nf3', 'f4'], "2. f4 is an alternative to White's second move");
  const f4 = e5.children[1];
  assert.deepEqual(f4.children.map((c) => c.san), ['exf4', 'd5'], 'and 2... d5 one to its answer');
  assert.deepEqual([e5.children[0].nags, e5.children[0].comment], [[1], 'the usual']);
  assert.deepEqual(e5.children[0].children[0].nags, [5], '!? is NAG 5');
  const nc6 = e5.children[0].children[0];
  assert.deepEqual(nc6.children.map((c) => [c.san, c.before]), [['Bc4', ''], ['Bb5', ''], ['d4', 'or']]);
  assert.equal(nc6.children[0].children[0].comment, 'Giuoco Piano', 'a ; comment');
  assert.equal(game.record.root.comment, 'The Italian.');
  const text = written(game);
  assert.equal(
    text,
    `[Event "Annotated"]
[White "Ann"]
[Black "Bob"]
[Result "1-0"]

{The Italian.} 1. e4 e5 2. Nf3 $1 {the usual} (2. f4 exf4 (2... d5 {the counter}
3. exd5) 3. Nf3) 2... Nc6 $5 3. Bc4 (3. Bb5 a6 4. Ba4) ({or} 3. d4) 3... Bc5
{Giuoco Piano} 4. c3 $14 1-0
`,
  );
  // Read back: the same tree, and the same text again.
  const again = readGame(text);
  assert.equal(outline(again.record), outline(game.record));
  assert.equal(written(again), text);
  // Another reader takes it: chess.js keeps the main line and its comments.
  const other = new Chess();
  other.loadPgn(text);
  assert.deepEqual(other.history(), game.moves.map((m) => m.san));
});

test('a move in a variation that cannot be played is named with its line', () => {
  const cases = [
    ['1. e4 e5 (1... Ke3) 2. Nf3 *', 'move 1 for Black in a variation: “Ke3” is not a legal move there'],
    ['1. e4 (1. d4 d5 2. Qxd7) *', 'move 2 for White in a variation: “Qxd7” is not a legal move there'],
    ['(1. e4) 1. d4 *', 'a variation “(” comes before any move it could stand for'],
  ];
  for (const [text, error] of cases) assert.equal(readGame(text).error, error, text);
});

test('a move from an earlier position starts a variation; the game after it stays', () => {
  const record = newRecord();
  for (const san of ['e4', 'e5', 'Nf3', 'Nc6', 'Bb5', 'a6', 'Ba4']) playOn(record, san);
  cutLine(record, 4);
  assert.equal(mainLine(record).length, 7, 'stepping back cuts nothing');
  // The move the game has already: the line follows it, no variation.
  assert.equal(playOn(record, 'Bb5'), mainLine(record)[4]);
  assert.equal(record.root.children[0].children[0].children[0].children[0].children.length, 1);
  cutLine(record, 4);
  const bc4 = playOn(record, 'Bc4');
  playOn(record, 'Bc5');
  assert.deepEqual(mainLine(record).map((n) => n.san), ['e4', 'e5', 'Nf3', 'Nc6', 'Bb5', 'a6', 'Ba4'], 'the game is whole');
  assert.deepEqual(record.plies.map((n) => n.san), ['e4', 'e5', 'Nf3', 'Nc6', 'Bc4', 'Bc5'], 'the board is on the variation');
  assert.equal(record.chess.fen(), record.plies.at(-1).fen, 'whose rules state is its end');
  assert.equal(onMainLine(bc4), false);
  // Promoted: the variation is the main line, the game its variation.
  assert.ok(promote(record, record.plies.at(-1)));
  assert.deepEqual(mainLine(record).map((n) => n.san), ['e4', 'e5', 'Nf3', 'Nc6', 'Bc4', 'Bc5']);
  assert.equal(onMainLine(bc4), true);
  assert.equal(promote(record, bc4), false, 'the main line has nowhere to go');
  // Another line chosen: the board follows it to its end.
  const bb5 = bc4.parent.children[1];
  selectLine(record, bb5);
  assert.deepEqual(record.plies.map((n) => n.san).slice(4), ['Bb5', 'a6', 'Ba4']);
  assert.equal(record.chess.fen(), bb5.children[0].children[0].fen);
  // Deleted from a6: the board's line ends before it, the rest of the tree stays.
  assert.ok(removeNode(record, bb5.children[0]));
  assert.deepEqual(record.plies.map((n) => n.san), ['e4', 'e5', 'Nf3', 'Nc6', 'Bb5']);
  assert.deepEqual(bc4.parent.children.map((n) => n.san), ['Bc4', 'Bb5']);
  assert.equal(record.byId.has(bb5.id), true);
  // A take-back deletes the last move.
  truncate(record, 4);
  assert.deepEqual(bc4.parent.children.map((n) => n.san), ['Bc4']);
  assert.equal(record.byId.has(bb5.id), false);
});

test('the tree, its comments and scores, its tags and the line on the board come back after a reload', () => {
  const game = readGame(ANNOTATED);
  const record = game.record;
  // The board in a variation, some moves back from its end.
  selectLine(record, record.root.children[0].children[0].children[1].children[1]);
  cutLine(record, 3);
  Object.assign(record.plies[0], { eval: 0.3, evalText: '+0.30', wdl: [400, 350, 250] });
  const state = { record, viewPly: 1, userColor: 'w', orientation: 'white', analysis: true, clock: null, ending: null, gameLevel: 'full', review: null };
  const storage = new Map();
  const store = { getItem: (k) => storage.get(k) ?? null, setItem: (k, v) => storage.set(k, v), removeItem: (k) => storage.delete(k), key: (i) => [...storage.keys()][i], get length() { return storage.size; } };
  assert.ok(save(store, snapshot(state, defaultSettings(), 0), 'tab'));
  const back = load(store, 'tab').game.record;
  assert.equal(outline(back), outline(record));
  assert.deepEqual(back.plies.map((p) => p.san), ['e4', 'e5', 'f4']);
  assert.equal(back.chess.fen(), record.chess.fen());
  assert.deepEqual([back.plies[0].evalText, back.plies[0].wdl], ['+0.30', [400, 350, 250]]);
  assert.deepEqual(back.tags, game.tags);
  assert.equal(writePgn({ startFen: back.startFen, root: back.root, tags: back.tags, result: '1-0' }), written(game));
});
