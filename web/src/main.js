// The page: a board to play Varnock on or to analyse with it, what it thinks,
// the game's moves to step through, a clock.
import { Chessground } from 'chessground';
import { Chess, validateFen, DEFAULT_POSITION } from 'chess.js';
import { Engine, loadEngineFiles, parseInfo, parseBestMove, formatScore, scorePawns } from './engine.js';
import { drawGraph, graphScale } from './graph.js';
import { parseControl, newClock, remaining, press, checkFlag, stopClock, formatClock, canMate } from './clock.js';
import { showPromotion, hidePromotion } from './promotion.js';
import { setUpBoardSize, setUpTheme, applyTheme } from './layout.js';
import './style.css';

const $ = (id) => document.getElementById(id);
const COLOR_NAME = { w: 'White', b: 'Black' };
const MAX_DEPTH = 16;
// Levels: a node budget each, so the same level plays the same move on any machine.
const LEVEL_NODES = [200, 500, 1000, 2500, 5000, 10000, 25000, 50000, 100000, 250000, 500000, 1000000];
const LOG_LINES = 400;
const GRAPH_LIMIT = 6;
const GRAPH_STEP = 2;

const state = {
  // The game as played; the board may show an earlier position of it (viewPly).
  game: new Chess(),
  startFen: DEFAULT_POSITION,
  viewPly: null,
  userColor: 'w',
  orientation: 'white',
  analysis: false,
  // Analysis was stopped by hand: it waits for a move or for Go on.
  analysisPaused: false,
  // evals[k]: the score of the position after k + 1 plies (pawns, White's view).
  evals: [],
  titles: [],
  // The running search: {kind: 'play' | 'analysis', plies, fen, latest, complete}.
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
  flagged: null,
};

const now = () => performance.now();

// ---- positions -------------------------------------------------------------

const livePlies = () => state.game.history().length;
const viewedPlies = () => state.viewPly ?? livePlies();

// The game as it stood after the first `plies` moves.
function gameAt(plies) {
  if (plies >= livePlies()) return state.game;
  const game = new Chess(state.startFen);
  for (const move of state.game.history({ verbose: true }).slice(0, plies)) game.move(move);
  return game;
}

function positionCommand(startFen, moves) {
  const base = startFen === DEFAULT_POSITION ? 'position startpos' : `position fen ${startFen}`;
  return moves.length ? `${base} moves ${moves.join(' ')}` : base;
}

function positionAt(plies) {
  const moves = state.game.history({ verbose: true }).slice(0, plies).map((m) => m.lan);
  return positionCommand(state.startFen, moves);
}

// ---- the engine ------------------------------------------------------------

