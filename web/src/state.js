// The page's state: the game on the board and how it is shown, the engine
// and its searches, the settings. One object, made once and shared by every
// panel (main.js hands it to each); queries(state) are the questions they ask
// of it.
import { newRecord, plyCount, gameResult } from './game.js';
import { canMate } from './clock.js';
import { defaultSettings } from './storage.js';
import { FULL } from './level.js';

// A fresh engine's options as the page sets them: none is sent till it must change.
export const ENGINE_DEFAULTS = { MultiPV: '1', UCI_LimitStrength: 'false' };
// The graph's scale, ±pawns: the scores in evals are clamped to it.
export const GRAPH_LIMIT = 6;

// Clocks and pauses read this monotonic clock.
export const now = () => performance.now();

export function newState() {
  return {
    record: newRecord(),
    // The position on the board, when it is not the live one.
    viewPly: null,
    userColor: 'w',
    orientation: 'white',
    analysis: false,
    // Analysis was stopped by hand: it waits for a move or for Go on.
    analysisPaused: false,
    // Searches sent to the engine and not yet answered (bestmove), oldest
    // first: info lines belong to the first. A discarded one is no longer wanted.
    searches: [],
    // The search the page waits for, if any.
    search: null,
    // What the thinking panel shows: the running search or the last one.
    shown: null,
    engine: null,
    engineStarts: 0,
    files: null,
    // A position set up from a FEN or a PGN waits for the engine's word before it counts.
    pendingSetup: null,
    pendingPromotion: null,
    clock: null,
    // How the game ended other than on the board: {flagged}, {resigned}, {agreed}.
    ending: null,
    // A clock game restored after a reload waits for Resume.
    paused: false,
    // Varnock's score after its last move, from its side (the draw offer's test).
    engineScore: null,
    settings: defaultSettings(),
    // The level the game on the board is played at (the settings' is the next game's).
    gameLevel: FULL,
    // The options the engine declared (name -> {type, min, max, ...}) and those sent it.
    engineOptions: {},
    optionsSent: { ...ENGINE_DEFAULTS },
    isolation: 'unknown',
    pgnGames: null,
    // The review of the game's main line (review.js), and the one running.
    review: null,
    reviewRun: null,
  };
}

export function queries(state) {
  const livePlies = () => plyCount(state.record);
  const viewedPlies = () => state.viewPly ?? livePlies();
  const canStop = () => state.engine?.canStop === true;
  const gameOver = () => state.ending !== null || state.record.chess.isGameOver();
  const result = () => gameResult(state.record, state.ending, canMate);
  // A clock game under way: no analysis, no take-back.
  const clockGameOn = () => !!state.clock && !state.analysis && !gameOver();
  return { livePlies, viewedPlies, canStop, gameOver, result, clockGameOn };
}
