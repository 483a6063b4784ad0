// Runs Varnock in a Web Worker and speaks UCI with it. The worker's files are
// fetched once; every later engine starts from memory, so a fresh engine
// needs no network.

export async function loadEngineFiles(base = '.') {
  const [loader, worker, module] = await Promise.all([
    fetch(`${base}/varnock.js`).then(text),
    fetch(`${base}/worker.js`).then(text),
    WebAssembly.compileStreaming
      ? WebAssembly.compileStreaming(fetch(`${base}/varnock.wasm`))
      : fetch(`${base}/varnock.wasm`).then(bytes).then((b) => WebAssembly.compile(b)),
  ]);
  const url = URL.createObjectURL(new Blob([loader, '\n', worker], { type: 'text/javascript' }));
  return { url, module };
}

function text(response) {
  if (!response.ok) throw new Error(`${response.url}: ${response.status}`);
  return response.text();
}

function bytes(response) {
  if (!response.ok) throw new Error(`${response.url}: ${response.status}`);
  return response.arrayBuffer();
}

// One engine process: lines in, lines out. onLine(line) for every reply,
// onExit(reason, line) when the engine has ended by itself. Lines sent
// before the engine has loaded wait in the worker.
//
// canStop: the page is cross-origin isolated, so it shares a flag with the
// worker that the engine's stop test reads: stop() ends the running search
// (and any sent before it) while the engine and its table live on. Without
// it the engine hears nothing while it searches, and the page must end the
// worker instead. Each go is numbered; the flag holds the number of the last
// search to stop, so a later go is never stopped by an earlier stop.
export const canShareMemory = () => globalThis.crossOriginIsolated === true && typeof SharedArrayBuffer === 'function';

export class Engine {
  constructor(files, { onLine, onExit, onReady }) {
    this.worker = new Worker(files.url);
    this.alive = true;
    this.searches = 0;
    this.stopFlag = canShareMemory() ? new Int32Array(new SharedArrayBuffer(4)) : null;
    this.canStop = this.stopFlag !== null;
    this.worker.onmessage = (event) => {
      if (!this.alive) return;
      const message = event.data;
      if (message.type === 'line') onLine(message.line);
      else if (message.type === 'ready') onReady?.();
      else if (message.type === 'exit') {
        this.terminate();
        onExit(message.reason, message.line);
      }
    };
    this.worker.onerror = (event) => {
      event.preventDefault();
      if (!this.alive) return;
      this.terminate();
      onExit(event.message || 'the engine failed', '');
    };
    this.worker.postMessage({ type: 'module', module: files.module, stopFlag: this.stopFlag });
  }

  send(line) {
    if (!this.alive) return;
    const search = /^\s*go(\s|$)/.test(line) ? ++this.searches : undefined;
    this.worker.postMessage({ type: 'line', line, search });
  }

  // Stops every search sent so far; false when this engine cannot.
  stop() {
    if (!this.canStop || !this.alive) return false;
    Atomics.store(this.stopFlag, 0, this.searches);
    return true;
  }

  terminate() {
    this.alive = false;
    this.worker.terminate();
  }
}

// Reads an info line: depth, seldepth, multipv (the line's rank), score (cp from the side to move, or
// mate in moves; bound: 'lower' or 'upper' when the score is only a bound),
// wdl (the win, draw and loss chances per mille, the side to move's),
// nodes, nps, time, hashfull and the line (every move after pv). Lines
// without a depth (strings, currmove reports) give null.
export function parseInfo(line) {
  const tokens = line.trim().split(/\s+/);
  if (tokens[0] !== 'info') return null;
  const info = {};
  const numbers = { depth: 'depth', seldepth: 'seldepth', multipv: 'multipv', nodes: 'nodes', nps: 'nps', time: 'time', hashfull: 'hashfull' };
  for (let i = 1; i < tokens.length; i++) {
    const token = tokens[i];
    if (token in numbers) {
      const value = Number(tokens[++i]);
      if (Number.isFinite(value)) info[numbers[token]] = value;
    } else if (token === 'score') {
      const kind = tokens[++i];
      const value = Number(tokens[++i]);
      if (!Number.isFinite(value)) continue;
      if (kind === 'cp') info.score = { cp: value };
      else if (kind === 'mate') info.score = { mate: value };
      if (info.score && (tokens[i + 1] === 'lowerbound' || tokens[i + 1] === 'upperbound')) {
        info.score.bound = tokens[++i] === 'lowerbound' ? 'lower' : 'upper';
      }
    } else if (token === 'wdl') {
      const chances = tokens.slice(i + 1, i + 4).map(Number);
      if (chances.length === 3 && chances.every(Number.isInteger)) info.wdl = chances;
      i += 3;
    } else if (token === 'pv') {
      info.pv = tokens.slice(i + 1).filter((move) => /^[a-h][1-8][a-h][1-8][nbrq]?$/.test(move));
      break;
    } else if (token === 'string') {
      break;
    }
  }
  return info.depth === undefined ? null : info;
}