function startEngine() {
  state.engine?.terminate();
  state.search = null;
  state.engineStarts += 1;
  document.body.dataset.engineStarts = String(state.engineStarts);
  document.body.dataset.engine = 'starting';
  const engine = new Engine(state.files, {
    onLine: (line) => onEngineLine(engine, line),
    onExit: (reason, line) => onEngineExit(engine, reason, line),
  });
  state.engine = engine;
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
  if (line === 'uciok') {
    document.body.dataset.engine = 'ready';
  } else if (line === 'readyok') {
    if (state.pendingSetup) acceptSetup();
  } else if (line.startsWith('info ')) {
    const info = parseInfo(line);
    if (info && state.search) onInfo(state.search, info);
    return;
  } else if (line.startsWith('bestmove')) {
    const best = parseBestMove(line);
    const search = state.search;
    state.search = null;
    if (search?.kind === 'play' && best) onBestMove(best.move, search);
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

function searchCommand() {
  if (state.clock) {
    const t = (color) => Math.max(1, Math.round(remaining(state.clock, color, now())));
    const inc = state.clock.control.increment;
    return `go wtime ${t('w')} btime ${t('b')} winc ${inc} binc ${inc}`;
  }
  if ($('mode').value === 'depth') return `go depth ${Number($('depth').value)}`;
  if ($('mode').value === 'nodes') return `go nodes ${LEVEL_NODES[Number($('level').value) - 1]}`;
  return `go movetime ${Number($('movetime').value)}`;
}

// A running search cannot be interrupted (the engine reads nothing while it
// searches), so a new one on another position needs a fresh engine.
function startSearch(kind) {
  const plies = kind === 'play' ? livePlies() : viewedPlies();
  const game = gameAt(plies);
  const running = state.search;
  if (running?.kind === kind && running.plies === plies && running.fen === game.fen()) return;
  if (running) startEngine();
  state.search = { kind, plies, fen: game.fen(), latest: null, complete: null };
  state.shown = state.search;
  send(positionAt(plies));
  send(kind === 'play' ? searchCommand() : 'go infinite');
}

// Varnock's turn in a game: it searches and replies.
function think() {
  if (state.analysis || state.pendingSetup || gameOver() || state.game.turn() === state.userColor) return;
  startSearch('play');
  update();
}

// What follows a change of position: a reply, or analysis of the board.
function follow() {
  if (state.pendingSetup) return;
  if (!state.analysis) return think();
  if (state.analysisPaused) return;
  if (gameAt(viewedPlies()).isGameOver()) {
    if (state.search) startEngine();
  } else {
    startSearch('analysis');
  }
  update();
}

function onInfo(search, info) {
  search.latest = info;
  // A complete line: a score that is no bound, with its moves.
  if (info.score && !info.score.bound && info.pv?.length) {
    search.complete = info;
    if (search.kind === 'analysis' && search.plies > 0) {
      recordEval(search.plies, info.score, new Chess(search.fen).turn() === 'w');
    }
  }
  showInfo();
  drawBoard();
  drawGraphNow();
}

function recordEval(plies, score, whiteToMove) {
  state.evals[plies - 1] = scorePawns(score, whiteToMove, GRAPH_LIMIT);
  const move = state.game.history()[plies - 1];
  state.titles[plies - 1] = `${moveNumberText(plies - 1)}${move ?? ''}: ${formatScore(score, whiteToMove)}`;
}

function onBestMove(text, search) {
  const move = findMove(state.game, text);
  if (!move) {
    notice(`Varnock answered "${text}", which is no legal move here.`);
    return;
  }
  playMove(move);
  const info = search.complete;
  if (info?.score) recordEval(livePlies(), info.score, move.color === 'w');
  afterMove();
}

// ---- moves -----------------------------------------------------------------

// The legal move of a coordinate text such as e2e4 or e7e8q; without a
// promotion letter a promotion is taken as a queen's.
function findMove(game, text) {
  if (!/^[a-h][1-8][a-h][1-8][nbrq]?$/.test(text || '')) return null;
  const from = text.slice(0, 2);
  const to = text.slice(2, 4);
  const promotion = text[4] || 'q';
  return (
    game.moves({ verbose: true }).find((m) => m.from === from && m.to === to && (!m.promotion || m.promotion === promotion)) ||
    null
  );
}

function legalDests(game) {
  const dests = new Map();
  for (const m of game.moves({ verbose: true })) {
    if (!dests.has(m.from)) dests.set(m.from, []);
    if (!dests.get(m.from).includes(m.to)) dests.get(m.from).push(m.to);
  }
  return dests;
}

// "12. " before White's move of a ply, "12… " before Black's.
function moveNumberText(ply) {
  const [, turn, , , , number] = state.startFen.split(' ');
  const offset = turn === 'b' ? 1 : 0;
  const full = (Number(number) || 1) + Math.floor((ply + offset) / 2);
  return (ply + offset) % 2 === 0 ? `${full}. ` : `${full}… `;
}

// The line of a search as SAN with move numbers, as far as its moves are legal.
function sanLine(fen, pv) {
  const game = new Chess(fen);
  const words = [];
  for (const text of pv) {
    const move = findMove(game, text);
    if (!move) break;
    const white = game.turn() === 'w';
    if (white || words.length === 0) words.push(`${game.moveNumber()}${white ? '.' : '…'}`);
    words.push(game.move(move).san);
  }
  return words.join(' ');
}

function onUserMove(from, to) {
  const game = gameAt(viewedPlies());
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
    state.game = gameAt(plies);
    state.evals.length = Math.min(state.evals.length, plies);
    state.titles.length = Math.min(state.titles.length, plies);
  }
  state.viewPly = null;
  state.analysisPaused = false;
  if (!playMove(move)) return;
  afterMove();
}

// Plays a move on the game; with a clock, the mover's clock stops.
function playMove(move) {
  if (state.clock && !press(state.clock, now())) {
    onFlag(state.clock.flagged);
    return false;
  }
  state.game.move(move);
  if (state.clock && state.game.isGameOver()) stopClock(state.clock, now());
  return true;
}

function afterMove() {
  positionChanged();
  update();
  if (!gameOver()) follow();
  else if (state.search) startEngine();
}

// ---- game state ------------------------------------------------------------

function gameOver() {
  return state.flagged !== null || state.game.isGameOver();
}

function gameResult() {
  const g = state.game;
  if (state.flagged) {
    const loser = state.flagged;
    const winner = loser === 'w' ? 'b' : 'w';
    if (!canMate(g.fen(), winner)) {
      return { text: `${COLOR_NAME[loser]}'s time is up, but ${COLOR_NAME[winner]} cannot mate: a draw.`, pgn: '1/2-1/2' };
    }
    return { text: `${COLOR_NAME[loser]}'s time is up: ${COLOR_NAME[winner]} wins.`, pgn: winner === 'w' ? '1-0' : '0-1' };
  }
  if (g.isCheckmate()) {
    const winner = g.turn() === 'w' ? 'b' : 'w';
    return { text: `Checkmate: ${COLOR_NAME[winner]} wins.`, pgn: winner === 'w' ? '1-0' : '0-1' };
  }
  if (g.isStalemate()) return { text: 'Draw by stalemate.', pgn: '1/2-1/2' };
  if (g.isThreefoldRepetition()) return { text: 'Draw by threefold repetition.', pgn: '1/2-1/2' };
  if (g.isInsufficientMaterial()) return { text: 'Draw: neither side can mate.', pgn: '1/2-1/2' };
  if (g.isDrawByFiftyMoves()) return { text: 'Draw by the fifty-move rule.', pgn: '1/2-1/2' };
  return null;
}

function clockControl() {
  const value = $('clock-control').value;
  if (!value) return null;
  if (value !== 'custom') return parseControl(value);
  return parseControl(`${$('clock-minutes').value}+${$('clock-increment').value}`);
}

function newGame(fen = DEFAULT_POSITION, loaded = null) {
  if (state.search) startEngine();
  state.game = loaded ?? new Chess(fen);
  state.startFen = fen;
  state.viewPly = null;
  state.evals = [];
  state.titles = [];
  state.shown = null;
  state.flagged = null;
  state.analysisPaused = false;
  cancelPromotion();
  const control = state.analysis ? null : clockControl();
  state.clock = control && !state.game.isGameOver() ? newClock(control, state.game.turn(), now()) : null;
  send('ucinewgame');
  afterMove();
}

function takeBack() {
  if (state.pendingSetup || state.clock) return;
  if (state.search) startEngine();
  state.viewPly = null;
  if (state.analysis) {
    state.game.undo();
  } else {
    // Back to the last position where it was the player's turn.
    do {
      if (!state.game.undo()) break;
    } while (state.game.turn() !== state.userColor && state.game.history().length > 0);
  }
  state.evals.length = Math.min(state.evals.length, livePlies());
  state.titles.length = Math.min(state.titles.length, livePlies());
  state.shown = null;
  state.analysisPaused = false;
  afterMove();
}

// "Stop" cannot reach a search inside the engine: the worker is ended. In a
// game the best move of the last finished depth is played (or a depth-1
// search runs on the fresh engine when none has finished yet); analysis
// keeps its last complete line on show.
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
  startEngine();
  if (search.kind === 'analysis') {
    state.analysisPaused = true;
    update();
    return;
  }
  const move = findMove(state.game, search.complete?.pv?.[0]);
  if (move) {
    onBestMove(search.complete.pv[0], search);
  } else {
    state.search = { ...search, latest: null, complete: null };
    state.shown = state.search;
    send(positionAt(livePlies()));
    send('go depth 1');
    update();
  }
}

