// Bundles the page into one folder ready for any static host:
//   node build.mjs ENGINE_DIR OUT_DIR
// ENGINE_DIR holds the WebAssembly build's varnock.js and varnock.wasm.
import { build } from 'esbuild';
import { copyFileSync, existsSync, mkdirSync, rmSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { reviewConstants } from './tools/engine-constants.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const [engineDir, outDir] = process.argv.slice(2).map((p) => resolve(p));
if (!engineDir || !outDir) {
  console.error('usage: node build.mjs ENGINE_DIR OUT_DIR');
  process.exit(2);
}

rmSync(outDir, { recursive: true, force: true });
mkdirSync(outDir, { recursive: true });
// The review's constants, from the engine's source this page's engine is built from.
const constants = reviewConstants(join(here, '..'));
const engineConstants = {
  name: 'varnock-annotate',
  setup(build) {
    build.onResolve({ filter: /^varnock:annotate$/ }, (args) => ({ path: args.path, namespace: 'varnock' }));
    build.onLoad({ filter: /.*/, namespace: 'varnock' }, () => ({ contents: `export default ${JSON.stringify(constants)};`, loader: 'js' }));
  },
};
const common = { bundle: true, minify: true, target: ['es2022'], legalComments: 'none', logLevel: 'warning', plugins: [engineConstants] };
// A classic script: a page opened from disk still runs it (and says it must be served).
await build({ ...common, entryPoints: { app: join(here, 'src/main.js') }, format: 'iife', outdir: outDir });
await build({ ...common, entryPoints: { worker: join(here, 'src/worker.js') }, format: 'iife', outdir: outDir });
copyFileSync(join(here, 'index.html'), join(outDir, 'index.html'));
// The licences travel with the page: Varnock's, and those of the bundled libraries.
if (existsSync(join(here, '..', 'LICENSE'))) copyFileSync(join(here, '..', 'LICENSE'), join(outDir, 'LICENSE'));
mkdirSync(join(outDir, 'licenses'));
for (const name of ['chessground', 'chess.js', 'coi-serviceworker']) {
  copyFileSync(join(here, 'node_modules', name, 'LICENSE'), join(outDir, 'licenses', `${name}.txt`));
}
// The service worker that makes the page cross-origin isolated: served as it
// comes (a service worker must be a file of the page's own origin).
copyFileSync(join(here, 'node_modules', 'coi-serviceworker', 'coi-serviceworker.min.js'), join(outDir, 'coi-serviceworker.js'));
for (const file of ['varnock.js', 'varnock.wasm']) copyFileSync(join(engineDir, file), join(outDir, file));
