// Varnock's searches for the page: the engine it runs (a fresh one when it
// ends), what each search is for ('play', 'analysis', 'hint' or 'review'),
// the go each sends, and what the engine answers. The panels ask for searches
// through think, follow, hint and stopThinking; what a search says goes to
// the thinking panel (onInfo), the move it plays to the game (playMove).
import { Engine, parseInfo, parseBestMove, parseOption, optionLines } from './engine.js';
import { newSearch, bestLine, playedLine } from './analysis.js';
import { readLineCount, linesFor } from './lines.js';
import { FULL, levelOptions } from './level.js';
import { fenAt, chessAt, positionAt, findMove } from './game.js';
import { remaining } from './clock.js';
import { ENGINE_DEFAULTS, now } from './state.js';

const $ = (id) => document.getElementById(id);
// Node budgets: the same budget plays the same move on any machine.
export const BUDGET_NODES = [200, 500, 1000, 2500, 5000, 10000, 25000, 50000, 100000, 250000, 500000, 1000000];
const LOG_LINES = 400;
// A hint is a search of this long (ms) at full strength.
const HINT_TIME = 1000;

// state and its queries (livePlies, viewedPlies, gameOver); the rest are what
// the other panels do: update draws the page, notice tells the player,
// offerLevels marks the levels the engine offers once it has said (uciok),
// onInfo shows what a search says, acceptSetup takes a set-up the engine has
// taken, playMove and afterMove play a move of Varnock's on the game,
// recordEval keeps a score for the graph (and its win chances for the bar).
export function createSearches({
  state,
  livePlies,
  viewedPlies,
  gameOver,
  update,
  notice,
  offerLevels,
  onInfo,
  acceptSetup,
  playMove,
  afterMove,
  recordEval,
}) {
  function startEngine() {
    state.engine?.terminate();
    for (const search of state.searches) if (!search.discard) search.dropped?.();
    state.searches = [];
    state.search = null;
    state.engineOptions = {};
    state.optionsSent = { ...ENGINE_DEFAULTS };
    state.engineStarts += 1;
    document.body.dataset.engineStarts = String(state.engineStarts);
    document.body.dataset.engine = 'starting';
    const engine = new Engine(state.files, {
      onLine: (line) => onEngineLine(engine, line),
      onExit: (reason, line) => onEngineExit(engine, reason, line),
    });
    state.engine = engine;
    document.body.dataset.stops = engine.canStop ? 'flag' : 'restart';
    send('uci');
    // Every score comes with the engine's win chances (the evaluation bar, the review).
    for (const line of optionLines(state.optionsSent, { UCI_ShowWDL: true })) send(line);
    send('isready');
  }

  function send(line) {
    log(`> ${line}`);
    state.engine.send(line);
  }

  function onEngineLine(engine, line) {
    if (engine !== state.engine) return;
    log(line);
    if (line.startsWith('info ')) {
      const info = parseInfo(line);
      const target = state.searches[0];
      if (info && target && !target.discard) (target.take ?? onInfo)(target, info);
      return;
    }
    if (line.startsWith('option ')) {
      const option = parseOption(line);
      if (option) state.engineOptions[option.name] = option;
    } else if (line === 'uciok') {
      document.body.dataset.engine = 'ready';
      offerLevels();
    } else if (line === 'readyok') {
      if (state.pendingSetup) acceptSetup();
    } else if (line.startsWith('bestmove')) {
      const search = state.searches.shift();
      if (search && search === state.search) state.search = null;
      // A search no longer wanted ends unseen: the page moved on when it was dropped.
      if (search?.discard) return;
      const best = parseBestMove(line);
      if (search && search.kind === 'play' && best) onBestMove(best.move, search);
      else if (search?.kind === 'review') search.done(search);
    }
    update();
  }

  function onEngineExit(engine, reason, line) {
    if (engine !== state.engine) return;
    log(`(engine ended after "${line}": ${reason})`);
    const was = state.search?.kind;
    const refused = state.pendingSetup;
    state.pendingSetup = null;
    startEngine();
    if (refused) {
      notice(`Varnock cannot play this position: ${reason}. The game goes on as it was, with a fresh engine.`);
    } else {
      notice(`Varnock stopped (${reason}); a fresh engine has started.`);
    }
    if (was === 'analysis') state.analysisPaused = true;
    update();
    // The position of the game goes to the new engine with its next search.
    if (was === 'play' || (refused && !state.analysis)) think();
  }

  // No search wanted any more: with the shared flag the engine stops them and
  // lives on; without it, a fresh engine replaces it.
  function cancelSearches() {
    if (state.searches.length === 0) {
      state.search = null;
      return;
    }
    for (const search of state.searches) {
      if (!search.discard) search.dropped?.();
      search.discard = true;
    }
    state.search = null;
    if (!state.engine.stop()) startEngine();
  }

  function searchCommand() {
    if (state.clock) {
      const t = (color) => Math.max(1, Math.round(remaining(state.clock, color, now())));
      const inc = state.clock.control.increment;
      return `go wtime ${t('w')} btime ${t('b')} winc ${inc} binc ${inc}`;
    }
    const s = state.settings;
    if (s.mode === 'depth') return `go depth ${Number(s.depth)}`;
    if (s.mode === 'nodes') return `go nodes ${BUDGET_NODES[Number(s.budget) - 1] ?? BUDGET_NODES[5]}`;
    return `go movetime ${Number(s.movetime) || 1000}`;
  }

  // The lines analysis asks for: the choice, within what the engine offers.
  const analysisLines = () => Math.min(readLineCount(state.settings.lines), state.engineOptions.MultiPV?.max ?? Infinity);

  // The options a search needs: one line but in analysis, the game's level in
  // a game, full strength for analysis and hints.
  function searchOptions(kind) {
    const level = kind === 'play' ? state.gameLevel : FULL;
    return { MultiPV: kind === 'analysis' ? analysisLines() : 1, ...levelOptions(level, state.engineOptions.UCI_Elo) };
  }

  // One position of a review (review-panel.js): searched afresh, as
  // `varnock annotate` searches each (Clear Hash), at full strength, one
  // line, with a node budget. take(search, info) has each info line,
  // done(search) the end, dropped() a review given up.
  function reviewSearch({ ply, fen, position, nodes, take, done, dropped }) {
    cancelSearches();
    const search = { ...newSearch('review', ply, fen), take, done, dropped };
    state.searches.push(search);
    state.search = search;
    send(position);
    for (const line of optionLines(state.optionsSent, searchOptions('review'))) send(line);
    send('setoption name Clear Hash');
    send(`go nodes ${nodes}`);
  }

  // kind: 'play' (Varnock's move in a game), 'analysis' (of the board shown)
  // or 'hint' (the player's position in a game).
  function startSearch(kind) {
    const ply = kind === 'analysis' ? viewedPlies() : livePlies();
    const fen = fenAt(state.record, ply);
    const lineCount = kind === 'analysis' ? linesFor(analysisLines(), chessAt(state.record, ply).moves().length) : 1;
    const running = state.search;
    if (running?.kind === kind && running.ply === ply && running.fen === fen && running.lineCount === lineCount) return;
    cancelSearches();
    const search = newSearch(kind, ply, fen, lineCount);
    state.searches.push(search);
    state.search = search;
    state.shown = search;
    send(positionAt(state.record, ply));
    for (const line of optionLines(state.optionsSent, searchOptions(kind))) send(line);
    send(kind === 'play' ? searchCommand() : kind === 'hint' ? `go movetime ${HINT_TIME}` : 'go infinite');
  }

  // The player asks what Varnock would play in their place.
  function hint() {
    if (!canHint()) return;
    startSearch('hint');
    update();
  }
  const canHint = () =>
    !state.analysis && !gameOver() && !state.paused && !state.pendingSetup && !state.search && state.record.chess.turn() === state.userColor;

  // Varnock's turn in a game: it searches and replies.
  function think() {
    if (state.reviewRun) return;
    if (state.analysis || state.pendingSetup || state.paused || gameOver()) return;
    if (state.record.chess.turn() === state.userColor) return;
    startSearch('play');
    update();
  }

  // What follows a change of position: a reply, or analysis of the board.
  function follow() {
    if (state.pendingSetup) return;
    // A review has the engine till it ends; the page is drawn meanwhile.
    if (state.reviewRun) return update();
    if (!state.analysis) return think();
    if (state.analysisPaused) return;
    if (chessAt(state.record, viewedPlies()).isGameOver()) cancelSearches();
    else startSearch('analysis');
    update();
  }

  function onBestMove(text, search) {
    const move = findMove(state.record.chess, text);
    if (!move) {
      notice(`Varnock answered "${text}", which is no legal move here.`);
      return;
    }
    if (!playMove(move, 'engine')) return;
    // Its score for the move it played, which at a level may not be its best.
    const complete = playedLine(search, text);
    if (complete?.score) {
      recordEval(livePlies(), complete.score, move.color === 'w', complete.wdl);
      state.engineScore = complete.score;
    }
    afterMove();
  }

  // Stop: in analysis the search stops and waits for Go on; in a game Varnock
  // plays the best move it has. With the shared flag the engine stops and
  // answers itself; without it the worker is ended, and the page plays the best
  // move of the last depth finished (or a fresh engine searches depth 1).
  function stopThinking() {
    const search = state.search;
    if (!search) {
      if (state.analysis && state.analysisPaused) {
        state.analysisPaused = false;
        follow();
        update();
      }
      return;
    }
    if (search.kind === 'review') {
      cancelSearches();
      update();
      follow();
      return;
    }
    if (search.kind === 'analysis' || search.kind === 'hint') {
      if (search.kind === 'analysis') state.analysisPaused = true;
      if (!state.engine.stop()) startEngine();
      update();
      return;
    }
    if (state.engine.stop()) return;
    startEngine();
    const move = findMove(state.record.chess, bestLine(search)?.pv?.[0]);
    if (move) {
      onBestMove(bestLine(search).pv[0], search);
    } else {
      const again = { ...newSearch('play', search.ply, search.fen) };
      state.searches.push(again);
      state.search = again;
      state.shown = again;
      send(positionAt(state.record, livePlies()));
      send('go depth 1');
      update();
    }
  }

  // The engine's output: one text node a line, appended (no rebuilding of the
  // whole log with every line), the oldest dropped.
  function log(line) {
    const pre = $('log');
    pre.append(`${line}\n`);
    if (pre.childNodes.length > LOG_LINES) pre.firstChild.remove();
  }

  return { startEngine, send, cancelSearches, startSearch, reviewSearch, hint, canHint, think, follow, stopThinking };
}