function onFlag(color) {
  if (!state.clock) return;
  state.flagged = color;
  stopClock(state.clock, now());
  if (state.search) startEngine();
  cancelPromotion();
  update();
}

function setAnalysis(on) {
  state.analysis = on;
  state.analysisPaused = false;
  if (state.search) startEngine();
  cancelPromotion();
  if (on && state.clock) {
    // Analysis ends a game on the clock: the clocks go.
    state.clock = null;
  }
  update();
  follow();
}

function goTo(plies) {
  const target = Math.max(0, Math.min(livePlies(), plies));
  const next = target === livePlies() ? null : target;
  if (next === state.viewPly) return;
  state.viewPly = next;
  cancelPromotion();
  positionChanged();
  update();
  // Stepping through many positions (a key held down) starts one engine, for the last.
  if (state.analysis) {
    clearTimeout(goTo.timer);
    goTo.timer = setTimeout(follow, 150);
  }
}

function cancelPromotion() {
  if (!state.pendingPromotion) return;
  state.pendingPromotion = null;
  hidePromotion($('promotion'));
}

// ---- set-ups ---------------------------------------------------------------

// The engine has its own checks; a position counts once it has taken it.
function proposeSetup(startFen, game, what) {
  if (state.search) startEngine();
  state.pendingSetup = { startFen, game, what };
  send('ucinewgame');
  send(positionCommand(startFen, game.history({ verbose: true }).map((m) => m.lan)));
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
  proposeSetup(fen, new Chess(fen), 'FEN');
}

