// The record panel: the game's moves (movelist.js) with the buttons and keys
// that step through them, and the graph of the scores (graph.js), whose
// points it keeps (recordEval). The board shows the position stepped to.
import { formatScore, scorePawns } from './engine.js';
import { positionName } from './game.js';
import { drawGraph, graphScale } from './graph.js';
import { drawMoveList } from './movelist.js';
import { GRAPH_LIMIT } from './state.js';

const $ = (id) => document.getElementById(id);
const GRAPH_STEP = 2;

// state and its queries; update draws the page and persist keeps it; follow
// starts what a new position wants (searches.js); a step cancels a promotion
// choice and the notices of the position left (cancelPromotion,
// choosePromotion: board-panel.js; positionChanged: position-panel.js).
export function createRecordPanel({
  state,
  livePlies,
  viewedPlies,
  canStop,
  update,
  persist,
  follow,
  cancelPromotion,
  choosePromotion,
  positionChanged,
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

  function recordEval(ply, score, whiteToMove) {
    state.evals[ply - 1] = scorePawns(score, whiteToMove, GRAPH_LIMIT);
    state.titles[ply - 1] = `${positionName(state.record, ply)}: ${formatScore(score, whiteToMove)}`;
  }

  function drawGraphNow() {
    drawGraph($('graph'), {
      evals: state.evals,
      titles: state.titles,
      plies: livePlies(),
      viewed: viewedPlies(),
      limit: GRAPH_LIMIT,
      step: GRAPH_STEP,
    });
  }

  function wire() {
    $('moves').addEventListener('click', (event) => {
      const button = event.target.closest('.san');
      if (button) goTo(Number(button.dataset.ply));
    });
    $('nav-start').addEventListener('click', () => goTo(0));
    $('nav-back').addEventListener('click', () => goTo(viewedPlies() - 1));
    $('nav-forward').addEventListener('click', () => goTo(viewedPlies() + 1));
    $('nav-live').addEventListener('click', () => goTo(livePlies()));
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

  // The step buttons and the move list, the position shown marked.
  function draw() {
    const plies = viewedPlies();
    const live = plies === livePlies();
    $('nav-start').disabled = plies === 0;
    $('nav-back').disabled = plies === 0;
    $('nav-forward').disabled = live;
    $('nav-live').disabled = live;
    drawMoveList($('moves'), state.record, plies);
  }

  return { wire, draw, goTo, recordEval, drawGraphNow };
}
