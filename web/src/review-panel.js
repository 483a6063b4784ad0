// The review panel: Review runs the engine over every position of the game's
// main line (a progress bar; Stop or the button again ends it; the node
// budget a position is a setting), as `varnock annotate --nodes N` does, and
// then marks the moves (movelist.js, the graph), gives each side's accuracy
// and mark counts, and for a marked move the better one as an arrow with its
// line. The evaluation bar beside the board shows the win chances the engine
// reports (its wdl) for the position shown. A review belongs to the moves it
// reviewed: it is kept with the game while they are the start of the main
// line, and dropped when they no longer are.
import { Chess } from 'chess.js';
import constants from 'varnock:annotate';
import { judgeGame, sideText, percent, markOf } from './review.js';
import { mainLine } from './tree.js';
import { fenAt, positionCommand, moveNumberText, sanLine } from './game.js';
import { bestLine } from './analysis.js';
import { formatScore, scorePawns } from './engine.js';
import { GRAPH_LIMIT } from './state.js';

const $ = (id) => document.getElementById(id);
export const REVIEW_BUDGETS = [...new Set([20_000, 100_000, 500_000, constants.DEFAULT_ANNOTATE_NODES])].sort((a, b) => a - b);
const whiteToMove = (fen) => fen.split(' ')[1] === 'w';