function loadPgn() {
  const text = $('pgn-input').value.trim();
  if (!text) {
    notice('Paste a game in PGN first.');
    return;
  }
  const parsed = new Chess();
  try {
    parsed.loadPgn(text);
  } catch (error) {
    notice(`Not a usable PGN: ${String(error.message || error).split('\n')[0]}`);
    return;
  }
  const moves = parsed.history({ verbose: true });
  const startFen = moves.length ? moves[0].before : parsed.fen();
  // Replayed from its start, so that the moves are this game's own history.
  const game = new Chess(startFen);
  for (const move of moves) game.move(move);
  proposeSetup(startFen, game, 'PGN');
}

function acceptSetup() {
  const { startFen, game } = state.pendingSetup;
  state.pendingSetup = null;
  newGame(startFen, game);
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
  const g = state.game;
  g.setHeader('Event', state.clock ? `Game on the clock (${$('clock-control').selectedOptions[0].text})` : 'Casual game');
  g.setHeader('Site', 'Varnock in the browser');
  g.setHeader('Date', new Date().toISOString().slice(0, 10).replaceAll('-', '.'));
  g.setHeader('White', state.userColor === 'w' ? 'Player' : 'Varnock');
  g.setHeader('Black', state.userColor === 'b' ? 'Player' : 'Varnock');
  g.setHeader('Result', gameResult()?.pgn || '*');
  if (state.flagged) g.setHeader('Termination', 'time forfeit');
  return g.pgn();
}

// ---- drawing ---------------------------------------------------------------

let board;

function drawBoard() {
  const plies = viewedPlies();
  const game = gameAt(plies);
  const live = plies === livePlies();
  const free = !state.pendingPromotion && !state.pendingSetup && !game.isGameOver();
  let color;
  if (state.analysis) color = free ? game.turn() : undefined;
  else if (live && free && !gameOver() && !state.search && game.turn() === state.userColor) color = state.userColor;
  const history = game.history({ verbose: true });
  const last = history[history.length - 1];
  // The engine's best move, as an arrow, when the board shows its position.
  const shown = state.shown;
  const best = shown?.complete?.pv?.[0];
  const arrow = best && shown.fen === game.fen() && findMove(game, best) ? best : '';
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
    drawable: { autoShapes: arrow ? [{ orig: arrow.slice(0, 2), dest: arrow.slice(2, 4), brush: 'green' }] : [] },
  });
  document.body.dataset.arrow = arrow;
}

