// What the browser tests share: the loopback server of the built site, one
// headless Chromium (the system's), pages that record console errors and
// every request, and ways to move on the board as a person would.
//   VARNOCK_SITE: the built folder (default ../build-web/site); CHROMIUM: the browser.
import { after, before } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import { delimiter, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';
import { Chess } from 'chess.js';
import { serve } from '../tools/serve.mjs';

const here = fileURLToPath(new URL('.', import.meta.url));
export const SITE = process.env.VARNOCK_SITE || join(here, '..', '..', 'build-web', 'site');
export const TIMEOUT = 60_000;

function findChromium() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const dir of (process.env.PATH || '').split(delimiter)) {
    for (const name of ['chromium', 'chromium-browser']) {
      if (existsSync(join(dir, name))) return join(dir, name);
    }
  }
  throw new Error('no chromium on PATH; set CHROMIUM');
}

export const env = { server: null, browser: null };

before(async () => {
  assert.ok(existsSync(join(SITE, 'index.html')), `no built page in ${SITE} (scripts/web build)`);
  env.server = await serve(SITE, 0);
  env.browser = await chromium.launch({
    executablePath: findChromium(),
    headless: true,
    // Nothing but the page's own server is to be reached.
    // (playwright adds --headless and a fresh --user-data-dir of its own.)
    args: [
      '--disable-gpu',
      '--disable-quic',
      '--disable-background-networking',
      '--disable-component-update',
      '--disable-sync',
      '--no-first-run',
    ],
  });
});

after(async () => {
  await env.browser?.close();
  await env.server?.close();
});

// A page recording console errors and every request; with ready, once the
// engine has answered. The page makes itself cross-origin isolated through
// its service worker (one reload, the first time); with serviceWorkers
// false the browser has none, as an old one, and the page falls back to
// ending the engine at every stop.
export async function openPage({
  viewport = { width: 1100, height: 820 },
  colorScheme = 'light',
  url,
  ready = true,
  serviceWorkers = true,
  hasTouch = false,
  isMobile = false,
} = {}) {
  const context = await env.browser.newContext({ viewport, colorScheme, hasTouch, isMobile });
  await context.grantPermissions(['clipboard-read', 'clipboard-write'], { origin: env.server.url });
  if (!serviceWorkers) {
    await context.addInitScript(() => Object.defineProperty(Navigator.prototype, 'serviceWorker', { get: () => undefined }));
  }
  const page = await context.newPage();
  const problems = [];
  const requests = [];
  watch(page, problems);
  context.on('request', (request) => requests.push(request.url()));
  await page.goto(url || env.server.url);
  if (ready) {
    await waitForEngine(page, 1);
    const expected = serviceWorkers ? 'isolated' : 'no-service-worker';
    assert.equal(await page.evaluate(() => document.body.dataset.isolation), expected);
  }
  return { context, page, problems, requests, origin: url ? new URL(url).origin : env.server.url };
}

function watch(page, problems) {
  page.on('console', (message) => {
    if (message.type() === 'error' || message.type() === 'warning') problems.push(`${message.type()}: ${message.text()}`);
  });
  page.on('pageerror', (error) => problems.push(`page error: ${error.message}`));
}

// Another tab of the same browser (the session's context: its storage, its
// service worker), its engine ready; init runs in the tab before the page's
// own scripts, at every load.
export async function openTab(session, init) {
  const page = await session.context.newPage();
  watch(page, session.problems);
  if (init) await page.addInitScript(init.script, init.arg);
  await page.goto(session.origin);
  await waitForEngine(page, 1);
  return page;
}

// Every test ends here: no console error, no request beyond the page's origin.
export async function closePage({ context, problems, requests, origin }) {
  await context.close();
  assert.deepEqual(problems, [], 'the console shows no errors');
  const own = (url) => (origin === 'null' ? url.startsWith('file://') : url.startsWith(origin));
  const foreign = requests.filter((url) => !own(url) && !/^(blob|data):/.test(url));
  assert.deepEqual(foreign, [], 'no request leaves the page origin');
}

export async function waitForEngine(page, starts) {
  await page.waitForFunction(
    // The first load reloads itself (the isolation): no body for a moment.
    (n) => document.body?.dataset.engine === 'ready' && Number(document.body.dataset.engineStarts) === n,
    starts,
    { timeout: TIMEOUT },
  );
}

export async function pageState(page) {
  return page.evaluate(() => ({
    state: document.body.dataset.state,
    view: Number(document.body.dataset.view),
    status: document.getElementById('status').textContent,
    fen: document.getElementById('fen').value,
    moves: [...document.querySelectorAll('#moves .san')].map((e) => e.textContent),
    notice: document.getElementById('notice').hidden ? '' : document.getElementById('notice').textContent,
  }));
}