// Reads "option name N type T [default D] [min A] [max B] [var V]...": {name,
// type, default, min, max}, or null for another line. A name may hold spaces.
export function parseOption(line) {
  const match = /^option name (.+?) type (\S+)(.*)$/.exec(line.trim());
  if (!match) return null;
  const option = { name: match[1], type: match[2] };
  const words = match[3].trim().split(/\s+/);
  for (let i = 0; i < words.length - 1; i++) {
    if (words[i] === 'default' && option.default === undefined) option.default = words[i + 1];
    else if ((words[i] === 'min' || words[i] === 'max') && Number.isFinite(Number(words[i + 1]))) {
      option[words[i]] = Number(words[i + 1]);
    }
  }
  return option;
}

// The setoption lines that bring the options sent so far (sent: name ->
// value, updated) to those wanted; an option already so is not sent again.
export function optionLines(sent, wanted) {
  const lines = [];
  for (const [name, value] of Object.entries(wanted)) {
    const text = String(value);
    if (sent[name] === text) continue;
    sent[name] = text;
    lines.push(`setoption name ${name} value ${text}`);
  }
  return lines;
}

// Reads "bestmove X [ponder Y]": {move, ponder}, or null for another line.
export function parseBestMove(line) {
  const tokens = line.trim().split(/\s+/);
  if (tokens[0] !== 'bestmove' || tokens.length < 2) return null;
  const ponder = tokens[2] === 'ponder' ? tokens[3] : undefined;
  return { move: tokens[1], ponder };
}

// A centipawn score this close to the mate bound is a mate (the engine's
// older form of a mate score: 16000 less the plies to mate).
const MATE_BOUND = 16000;
const MATE_RANGE = 1000;

// The score as a signed number of plies to mate (positive: the side to move
// mates), or null when it is no mate.
export function matePlies(score) {
  if (score.mate !== undefined) return score.mate > 0 ? 2 * score.mate - 1 : -2 * Math.abs(score.mate);
  if (Math.abs(score.cp) >= MATE_BOUND - MATE_RANGE && Math.abs(score.cp) <= MATE_BOUND) {
    return Math.sign(score.cp) * (MATE_BOUND - Math.abs(score.cp));
  }
  return null;
}

// The score from White's view: "+0.35", "-1.20", or "#3" / "#-2" for a mate
// in moves (negative: Black mates).
export function formatScore(score, whiteToMove) {
  const sign = whiteToMove ? 1 : -1;
  const plies = matePlies(score);
  if (plies !== null) {
    const moves = plies > 0 ? Math.ceil(plies / 2) : -Math.ceil(-plies / 2);
    return `#${sign * moves}`;
  }
  const pawns = (sign * score.cp) / 100;
  return `${pawns > 0 ? '+' : ''}${pawns.toFixed(2)}`;
}

// Pawns from White's view, clamped to ±limit; a mate sits beyond, at
// ±(limit + 1), in the graph's mate band.
export function scorePawns(score, whiteToMove, limit) {
  const sign = whiteToMove ? 1 : -1;
  const plies = matePlies(score);
  if (plies !== null) return sign * Math.sign(plies) * (limit + 1);
  return Math.max(-limit, Math.min(limit, (sign * score.cp) / 100));
}