function update() {
  const g = state.game;
  const plies = viewedPlies();
  const live = plies === livePlies();
  const over = gameOver();
  const userTurn = !state.analysis && g.turn() === state.userColor && !state.search && !over;
  drawBoard();

  const result = gameResult();
  let status;
  const viewing = live ? '' : `Move ${plies} of ${livePlies()} on the board (→ or End: the game). `;
  if (state.pendingSetup) status = 'Varnock is looking at the position…';
  else if (state.analysis) {
    const shownGame = gameAt(plies);
    const end = shownGame.isCheckmate() ? 'Checkmate.' : shownGame.isGameOver() ? 'The game is over here.' : '';
    const idle = state.analysisPaused ? 'stopped; a move or Go on resumes it.' : 'finished.';
    status = `${viewing}Analysis: ${end || (state.search ? 'Varnock is analysing…' : idle)}`;
  } else if (result && live) status = result.text;
  else if (state.search) status = `${viewing}Varnock is thinking…`;
  else if (userTurn) status = `${viewing}${live ? `Your move (${COLOR_NAME[state.userColor]}).` : 'Your move waits.'}`;
  else status = result ? `${viewing}${result.text}` : `${viewing}Waiting for Varnock.`;
  if (!state.analysis && !result && live && g.inCheck()) status = `Check. ${status}`;
  $('status').textContent = status;
  document.body.dataset.state = state.analysis
    ? state.search
      ? 'analysing'
      : 'analysis'
    : result
      ? 'over'
      : state.search
        ? 'thinking'
        : userTurn
          ? 'your-move'
          : 'waiting';
  document.body.dataset.view = String(plies);

  const searching = state.search !== null;
  $('indicator').classList.toggle('active', searching);
  $('engine-state').textContent = searching
    ? state.search.kind === 'analysis'
      ? 'Varnock is analysing'
      : 'Varnock is thinking'
    : 'Varnock';
  const stop = $('stop');
  const canResume = state.analysis && state.analysisPaused;
  stop.disabled = !searching && !canResume;
  stop.textContent = canResume && !searching ? 'Go on' : 'Stop';
  stop.title = state.analysis ? 'Stop or go on with the analysis' : 'Play the best move found so far';
  $('take-back').disabled = livePlies() === 0 || !!state.pendingSetup || !!state.clock;
  $('custom-clock').hidden = $('clock-control').value !== 'custom';
  $('strength').hidden = !!$('clock-control').value;
  if (document.activeElement !== $('fen')) $('fen').value = gameAt(plies).fen();
  $('nav-start').disabled = plies === 0;
  $('nav-back').disabled = plies === 0;
  $('nav-forward').disabled = live;
  $('nav-live').disabled = live;

  showInfo();
  drawMoves();
  drawClocks();
  drawGraphNow();
}

function showInfo() {
  const shown = state.shown;
  const info = shown?.latest;
  const complete = shown?.complete;
  const whiteToMove = shown ? shown.fen.split(' ')[1] === 'w' : true;
  const set = (id, text) => {
    if ($(id).textContent !== text) $(id).textContent = text;
  };
  set('info-depth', info ? `${info.depth}${info.seldepth ? `/${info.seldepth}` : ''}` : '–');
  set('info-score', complete?.score ? formatScore(complete.score, whiteToMove) : '–');
  set('info-nodes', info?.nodes !== undefined ? info.nodes.toLocaleString('en-US') : '–');
  let rate = null;
  if (info?.nps !== undefined) rate = info.nps / 1000;
  else if (info?.nodes !== undefined && info?.time !== undefined) rate = info.nodes / Math.max(info.time, 1);
  set('info-speed', rate === null ? '–' : `${Math.round(rate).toLocaleString('en-US')} kN/s`);
  const line = complete?.pv ? sanLine(shown.fen, complete.pv) : '';
  set('info-best', line ? line.split(' ')[1] : '–');
  set('info-line', line);
}

function drawMoves() {
  const list = $('moves');
  const history = state.game.history();
  const viewed = viewedPlies();
  // Rebuilt only when the moves change; the viewed one is marked in place.
  const key = history.join(' ') + '|' + state.startFen;
  if (list.dataset.key !== key) {
    list.dataset.key = key;
    list.replaceChildren();
    let item = null;
    history.forEach((san, i) => {
      const number = moveNumberText(i);
      if (number.endsWith('. ') || item === null) {
        item = document.createElement('li');
        item.value = Number.parseInt(number, 10);
        if (!number.endsWith('. ')) item.append(span('…', 'skip'));
        list.append(item);
      }
      const button = span(san, 'san', 'button');
      button.type = 'button';
      button.dataset.ply = String(i + 1);
      item.append(button);
    });
  }
  let current = null;
  for (const button of list.querySelectorAll('.san')) {
    const on = Number(button.dataset.ply) === viewed;
    button.classList.toggle('current', on);
    if (on) {
      button.setAttribute('aria-current', 'true');
      current = button;
    } else button.removeAttribute('aria-current');
  }
  // Scrolls the list alone (scrollIntoView would move the whole page too).
  if (current) {
    const top = current.offsetTop;
    const bottom = top + current.offsetHeight;
    if (top < list.scrollTop) list.scrollTop = top;
    else if (bottom > list.scrollTop + list.clientHeight) list.scrollTop = bottom - list.clientHeight;
  } else if (viewed === 0) list.scrollTop = 0;
}

