// The review's judgement under Node, with the constants the page's build
// reads from the engine's annotate.h: each mark from the loss of expected
// points it stands for, the best move and a forced one unjudged, a short
// mate let go, the accuracy, and what a stored review must be to be read.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { judgeMove, judgeGame, sideText, readReview } from '../src/review.js';
import { reviewConstants, readConstants, REVIEW_CONSTANTS } from '../tools/engine-constants.mjs';

const C = reviewConstants(join(fileURLToPath(new URL('.', import.meta.url)), '..', '..'));

// A position whose side to move expects `points` per mille (all wins and losses, no draws).
const at = (points, pv = ['e2e4', 'e7e5'], score = { cp: 0 }, legal = 20) => ({ score, wdl: [points, 0, 1000 - points], pv, legal });
// The position after a move that leaves its mover `points`: the other side's view.
const after = (points, score = { cp: 0 }) => at(1000 - points, ['e7e5'], score);

test('the constants are the engine’s, and a header without one is refused', () => {
  assert.deepEqual(Object.keys(C), REVIEW_CONSTANTS);
  assert.ok(Object.values(C).every((v) => Number.isFinite(v) && v > 0), JSON.stringify(C));
  assert.ok(C.INACCURACY_LOSS < C.MISTAKE_LOSS && C.MISTAKE_LOSS < C.BLUNDER_LOSS);
  assert.throws(() => readConstants('inline constexpr double INACCURACY_LOSS = 100;'), /MISTAKE_LOSS/);
});

test('each mark from the expected points the move gave away; the best move and a forced one are not marked', () => {
  const start = 700;
  const cases = [
    ['the best move', at(start), after(200), 'e2e4', { judged: true, loss: 0, mark: null }],
    ['just short of an inaccuracy', at(start), after(start - C.INACCURACY_LOSS + 1), 'd2d4', { judged: true, loss: C.INACCURACY_LOSS - 1, mark: null }],
    ['an inaccuracy', at(start), after(start - C.INACCURACY_LOSS), 'd2d4', { judged: true, loss: C.INACCURACY_LOSS, mark: 'inaccuracy' }],
    ['a mistake', at(start), after(start - C.MISTAKE_LOSS), 'd2d4', { judged: true, loss: C.MISTAKE_LOSS, mark: 'mistake' }],
    ['a blunder', at(start), after(start - C.BLUNDER_LOSS - 50), 'd2d4', { judged: true, loss: C.BLUNDER_LOSS + 50, mark: 'blunder' }],
    ['better than the search thought', at(start), after(start + 80), 'd2d4', { judged: true, loss: 0, mark: null }],
    ['a forced move', at(start, ['e2e4'], { cp: 0 }, 1), after(0), 'd2d4', { judged: false }],
  ];
  for (const [what, before, next, played, expected] of cases) {
    const got = judgeMove(before, next, played, C);
    assert.deepEqual(
      Object.fromEntries(Object.keys(expected).map((k) => [k, got[k]])),
      expected,
      what,
    );
    if (got.mark) assert.deepEqual(got.better, before.pv.slice(0, C.VARIATION_PLIES), `${what}: the better line is the best one`);
  }
  // A half per mille of a draw counts, as the engine's expected points count it.
  assert.equal(judgeMove({ ...at(500), wdl: [400, 201, 399] }, { ...after(0), wdl: [400, 200, 400] }, 'd2d4', C).loss, 0.5);
});

test('a short mate let go is at least an inaccuracy; a longer one, or a mate kept, is judged by its loss', () => {
  const won = 999;
  const mate = (moves) => at(won, ['d1h5'], { mate: moves });
  const cases = [
    ['mate in the limit let go', mate(C.MISSED_MATE_MOVES), after(won, { cp: 900 }), 'inaccuracy'],
    ['a longer mate', mate(C.MISSED_MATE_MOVES + 1), after(won, { cp: 900 }), null],
    ['another mate kept', mate(2), after(won, { mate: -3 }), null],
    ['the mate given', mate(1), after(1000, { mate: 0 }), null],
    ['let go for a loss', mate(2), after(0, { mate: 4 }), 'blunder'],
  ];
  for (const [what, before, next, mark] of cases) assert.equal(judgeMove(before, next, 'a2a3', C).mark, mark, what);
});

test("each side's accuracy is the mean of its moves', one decimal, with its counts", () => {
  const loss = C.MISTAKE_LOSS;
  // White: best, a mistake; Black: best, forced (not judged).
  const review = {
    nodes: 1000,
    moves: ['e2e4', 'e7e5', 'g1f3', 'b8c6'],
    positions: [at(600), at(400, ['e7e5']), at(600, ['d2d4']), at(400 + loss, ['b8c6'], { cp: 0 }, 1), at(500)],
  };
  const { moves, sides } = judgeGame(review, 'w', C);
  assert.deepEqual(moves.map((m) => m.mark ?? (m.judged ? '' : 'unjudged')), ['', '', 'mistake', 'unjudged']);
  const white = (100 + 100 * Math.exp(-loss / C.ACCURACY_SCALE)) / 2;
  assert.equal(sides.w.accuracy, white.toFixed(1));
  assert.equal(sideText('White', sides.w), `White: accuracy ${white.toFixed(1)}, 0 ?!, 1 ?, 0 ??`);
  assert.equal(sideText('Black', sides.b), 'Black: accuracy 100.0, 0 ?!, 0 ?, 0 ??');
  // Black moving first: the sides swap.
  assert.equal(judgeGame(review, 'b', C).sides.b.counts.mistake, 1);
  assert.equal(judgeGame({ ...review, moves: [], positions: [at(500)] }, 'w', C).sides.w.accuracy, '-');
});

test('a stored review is read back only whole and sound', () => {
  const good = { nodes: 5000, moves: ['e2e4'], positions: [at(500), at(480)] };
  assert.deepEqual(readReview(JSON.parse(JSON.stringify(good))), good);
  for (const bad of [
    null,
    { ...good, nodes: 0 },
    { ...good, moves: ['e2e4', 'e7e5'] },
    { ...good, moves: ['e9e4'] },
    { ...good, positions: [at(500), { ...at(480), wdl: [480, 0, 519] }] },
    { ...good, positions: [at(500), { ...at(480), score: { cp: 'x' } }] },
    { ...good, positions: [at(500), { ...at(480), pv: ['nonsense'] }] },
  ]) {
    assert.equal(readReview(bad), null, JSON.stringify(bad));
  }
});
