// The board panel: the board (chessground), the moves made on it by hand
// with their promotion choice, the arrows of the lines on show, and under it
// the status line and the notices. A move from an earlier position starts a
// variation there. body's data-state and data-view say what the page is
// doing, for the tests.
import { Chessground } from 'chessground';
import { COLOR_NAME, fenAt, chessAt, positionName, legalDests } from './game.js';
import { cutLine, lineEnd, selectLine } from './tree.js';
import { lineArrows } from './lines.js';
import { lineText } from './analysis.js';
import { showPromotion, hidePromotion } from './promotion.js';

const $ = (id) => document.getElementById(id);

// state and its queries; update draws the page; playMove and afterMove play
// a move on the game (game-panel.js); linesOnShow says whether the lines, and
// so their arrows, are on show (analysis-panel.js); reviewArrow gives the
// better move of a move the review marked, if the board shows one
// (review-panel.js).
export function createBoardPanel({ state, livePlies, viewedPlies, gameOver, result, update, playMove, afterMove, linesOnShow, reviewArrow }) {
  let board;

  function mount() {
    board = Chessground($('board'), {
      orientation: state.orientation,
      coordinates: true,
      movable: { free: false, showDests: true, events: { after: onUserMove } },
      premovable: { enabled: false },
      draggable: { showGhost: true },
      drawable: { enabled: true },
      animation: { duration: 150 },
    });
  }

  function onUserMove(from, to) {
    const game = chessAt(state.record, viewedPlies());
    const candidates = game.moves({ verbose: true }).filter((m) => m.from === from && m.to === to);
    if (candidates.length === 0) return update();
    if (candidates.length > 1) {
      state.pendingPromotion = { from, to, color: game.turn() };
      const squares = $('board').querySelector('cg-board').getBoundingClientRect();
      const options = { to, color: game.turn(), orientation: state.orientation, size: squares.width };
      showPromotion($('promotion'), options, choosePromotion);
      return update();
    }
    playUserMove(candidates[0]);
  }

  function choosePromotion(piece) {
    const pending = state.pendingPromotion;
    state.pendingPromotion = null;
    hidePromotion($('promotion'));
    if (pending && piece) playUserMove({ from: pending.from, to: pending.to, promotion: piece });
    else update();
  }

  function playUserMove(move) {
    // A move from an earlier position (analysis) goes on from there: the
    // moves after it stay, and the new one is a variation unless it is theirs.
    const plies = viewedPlies();
    if (plies < livePlies()) cutLine(state.record, plies);
    state.viewPly = null;
    state.analysisPaused = false;
    if (!playMove({ from: move.from, to: move.to, promotion: move.promotion }, 'player')) return;
    // The move the line had already: the board steps on along it, the line stays whole.
    const node = lineEnd(state.record);
    if (node.children.length) {
      selectLine(state.record, node);
      state.viewPly = node.ply;
    }
    afterMove();
  }

  function cancelPromotion() {
    if (!state.pendingPromotion) return;
    state.pendingPromotion = null;
    hidePromotion($('promotion'));
  }

  function arrowShapes() {
    const plies = viewedPlies();
    const shown = state.shown;
    if (!shown || !linesOnShow() || shown.fen !== fenAt(state.record, plies)) return [];
    return lineArrows(shown.lines, (lan) => lineText(shown, [lan]) !== '');
  }

  function drawArrows() {
    const lines = arrowShapes();
    const better = reviewArrow();
    const key = `${lines.map((s) => s.orig + s.dest).join(' ')}|${better ?? ''}`;
    if (drawArrows.key !== key) {
      // The review's better move in blue, apart from the engine's lines in green.
      board.setAutoShapes(better ? [...lines, { orig: better.slice(0, 2), dest: better.slice(2, 4), brush: 'blue' }] : lines);
      drawArrows.key = key;
      // For the tests: the best move's arrow, and all of them in rank order;
      // the review's better move.
      document.body.dataset.arrow = lines[0] ? lines[0].orig + lines[0].dest : '';
      document.body.dataset.arrows = lines.map((s) => s.orig + s.dest).join(' ');
      document.body.dataset.better = better ?? '';
    }
  }

  function drawBoard() {
    const plies = viewedPlies();
    const game = chessAt(state.record, plies);
    const live = plies === livePlies();
    const free = !state.pendingPromotion && !state.pendingSetup && !game.isGameOver() && !state.paused;
    let color;
    if (state.analysis) color = free ? game.turn() : undefined;
    else if (live && free && !gameOver() && (!state.search || state.search.kind === 'hint') && game.turn() === state.userColor) {
      color = state.userColor;
    }
    const last = state.record.plies[plies - 1];
    board.set({
      fen: game.fen(),
      orientation: state.orientation,
      turnColor: game.turn() === 'w' ? 'white' : 'black',
      check: game.inCheck(),
      lastMove: last ? [last.from, last.to] : undefined,
      movable: {
        free: false,
        color: color === 'w' ? 'white' : color === 'b' ? 'black' : undefined,
        dests: color ? legalDests(game) : new Map(),
      },
    });
    drawArrows.key = null;
    drawArrows();
  }

  function statusText() {
    const plies = viewedPlies();
    const live = plies === livePlies();
    const ended = result();
    const viewing = live ? '' : `At ${positionName(state.record, plies)}; the game is at ${positionName(state.record, livePlies())} (→ or End). `;
    if (state.pendingSetup) return 'Varnock is looking at the position…';
    if (state.search?.kind === 'review') return `${viewing}Varnock is reviewing the game…`;
    if (state.analysis) {
      const shownGame = chessAt(state.record, plies);
      const end = shownGame.isCheckmate() ? 'Checkmate.' : shownGame.isGameOver() ? 'The game is over here.' : '';
      const idle = state.analysisPaused ? 'stopped; a move or Go on resumes it.' : 'finished.';
      return `${viewing}Analysis: ${end || (state.search ? 'Varnock is analysing…' : idle)}`;
    }
    if (ended && live) return ended.text;
    if (state.search?.kind === 'hint') return `${viewing}Your move (${COLOR_NAME[state.userColor]}); Varnock is looking for a hint…`;
    if (state.paused) return `${viewing}The game is paused, as the page was left: Resume starts the clocks again.`;
    const check = live && state.record.chess.inCheck() ? 'Check. ' : '';
    if (state.search) return `${check}${viewing}Varnock is thinking…`;
    if (state.record.chess.turn() === state.userColor && !ended) {
      return `${check}${viewing}${live ? `Your move (${COLOR_NAME[state.userColor]}).` : 'Your move waits.'}`;
    }
    return ended ? `${viewing}${ended.text}` : `${check}${viewing}Waiting for Varnock.`;
  }

  // The board, the status line and what the page is doing.
  function draw() {
    const plies = viewedPlies();
    const over = gameOver();
    const hinting = state.search?.kind === 'hint';
    const userTurn = !state.analysis && state.record.chess.turn() === state.userColor && (!state.search || hinting) && !over && !state.paused;
    drawBoard();
    $('status').textContent = statusText();
    document.body.dataset.state = state.reviewRun
      ? 'reviewing'
      : state.analysis
        ? state.search
          ? 'analysing'
          : 'analysis'
        : over
          ? 'over'
          : state.paused
            ? 'paused'
            : state.search
              ? 'thinking'
              : userTurn
                ? 'your-move'
                : 'waiting';
    document.body.dataset.view = String(plies);
  }

  function notice(text) {
    $('notice').textContent = text;
    $('notice').hidden = !text;
  }

  // The board learns where its squares are once it has moved (clock-panel.js).
  const redrawAll = () => board.redrawAll();

  return { mount, draw, drawArrows, notice, cancelPromotion, choosePromotion, redrawAll };
}
