// The page: a board to play Varnock on or to analyse with it, what it thinks,
// the game's moves to step through, a clock. This file ties the parts
// together: the game record (game.js), the clock (clock.js), the engine and
// its searches (engine.js, analysis.js), PGN (pgn.js), what a reload keeps
// (storage.js), the analysis lines (lines.js), the level (level.js) and the
// layout (layout.js, movelist.js, graph.js).
import { Chessground } from 'chessground';
import { validateFen } from 'chess.js';
import { Engine, loadEngineFiles, parseInfo, parseBestMove, parseOption, optionLines, formatScore, scorePawns } from './engine.js';
import { newSearch, takeInfo, bestLine, playedLine, panelView, drawPanel, throttle, lineText } from './analysis.js';
import { LINE_CHOICES, readLineCount, linesFor, lineArrows } from './lines.js';
import { FULL, levelChoices, readLevel, levelName, levelOffered, levelOptions, showsLineByDefault, levelTags } from './level.js';
import {
  COLOR_NAME,
  newRecord,
  plyCount,
  fenAt,
  chessAt,
  playOn,
  truncate,
  positionAt,
  positionCommand,
  positionName,
  findMove,
  legalDests,
  gameResult,
  playerNames,
  drawOffer,
} from './game.js';
import {
  parseControl,
  newClock,
  remaining,
  press,
  checkFlag,
  stopClock,
  resumeClock,
  clockRunning,
  formatClock,
  canMate,
  timeControlTag,
} from './clock.js';
import { readPgn, gameSummary, writePgn } from './pgn.js';
import { defaultSettings, snapshot, save, load } from './storage.js';
import { thisTab } from './tabs.js';
import { isolate, ISOLATION_TEXT } from './isolation.js';
import { drawGraph, graphScale } from './graph.js';
import { drawMoveList } from './movelist.js';
import { showPromotion, hidePromotion } from './promotion.js';
import { setUpBoardSize, setUpTheme, applyTheme, revealBoard } from './layout.js';
import './style.css';

const $ = (id) => document.getElementById(id);
const MAX_DEPTH = 16;
// Node budgets: the same budget plays the same move on any machine.
const LEVEL_NODES = [200, 500, 1000, 2500, 5000, 10000, 25000, 50000, 100000, 250000, 500000, 1000000];
const LOG_LINES = 400;
const GRAPH_LIMIT = 6;
const GRAPH_STEP = 2;
// While the engine searches, the panel is drawn at most this often (ms).
const PANEL_INTERVAL = 250;
// A hint is a search of this long (ms) at full strength.
const HINT_TIME = 1000;
// A fresh engine's options as the page sets them: none is sent till it must change.
const ENGINE_DEFAULTS = { MultiPV: '1', UCI_LimitStrength: 'false' };

const state = {
  record: newRecord(),
  // The position on the board, when it is not the live one.
  viewPly: null,
  userColor: 'w',
  orientation: 'white',
  analysis: false,
  // Analysis was stopped by hand: it waits for a move or for Go on.
  analysisPaused: false,
  // evals[k]: the score of the position after k + 1 plies (pawns, White's view).
  evals: [],
  titles: [],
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
};

const now = () => performance.now();
const livePlies = () => plyCount(state.record);
const viewedPlies = () => state.viewPly ?? livePlies();
const canStop = () => state.engine?.canStop === true;

// ---- the engine ------------------------------------------------------------

function startEngine() {
  state.engine?.terminate();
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
    if (info && target && !target.discard) onInfo(target, info);
    return;
  }
  if (line.startsWith('option ')) {
    const option = parseOption(line);
    if (option) state.engineOptions[option.name] = option;
  } else if (line === 'uciok') {
    document.body.dataset.engine = 'ready';
    for (const option of $('elo').options) option.disabled = !levelOffered(option.value, state.engineOptions.UCI_Elo);
  } else if (line === 'readyok') {
    if (state.pendingSetup) acceptSetup();
  } else if (line.startsWith('bestmove')) {
    const search = state.searches.shift();
    if (search && search === state.search) state.search = null;
    // A search no longer wanted ends unseen: the page moved on when it was dropped.
    if (search?.discard) return;
    const best = parseBestMove(line);
    if (search && search.kind === 'play' && best) onBestMove(best.move, search);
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
  for (const search of state.searches) search.discard = true;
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
  if (s.mode === 'nodes') return `go nodes ${LEVEL_NODES[Number(s.level) - 1] ?? LEVEL_NODES[5]}`;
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
  if (state.analysis || state.pendingSetup || state.paused || gameOver()) return;
  if (state.record.chess.turn() === state.userColor) return;
  startSearch('play');
  update();
}