// The middle of a square on screen, for the board as it is turned.
export async function squarePoint(page, square) {
  const box = await page.locator('#board cg-board').boundingBox();
  const orientation = await page.evaluate(() =>
    document.getElementById('board').classList.contains('orientation-black') ? 'black' : 'white',
  );
  const file = square.charCodeAt(0) - 97;
  const rank = Number(square[1]) - 1;
  const col = orientation === 'white' ? file : 7 - file;
  const row = orientation === 'white' ? 7 - rank : rank;
  return { x: box.x + ((col + 0.5) * box.width) / 8, y: box.y + ((row + 0.5) * box.height) / 8 };
}

const windowSize = (page) => page.evaluate(() => ({ width: innerWidth, height: innerHeight }));
const inside = (point, size) => point.x >= 0 && point.y >= 0 && point.x < size.width && point.y < size.height;

// A drag as a person makes one: a board partly out of the window is first
// scrolled into view, and both squares must then be inside the window (a
// pointer outside it reaches no square).
export async function drag(page, from, to) {
  let a = await squarePoint(page, from);
  let b = await squarePoint(page, to);
  const size = await windowSize(page);
  if (!inside(a, size) || !inside(b, size)) {
    await page.locator('#board').scrollIntoViewIfNeeded();
    a = await squarePoint(page, from);
    b = await squarePoint(page, to);
  }
  assert.ok(inside(a, size) && inside(b, size), `${from} ${JSON.stringify(a)} and ${to} ${JSON.stringify(b)} in the ${size.width}x${size.height} window`);
  await page.mouse.move(a.x, a.y);
  await page.mouse.down();
  await page.mouse.move((a.x + b.x) / 2, (a.y + b.y) / 2, { steps: 4 });
  await page.mouse.move(b.x, b.y, { steps: 4 });
  await page.mouse.up();
}

// The board, its clocks and the status line as the page has scrolled them:
// the board must be wholly in the window (what = when, for the message).
export async function boardInWindow(page, what) {
  const { board, size } = await page.evaluate(() => ({
    board: document.querySelector('#board cg-board').getBoundingClientRect().toJSON(),
    size: { width: innerWidth, height: innerHeight },
  }));
  const whole = board.top >= 0 && board.left >= 0 && board.bottom <= size.height + 0.5 && board.right <= size.width + 0.5;
  assert.ok(whole, `${what}: the board at ${Math.round(board.top)}..${Math.round(board.bottom)} in a window ${size.height} px high`);
  return board;
}

// The pieces as drawn: square -> "white pawn" etc., read from where each
// piece element stands on the board.
export async function drawnPieces(page) {
  const box = await page.locator('#board cg-board').boundingBox();
  const pieces = await page.evaluate(() =>
    [...document.querySelectorAll('#board cg-board piece')]
      .filter((p) => !p.classList.contains('ghost') && !p.classList.contains('fading'))
      .map((p) => {
        const r = p.getBoundingClientRect();
        return { name: p.className.replace(/\s*(anim|dragging)\s*/g, ' ').trim(), x: r.x + r.width / 2, y: r.y + r.height / 2 };
      }),
  );
  const drawn = {};
  for (const p of pieces) {
    const col = Math.floor(((p.x - box.x) / box.width) * 8);
    const row = Math.floor(((p.y - box.y) / box.height) * 8);
    drawn[`${String.fromCharCode(97 + col)}${8 - row}`] = p.name;
  }
  return drawn;
}

// Waits (up to 5 s) for what check() gives to equal expected; the board
// draws on the next animation frame, and animates.
export async function settled(check, expected, message) {
  const end = Date.now() + 5000;
  let got = await check();
  while (got !== expected && Date.now() < end) {
    await new Promise((done) => setTimeout(done, 50));
    got = await check();
  }
  assert.equal(got, expected, message);
}

// The position the board draws, as the first field of a FEN.
export async function drawnBoard(page) {
  const drawn = await drawnPieces(page);
  const letter = { pawn: 'p', knight: 'n', bishop: 'b', rook: 'r', queen: 'q', king: 'k' };
  const rows = [];
  for (let rank = 8; rank >= 1; rank--) {
    let row = '';
    let empty = 0;
    for (const file of 'abcdefgh') {
      const name = drawn[`${file}${rank}`];
      if (!name) {
        empty++;
        continue;
      }
      const [color, role] = name.split(' ');
      row += (empty || '') + (color === 'white' ? letter[role].toUpperCase() : letter[role]);
      empty = 0;
    }
    rows.push(row + (empty || ''));
  }
  return rows.join('/');
}

export async function waitForYourMove(page, plies) {
  await page.waitForFunction(
    (n) => document.querySelectorAll('#moves .san').length === n && document.body.dataset.state !== 'thinking',
    plies,
    { timeout: TIMEOUT },
  );
}

// Replays the page's move list with the rules: throws on an illegal move.
export function replay(moves, fen) {
  const game = new Chess(fen);
  for (const san of moves) game.move(san);
  return game;
}

export async function useDepth(page, depth) {
  await page.selectOption('#mode', 'depth');
  await page.selectOption('#depth', String(depth));
}

// Lines the page sent to its engine (the log shows them after "> ").
export async function sentLines(page) {
  const log = await page.textContent('#log');
  return log
    .split('\n')
    .filter((line) => line.startsWith('> '))
    .map((line) => line.slice(2));
}
