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
export class Engine {
  constructor(files, { onLine, onExit, onReady }) {
    this.worker = new Worker(files.url);
    this.alive = true;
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
    this.worker.postMessage({ type: 'module', module: files.module });
  }

  send(line) {
    if (this.alive) this.worker.postMessage({ type: 'line', line });
  }

  terminate() {
    this.alive = false;
    this.worker.terminate();
  }
}

// Reads an info line: depth, score (cp from the side to move, or mate in
// moves), nodes, time and the first move of the line.
export function parseInfo(line) {
  const tokens = line.trim().split(/\s+/);
  if (tokens[0] !== 'info') return null;
  const info = {};
  for (let i = 1; i < tokens.length; i++) {
    const token = tokens[i];
    if (token === 'depth') info.depth = Number(tokens[++i]);
    else if (token === 'nodes') info.nodes = Number(tokens[++i]);
    else if (token === 'time') info.time = Number(tokens[++i]);
    else if (token === 'score') {
      const kind = tokens[++i];
      const value = Number(tokens[++i]);
      if (kind === 'cp') info.score = { cp: value };
      else if (kind === 'mate') info.score = { mate: value };
    } else if (token === 'pv') {
      info.pv = tokens.slice(i + 1);
      break;
    }
  }
  return info.depth === undefined ? null : info;
}

// A centipawn score this close to the mate bound is a mate.
const MATE_BOUND = 16000;
const MATE_RANGE = 1000;

// The score as a signed number of plies to mate (positive: the side to move
// mates), or null when it is no mate.
export function matePlies(score) {
  if (score.mate !== undefined) return score.mate > 0 ? 2 * score.mate - 1 : -2 * score.mate;
  if (Math.abs(score.cp) >= MATE_BOUND - MATE_RANGE && Math.abs(score.cp) <= MATE_BOUND) {
    return Math.sign(score.cp) * (MATE_BOUND - Math.abs(score.cp));
  }
  return null;
}
