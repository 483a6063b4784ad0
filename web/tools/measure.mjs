// Measures the page in headless Chromium (Debian's, through playwright-core):
//   node tools/measure.mjs SITE [PAIRS] [DEPTH] [--cpus=LIST] [--lines=3,5]
// 1. Stepping in analysis, with 3 lines and then 5 (--lines): ten real key
//    presses (ArrowLeft) back through a game, a second apart. For each, from
//    the key event's own time stamp (so a busy page's wait before it handles
//    the key counts): when the page posted the step's `go` to the engine,
//    when the engine's first complete set of lines reached the page (and the
//    engine's own `time` for it), and when the panel held a line of the new
//    position (named for it, not dimmed, its first move legal there; every
//    line shown is checked to be legal SAN of that position). Then Stop, clicked with the mouse 0.1 to
//    2 s into a search, and the time until the page shows the search stopped
//    (Go on). The longest task on the page's main thread over all of it
//    (PerformanceObserver, longtask: tasks of 50 ms or more). --lines=0
//    leaves this part out.
// 2. The engine's speed in the page against the same worker on a bare page of
//    the same origin, alternating (bare, page / page, bare), DEPTH plies
//    from the start position on a fresh engine: the same nodes, so the
//    time alone differs (PAIRS 0 leaves it out).
// 3. The phone layout at 390x844 and 844x390.
// --cpus=0,1 runs Chromium under `taskset -c 0,1`; CHROMIUM may instead name
// any wrapper or browser.
import { chromium } from 'playwright-core';
import { Chess } from 'chess.js';
import { mkdtempSync, writeFileSync, chmodSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { serve } from './serve.mjs';

const options = Object.fromEntries(
  process.argv
    .slice(2)
    .filter((a) => a.startsWith('--'))
    .map((a) => a.slice(2).split('=')),
);
const [site, pairsText = '5', depthText = '13'] = process.argv.slice(2).filter((a) => !a.startsWith('--'));
if (!site) {
  console.error('usage: node tools/measure.mjs SITE [PAIRS] [DEPTH] [--cpus=LIST] [--lines=3,5]');
  process.exit(2);
}
const pairs = Number(pairsText);
const depth = Number(depthText);
const lineCounts = (options.lines ?? '3,5')
  .split(',')
  .map(Number)
  .filter((n) => n > 0);

let executablePath = process.env.CHROMIUM || '/usr/bin/chromium';
let wrapperDir = null;
if (options.cpus) {
  wrapperDir = mkdtempSync(join(tmpdir(), 'varnock-measure-'));
  const wrapper = join(wrapperDir, 'chromium');
  writeFileSync(wrapper, `#!/bin/sh\nexec taskset -c ${options.cpus} ${executablePath} "$@"\n`);
  chmodSync(wrapper, 0o755);
  executablePath = wrapper;
}

const server = await serve(site, 0);
const browser = await chromium.launch({ executablePath, headless: true });
const GAME = '1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 4. Ba4 Nf6 5. O-O Be7 6. Re1 b5 7. Bb3 d6 8. c3 O-O *';
const STEPS = 10;
const STOP_DELAYS = [100, 250, 500, 1000, 2000, 100, 250, 500, 1000, 2000];

// The game's positions: FEN, name as the panel gives it, legal SAN moves.
const positions = (() => {
  const game = new Chess();
  const sans = GAME.replace(/\d+\.\s*/g, '')
    .split(/\s+/)
    .filter((w) => w && w !== '*');
  const out = [{ fen: game.fen(), name: 'the start' }];
  sans.forEach((san, ply) => {
    game.move(san);
    const number = Math.floor(ply / 2) + 1;
    out.push({ fen: game.fen(), name: `${number}${ply % 2 === 0 ? '.' : '…'} ${san}` });
  });
  for (const p of out) p.legal = new Chess(p.fen).moves();
  return out;
})();

// What the page records for the measure, installed before its own scripts:
// long tasks, the time stamps of key presses and clicks, and every `go` it
// posts to its worker.
function recorder() {
  const m = { longTasks: [], keys: [], clicks: [], goes: [] };
  window.__measure = m;
  try {
    new PerformanceObserver((list) => {
      for (const e of list.getEntries()) m.longTasks.push({ start: e.startTime, duration: e.duration });
    }).observe({ type: 'longtask', buffered: true });
  } catch {
    m.noLongTasks = true;
  }
  addEventListener('keydown', (e) => m.keys.push(e.timeStamp), true);
  addEventListener('click', (e) => m.clicks.push(e.timeStamp), true);
  const post = Worker.prototype.postMessage;
  Worker.prototype.postMessage = function (message, ...rest) {
    if (message?.type === 'line' && /^go(\s|$)/.test(message.line)) m.goes.push(performance.now());
    return post.call(this, message, ...rest);
  };
  // Every line the engine sends, with the time the page's thread got it.
  m.received = [];
  const listen = Object.getOwnPropertyDescriptor(Worker.prototype, 'onmessage') ?? Object.getOwnPropertyDescriptor(EventTarget.prototype, 'onmessage');
  if (listen?.set) {
    Object.defineProperty(Worker.prototype, 'onmessage', {
      configurable: true,
      get() {
        return listen.get.call(this);
      },
      set(fn) {
        listen.set.call(this, (event) => {
          if (event.data?.type === 'line') m.received.push({ at: performance.now(), line: event.data.line });
          return fn.call(this, event);
        });
      },
    });
  }
  // Resolves with the time at which check() first holds, looking at every
  // change of the page.
  m.when = (check) =>
    new Promise((done) => {
      const look = () => {
        if (!check()) return false;
        observer.disconnect();
        done(performance.now());
        return true;
      };
      const observer = new MutationObserver(look);
      observer.observe(document.body, { subtree: true, childList: true, characterData: true, attributes: true });
      look();
    });
  // The panel holds a line of this position: named for it, not dimmed, the
  // board on it, and its first move legal there.
  m.showsLineOf = ({ ply, name, legal }) => {
    const line = document.getElementById('info-line').textContent;
    const first = line.split(' ').find((w) => w && !/^\d+(\.|…)$/.test(w));
    return (
      Number(document.body.dataset.view) === ply &&
      document.getElementById('info-for').textContent === `At ${name}` &&
      !document.querySelector('.thinking.elsewhere') &&
      !!first &&
      legal.includes(first)
    );
  };
}

async function openPage(viewport = { width: 1100, height: 820 }, extra = {}) {
  const context = await browser.newContext({ viewport, ...extra });
  await context.addInitScript(recorder);
  const page = await context.newPage();
  await page.goto(server.url);
  await page.waitForFunction(() => document.body?.dataset.engine === 'ready' && document.body.dataset.isolation, null, { timeout: 60_000 });
  return { context, page };
}

const median = (list) => [...list].sort((a, b) => a - b)[Math.floor(list.length / 2)];
const ms = (list) => list.map((t) => Math.round(t)).join(' ');
const summary = (list) => `median ${Math.round(median(list))}, max ${Math.round(Math.max(...list))} (${ms(list)}) ms`;

// The SAN moves of a shown line such as "12… Nf6 13. Bg5 h6".
const lineMoves = (text) => text.split(' ').filter((word) => word && !/^\d+(\.|…)$/.test(word));

function legalLine(fen, text) {
  const game = new Chess(fen);
  try {
    for (const san of lineMoves(text)) game.move(san);
    return lineMoves(text).length > 0;
  } catch {
    return false;
  }
}

async function latency(lines) {
  const { context, page } = await openPage();
  await page.fill('#pgn-input', GAME);
  await page.click('#load-pgn');
  await page.waitForFunction(() => document.querySelectorAll('#moves .san').length === 16, null, { timeout: 60_000 });
  await page.selectOption('#lines', String(lines));
  await page.check('#analysis');
  await page.waitForFunction(() => Number.parseInt(document.getElementById('info-depth').textContent, 10) >= 10, null, { timeout: 60_000 });
  const since = await page.evaluate(() => performance.now());
  const go = [];
  const received = [];
  const engine = [];
  const shown = [];
  const wrong = [];
  for (let i = 0; i < STEPS; i++) {
    const target = positions[16 - i - 1];
    await page.evaluate((t) => {
      const m = window.__measure;
      m.keysBefore = m.keys.length;
      m.goesBefore = m.goes.length;
      m.shown = m.when(() => m.showsLineOf(t));
    }, { ...target, ply: 16 - i - 1 });
    await page.keyboard.press('ArrowLeft');
    const got = await page.evaluate(async () => {
      const m = window.__measure;
      const at = await m.shown;
      const pressed = m.keys[m.keysBefore];
      const rows = [...document.querySelectorAll('#info-lines .pv-moves')].map((e) => e.textContent);
      // The engine's first complete set of lines for the new search: its
      // last rank's first line that is no bound, after the old search's bestmove.
      const since = m.received.filter((r) => r.at >= pressed);
      const ended = since.findIndex((r) => r.line.startsWith('bestmove'));
      const set = since.slice(ended + 1).find((r) => new RegExp(`^info depth \\d+ .*multipv ${rows.length} score (cp|mate) -?\\d+ (?!lowerbound|upperbound).* pv `).test(r.line));
      return { shown: at - pressed, go: m.goes.length > m.goesBefore ? m.goes[m.goesBefore] - pressed : null, received: set ? set.at - pressed : null, engine: set ? Number(/ time (\d+)/.exec(set.line)?.[1]) : null, rows };
    });
    shown.push(got.shown);
    if (got.go !== null) go.push(got.go);
    if (got.received !== null) received.push(got.received);
    if (got.engine !== null) engine.push(got.engine);
    for (const row of got.rows) if (!legalLine(target.fen, row)) wrong.push(`${target.name}: "${row}"`);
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
  // Stop, a real click, at several moments of a search; Go on between them.
  await page.locator('#stop').scrollIntoViewIfNeeded();
  const box = await page.locator('#stop').boundingBox();
  const point = { x: box.x + box.width / 2, y: box.y + box.height / 2 };
  const stops = [];
  for (const delay of STOP_DELAYS) {
    await page.waitForFunction(() => document.body.dataset.state === 'analysing', null, { timeout: 60_000 });
    await page.waitForTimeout(delay);
    await page.evaluate(() => {
      const m = window.__measure;
      m.clicksBefore = m.clicks.length;
      m.stopped = m.when(() => document.body.dataset.state === 'analysis' && document.getElementById('stop').textContent === 'Go on');
    });
    await page.mouse.click(point.x, point.y);
    stops.push(await page.evaluate(async () => (await window.__measure.stopped) - window.__measure.clicks[window.__measure.clicksBefore]));
    await page.mouse.click(point.x, point.y);
  }
  const tasks = await page.evaluate((t) => {
    const m = window.__measure;
    if (m.noLongTasks) return null;
    return m.longTasks.filter((e) => e.start >= t).map((e) => e.duration);
  }, since);
  await context.close();
  return { go, received, engine, shown, wrong, back, stops, tasks };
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
  // One line, as the bare worker searches: the same nodes.
  await page.selectOption('#lines', '1');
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

for (const lines of lineCounts) {
  const r = await latency(lines);
  console.log(`${lines} lines: step to go sent: ${summary(r.go)}`);
  console.log(`${lines} lines: step to the engine's first set of lines received: ${summary(r.received)}; its own time since the go: ${summary(r.engine)}`);
  console.log(`${lines} lines: step to the new position's first line: ${summary(r.shown)}`);
  console.log(`${lines} lines: Stop answered: ${summary(r.stops)}`);
  const tasks = r.tasks === null ? 'not measured (no longtask entries in this browser)' : `${Math.round(Math.max(0, ...r.tasks))} ms (${r.tasks.length} tasks of 50 ms or more)`;
  console.log(`${lines} lines: longest main-thread task: ${tasks}`);
  console.log(`${lines} lines: back to the live position: depth 10 again after ${Math.round(r.back)} ms`);
  if (r.wrong.length) console.log(`${lines} lines: NOT LEGAL SAN: ${r.wrong.join('; ')}`);
}
if (pairs > 0) {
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
}
console.log('phone:', JSON.stringify(await phone()));
await browser.close();
await server.close();
if (wrapperDir) rmSync(wrapperDir, { recursive: true, force: true });
