// End-to-end tests of the page in headless Chromium (the system's browser),
// served on loopback from the built site: playing a game.
//   node --test tests/   (VARNOCK_SITE: the built folder, default ../build-web/site;
//   CHROMIUM: the browser; VARNOCK_SCREENSHOT: where to save a picture of a game)
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { Chess } from 'chess.js';
import {
  TIMEOUT,
  openPage,
  closePage,
  waitForEngine,
  pageState,
  drag,
  drawnPieces,
  waitForYourMove,
  replay,
  useDepth,
} from './helpers.mjs';

test('the page loads, the engine answers uciok and the player moves first', { timeout: TIMEOUT }, async () => {
  const session = await openPage();
  const log = await session.page.textContent('#log');
  assert.match(log, /^id name Varnock$/m);
  assert.match(log, /^uciok$/m);
  const s = await pageState(session.page);
  assert.equal(s.state, 'your-move');
  assert.equal(s.moves.length, 0);
  await closePage(session);
});

test('moves played by drag get legal replies, shown as SAN with the engine thinking', { timeout: 3 * TIMEOUT }, async () => {
  const session = await openPage();
  const { page } = session;
  await useDepth(page, 4);
  // Quiet developing moves, taken in turn when legal in the position reached.
  const wishes = ['e2e4', 'b1c3', 'g1f3', 'f1e2', 'e1g1', 'd2d3', 'c1e3', 'h2h3', 'a2a3'];
  let plies = 0;
  for (let turn = 0; turn < 4; turn++) {
    const game = replay((await pageState(page)).moves);
    const legal = game.moves({ verbose: true });
    const wish = wishes.find((w) => legal.some((m) => m.from === w.slice(0, 2) && m.to === w.slice(2)));
    assert.ok(wish, 'a planned move is legal');
    await drag(page, wish.slice(0, 2), wish.slice(2));
    plies += 2;
    await waitForYourMove(page, plies);
    const s = await pageState(page);
    const replayed = replay(s.moves);
    assert.equal(replayed.history({ verbose: true })[plies - 2].lan, wish, 'the dragged move was played');
    assert.equal(s.fen, replayed.fen(), 'the page shows the position of its move list');
    assert.equal(s.state, 'your-move');
  }
  // What it thought about its last move, and the graph of its scores.
  // The depth, and the selective depth after a slash.
  assert.match(await page.textContent('#info-depth'), /^4\/\d+$/);
  assert.match(await page.textContent('#info-score'), /^(#-?\d+|[+-]?\d+\.\d\d)$/);
  assert.match(await page.textContent('#info-nodes'), /^[\d,]+$/);
  assert.match(await page.textContent('#info-speed'), /kN\/s$/);
  assert.equal(await page.getAttribute('#graph', 'data-points'), '4');
  if (process.env.VARNOCK_SCREENSHOT) {
    await page.selectOption('#mode', 'time');
    await page.selectOption('#movetime', '5000');
    const game = replay((await pageState(page)).moves);
    const move = game.moves({ verbose: true }).find((m) => !m.captured && m.piece === 'p') || game.moves({ verbose: true })[0];
    await drag(page, move.from, move.to);
    await page.waitForFunction(() => Number.parseInt(document.getElementById('info-depth').textContent, 10) >= 6, null, { timeout: TIMEOUT });
    await page.screenshot({ path: process.env.VARNOCK_SCREENSHOT });
  }
  await closePage(session);
});

test('an illegal drop snaps back', { timeout: TIMEOUT }, async () => {
  const session = await openPage();
  const { page } = session;
  const before = await pageState(page);
  await drag(page, 'e2', 'e5');
  await drag(page, 'g1', 'g3');
  await page.waitForTimeout(400);
  const s = await pageState(page);
  assert.equal(s.fen, before.fen);
  assert.deepEqual(s.moves, []);
  assert.equal(s.state, 'your-move');
  const drawn = await drawnPieces(page);
  assert.equal(drawn.e2, 'white pawn');
  assert.equal(drawn.g1, 'white knight');
  assert.equal(drawn.e5, undefined);
  assert.equal(drawn.g3, undefined);
  await closePage(session);
});

test('a mate in one set up from a FEN is answered with the mate, and the page says so', { timeout: TIMEOUT }, async () => {
  const session = await openPage();
  const { page } = session;
  await page.selectOption('#side', 'b');
  await useDepth(page, 3);
  await page.fill('#fen', '6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1');
  await page.click('#setup');
  await page.waitForFunction(() => document.body.dataset.state === 'over', null, { timeout: TIMEOUT });
  const s = await pageState(page);
  assert.deepEqual(s.moves, ['Rd8#']);
  assert.equal(s.status, 'Checkmate: White wins.');
  assert.match(await page.textContent('#info-score'), /^#1$/);
  await closePage(session);
});

test('Copy PGN holds the game', { timeout: TIMEOUT }, async () => {
  const session = await openPage();
  const { page } = session;
  await useDepth(page, 3);
  await drag(page, 'd2', 'd4');
  await waitForYourMove(page, 2);
  const { moves } = await pageState(page);
  await page.click('#copy-pgn');
  const shown = await page.inputValue('#export');
  const clipboard = await page.evaluate(() => navigator.clipboard.readText());
  assert.equal(clipboard, shown);
  assert.match(shown, /\[White "Player"\]/);
  assert.match(shown, /\[Black "Varnock"\]/);
  assert.ok(shown.includes(`1. d4 ${moves[1]} *`), shown);
  const game = new Chess();
  game.loadPgn(shown);
  assert.deepEqual(game.history(), moves);
  await page.click('#copy-fen');
  assert.equal(await page.evaluate(() => navigator.clipboard.readText()), replay(moves).fen());
  await closePage(session);
});

test('a position the engine refuses starts a fresh engine, and the game goes on', { timeout: TIMEOUT }, async () => {
  const session = await openPage();
  const { page } = session;
  await useDepth(page, 3);
  // The rules library takes it; the engine does not: the side not to move is in check.
  await page.fill('#fen', '4k3/8/8/8/8/8/4Q3/4K3 w - - 0 1');
  await page.click('#setup');
  await waitForEngine(page, 2);
  let s = await pageState(page);
  assert.match(s.notice, /side not to move is in check/);
  assert.match(s.fen, /^rnbqkbnr\/pppppppp\/8\/8\/8\/8\/PPPPPPPP\/RNBQKBNR w KQkq - 0 1$/);
  assert.match(await page.textContent('#log'), /engine ended after "position fen 4k3/);
  await drag(page, 'e2', 'e4');
  await waitForYourMove(page, 2);
  s = await pageState(page);
  replay(s.moves);
  assert.equal(s.moves[0], 'e4');
  await closePage(session);
});

// Isolated, Stop reaches the search and the engine lives on; without the
// service worker the page ends the engine instead, as browsers without
// isolation need.
for (const [serviceWorkers, restarts] of [
  [true, false],
  [false, true],
]) {
  test(`stop plays the best move so far (${restarts ? 'a fresh engine' : 'the same engine'}); offline once loaded`, { timeout: TIMEOUT }, async () => {
    const session = await openPage({ serviceWorkers });
    const { page, context } = session;
    await context.setOffline(true);
    await page.selectOption('#movetime', '10000');
    const started = Date.now();
    await drag(page, 'e2', 'e4');
    await page.waitForFunction(() => Number.parseInt(document.getElementById('info-depth').textContent, 10) >= 3, null, {
      timeout: TIMEOUT,
    });
    // Info lines arrive while the search runs, under the thinking light.
    assert.match(await page.getAttribute('#indicator', 'class'), /\bactive\b/);
    assert.equal((await pageState(page)).status, 'Varnock is thinking…');
    await page.click('#stop');
    await waitForYourMove(page, 2);
    assert.ok(Date.now() - started < 9000, 'the reply came before the search time ran out');
    await waitForEngine(page, restarts ? 2 : 1);
    replay((await pageState(page)).moves);
    // New game while it thinks: the new game starts clean.
    await page.selectOption('#side', 'b');
    await page.waitForFunction(() => document.body.dataset.state === 'thinking', null, { timeout: TIMEOUT });
    await page.click('#new-game');
    await waitForEngine(page, restarts ? 3 : 1);
    await page.waitForFunction(() => document.body.dataset.state === 'thinking', null, { timeout: TIMEOUT });
    await page.click('#stop');
    await waitForYourMove(page, 1);
    assert.equal((await pageState(page)).moves.length, 1);
    await closePage(session);
  });
}

test('take back returns to the player, flip turns the board', { timeout: TIMEOUT }, async () => {
  const session = await openPage();
  const { page } = session;
  await useDepth(page, 3);
  await drag(page, 'e2', 'e4');
  await waitForYourMove(page, 2);
  await drag(page, 'd2', 'd4');
  await waitForYourMove(page, 4);
  const before = (await pageState(page)).moves;
  await page.click('#take-back');
  let s = await pageState(page);
  assert.deepEqual(s.moves, before.slice(0, 2));
  assert.equal(s.fen, replay(s.moves).fen());
  assert.equal(s.state, 'your-move');
  assert.equal(await page.getAttribute('#graph', 'data-points'), '1');
  await page.click('#flip');
  // Turned, d8's black queen stands where e1 was drawn.
  assert.equal((await drawnPieces(page)).e1, 'black queen');
  assert.match(await page.getAttribute('#board', 'class'), /orientation-black/);
  // Moves still go by their squares on the turned board.
  await drag(page, 'g1', 'f3');
  await waitForYourMove(page, 4);
  s = await pageState(page);
  assert.equal(s.moves[2], 'Nf3');
  await page.click('#take-back');
  await page.click('#take-back');
  assert.deepEqual((await pageState(page)).moves, []);
  await closePage(session);
});

test('the page announces the end of a game set up from a FEN', { timeout: TIMEOUT }, async () => {
  const session = await openPage();
  const { page } = session;
  const cases = [
    ['7k/5Q2/6K1/8/8/8/8/8 b - - 0 1', 'Draw by stalemate.'],
    ['8/8/8/4k3/8/8/2B5/4K3 w - - 0 1', 'Draw: neither side can mate.'],
    ['4k3/8/8/8/8/8/4P3/4K3 w - - 100 90', 'Draw by the fifty-move rule.'],
    ['7k/6Q1/6K1/8/8/8/8/8 b - - 0 1', 'Checkmate: White wins.'],
  ];
  for (const [fen, announcement] of cases) {
    await page.fill('#fen', fen);
    await page.click('#setup');
    await page.waitForFunction((text) => document.getElementById('status').textContent === text, announcement, {
      timeout: TIMEOUT,
    });
    assert.equal(await page.getAttribute('body', 'data-state'), 'over', fen);
    assert.equal(await page.inputValue('#fen'), fen);
  }
  await closePage(session);
});
