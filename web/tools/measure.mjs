// Measures the page in headless Chromium (Debian's, through playwright-core):
//   node tools/measure.mjs SITE [PAIRS] [DEPTH]
// 1. the first line after a step in analysis (ten steps back through a game);
// 2. the engine's speed in the page against the same worker on a bare page of
//    the same origin, alternating (bare, page / page, bare), DEPTH plies
//    from the start position on a fresh engine: the same nodes, so the
//    time alone differs;
// 3. the phone layout at 390x844 and 844x390.
// Run Chromium on chosen cores with CHROMIUM pointing at a wrapper such as
// `exec taskset -c 2,3 chromium "$@"`.
import { chromium } from 'playwright-core';
import { serve } from './serve.mjs';

const [site, pairsText = '5', depthText = '13'] = process.argv.slice(2);
if (!site) {
  console.error('usage: node tools/measure.mjs SITE [PAIRS] [DEPTH]');
  process.exit(2);
}
const pairs = Number(pairsText);
const depth = Number(depthText);
const server = await serve(site, 0);
const browser = await chromium.launch({ executablePath: process.env.CHROMIUM || '/usr/bin/chromium', headless: true });
const GAME = '1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 4. Ba4 Nf6 5. O-O Be7 6. Re1 b5 7. Bb3 d6 8. c3 O-O *';

async function openPage(viewport = { width: 1100, height: 820 }, extra = {}) {
  const context = await browser.newContext({ viewport, ...extra });
  const page = await context.newPage();
  await page.goto(server.url);
  await page.waitForFunction(() => document.body?.dataset.engine === 'ready' && document.body.dataset.isolation, null, { timeout: 60_000 });
  return { context, page };
}

const median = (list) => [...list].sort((a, b) => a - b)[Math.floor(list.length / 2)];

async function latency() {
  const { context, page } = await openPage();
  await page.fill('#pgn-input', GAME);
  await page.click('#load-pgn');
  await page.waitForFunction(() => document.querySelectorAll('#moves .san').length === 16, null, { timeout: 60_000 });
  await page.check('#analysis');
  await page.waitForFunction(() => Number.parseInt(document.getElementById('info-depth').textContent, 10) >= 10, null, { timeout: 60_000 });
  const times = [];
  for (let i = 0; i < 10; i++) {
    times.push(
      await page.evaluate(
        () =>
          new Promise((done) => {
            const target = Number(document.body.dataset.view) - 1;
            const start = performance.now();
            document.dispatchEvent(new KeyboardEvent('keydown', { key: 'ArrowLeft', bubbles: true }));
            const look = () => {
              const ok = Number(document.body.dataset.view) === target && document.getElementById('info-line').textContent && !document.querySelector('.thinking.elsewhere') && document.getElementById('info-for').textContent.startsWith('At ');
              if (ok) done(performance.now() - start);
              else requestAnimationFrame(look);
            };
            look();
          }),
      ),
    );
    await page.waitForTimeout(1000);
  }
  // Back to the live position analysed to depth 10 or more before: how soon is that depth back?
  const back = await page.evaluate(
    () =>
      new Promise((done) => {
        const start = performance.now();
        document.dispatchEvent(new KeyboardEvent('keydown', { key: 'End', bubbles: true }));
        const look = () => {
          if (Number.parseInt(document.getElementById('info-depth').textContent, 10) >= 10 && !document.querySelector('.thinking.elsewhere') && document.body.dataset.view === '16') done(performance.now() - start);
          else requestAnimationFrame(look);
        };
        look();
      }),
  );
  const stops = await page.evaluate(() => document.body.dataset.stops);
  await context.close();
  return { times, back, stops };
}

