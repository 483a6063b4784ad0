// A game's review, judged as `varnock annotate` judges one (src/commands/annotate.h):
// every position searched afresh with the same node budget, and each move's
// loss the mover's expected points (the engine's wins and half its draws,
// per mille, from the wdl it reports) after the best move less those after
// the move played. The thresholds, the accuracy's scale and the rest come
// from the engine's source (constants: the build reads them from annotate.h;
// web/tools/engine-constants.mjs), not from this file.
//
// A position of the review: {score: {cp} or {mate}, wdl: [win, draw, loss]
// from the side to move's view, pv: its line, legal: its legal moves}.

export const MARKS = [
  { name: 'inaccuracy', glyph: '?!', word: 'Inaccuracy', threshold: 'INACCURACY_LOSS' },
  { name: 'mistake', glyph: '?', word: 'Mistake', threshold: 'MISTAKE_LOSS' },
  { name: 'blunder', glyph: '??', word: 'Blunder', threshold: 'BLUNDER_LOSS' },
];
export const markOf = (name) => MARKS.find((m) => m.name === name) ?? null;

export const expectedPoints = ([win, draw]) => win + draw / 2;

// The mark a loss earns: the worst whose threshold it reaches, or null.
export function markForLoss(loss, constants) {
  let mark = null;
  for (const m of MARKS) if (loss >= constants[m.threshold]) mark = m.name;
  return mark;
}

export const moveAccuracy = (loss, constants) => 100 * Math.exp(-loss / constants.ACCURACY_SCALE);

// The move played from position `before` to position `after`, played: its
// coordinates. {judged: false} for a forced move; else its loss, the mover's
// expected points with the best move (before) and with the move (after), its
// mark (or null) and, when marked, the better line (the best one's moves).
export function judgeMove(before, after, played, constants) {
  if (before.legal <= 1) return { judged: false };
  const best = before.wdl ? expectedPoints(before.wdl) : 0;
  const isBest = before.pv[0] === played;
  const [win, draw, loss] = after.wdl;
  const afterPoints = isBest ? best : expectedPoints([loss, draw, win]);
  const lost = Math.max(0, best - afterPoints);
  let mark = markForLoss(lost, constants);
  // A short mate let go is at least an inaccuracy: the mover still mates when
  // the other side is mated after the move (a mate of 0 or fewer moves for it).
  const mateWithin = before.score.mate > 0 && before.score.mate <= constants.MISSED_MATE_MOVES;
  const stillMates = after.score.mate !== undefined && after.score.mate <= 0;
  if (!isBest && mateWithin && !stillMates && mark === null) mark = 'inaccuracy';
  const better = mark && !isBest && before.pv.length ? before.pv.slice(0, constants.VARIATION_PLIES) : null;
  return { judged: true, loss: lost, before: best, after: afterPoints, mark, better };
}

// The review's judgement: each move's (moves[i], from positions i and i + 1)
// and each side's accuracy (the mean over its judged moves, as annotate
// writes it: one decimal, '-' for none) and mark counts. firstColor: the
// side of the first move.
export function judgeGame(review, firstColor, constants) {
  const moves = review.moves.map((lan, i) => judgeMove(review.positions[i], review.positions[i + 1], lan, constants));
  const sides = {};
  for (const color of ['w', 'b']) sides[color] = { judged: 0, sum: 0, counts: { inaccuracy: 0, mistake: 0, blunder: 0 } };
  moves.forEach((move, i) => {
    if (!move.judged) return;
    const side = sides[(i % 2 === 0) === (firstColor === 'w') ? 'w' : 'b'];
    side.judged++;
    side.sum += moveAccuracy(move.loss, constants);
    if (move.mark) side.counts[move.mark]++;
  });
  for (const side of Object.values(sides)) side.accuracy = side.judged ? (side.sum / side.judged).toFixed(1) : '-';
  return { moves, sides };
}

// "White: accuracy 87.3, 1 ?!, 0 ?, 0 ??" as annotate's summary says it.
export function sideText(name, side) {
  return `${name}: accuracy ${side.accuracy}, ${MARKS.map((m) => `${side.counts[m.name]} ${m.glyph}`).join(', ')}`;
}

// A percentage of expected points in per mille, as annotate rounds it.
export const percent = (perMille) => `${Math.round(perMille / 10)}%`;

// The review as kept: plain data, checked when read back (null when unusable).
const isScore = (s) => !!s && typeof s === 'object' && (Number.isInteger(s.cp) || Number.isInteger(s.mate));
const LAN = /^[a-h][1-8][a-h][1-8][nbrq]?$/;

export function readReview(data) {
  if (!data || typeof data !== 'object' || !Number.isInteger(data.nodes) || data.nodes < 1) return null;
  const { moves, positions } = data;
  if (!Array.isArray(moves) || !Array.isArray(positions) || positions.length !== moves.length + 1) return null;
  if (!moves.every((m) => typeof m === 'string' && LAN.test(m))) return null;
  const kept = [];
  for (const p of positions) {
    if (!p || !isScore(p.score) || !Array.isArray(p.wdl) || p.wdl.length !== 3) return null;
    if (!p.wdl.every((n) => Number.isInteger(n) && n >= 0 && n <= 1000) || p.wdl[0] + p.wdl[1] + p.wdl[2] !== 1000) return null;
    if (!Array.isArray(p.pv) || !p.pv.every((m) => typeof m === 'string' && LAN.test(m)) || !Number.isInteger(p.legal)) return null;
    const score = Number.isInteger(p.score.cp) ? { cp: p.score.cp } : { mate: p.score.mate };
    kept.push({ score, wdl: [...p.wdl], pv: p.pv.slice(0, 64), legal: p.legal });
  }
  return { nodes: data.nodes, moves: [...moves], positions: kept };
}
