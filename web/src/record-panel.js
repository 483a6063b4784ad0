// The record panel: the game's moves with their variations and comments
// (movelist.js), the buttons and keys that step through them, a variation
// promoted or deleted, and the graph of the scores (graph.js), whose points
// it keeps on the moves (recordEval). The board shows the position stepped
// to; a move of another line makes that line the board's.
import { formatScore, scorePawns } from './engine.js';
import { positionName } from './game.js';
import { selectLine, promote, removeNode, onMainLine } from './tree.js';
import { drawGraph, graphScale } from './graph.js';
import { drawMoveList } from './movelist.js';
import { GRAPH_LIMIT } from './state.js';

const $ = (id) => document.getElementById(id);
const GRAPH_STEP = 2;

// state and its queries; update draws the page and persist keeps it; follow
// starts what a new position wants and cancelSearches drops what runs
// (searches.js); a step cancels a promotion choice and the notices of the
// position left (cancelPromotion, choosePromotion: board-panel.js;
// positionChanged: position-panel.js); scoresOnShow says whether scores may
// be shown (analysis-panel.js), reviewMarks gives the review's marks
// (review-panel.js).
export function createRecordPanel({
  state,
  livePlies,
  viewedPlies,
  canStop,
  clockGameOn,
  update,
  persist,
  follow,
  cancelSearches,
  cancelPromotion,
  choosePromotion,
  positionChanged,
  scoresOnShow,
  reviewMarks,
}) {
  function goTo(plies) {
    const target = Math.max(0, Math.min(livePlies(), plies));
    const next = target === livePlies() ? null : target;
    if (next === state.viewPly) return;
    state.viewPly = next;
    cancelPromotion();
    positionChanged();
    // The step's search goes first, and follow draws the page after it. With
    // the shared flag a stop costs the engine nothing; without it every search
    // ends a worker, so keys held down make one search, for the last.
    clearTimeout(goTo.timer);
    if (state.analysis && canStop() && !state.analysisPaused && !state.pendingSetup) follow();
    else {
      update();
      if (state.analysis && !canStop()) goTo.timer = setTimeout(follow, 150);
    }
    persist();
  }

  // The line on the board changes as it must (a game under way on the clock keeps its own).
  function lineChanged(apply) {
    if (state.search && state.search.kind !== 'review') cancelSearches();
    cancelPromotion();
    apply();
    state.analysisPaused = false;
    positionChanged();
    update();
    follow();
    persist();
  }

  // A move of the list: on the board's line, a step; on another, that line.
  function choose(node) {
    if (!node) return;
    if (state.record.plies[node.ply - 1] === node) return goTo(node.ply);
    if (clockGameOn() || state.pendingSetup) return;
    lineChanged(() => {
      selectLine(state.record, node);
      state.viewPly = node.ply === livePlies() ? null : node.ply;
    });
  }

  const viewedNode = () => state.record.plies[viewedPlies() - 1] ?? null;
  // The tree is edited in analysis (a game has Take back).
  const canEdit = () => state.analysis && !state.pendingSetup;

  function promoteViewed() {
    const node = viewedNode();
    if (!node || !canEdit() || !promote(state.record, node)) return;
    update();
    persist();
  }

  // The move shown and all that follows it, gone; the board shows the position before it.
  function deleteViewed() {
    const node = viewedNode();
    if (!node || !canEdit()) return;
    lineChanged(() => {
      if (onMainLine(node)) state.ending = null;
      removeNode(state.record, node);
      state.viewPly = null;
      state.shown = null;
    });
  }

  // A score of the position after ply plies, from White's view if
  // whiteToMove, else Black's; wdl, its win chances from the same view.
  function recordEval(ply, score, whiteToMove, wdl) {
    const node = state.record.plies[ply - 1];
    if (!node) return;
    node.eval = scorePawns(score, whiteToMove, GRAPH_LIMIT);
    node.evalText = formatScore(score, whiteToMove);
    if (wdl) node.wdl = whiteToMove ? [...wdl] : [wdl[2], wdl[1], wdl[0]];
  }

  function drawGraphNow() {
    const svg = $('graph');
    // At a level the scores would tell the game: the graph waits for its end.
    svg.hidden = !scoresOnShow();
    if (svg.hidden) return;
    const plies = state.record.plies;
    const marks = reviewMarks();
    drawGraph(svg, {
      evals: plies.map((p) => p.eval),
      title: (k) => `${positionName(state.record, k + 1)}: ${plies[k].evalText}`,
      marks: plies.map((p) => marks.get(p.id) ?? ''),
      plies: livePlies(),
      viewed: viewedPlies(),
      limit: GRAPH_LIMIT,
      step: GRAPH_STEP,
    });
  }

  function wire() {
    $('moves').addEventListener('click', (event) => {
      const button = event.target.closest('.san');
      if (button) choose(state.record.byId.get(Number(button.dataset.node)));
    });
    $('nav-start').addEventListener('click', () => goTo(0));
    $('nav-back').addEventListener('click', () => goTo(viewedPlies() - 1));
    $('nav-forward').addEventListener('click', () => goTo(viewedPlies() + 1));
    $('nav-live').addEventListener('click', () => goTo(livePlies()));
    $('promote').addEventListener('click', promoteViewed);
    $('delete-move').addEventListener('click', deleteViewed);
    // The arrow keys step whatever has focus, but in a field one types in.
    const typing = 'textarea, [contenteditable], input:not([type="checkbox"]):not([type="radio"]):not([type="button"])';
    document.addEventListener('keydown', (event) => {
      if (event.altKey || event.ctrlKey || event.metaKey) return;
      if (event.target.closest?.(typing)) return;
      const steps = { ArrowLeft: -1, ArrowRight: 1 };
      if (event.key in steps) goTo(viewedPlies() + steps[event.key]);
      else if (event.key === 'Home') goTo(0);
      else if (event.key === 'End') goTo(livePlies());
      else if (event.key === 'Escape' && state.pendingPromotion) choosePromotion(null);
      else return;
      event.preventDefault();
    });
    $('graph').addEventListener('click', (event) => {
      // The graph's units are its pixels (drawGraph sizes its viewBox so).
      const box = $('graph').getBoundingClientRect();
      goTo(graphScale(Math.max(120, Math.round(box.width)), livePlies(), GRAPH_LIMIT).plyAt(event.clientX - box.left));
    });
    new ResizeObserver(() => drawGraphNow()).observe($('graph'));
  }

  // The step buttons, the list's edits and the move list, the position shown marked.
  function draw() {
    const plies = viewedPlies();
    const live = plies === livePlies();
    $('nav-start').disabled = plies === 0;
    $('nav-back').disabled = plies === 0;
    $('nav-forward').disabled = live;
    $('nav-live').disabled = live;
    const node = viewedNode();
    $('promote').closest('.edit').hidden = !canEdit();
    $('promote').disabled = !node || onMainLine(node);
    $('delete-move').disabled = !node;
    drawMoveList($('moves'), state.record, plies, reviewMarks());
  }

  return { wire, draw, goTo, recordEval, drawGraphNow };
}
