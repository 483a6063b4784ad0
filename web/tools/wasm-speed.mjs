#!/usr/bin/env node
// Runs one command-line entry of a WebAssembly build in a worker of headless
// Chromium (Debian's, through playwright-core), as the page's worker runs the
// engine:
//   node wasm-speed.mjs BUILD_DIR COMMAND [ARGS...]   e.g. BUILD_DIR perft 6
// Prints the engine's output, then "seconds S": the time of the command alone
// in the worker, the engine's loading aside. CHROMIUM names the browser (a
// wrapper such as `exec taskset -c 3 chromium "$@"` pins it).
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { chromium } from 'playwright-core';
import { serve } from './serve.mjs';

const [buildDir, ...args] = process.argv.slice(2);
if (!buildDir || args.length === 0) {
  process.stderr.write('usage: wasm-speed.mjs BUILD_DIR COMMAND [ARGS...]\n');
  process.exit(2);
}

// The build's two files and a page that does nothing, in a folder of their own.
const site = mkdtempSync(join(tmpdir(), 'varnock-wasm-speed-'));
for (const name of ['varnock.js', 'varnock.wasm']) writeFileSync(join(site, name), readFileSync(resolve(buildDir, name)));
writeFileSync(join(site, 'index.html'), '<!doctype html><title>Varnock speed</title>\n');
writeFileSync(
  join(site, 'speed-worker.js'),
  `importScripts('varnock.js');
onmessage = async (event) => {
  const lines = [];
  const engine = await createVarnock({ print: (line) => lines.push(line), printErr: (line) => lines.push(line) });
  const start = performance.now();
  const status = engine.callMain(event.data);
  postMessage({ seconds: (performance.now() - start) / 1000, status, lines });
};
`,
);

const server = await serve(site, 0);
const browser = await chromium.launch({
  executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
  headless: true,
  args: ['--disable-gpu', '--disable-quic', '--disable-background-networking', '--disable-component-update',
    '--disable-sync', '--no-first-run'],
});
try {
  const page = await browser.newPage();
  await page.goto(server.url);
  const result = await page.evaluate(
    (commandLine) =>
      new Promise((done, fail) => {
        const worker = new Worker('speed-worker.js');
        worker.onmessage = (event) => done(event.data);
        worker.onerror = (event) => fail(new Error(event.message));
        worker.postMessage(commandLine);
      }),
    args,
  );
  process.stdout.write(result.lines.map((line) => line + '\n').join(''));
  process.stdout.write(`seconds ${result.seconds.toFixed(3)}\n`);
  process.exitCode = result.status;
} finally {
  await browser.close();
  await server.close();
  rmSync(site, { recursive: true, force: true });
}
