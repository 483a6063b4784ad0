// The page: a board to play Varnock on, what it thinks, the game's moves.
import { Chessground } from 'chessground';
import { Chess, validateFen, DEFAULT_POSITION } from 'chess.js';
import { Engine, loadEngineFiles, parseInfo, matePlies } from './engine.js';
import { drawGraph } from './graph.js';
import './style.css';

const $ = (id) => document.getElementById(id);
const COLOR_NAME = { w: 'White', b: 'Black' };
const MAX_DEPTH = 16;
const LOG_LINES = 400;

const state = {
  game: new Chess(),
  startFen: DEFAULT_POSITION,
  userColor: 'w',
  orientation: 'white',
  // Varnock's score (pawns, White's view; ±Infinity-free, mates clamped) after each of its moves, by ply.
  evals: [],
  thinking: false,
  searchId: 0,
  lastInfo: null,
  engine: null,
  engineStarts: 0,
  files: null,
  // A position set up from a FEN waits for the engine's word before it counts.
  pendingSetup: null,
  pendingPromotion: null,
};

// ---- the engine ------------------------------------------------------------

function startEngine() {
  state.engine?.terminate();
  state.thinking = false;
  state.lastInfo = null;
  state.engineStarts += 1;
  document.body.dataset.engineStarts = String(state.engineStarts);
  document.body.dataset.engine = 'starting';
  const engine = new Engine(state.files, {
    onLine: (line) => onEngineLine(engine, line),
    onExit: (reason, line) => onEngineExit(engine, reason, line),
  });
  state.engine = engine;
  engine.send('uci');
  engine.send('isready');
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
    if (info && state.thinking) showInfo(info);
  } else if (line.startsWith('bestmove ')) {
    if (state.thinking) onBestMove(line.split(/\s+/)[1]);
  }
  update();
}

function onEngineExit(engine, reason, line) {
  if (engine !== state.engine) return;
  log(`(engine ended after "${line}": ${reason})`);
  const wasThinking = state.thinking;
  const refusedSetup = state.pendingSetup !== null;
  state.pendingSetup = null;
  startEngine();
  if (refusedSetup) {
    notice(`Varnock cannot play this position: ${reason}. The game goes on as it was, with a fresh engine.`);
  } else {
    notice(`Varnock stopped (${reason}); a fresh engine has started.`);
  }
  update();
  // The position of the game goes to the new engine with its next search.
  if (wasThinking || refusedSetup) think();
}

function searchCommand() {
  if ($('mode').value === 'depth') return `go depth ${Number($('depth').value)}`;
  return `go movetime ${Number($('movetime').value)}`;
}

function positionCommand() {
  const moves = state.game.history({ verbose: true }).map((m) => m.lan);
  const base = state.startFen === DEFAULT_POSITION ? 'position startpos' : `position fen ${state.startFen}`;
  return moves.length ? `${base} moves ${moves.join(' ')}` : base;
}

function think() {
  if (gameOver() || state.game.turn() === state.userColor) return;
  state.thinking = true;
  state.searchId += 1;
  state.lastInfo = null;
  clearInfo();
  state.engine.send(positionCommand());
  state.engine.send(searchCommand());
  update();
}

function showInfo(info) {
  state.lastInfo = info;
  const whiteToMove = state.game.turn() === 'w';
  $('info-depth').textContent = String(info.depth);
  if (info.score) $('info-score').textContent = formatScore(info.score, whiteToMove);
  if (info.nodes !== undefined) $('info-nodes').textContent = info.nodes.toLocaleString('en-US');
  if (info.nodes !== undefined && info.time !== undefined) {
    const rate = info.nodes / Math.max(info.time, 1);
    $('info-speed').textContent = `${Math.round(rate).toLocaleString('en-US')} kN/s`;
  }
  const best = info.pv?.[0] && findMove(info.pv[0]);
  $('info-best').textContent = best ? best.san : '–';
}

function clearInfo() {
  for (const id of ['info-depth', 'info-score', 'info-nodes', 'info-speed', 'info-best']) $(id).textContent = '–';
}

function onBestMove(text) {
  state.thinking = false;
  const move = findMove(text);
  if (!move) {
    notice(`Varnock answered "${text}", which is no legal move here.`);
    return;
  }
  const ply = state.game.history().length;
  state.game.move(move);
  if (state.lastInfo?.score) state.evals[ply] = graphValue(state.lastInfo.score, move.color === 'w');
  afterMove();
}

// ---- scores ----------------------------------------------------------------