// What follows a change of position: a reply, or analysis of the board.
function follow() {
  if (state.pendingSetup) return;
  if (!state.analysis) return think();
  if (state.analysisPaused) return;
  if (chessAt(state.record, viewedPlies()).isGameOver()) cancelSearches();
  else startSearch('analysis');
  update();
}

function onInfo(search, info) {
  const { rank, shown } = takeInfo(search, info);
  if (rank === 1 && search.kind === 'analysis' && search.ply > 0 && search.ply <= livePlies()) {
    if (fenAt(state.record, search.ply) === search.fen) recordEval(search.ply, info.score, search.fen.split(' ')[1] === 'w');
  }
  if (search !== state.shown) return;
  // A search's first lines are drawn in the next frame (a step's answer); the rest are spaced.
  if (shown && !search.drawn) {
    search.drawn = true;
    panelSoon.soon();
  } else panelSoon.request();
}

function recordEval(ply, score, whiteToMove) {
  state.evals[ply - 1] = scorePawns(score, whiteToMove, GRAPH_LIMIT);
  state.titles[ply - 1] = `${positionName(state.record, ply)}: ${formatScore(score, whiteToMove)}`;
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
    recordEval(livePlies(), complete.score, move.color === 'w');
    state.engineScore = complete.score;
  }
  afterMove();
}

// ---- moves -----------------------------------------------------------------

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
  // A move from an earlier position (analysis) starts a new line from there.
  const plies = viewedPlies();
  if (plies < livePlies()) {
    truncate(state.record, plies);
    state.evals.length = Math.min(state.evals.length, plies);
    state.titles.length = Math.min(state.titles.length, plies);
  }
  state.viewPly = null;
  state.analysisPaused = false;
  if (!playMove({ from: move.from, to: move.to, promotion: move.promotion }, 'player')) return;
  afterMove();
}

// Plays a move on the game; with a clock, the mover's clock stops.
function playMove(move, by) {
  if (state.clock && !state.analysis && !press(state.clock, now())) {
    onFlag(state.clock.flagged);
    return false;
  }
  if (!playOn(state.record, move, by)) return false;
  if (state.clock && gameOver()) stopClock(state.clock, now());
  return true;
}

function afterMove() {
  positionChanged();
  update();
  if (!gameOver()) follow();
  else cancelSearches();
  persist();
}

// ---- game state ------------------------------------------------------------

const gameOver = () => state.ending !== null || state.record.chess.isGameOver();
const result = () => gameResult(state.record, state.ending, canMate);
// A clock game under way: no analysis, no take-back.
const clockGameOn = () => !!state.clock && !state.analysis && !gameOver();

function clockControl() {
  const s = state.settings;
  if (!s.clockControl) return null;
  if (s.clockControl !== 'custom') return parseControl(s.clockControl);
  return parseControl(`${s.clockMinutes}+${s.clockIncrement}`);
}

function newGame(fen, loaded = null) {
  cancelSearches();
  state.record = loaded ?? newRecord(fen);
  state.viewPly = null;
  state.evals = [];
  state.titles = [];
  state.shown = null;
  state.ending = null;
  state.paused = false;
  state.engineScore = null;
  state.analysisPaused = false;
  cancelPromotion();
  const control = state.analysis ? null : clockControl();
  state.clock = control && !state.record.chess.isGameOver() ? newClock(control, state.record.chess.turn()) : null;
  // A game at another level starts with that level's default for the engine line.
  const level = readLevel(state.settings.elo);
  if (level !== state.gameLevel) state.settings.showLineGame = null;
  state.gameLevel = level;
  send('ucinewgame');
  afterMove();
}