// The bare worker: the page's own files, on a page that does nothing else.
async function bare() {
  const context = await browser.newContext();
  const page = await context.newPage();
  await page.goto(`${server.url}/licenses/chess.js.txt`);
  const result = await page.evaluate(async (d) => {
    const [loader, worker] = await Promise.all(['varnock.js', 'worker.js'].map((f) => fetch(`/${f}`).then((r) => r.text())));
    const module = await WebAssembly.compileStreaming(fetch('/varnock.wasm'));
    const url = URL.createObjectURL(new Blob([loader, '\n', worker], { type: 'text/javascript' }));
    const w = new Worker(url);
    return new Promise((done) => {
      let last = null;
      w.onmessage = (event) => {
        const line = event.data.line || '';
        if (line.startsWith(`info depth ${d} `) && / pv /.test(line)) last = line;
        if (line.startsWith('bestmove')) done(last);
      };
      w.postMessage({ type: 'module', module });
      for (const line of ['uci', 'isready', 'position startpos', `go depth ${d}`]) w.postMessage({ type: 'line', line });
    });
  }, depth);
  await context.close();
  return reading(result);
}

function reading(line) {
  const nodes = Number(/ nodes (\d+)/.exec(line)[1]);
  const time = Number(/ time (\d+)/.exec(line)[1]);
  return { nodes, time, knps: nodes / time };
}

async function inPage() {
  const { context, page } = await openPage();
  await page.check('#analysis');
  const line = await page.waitForFunction(
    (d) => document.getElementById('log').textContent.split('\n').find((l) => l.startsWith(`info depth ${d} `) && / pv /.test(l)),
    depth,
    { timeout: 120_000, polling: 100 },
  );
  const text = await line.jsonValue();
  await context.close();
  return reading(text);
}

async function phone() {
  const out = {};
  for (const [width, height] of [
    [390, 844],
    [844, 390],
  ]) {
    const { context, page } = await openPage({ width, height }, { hasTouch: true, isMobile: true });
    await page.fill('#pgn-input', GAME);
    await page.click('#load-pgn');
    await page.waitForFunction(() => document.querySelectorAll('#moves .san').length === 16, null, { timeout: 60_000 });
    await page.evaluate(() => window.scrollTo(0, 0));
    out[`${width}x${height}`] = await page.evaluate(() => {
      const box = (s) => document.querySelector(s).getBoundingClientRect();
      const targets = [...document.querySelectorAll('button, select, label.toggle')].filter((e) => e.offsetParent !== null).map((e) => e.getBoundingClientRect());
      return {
        board: Math.round(box('#board cg-board').width),
        boardBottom: Math.round(box('#board cg-board').bottom),
        stepButtonsBottom: Math.round(box('#nav-back').bottom),
        movesTop: Math.round(box('#moves').top),
        smallestTarget: Math.round(Math.min(...targets.map((r) => Math.min(r.width, r.height)))),
        analysisSwitch: `${Math.round(box('label.toggle').width)}x${Math.round(box('label.toggle').height)}`,
        scrollWidth: document.documentElement.scrollWidth,
      };
    });
    await context.close();
  }
  return out;
}

const steps = await latency();
console.log(`first line after a step (${steps.stops}): ${steps.times.map((t) => Math.round(t)).join(' ')} ms; median ${Math.round(median(steps.times))}, max ${Math.round(Math.max(...steps.times))}`);
console.log(`back to the live position: depth 10 again after ${Math.round(steps.back)} ms`);
const ratios = [];
for (let i = 0; i < pairs; i++) {
  const order = i % 2 === 0 ? [bare, inPage] : [inPage, bare];
  const got = {};
  for (const run of order) got[run.name] = await run();
  const ratio = got.inPage.knps / got.bare.knps;
  ratios.push(ratio);
  console.log(
    `pair ${i + 1}: bare ${got.bare.nodes} nodes ${got.bare.time} ms (${Math.round(got.bare.knps)} kN/s), page ${got.inPage.nodes} nodes ${got.inPage.time} ms (${Math.round(got.inPage.knps)} kN/s): ${(100 * ratio).toFixed(1)} %`,
  );
}
console.log(`in-page speed: median ${(100 * median(ratios)).toFixed(1)} % of the bare worker (${ratios.map((r) => (100 * r).toFixed(1)).join(' ')})`);
console.log('phone:', JSON.stringify(await phone()));
await browser.close();
await server.close();
