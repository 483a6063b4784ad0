// The page: a board to play Varnock on or to analyse with it, what it thinks,
// the game's moves to step through, a clock. This file makes the parts and
// connects them: the state (state.js), Varnock's searches (searches.js), the
// panels — the board with the status line (board-panel.js), the clocks
// (clock-panel.js), the game's buttons (game-panel.js), analysis and the
// thinking panel (analysis-panel.js), the moves and the graph
// (record-panel.js), the review and the evaluation bar (review-panel.js),
// set-ups and PGN (position-panel.js), the settings (settings-panel.js) —
// and what a reload keeps (persistence.js). Each part
// is handed what it needs of the others; one made after it is reached
// through an arrow, which runs only once all are made.
import { loadEngineFiles } from './engine.js';
import { isolate, ISOLATION_TEXT } from './isolation.js';
import { setUpBoardSize, setUpTheme, applyTheme } from './layout.js';
import { newState, queries } from './state.js';
import { createSearches } from './searches.js';
import { createBoardPanel } from './board-panel.js';
import { createClockPanel } from './clock-panel.js';
import { createPositionPanel } from './position-panel.js';
import { createRecordPanel } from './record-panel.js';
import { createAnalysisPanel } from './analysis-panel.js';
import { createGamePanel } from './game-panel.js';
import { createSettingsPanel } from './settings-panel.js';
import { createReviewPanel } from './review-panel.js';
import { createPersistence } from './persistence.js';
import './style.css';

const $ = (id) => document.getElementById(id);

const state = newState();
// livePlies, viewedPlies, canStop, gameOver, result, clockGameOn.
const ask = queries(state);

const persistence = createPersistence({ state, ...ask });
const { persist } = persistence;
const searches = createSearches({
  state,
  ...ask,
  update,
  notice: (text) => boardPanel.notice(text),
  offerLevels: () => settingsPanel.offerLevels(),
  onInfo: (search, info) => analysisPanel.onInfo(search, info),
  acceptSetup: () => positionPanel.acceptSetup(),
  playMove: (move, by) => gamePanel.playMove(move, by),
  afterMove: () => gamePanel.afterMove(),
  recordEval: (...args) => recordPanel.recordEval(...args),
});
const { cancelSearches, send, follow } = searches;
const boardPanel = createBoardPanel({
  state,
  ...ask,
  update,
  playMove: (move, by) => gamePanel.playMove(move, by),
  afterMove: () => gamePanel.afterMove(),
  linesOnShow: () => analysisPanel.linesOnShow(),
  reviewArrow: () => reviewPanel.reviewArrow(),
});
const { notice, cancelPromotion } = boardPanel;
const clockPanel = createClockPanel({ state, update, persist, cancelSearches, cancelPromotion, redrawBoard: boardPanel.redrawAll });
const positionPanel = createPositionPanel({
  state,
  ...ask,
  update,
  notice,
  cancelSearches,
  send,
  newGame: (fen, loaded) => gamePanel.newGame(fen, loaded),
});
const { positionChanged } = positionPanel;
const recordPanel = createRecordPanel({
  state,
  ...ask,
  update,
  persist,
  follow,
  cancelSearches,
  cancelPromotion,
  choosePromotion: boardPanel.choosePromotion,
  positionChanged,
  scoresOnShow: () => analysisPanel.scoresOnShow(),
  reviewMarks: () => reviewPanel.reviewMarks(),
});
const analysisPanel = createAnalysisPanel({
  state,
  ...ask,
  update,
  persist,
  notice,
  cancelSearches,
  follow,
  stopThinking: searches.stopThinking,
  cancelPromotion,
  drawArrows: boardPanel.drawArrows,
  recordEval: recordPanel.recordEval,
  drawGraphNow: recordPanel.drawGraphNow,
  drawEvalBar: () => reviewPanel.drawBar(),
});
const gamePanel = createGamePanel({
  state,
  ...ask,
  update,
  persist,
  notice,
  cancelSearches,
  send,
  think: searches.think,
  follow,
  hint: searches.hint,
  canHint: searches.canHint,
  cancelPromotion,
  positionChanged,
  onFlag: clockPanel.onFlag,
  clockControl: clockPanel.clockControl,
});
const settingsPanel = createSettingsPanel({ state, ...ask, update, persist, notice, newGame: gamePanel.newGame, follow });
const reviewPanel = createReviewPanel({
  state,
  ...ask,
  update,
  persist,
  notice,
  cancelSearches,
  reviewSearch: searches.reviewSearch,
  follow,
  scoresOnShow: analysisPanel.scoresOnShow,
});

// The page drawn from the state, panel by panel.
function update() {
  boardPanel.draw();
  analysisPanel.drawControls();
  gamePanel.draw();
  settingsPanel.draw();
  positionPanel.draw();
  analysisPanel.drawThinking();
  recordPanel.draw();
  reviewPanel.draw();
  clockPanel.drawClocks();
}

async function main() {
  if (location.protocol === 'file:') {
    // Browsers run no worker and fetch nothing from a page opened from disk.
    $('status').textContent =
      'Opened from disk, the page cannot start its engine: serve this folder (e.g. node web/tools/serve.mjs FOLDER 8080, or python3 -m http.server) and open it over http://.';
    document.body.dataset.engine = 'needs-server';
    return;
  }
  state.isolation = await isolate();
  if (state.isolation === 'reloading') return;
  document.body.dataset.isolation = state.isolation;
  $('isolation-text').textContent = ISOLATION_TEXT[state.isolation];
  persistence.openTab();
  persistence.restore();
  boardPanel.mount();
  setUpBoardSize($('play'), $('board-wrap'), $('board-resize'));
  setUpTheme($('theme'));
  for (const panel of [settingsPanel, analysisPanel, gamePanel, positionPanel, recordPanel, reviewPanel, clockPanel, persistence]) panel.wire();
  try {
    state.files = await loadEngineFiles();
  } catch (error) {
    $('status').textContent = `The engine could not be loaded: ${error.message}`;
    return;
  }
  searches.startEngine();
  $('game-controls').disabled = false;
  $('position-controls').disabled = false;
  update();
  follow();
}

// The theme at once, the rest once the page is there.
applyTheme();
if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', main);
else main();
