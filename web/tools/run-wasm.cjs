#!/usr/bin/env node
// Runs the WebAssembly engine under Node as the native program runs:
//   node run-wasm.cjs BUILD/varnock.js [bench|perft|movegentest|eval ARGS...]
// With no command it speaks the protocol on standard input and output through
// the same entry the browser worker uses, one line at a time.
'use strict';
const fs = require('fs');
const path = require('path');
const readline = require('readline');

const [jsPath, ...args] = process.argv.slice(2);
if (!jsPath) {
  process.stderr.write('usage: run-wasm.cjs VARNOCK_JS [COMMAND ARGS...]\n');
  process.exit(2);
}
const createVarnock = require(path.resolve(jsPath));
const out = (fd) => (text) => fs.writeSync(fd, text + '\n');

createVarnock({
  // Handing the module its binary keeps the loader from fetching it.
  wasmBinary: fs.readFileSync(path.resolve(path.dirname(jsPath), 'varnock.wasm')),
  print: out(1),
  printErr: out(2),
}).then(async (engine) => {
  if (args.length > 0) {
    // The suite file is read from the engine's own (in-memory) file system.
    if (args[0] === 'movegentest') {
      const file = args[1] || 'perfttests.txt';
      if (fs.existsSync(file)) engine.FS.writeFile(path.basename(file), fs.readFileSync(file));
      if (args[1]) args[1] = path.basename(file);
    }
    process.exit(engine.callMain(args));
  }
  const lines = readline.createInterface({ input: process.stdin, crlfDelay: Infinity });
  for await (const line of lines) {
    if (engine.ccall('varnock_line', 'number', ['string'], [line]) === 0) process.exit(1);
  }
  process.exit(1);
});