// The score in pawns from White's view, e.g. "+0.35", or "#3" / "#-2" for a mate.
function formatScore(score, whiteToMove) {
  const sign = whiteToMove ? 1 : -1;
  const plies = matePlies(score);
  if (plies !== null) return `#${sign * (plies > 0 ? Math.ceil(plies / 2) : -Math.ceil(-plies / 2))}`;
  const pawns = (sign * score.cp) / 100;
  return `${pawns > 0 ? '+' : ''}${pawns.toFixed(2)}`;
}

// Pawns from White's view for the graph; a mate sits at the edge.
const GRAPH_LIMIT = 8;
function graphValue(score, whiteToMove) {
  const sign = whiteToMove ? 1 : -1;
  const plies = matePlies(score);
  if (plies !== null) return sign * Math.sign(plies) * GRAPH_LIMIT;
  return Math.max(-GRAPH_LIMIT, Math.min(GRAPH_LIMIT, (sign * score.cp) / 100));
}

// ---- moves -----------------------------------------------------------------

// The legal move of a coordinate text such as e2e4 or e7e8q; without a
// promotion letter a promotion is taken as a queen's.
function findMove(text) {
  if (!/^[a-h][1-8][a-h][1-8][nbrq]?$/.test(text)) return null;
  const from = text.slice(0, 2);
  const to = text.slice(2, 4);
  const promotion = text[4] || 'q';
  return (
    state.game
      .moves({ verbose: true })
      .find((m) => m.from === from && m.to === to && (!m.promotion || m.promotion === promotion)) || null
  );
}

function legalDests() {
  const dests = new Map();
  for (const m of state.game.moves({ verbose: true })) {
    if (!dests.has(m.from)) dests.set(m.from, []);
    if (!dests.get(m.from).includes(m.to)) dests.get(m.from).push(m.to);
  }
  return dests;
}

function onUserMove(from, to) {
  const candidates = state.game.moves({ verbose: true }).filter((m) => m.from === from && m.to === to);
  if (candidates.length === 0) return update();
  if (candidates.length > 1) {
    state.pendingPromotion = { from, to };
    $('promotion').hidden = false;
    return update();
  }
  playUserMove(candidates[0]);
}

function playUserMove(move) {
  state.game.move(move);
  afterMove();
}

function afterMove() {
  update();
  if (!gameOver()) think();
}

// ---- game state ------------------------------------------------------------

function gameOver() {
  return state.game.isGameOver();
}

