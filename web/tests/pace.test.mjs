// The page at the engine's pace: the lines shown are the engine's own, each
// in right SAN (against chess.js's full list of moves, move by move); a step
// sends its search before the page draws anything; Stop is answered while
// the lines come, by the same engine.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { Chess } from 'chess.js';
import { TIMEOUT, openPage, closePage, waitForEngine } from './helpers.mjs';
import { newSearch, takeInfo } from '../src/analysis.js';
import { parseInfo } from '../src/engine.js';
import { sanLine } from '../src/game.js';

const KIWIPETE = 'r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1';
const GAME = '1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 4. Ba4 Nf6 5. O-O Be7 6. Re1 b5 7. Bb3 d6 8. c3 O-O *';

const rows = (page) => page.$$eval('#info-lines .pv-moves', (list) => list.map((e) => e.textContent));
const depthAtLeast = (d) => Number.parseInt(document.getElementById('info-depth').textContent, 10) >= d;

// Every line the engine sends the page, and each go the page sends it ("> go
// ..."), whole: the page's log keeps its last 400 lines, which on a loaded
// machine the progress lines of a five-line search may fill.
async function recordEngineLines(page, context) {
  await context.addInitScript(() => {
    window.engineLines = [];
    const onmessage = Object.getOwnPropertyDescriptor(Worker.prototype, 'onmessage');
    Object.defineProperty(Worker.prototype, 'onmessage', {
      get() {
        return onmessage.get.call(this);
      },
      set(handler) {
        onmessage.set.call(this, (event) => {
          if (event.data?.type === 'line') window.engineLines.push(event.data.line);
          return handler(event);
        });
      },
    });
    const post = Worker.prototype.postMessage;
    Worker.prototype.postMessage = function (message, ...rest) {
      if (message?.type === 'line' && message.line.startsWith('go ')) window.engineLines.push(`> ${message.line}`);
      return post.call(this, message, ...rest);
    };
  });
  await page.reload();
  await waitForEngine(page, 1);
}

// The set of lines the page should show once its search has ended: the last
// complete set in the engine's replies to the search's go, written in SAN the
// slow, sure way. (Not since the last line sent: that is the stop, and a loaded
// machine may answer it with the bestmove alone.)
async function expectedLines(page, fen, count) {
  const log = await page.evaluate(() => window.engineLines ?? document.getElementById('log').textContent.split('\n'));
  const search = newSearch('analysis', 0, fen, count);
  for (const line of log.slice(log.findLastIndex((l) => l.startsWith('> go')) + 1)) {
    const info = line.startsWith('info ') ? parseInfo(line) : null;
    if (info) takeInfo(search, info);
  }
  assert.equal(search.lines.length, count, 'the engine gave a complete set');
  return search.lines.map((line) => sanLine(fen, line.pv));
}

// Clicks Stop as a person would and waits (generously) for the page to show
// the search stopped: the engine answered, the same one.
async function stop(page) {
  await page.locator('#stop').scrollIntoViewIfNeeded();
  const box = await page.locator('#stop').boundingBox();
  await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
  await page.waitForFunction(
    () => document.body.dataset.state === 'analysis' && document.getElementById('stop').textContent === 'Go on',
    null,
    { timeout: 10_000 },
  );
  assert.match((await page.textContent('#log')).trimEnd().split('\n').at(-1), /^bestmove /);
  await waitForEngine(page, 1);
}

test('five lines of a known position are the engine lines in SAN, and Stop is answered while they come', { timeout: 2 * TIMEOUT }, async () => {
  const session = await openPage();
  const { page, context } = session;
  await recordEngineLines(page, context);
  await page.selectOption('#lines', '5');
  await page.check('#analysis');
  await page.fill('#fen', KIWIPETE);
  await page.click('#setup');
  await page.waitForFunction(
    ([fen, depth]) =>
      document.getElementById('fen').value === fen &&
      document.getElementById('info-for').textContent === 'At the start' &&
      document.querySelectorAll('#info-lines .pv').length === 5 &&
      Number.parseInt(document.getElementById('info-depth').textContent, 10) >= depth,
    [KIWIPETE, 8],
    { timeout: TIMEOUT },
  );
  // While the search runs each row is a legal line of the position.
  for (const text of await rows(page)) {
    const game = new Chess(KIWIPETE);
    for (const san of text.split(' ').filter((w) => !/^\d+(\.|…)$/.test(w))) game.move(san);
  }
  await stop(page);
  const shown = await rows(page);
  assert.deepEqual(shown, await expectedLines(page, KIWIPETE, 5));
  assert.ok(shown.every((text) => text.split(' ').length >= 3), `lines of several moves: ${shown.join(' | ')}`);
  const firsts = shown.map((text) => new Chess(KIWIPETE).move(text.split(' ')[1]).lan);
  assert.deepEqual((await page.getAttribute('body', 'data-arrows')).split(' '), firsts, 'the arrows are the first moves');
  await closePage(session);
});

test('a step sends its search before the page draws it, held keys included, and its lines are of the new position', { timeout: 2 * TIMEOUT }, async () => {
  const session = await openPage();
  const { page, context } = session;
  // Each go the page posts, with the position the page showed at that moment.
  await context.addInitScript(() => {
    window.goes = [];
    const post = Worker.prototype.postMessage;
    Worker.prototype.postMessage = function (message, ...rest) {
      if (message?.type === 'line' && message.line.startsWith('go ')) window.goes.push({ line: message.line, view: document.body.dataset.view });
      return post.call(this, message, ...rest);
    };
  });
  await page.reload();
  await waitForEngine(page, 1);
  await page.fill('#pgn-input', GAME);
  await page.click('#load-pgn');
  await page.waitForFunction(() => document.querySelectorAll('#moves .san').length === 16, null, { timeout: TIMEOUT });
  await page.check('#analysis');
  await page.waitForFunction(depthAtLeast, 6, { timeout: TIMEOUT });
  // Three steps in one go, as a key held down: each one's search is sent from
  // its key press, while the board still shows the position before it. The
  // last is Black's move: its lines start with "7…".
  const steps = await page.evaluate(() => {
    const out = [];
    for (let k = 0; k < 3; k++) {
      const before = window.goes.length;
      const view = document.body.dataset.view;
      document.dispatchEvent(new KeyboardEvent('keydown', { key: 'ArrowLeft', bubbles: true }));
      out.push({ view, goes: window.goes.slice(before), after: document.body.dataset.view });
    }
    return out;
  });
  assert.deepEqual(
    steps,
    [16, 15, 14].map((ply) => ({ view: String(ply), goes: [{ line: 'go infinite', view: String(ply) }], after: String(ply - 1) })),
  );
  const game = new Chess();
  for (const san of GAME.replace(/\d+\.\s*/g, '').split(/\s+/).slice(0, 13)) game.move(san);
  const fen = game.fen();
  await page.waitForFunction(
    () =>
      document.getElementById('info-for').textContent === 'At 7. Bb3' &&
      !document.querySelector('.thinking.elsewhere') &&
      document.querySelectorAll('#info-lines .pv').length === 3 &&
      Number.parseInt(document.getElementById('info-depth').textContent, 10) >= 6,
    null,
    { timeout: TIMEOUT },
  );
  await stop(page);
  assert.deepEqual(await rows(page), await expectedLines(page, fen, 3));
  await closePage(session);
});
