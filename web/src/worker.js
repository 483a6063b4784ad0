// The engine's worker. The page sends {module} once (the compiled WebAssembly),
// then one protocol line per message. Every line the engine prints comes back
// at once, so info lines arrive while a search still runs; the page stops one
// through a flag in shared memory, which the engine reads. When the engine
// ends (quit, a refused line), the page is told why and starts another worker.
/* global createVarnock */
import { sendLine } from './line.js';

let engine = null;
let ended = false;
const pending = [];
let lastError = '';
// The page's stop flag (shared memory) and the number of the search running.
let stopFlag = null;
let search = 0;

function end(line) {
  ended = true;
  postMessage({ type: 'exit', line, reason: lastError || 'the engine ended' });
}

function run(line, number) {
  if (ended) return;
  if (number !== undefined) search = number;
  lastError = '';
  let alive = 0;
  try {
    alive = sendLine(engine, line);
    if (alive === null) lastError = "a line too long for the engine's memory";
  } catch (error) {
    lastError = String((error && error.message) || error);
  }
  if (!alive) end(line);
}

function start(module, flag) {
  stopFlag = flag || null;
  createVarnock({
    // Read by the engine's stop test every thousand nodes or so.
    pageStopRequested: () => (stopFlag !== null && Atomics.load(stopFlag, 0) >= search ? 1 : 0),
    print: (line) => postMessage({ type: 'line', line }),
    printErr: (line) => {
      lastError = line;
      postMessage({ type: 'stderr', line });
    },
    // The page compiled the binary once; no worker fetches it again.
    instantiateWasm(imports, receive) {
      WebAssembly.instantiate(module, imports).then(
        (instance) => receive(instance, module),
        (error) => {
          lastError = String((error && error.message) || error);
          end('');
        },
      );
      return {};
    },
  }).then(
    (instance) => {
      engine = instance;
      if (!engine._varnock_start()) return end('');
      postMessage({ type: 'ready' });
      while (pending.length > 0 && !ended) run(...pending.shift());
    },
    (error) => {
      lastError = String((error && error.message) || error);
      end('');
    },
  );
}

self.onmessage = (event) => {
  const message = event.data;
  if (message.type === 'module') start(message.module, message.stopFlag);
  else if (message.type === 'line') {
    if (engine) run(message.line, message.search);
    else pending.push([message.line, message.search]);
  }
};