// state and its queries; update draws the page, persist keeps it, notice
// tells the player; cancelSearches, reviewSearch and follow drive the engine
// (searches.js); scoresOnShow says whether scores may be shown (analysis-panel.js).
export function createReviewPanel({ state, viewedPlies, clockGameOn, update, persist, notice, cancelSearches, reviewSearch, follow, scoresOnShow }) {
  const budget = () => Number(state.settings.reviewNodes) || constants.DEFAULT_ANNOTATE_NODES;
  let judged = { review: null, result: null, marks: new Map(), version: -1 };

  // The review of the main line as it stands, judged; null when there is none.
  function current() {
    const review = state.review;
    if (!review) return null;
    const line = mainLine(state.record);
    if (review.moves.length > line.length || review.moves.some((lan, i) => line[i].lan !== lan)) {
      state.review = null;
      return null;
    }
    if (judged.review !== review || judged.version !== state.record.version) {
      const first = state.record.startFen.split(' ')[1];
      const result = judgeGame(review, first, constants);
      const marks = new Map();
      result.moves.forEach((move, i) => move.mark && marks.set(line[i].id, move.mark));
      marks.key = `${state.record.version}:${review.moves.length}:${[...marks.values()].join(',')}`;
      judged = { review, result, marks, version: state.record.version };
    }
    return { review, line, ...judged };
  }

  // The judged move that led to the position shown, if the review has it.
  function viewedMove() {
    const shown = current();
    const ply = viewedPlies();
    if (!shown || ply < 1 || ply > shown.review.moves.length || shown.line[ply - 1] !== state.record.plies[ply - 1]) return null;
    return { ply, node: shown.line[ply - 1], ...shown.result.moves[ply - 1] };
  }

  const reviewMarks = () => (scoresOnShow() ? (current()?.marks ?? new Map()) : new Map());
  const reviewArrow = () => (scoresOnShow() ? (viewedMove()?.better?.[0] ?? null) : null);

  function start() {
    if (!canStart()) return;
    cancelSearches();
    const line = mainLine(state.record);
    const fens = [state.record.startFen, ...line.map((n) => n.fen)];
    const run = { nodes: budget(), lans: line.map((n) => n.lan), fens, legal: fens.map((f) => new Chess(f).moves().length), positions: [] };
    state.reviewRun = run;
    next(run);
    update();
  }

  function next(run) {
    if (state.reviewRun !== run) return;
    const i = run.positions.length;
    if (i === run.fens.length) return finish(run);
    reviewSearch({
      ply: i,
      fen: run.fens[i],
      position: positionCommand(state.record.startFen, run.lans.slice(0, i)),
      nodes: run.nodes,
      // The search's answer is its last exact line of the best rank.
      take: (search, info) => {
        if (info.score && !info.score.bound && (info.multipv ?? 1) === 1) search.final = info;
      },
      done: (search) => {
        const final = search.final;
        if (!final?.wdl) {
          state.reviewRun = null;
          notice('The engine gave no win chances (wdl) for a position: the review stopped.');
          return follow();
        }
        run.positions.push({ score: { ...final.score }, wdl: final.wdl, pv: final.pv ?? [], legal: run.legal[i] });
        next(run);
      },
      dropped: () => {
        if (state.reviewRun === run) state.reviewRun = null;
      },
    });
  }

  function finish(run) {
    state.reviewRun = null;
    state.review = { nodes: run.nodes, moves: run.lans, positions: run.positions };
    // The graph's points are the review's scores, each the position's after the move.
    mainLine(state.record).forEach((node, i) => {
      const { score, wdl } = run.positions[i + 1];
      const white = whiteToMove(run.fens[i + 1]);
      const mated = score.mate === 0;
      node.eval = mated ? (white ? -1 : 1) * (GRAPH_LIMIT + 1) : scorePawns(score, white, GRAPH_LIMIT);
      node.evalText = mated ? 'checkmate' : formatScore(score, white);
      node.wdl = white ? [...wdl] : [wdl[2], wdl[1], wdl[0]];
    });
    persist();
    update();
    follow();
  }

  function stop() {
    if (!state.reviewRun) return;
    cancelSearches();
    update();
    follow();
  }

  const canStart = () => !state.reviewRun && !state.pendingSetup && !clockGameOn() && scoresOnShow() && state.record.root.children.length > 0;

  function wire() {
    const select = $('review-nodes');
    for (const nodes of REVIEW_BUDGETS) {
      const text = `${nodes.toLocaleString('en-US')} nodes${nodes === constants.DEFAULT_ANNOTATE_NODES ? ' (default)' : ''}`;
      select.append(new Option(text, String(nodes)));
    }
    select.value = String(budget());
    if (select.value === '') select.value = String(constants.DEFAULT_ANNOTATE_NODES);
    select.addEventListener('change', () => {
      state.settings.reviewNodes = select.value === String(constants.DEFAULT_ANNOTATE_NODES) ? '' : select.value;
      persist();
    });
    $('review').addEventListener('click', () => (state.reviewRun ? stop() : start()));
  }

  // White's chances for the position shown: from the search on show when it
  // is of that position, else from the review, else those kept on the move
  // (a search's for the position after it); null when none has them.
  function viewedChances() {
    const ply = viewedPlies();
    const fen = fenAt(state.record, ply);
    let wdl = state.shown?.fen === fen ? bestLine(state.shown)?.wdl : null;
    const shown = current();
    if (!wdl && shown && ply === 0) wdl = shown.review.positions[0].wdl;
    if (wdl) return whiteToMove(fen) ? wdl : [wdl[2], wdl[1], wdl[0]];
    return state.record.plies[ply - 1]?.wdl ?? null;
  }

  function drawBar() {
    const bar = $('eval-bar');
    bar.hidden = !scoresOnShow();
    if (bar.hidden) return;
    const chances = viewedChances();
    const white = chances ? (chances[0] + chances[1] / 2) / 10 : 50;
    bar.classList.toggle('unknown', !chances);
    bar.classList.toggle('flipped', state.orientation === 'black');
    bar.style.setProperty('--white', `${white}%`);
    const text = chances
      ? `Win chances: White ${chances[0] / 10}%, a draw ${chances[1] / 10}%, Black ${chances[2] / 10}%`
      : 'No win chances for this position yet';
    if (bar.title !== text) bar.setAttribute('aria-label', (bar.title = text));
    bar.dataset.white = chances ? white.toFixed(1) : '';
  }

  function draw() {
    const running = state.reviewRun;
    const button = $('review');
    button.textContent = running ? 'Stop review' : 'Review';
    button.disabled = !running && !canStart();
    $('review-nodes').disabled = !!running;
    const progress = $('review-progress');
    progress.hidden = !running;
    if (running) {
      progress.max = running.fens.length;
      progress.value = running.positions.length;
    }
    const shown = scoresOnShow() ? current() : null;
    const summary = $('review-summary');
    summary.hidden = !running && !shown;
    document.body.dataset.review = running ? 'running' : shown ? 'done' : '';
    if (running) {
      summary.textContent = `Reviewing position ${running.positions.length + 1} of ${running.fens.length}, ${running.nodes.toLocaleString('en-US')} nodes each…`;
    } else if (shown) {
      const { w, b } = shown.result.sides;
      const rest = shown.review.moves.length < shown.line.length ? ` Reviewed to move ${Math.ceil(shown.review.moves.length / 2)}; Review again for the moves after.` : '';
      summary.textContent = `${sideText('White', w)}. ${sideText('Black', b)}. (${shown.review.nodes.toLocaleString('en-US')} nodes a position.)${rest}`;
    }
    const move = scoresOnShow() ? viewedMove() : null;
    const mark = markOf(move?.mark);
    const text = $('review-move');
    text.hidden = !mark;
    if (mark) {
      const before = fenAt(state.record, move.ply - 1);
      const name = `${moveNumberText(state.record.startFen, move.ply - 1)}${move.node.san}${mark.glyph}`;
      const better = move.better ? ` Better: ${sanLine(before, move.better)}` : '';
      text.textContent = `${name} ${mark.word}: win chance ${percent(move.before)} → ${percent(move.after)}.${better}`;
      text.className = `review-move ${mark.name}`;
    }
    drawBar();
  }

  return { wire, draw, drawBar, reviewMarks, reviewArrow };
}