function drawClocks() {
  const clock = state.clock;
  const bottom = state.orientation === 'white' ? 'w' : 'b';
  // A clock shown or hidden above the board moves it: the board must learn
  // where its squares now are.
  const layout = clock ? bottom : '';
  const moved = layout !== drawClocks.layout;
  drawClocks.layout = layout;
  $('play').classList.toggle('clocked', !!clock);
  for (const color of ['w', 'b']) {
    const face = $(`clock-${color}`);
    face.hidden = !clock;
    if (!clock) continue;
    face.classList.toggle('bottom', color === bottom);
    const who = state.analysis ? COLOR_NAME[color] : color === state.userColor ? `You (${COLOR_NAME[color]})` : `Varnock (${COLOR_NAME[color]})`;
    face.querySelector('.who').textContent = who;
    const left = remaining(clock, color, now());
    face.querySelector('.time').textContent = formatClock(left);
    face.dataset.ms = String(Math.round(left));
    face.classList.toggle('running', clock.since !== null && !clock.flagged && clock.turn === color);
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

function span(text, className, tag = 'span') {
  const element = document.createElement(tag);
  element.className = className;
  element.textContent = text;
  return element;
}

function log(line) {
  const pre = $('log');
  const lines = pre.textContent ? pre.textContent.split('\n') : [];
  lines.push(line);
  pre.textContent = lines.slice(-LOG_LINES).join('\n');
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

function wireControls() {
  for (let d = 1; d <= MAX_DEPTH; d++) $('depth').append(new Option(String(d), String(d), d === 6, d === 6));
  LEVEL_NODES.forEach((nodes, i) => {
    const text = `${i + 1} (${nodes.toLocaleString('en-US')} nodes)`;
    $('level').append(new Option(text, String(i + 1), i === 5, i === 5));
  });
  $('mode').addEventListener('change', () => {
    const mode = $('mode').value;
    $('depth-label').hidden = mode !== 'depth';
    $('time-label').hidden = mode !== 'time';
    $('level-label').hidden = mode !== 'nodes';
  });
  $('analysis').addEventListener('change', () => setAnalysis($('analysis').checked));
  $('side').addEventListener('change', () => {
    state.userColor = $('side').value;
    state.orientation = state.userColor === 'w' ? 'white' : 'black';
    if (state.search?.kind === 'play') startEngine();
    positionChanged();
    update();
    if (!state.analysis && !gameOver()) think();
  });
  const clockChanged = () => {
    // The control takes effect with the next game, or at once before the first move.
    if (livePlies() === 0 && !state.analysis) newGame(state.startFen, state.game);
    else update();
  };
  $('clock-control').addEventListener('change', clockChanged);
  $('clock-minutes').addEventListener('change', clockChanged);
  $('clock-increment').addEventListener('change', clockChanged);
  $('new-game').addEventListener('click', () => newGame());
  $('take-back').addEventListener('click', takeBack);
  $('flip').addEventListener('click', () => {
    state.orientation = state.orientation === 'white' ? 'black' : 'white';
    cancelPromotion();
    update();
  });
  $('stop').addEventListener('click', stopThinking);
  $('setup').addEventListener('click', setupFromFen);
  $('fen').addEventListener('keydown', (event) => {
    if (event.key === 'Enter') setupFromFen();
  });
  $('copy-fen').addEventListener('click', () => copyText(gameAt(viewedPlies()).fen(), 'FEN'));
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
  document.addEventListener('keydown', (event) => {
    if (event.altKey || event.ctrlKey || event.metaKey) return;
    if (event.target.closest?.('input, textarea, select, [contenteditable]')) return;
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
    if (!state.clock || state.clock.since === null) return;
    const flag = checkFlag(state.clock, now());
    if (flag && state.flagged === null) onFlag(flag);
    else drawClocks();
  }, 100);
}

async function main() {
  if (location.protocol === 'file:') {
    // Browsers run no worker and fetch nothing from a page opened from disk.
    $('status').textContent =
      'Opened from disk, the page cannot start its engine: serve this folder (e.g. node web/tools/serve.mjs FOLDER 8080, or python3 -m http.server) and open it over http://.';
    document.body.dataset.engine = 'needs-server';
    return;
  }
  board = Chessground($('board'), {
    orientation: 'white',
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
}

// The theme at once, the rest once the page is there.
applyTheme();
if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', main);
else main();