function takeBack() {
  if (state.pendingSetup || state.clock) return;
  cancelSearches();
  state.viewPly = null;
  state.ending = null;
  if (state.analysis) {
    truncate(state.record, livePlies() - 1);
  } else {
    // Back to the last position where it was the player's turn.
    do {
      truncate(state.record, livePlies() - 1);
    } while (state.record.chess.turn() !== state.userColor && livePlies() > 0);
  }
  state.evals.length = Math.min(state.evals.length, livePlies());
  state.titles.length = Math.min(state.titles.length, livePlies());
  state.shown = null;
  state.analysisPaused = false;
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

function onFlag(color) {
  if (!state.clock) return;
  state.ending = { flagged: color };
  stopClock(state.clock, now());
  cancelSearches();
  cancelPromotion();
  update();
  persist();
}

function endGame(ending) {
  if (state.analysis || gameOver()) return;
  state.ending = ending;
  if (state.clock) stopClock(state.clock, now());
  cancelSearches();
  cancelPromotion();
  positionChanged();
  update();
  persist();
}

function offerDraw() {
  if (state.analysis || gameOver() || state.paused) return;
  const answer = drawOffer(state.record, state.engineScore);
  if (answer.accept) endGame({ agreed: true });
  notice(answer.text);
}

function resumeGame() {
  if (!state.paused) return;
  state.paused = false;
  if (state.clock) resumeClock(state.clock, now());
  update();
  think();
  persist();
}

function setAnalysis(on) {
  if (on && clockGameOn()) {
    $('analysis').checked = false;
    notice('A game on the clock is under way: resign or offer a draw first, then analyse.');
    return;
  }
  state.analysis = on;
  state.analysisPaused = false;
  state.paused = false;
  cancelSearches();
  cancelPromotion();
  // A finished clock game keeps its clocks on show until analysis starts.
  if (on) state.clock = null;
  update();
  follow();
  persist();
}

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

function cancelPromotion() {
  if (!state.pendingPromotion) return;
  state.pendingPromotion = null;
  hidePromotion($('promotion'));
}

// ---- set-ups ---------------------------------------------------------------

// The engine has its own checks; a position counts once it has taken it.
function proposeSetup(startFen, record, what) {
  cancelSearches();
  state.pendingSetup = { startFen, record, what };
  send('ucinewgame');
  send(positionCommand(startFen, record.plies.map((p) => p.lan)));
  send('isready');
  update();
}

function setupFromFen() {
  const fen = $('fen').value.trim().replace(/\s+/g, ' ');
  const check = validateFen(fen);
  if (!check.ok) {
    notice(`Not a usable FEN: ${check.error}`);
    return;
  }
  proposeSetup(fen, newRecord(fen), 'FEN');
}

function acceptSetup() {
  const { startFen, record } = state.pendingSetup;
  state.pendingSetup = null;
  newGame(startFen, record);
  revealBoard($('board-wrap'), $('status'));
}

function loadPgn() {
  const text = $('pgn-input').value.trim();
  showGameList(null);
  if (!text) {
    notice('Paste a game in PGN first.');
    return;
  }
  const read = readPgn(text);
  if (read.error) {
    notice(`Not a usable PGN: ${read.error}.`);
    return;
  }
  if (read.games.length === 1) loadPgnGame(read.games[0]);
  else {
    showGameList(read.games);
    notice(`The text holds ${read.games.length} games: choose one below.`);
  }
}

function loadPgnGame(game) {
  if (game.error) {
    notice(`Not a usable PGN: ${game.error}.`);
    return;
  }
  const record = newRecord(game.startFen);
  for (const move of game.moves) playOn(record, move.san, 'player');
  proposeSetup(game.startFen, record, 'PGN');
}

function showGameList(games) {
  state.pgnGames = games;
  const list = $('pgn-games');
  list.replaceChildren();
  list.hidden = !games;
  for (const [i, game] of (games ?? []).entries()) {
    const item = document.createElement('li');
    const choose = document.createElement('button');
    choose.type = 'button';
    choose.textContent = gameSummary(game, i);
    choose.disabled = !!game.error;
    choose.addEventListener('click', () => {
      showGameList(null);
      loadPgnGame(game);
    });
    item.append(choose);
    list.append(item);
  }
}

async function copyText(text, what) {
  const area = $('export');
  area.hidden = false;
  area.value = text;
  try {
    await navigator.clipboard.writeText(text);
    notice(`${what} copied to the clipboard.`);
  } catch {
    area.select();
    notice(`${what} is in the box below; copy it from there.`);
  }
}

function pgnText() {
  const ended = result();
  const names = playerNames(state.record, state.userColor);
  const control = state.clock?.control;
  const tags = {
    Event: control ? `Game on the clock (${timeControlTag(control)})` : state.analysis ? 'Analysis' : 'Casual game',
    Site: 'Varnock in the browser',
    Date: new Date().toISOString().slice(0, 10).replaceAll('-', '.'),
    Round: '-',
    White: names.w,
    Black: names.b,
    Result: ended?.pgn || '*',
    TimeControl: timeControlTag(control),
    Termination: ended?.termination || 'unterminated',
    ...levelTags(state.gameLevel, names),
  };
  return writePgn({ startFen: state.record.startFen, plies: state.record.plies, tags, result: ended?.pgn || '*' });
}

// ---- storage ---------------------------------------------------------------

// This tab's name: its game is kept apart from those of other tabs.
let tab = null;

function persist() {
  if (state.pendingSetup || !tab) return;
  save(globalThis.localStorage, snapshot(state, state.settings, now()), tab.name);
}

function restore() {
  let kept = null;
  try {
    kept = load(globalThis.localStorage, tab.name);
  } catch {
    kept = null;
  }
  if (!kept) return;
  state.settings = kept.settings;
  state.gameLevel = readLevel(kept.settings.elo);
  const game = kept.game;
  if (!game) return;
  Object.assign(state, {
    record: game.record,
    viewPly: game.viewPly,
    userColor: game.userColor,
    orientation: game.orientation,
    analysis: game.analysis,
    clock: game.analysis ? null : game.clock,
    ending: game.ending,
    evals: game.evals,
    titles: game.titles,
    gameLevel: game.level,
  });
  // A clock game under way comes back paused: no time runs while the page was away.
  state.paused = !!state.clock && !gameOver() && state.clock.free === 0;
}

// ---- drawing ---------------------------------------------------------------

let board;

// Whether the engine's moves are on show: a switch for analysis and one for
// games; a game's is off by default at a limited level (level.js).
function showLine() {
  const s = state.settings;
  if (state.analysis) return s.showLineAnalysis;
  return s.showLineGame ?? showsLineByDefault(state.gameLevel, s.mode, !!state.clock);
}

// A hint the player asked for is shown whatever the switch says.
const linesOnShow = () => state.shown?.kind === 'hint' || showLine();

function arrowShapes() {
  const plies = viewedPlies();
  const shown = state.shown;
  if (!shown || !linesOnShow() || shown.fen !== fenAt(state.record, plies)) return [];
  return lineArrows(shown.lines, (lan) => lineText(shown, [lan]) !== '');
}

function drawArrows() {
  const shapes = arrowShapes();
  const key = shapes.map((s) => s.orig + s.dest).join(' ');
  if (document.body.dataset.arrows !== key || drawArrows.key !== key) {
    board.setAutoShapes(shapes);
    drawArrows.key = key;
    // For the tests: the best move's arrow, and all of them in rank order.
    document.body.dataset.arrow = shapes[0] ? shapes[0].orig + shapes[0].dest : '';
    document.body.dataset.arrows = key;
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

function update() {
  const plies = viewedPlies();
  const live = plies === livePlies();
  const over = gameOver();
  const hinting = state.search?.kind === 'hint';
  const userTurn = !state.analysis && state.record.chess.turn() === state.userColor && (!state.search || hinting) && !over && !state.paused;
  drawBoard();
  $('status').textContent = statusText();
  document.body.dataset.state = state.analysis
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

  const searching = state.search !== null;
  $('indicator').classList.toggle('active', searching);
  const doing = { analysis: 'Varnock is analysing', hint: 'Varnock is finding a hint', play: 'Varnock is thinking' };
  $('engine-state').textContent = searching ? doing[state.search.kind] : 'Varnock';
  document.body.dataset.hint = hinting ? 'searching' : state.shown?.kind === 'hint' ? 'shown' : '';
  const stop = $('stop');
  const canResume = state.analysis && state.analysisPaused;
  stop.disabled = !searching && !canResume;
  stop.textContent = canResume && !searching ? 'Go on' : 'Stop';
  stop.title = state.analysis ? 'Stop or go on with the analysis' : hinting ? 'Stop the hint' : 'Play the best move found so far';
  const inGame = !state.analysis && !over && !state.pendingSetup;
  $('resign').disabled = !inGame || livePlies() === 0;
  $('offer-draw').disabled = !inGame || state.paused || livePlies() === 0;
  $('resume').hidden = !state.paused;
  $('hint').disabled = !canHint() || !live;
  $('level-choice').title = `${levelName(state.settings.elo)} from the next new game (or at once before the first move); this game: ${levelName(state.gameLevel)}`;
  $('take-back').disabled = livePlies() === 0 || !!state.pendingSetup || !!state.clock;
  const analysisBox = $('analysis');
  analysisBox.checked = state.analysis;
  analysisBox.disabled = clockGameOn();
  analysisBox.closest('label').title = clockGameOn()
    ? 'A game on the clock is under way: resign or offer a draw first'
    : 'Varnock does not reply; it analyses the position on the board';
  $('custom-clock').hidden = state.settings.clockControl !== 'custom';
  $('strength').hidden = !!state.settings.clockControl;
  $('show-line').checked = showLine();
  if (document.activeElement !== $('fen')) $('fen').value = fenAt(state.record, plies);
  $('nav-start').disabled = plies === 0;
  $('nav-back').disabled = plies === 0;
  $('nav-forward').disabled = live;
  $('nav-live').disabled = live;

  drawThinking();
  drawMoveList($('moves'), state.record, plies);
  drawClocks();
}

const panelElements = () => ({
  depth: $('info-depth'),
  score: $('info-score'),
  nodes: $('info-nodes'),
  speed: $('info-speed'),
  best: $('info-best'),
  lines: $('info-lines'),
});

// The thinking panel, its arrows and the graph: drawn with every change of
// the page, and during a search at most every PANEL_INTERVAL ms.
function drawThinking() {
  panelSoon.cancel();
  const shown = state.shown;
  drawPanel(panelElements(), panelView(shown, { showLine: linesOnShow() }));
  const plies = viewedPlies();
  const here = shown && shown.fen === fenAt(state.record, plies);
  const label = $('info-for');
  const what = shown?.kind === 'hint' ? 'A hint at' : 'At';
  const text = !shown ? '' : here ? `${what} ${positionName(state.record, shown.ply)}` : 'Another position than the board’s';
  if (label.textContent !== text) label.textContent = text;
  label.closest('.thinking').classList.toggle('elsewhere', !!shown && !here);
  drawArrows();
  drawGraphNow();
}
const panelSoon = throttle(() => drawThinking(), PANEL_INTERVAL);

function drawClocks() {
  const clock = state.clock;
  const bottom = state.orientation === 'white' ? 'w' : 'b';
  // A clock shown or hidden above the board moves it: the board must learn
  // where its squares now are.
  const layout = clock ? bottom : '';
  const moved = layout !== drawClocks.layout;
  drawClocks.layout = layout;
  $('play').classList.toggle('clocked', !!clock);
  const names = playerNames(state.record, state.userColor);
  for (const color of ['w', 'b']) {
    const face = $(`clock-${color}`);
    face.hidden = !clock;
    if (!clock) continue;
    face.classList.toggle('bottom', color === bottom);
    const who = `${names[color] === 'Player' ? 'You' : names[color]} (${COLOR_NAME[color]})`;
    const whoElement = face.querySelector('.who');
    if (whoElement.textContent !== who) whoElement.textContent = who;
    const left = remaining(clock, color, now());
    face.querySelector('.time').textContent = formatClock(left);
    face.dataset.ms = String(Math.round(left));
    face.classList.toggle('running', clockRunning(clock) && clock.turn === color);
    face.classList.toggle('low', left < 10_000);
    face.classList.toggle('flagged', clock.flagged === color);
  }
  if (moved) board.redrawAll();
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

// The engine's output: one text node a line, appended (no rebuilding of the
// whole log with every line), the oldest dropped.
function log(line) {
  const pre = $('log');
  pre.append(`${line}\n`);
  if (pre.childNodes.length > LOG_LINES) pre.firstChild.remove();
}

function notice(text) {
  $('notice').textContent = text;
  $('notice').hidden = !text;
}

// A notice is about the position or the action it follows: a new position
// takes it away, and the copied text with it.
function positionChanged() {
  notice('');
  $('export').hidden = true;
  $('export').value = '';
}

// ---- start -----------------------------------------------------------------

const SETTING_CONTROLS = {
  mode: 'mode',
  movetime: 'movetime',
  depth: 'depth',
  level: 'level',
  clockControl: 'clock-control',
  clockMinutes: 'clock-minutes',
  clockIncrement: 'clock-increment',
  lines: 'lines',
  elo: 'elo',
};

function showStrength() {
  const mode = state.settings.mode;
  $('depth-label').hidden = mode !== 'depth';
  $('time-label').hidden = mode !== 'time';
  $('level-label').hidden = mode !== 'nodes';
}

function wireControls() {
  for (let d = 1; d <= MAX_DEPTH; d++) $('depth').append(new Option(String(d), String(d), d === 6, d === 6));
  LEVEL_NODES.forEach((nodes, i) => {
    const text = `${i + 1} (${nodes.toLocaleString('en-US')} nodes)`;
    $('level').append(new Option(text, String(i + 1), i === 5, i === 5));
  });
  for (const count of LINE_CHOICES) $('lines').append(new Option(String(count), String(count)));
  for (const { value, text } of levelChoices()) $('elo').append(new Option(text, value));
  for (const [key, id] of Object.entries(SETTING_CONTROLS)) {
    const control = $(id);
    if ([...(control.options ?? [{ value: state.settings[key] }])].some((o) => o.value === state.settings[key])) {
      control.value = state.settings[key];
    }
    state.settings[key] = control.value;
    control.addEventListener('change', () => {
      state.settings[key] = control.value;
      showStrength();
      if (key.startsWith('clock') || key === 'elo') {
        // The control takes effect with the next game, or at once before the first move.
        if (livePlies() === 0 && !state.analysis) newGame(state.record.startFen, state.record);
        else {
          update();
          if (key === 'elo' && !state.analysis) notice(`${levelName(control.value)}: from the next new game.`);
        }
      } else if (key === 'lines') {
        update();
        // A running analysis starts again with as many lines.
        if (state.analysis && state.search) follow();
      } else update();
      persist();
    });
  }
  showStrength();
  $('analysis').addEventListener('change', () => setAnalysis($('analysis').checked));
  $('side').value = state.userColor;
  $('side').addEventListener('change', () => {
    state.userColor = $('side').value;
    state.orientation = state.userColor === 'w' ? 'white' : 'black';
    if (state.search?.kind === 'play') cancelSearches();
    positionChanged();
    update();
    if (!state.analysis && !gameOver()) think();
    persist();
  });
  $('show-line').addEventListener('change', () => {
    state.settings[state.analysis ? 'showLineAnalysis' : 'showLineGame'] = $('show-line').checked;
    drawThinking();
    persist();
  });
  $('new-game').addEventListener('click', () => newGame(undefined));
  $('take-back').addEventListener('click', takeBack);
  $('resign').addEventListener('click', () => endGame({ resigned: state.userColor }));
  $('offer-draw').addEventListener('click', offerDraw);
  $('resume').addEventListener('click', resumeGame);
  $('hint').addEventListener('click', hint);
  $('flip').addEventListener('click', () => {
    state.orientation = state.orientation === 'white' ? 'black' : 'white';
    cancelPromotion();
    update();
    persist();
  });
  $('stop').addEventListener('click', stopThinking);
  $('setup').addEventListener('click', setupFromFen);
  $('fen').addEventListener('keydown', (event) => {
    if (event.key === 'Enter') setupFromFen();
  });
  $('copy-fen').addEventListener('click', () => copyText(fenAt(state.record, viewedPlies()), 'FEN'));
  $('copy-pgn').addEventListener('click', () => copyText(pgnText(), 'PGN'));
  $('load-pgn').addEventListener('click', loadPgn);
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
  // The clocks tick, and a flag falls, whoever is thinking.
  setInterval(() => {
    if (!state.clock || !clockRunning(state.clock)) return;
    const flag = checkFlag(state.clock, now());
    if (flag && !state.ending) onFlag(flag);
    else drawClocks();
  }, 100);
  // What the clocks show when the page is left is what a reload finds.
  addEventListener('pagehide', persist);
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
  tab = thisTab({ onRenamed: persist });
  restore();
  board = Chessground($('board'), {
    orientation: state.orientation,
    coordinates: true,
    movable: { free: false, showDests: true, events: { after: onUserMove } },
    premovable: { enabled: false },
    draggable: { showGhost: true },
    drawable: { enabled: true },
    animation: { duration: 150 },
  });
  setUpBoardSize($('play'), $('board-wrap'), $('board-resize'));
  setUpTheme($('theme'));
  wireControls();
  try {
    state.files = await loadEngineFiles();
  } catch (error) {
    $('status').textContent = `The engine could not be loaded: ${error.message}`;
    return;
  }
  startEngine();
  $('game-controls').disabled = false;
  $('position-controls').disabled = false;
  update();
  follow();
}

// The theme at once, the rest once the page is there.
applyTheme();
if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', main);
else main();
