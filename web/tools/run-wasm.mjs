#!/usr/bin/env node
// Runs the WebAssembly engine under Node as the native program runs:
//   node run-wasm.mjs BUILD/varnock.js [bench|perft|movegentest|eval ARGS...]
// With no command it speaks the protocol on standard input and output through
// the same entry the browser worker uses, one line at a time.
import { createRequire } from 'node:module';
import { existsSync, readFileSync, writeSync } from 'node:fs';
import { basename, dirname, resolve } from 'node:path';
import { createInterface } from 'node:readline';
import { sendLine } from '../src/line.js';

const [jsPath, ...args] = process.argv.slice(2);
if (!jsPath) {
  process.stderr.write('usage: run-wasm.mjs VARNOCK_JS [COMMAND ARGS...]\n');
  process.exit(2);
}
const createVarnock = createRequire(import.meta.url)(resolve(jsPath));
const out = (fd) => (text) => writeSync(fd, text + '\n');

const engine = await createVarnock({
  // Handing the module its binary keeps the loader from fetching it.
  wasmBinary: readFileSync(resolve(dirname(jsPath), 'varnock.wasm')),
  print: out(1),
  printErr: out(2),
});

if (args.length > 0) {
  // The suite file is read from the engine's own (in-memory) file system.
  if (args[0] === 'movegentest') {
    const file = args[1] || (existsSync('perfttests.txt') ? 'perfttests.txt' : 'data/perfttests.txt');
    if (existsSync(file)) engine.FS.writeFile(basename(file), readFileSync(file));
    if (args[1]) args[1] = basename(file);
  }
  process.exit(engine.callMain(args));
}

const lines = createInterface({ input: process.stdin, crlfDelay: Infinity });
for await (const line of lines) {
  const alive = sendLine(engine, line);
  if (alive === null) process.stderr.write('a line too long for the engine\'s memory\n');
  if (alive !== 1) process.exit(1);
}
process.exit(1);