function gameResult() {
  const g = state.game;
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

function newGame(fen = DEFAULT_POSITION) {
  if (state.thinking) startEngine();
  state.game = new Chess(fen);
  state.startFen = fen;
  state.evals = [];
  state.pendingPromotion = null;
  $('promotion').hidden = true;
  state.engine.send('ucinewgame');
  clearInfo();
  afterMove();
}

function takeBack() {
  if (state.pendingSetup) return;
  if (state.thinking) startEngine();
  // Back to the last position where it was the player's turn.
  do {
    if (!state.game.undo()) break;
  } while (state.game.turn() !== state.userColor && state.game.history().length > 0);
  state.evals.length = Math.min(state.evals.length, state.game.history().length);
  update();
  if (state.game.turn() !== state.userColor) think();
}

// "Stop" cannot reach a search inside the engine: the worker is ended and
// the best move of the last finished depth is played, or a depth-1 search
// runs on the fresh engine when none has finished yet.
function stopThinking() {
  if (!state.thinking) return;
  const info = state.lastInfo;
  startEngine();
  const move = info?.pv?.[0] && findMove(info.pv[0]);
  if (move) {
    const ply = state.game.history().length;
    state.game.move(move);
    if (info.score) state.evals[ply] = graphValue(info.score, move.color === 'w');
    afterMove();
  } else {
    state.thinking = true;
    state.engine.send(positionCommand());
    state.engine.send('go depth 1');
    update();
  }
}

function setupFromFen() {
  const fen = $('fen').value.trim().replace(/\s+/g, ' ');
  const check = validateFen(fen);
  if (!check.ok) {
    notice(`Not a usable FEN: ${check.error}`);
    return;
  }
  if (state.thinking) startEngine();
  // The engine has its own checks; the position counts once it has taken it.
  state.pendingSetup = fen;
  state.engine.send('ucinewgame');
  state.engine.send(`position fen ${fen}`);
  state.engine.send('isready');
  update();
}

function acceptSetup() {
  const fen = state.pendingSetup;
  state.pendingSetup = null;
  notice('');
  newGame(fen);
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
  g.setHeader('Event', 'Casual game');
  g.setHeader('Site', 'Varnock in the browser');
  g.setHeader('Date', new Date().toISOString().slice(0, 10).replaceAll('-', '.'));
  g.setHeader('White', state.userColor === 'w' ? 'Player' : 'Varnock');
  g.setHeader('Black', state.userColor === 'b' ? 'Player' : 'Varnock');
  g.setHeader('Result', gameResult()?.pgn || '*');
  return g.pgn();
}

// ---- drawing ---------------------------------------------------------------

let board;

function update() {
  const g = state.game;
  const userTurn = g.turn() === state.userColor && !state.thinking && !gameOver();
  const canMove = userTurn && !state.pendingPromotion && !state.pendingSetup;
  const history = g.history({ verbose: true });
  const last = history[history.length - 1];
  board.set({
    fen: g.fen(),
    orientation: state.orientation,
    turnColor: g.turn() === 'w' ? 'white' : 'black',
    check: g.inCheck(),
    lastMove: last ? [last.from, last.to] : undefined,
    movable: {
      free: false,
      color: canMove ? (state.userColor === 'w' ? 'white' : 'black') : undefined,
      dests: canMove ? legalDests() : new Map(),
    },
  });

  const result = gameResult();
  let status;
  if (result) status = result.text;
  else if (state.pendingSetup) status = 'Varnock is looking at the position…';
  else if (state.thinking) status = 'Varnock is thinking…';
  else if (userTurn) status = `Your move (${COLOR_NAME[state.userColor]}).`;
  else status = 'Waiting for Varnock.';
  if (!result && g.inCheck()) status = `Check. ${status}`;
  $('status').textContent = status;
  document.body.dataset.state = result ? 'over' : state.thinking ? 'thinking' : userTurn ? 'your-move' : 'waiting';

  $('indicator').classList.toggle('active', state.thinking);
  $('engine-state').textContent = state.thinking ? 'Varnock is thinking' : 'Varnock';
  $('stop').disabled = !state.thinking;
  $('take-back').disabled = history.length === 0 || !!state.pendingSetup;
  if (document.activeElement !== $('fen')) $('fen').value = g.fen();

  drawMoves(history);
  drawGraph($('graph'), state.evals, history.length, GRAPH_LIMIT);
}

function drawMoves(history) {
  const list = $('moves');
  list.replaceChildren();
  const startMoveNumber = Number(state.startFen.split(' ')[5]) || 1;
  const blackFirst = state.startFen.split(' ')[1] === 'b';
  let item = null;
  history.forEach((move, i) => {
    if (move.color === 'w' || item === null) {
      item = document.createElement('li');
      item.value = startMoveNumber + Math.floor((i + (blackFirst ? 1 : 0)) / 2);
      if (move.color === 'b') item.append(span('…', 'skip'));
      list.append(item);
    }
    item.append(span(move.san, 'san'));
  });
  list.lastElementChild?.scrollIntoView?.({ block: 'nearest' });
}

function span(text, className) {
  const element = document.createElement('span');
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

// ---- start -----------------------------------------------------------------

function wireControls() {
  for (let d = 1; d <= MAX_DEPTH; d++) $('depth').append(new Option(String(d), String(d), d === 6, d === 6));
  $('mode').addEventListener('change', () => {
    const depth = $('mode').value === 'depth';
    $('depth-label').hidden = !depth;
    $('time-label').hidden = depth;
  });
  $('side').addEventListener('change', () => {
    state.userColor = $('side').value;
    state.orientation = state.userColor === 'w' ? 'white' : 'black';
    if (state.thinking) startEngine();
    update();
    if (!gameOver()) think();
  });
  $('new-game').addEventListener('click', () => newGame());
  $('take-back').addEventListener('click', takeBack);
  $('flip').addEventListener('click', () => {
    state.orientation = state.orientation === 'white' ? 'black' : 'white';
    update();
  });
  $('stop').addEventListener('click', stopThinking);
  $('setup').addEventListener('click', setupFromFen);
  $('fen').addEventListener('keydown', (event) => {
    if (event.key === 'Enter') setupFromFen();
  });
  $('copy-fen').addEventListener('click', () => copyText(state.game.fen(), 'FEN'));
  $('copy-pgn').addEventListener('click', () => copyText(pgnText(), 'PGN'));
  for (const button of $('promotion').querySelectorAll('button')) {
    button.addEventListener('click', () => {
      const { from, to } = state.pendingPromotion;
      state.pendingPromotion = null;
      $('promotion').hidden = true;
      playUserMove({ from, to, promotion: button.dataset.piece });
    });
  }
}

async function main() {
  board = Chessground($('board'), {
    orientation: 'white',
    movable: { free: false, showDests: true, events: { after: onUserMove } },
    premovable: { enabled: false },
    draggable: { showGhost: true },
    animation: { duration: 150 },
  });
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

main();
