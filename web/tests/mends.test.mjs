// The page on a phone, notices that go with their position, and the page
// opened from disk.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { SITE, TIMEOUT, openPage, closePage, waitForEngine, pageState, drag, waitForYourMove, replay, useDepth, settled } from './helpers.mjs';

// A small fixed generator, so that the phone game is the same every run.
function chooser(seed) {
  let x = seed;
  return (n) => {
    x = (x * 1103515245 + 12345) % 2147483648;
    return x % n;
  };
}

const VALUE = { p: 1, n: 3, b: 3, r: 5, q: 9 };
const gain = (move) => (VALUE[move.captured] || 0) + (move.promotion ? 8 : 0);

function allowsMate(game, move) {
  game.move(move);
  const mate = game.moves().some((reply) => {
    game.move(reply);
    const over = game.isGameOver();
    game.undo();
    return over;
  });
  game.undo();
  return mate;
}

test('on a phone the board stays wholly in view through a twenty-move game', { timeout: 6 * TIMEOUT }, async () => {
  const viewport = { width: 390, height: 844 };
  const session = await openPage({ viewport });
  const { page } = session;
  await useDepth(page, 1);
  const pick = chooser(7);
  const inView = async (when) => {
    const box = await page.locator('#board').boundingBox();
    const scroll = await page.evaluate(() => ({ y: window.scrollY, width: document.documentElement.scrollWidth }));
    assert.ok(box.y >= 0 && box.y + box.height <= viewport.height, `${when}: board at ${box.y}..${box.y + box.height}`);
    assert.equal(scroll.y, 0, `${when}: the page did not scroll`);
    assert.ok(scroll.width <= viewport.width, `${when}: nothing wider than the screen (${scroll.width} px)`);
    assert.ok(box.width >= 0.9 * viewport.width, `${when}: the board spans the screen (${box.width} px)`);
  };
  await inView('at the start');
  for (let move = 1; move <= 20; move++) {
    const game = replay((await pageState(page)).moves);
    assert.ok(!game.isGameOver(), `the game goes on at move ${move}`);
    // A greedy player who never allows a mate in one, so that the game lasts.
    const all = game.moves({ verbose: true });
    const safe = all.filter((m) => !allowsMate(game, m));
    const candidates = safe.length > 0 ? safe : all;
    const best = Math.max(...candidates.map(gain));
    const greedy = candidates.filter((m) => gain(m) === best);
    const choice = greedy[pick(greedy.length)];
    await drag(page, choice.from, choice.to);
    await waitForYourMove(page, 2 * move);
    await inView(`after move ${move}`);
  }
  // The move list has scrolled to its last move within itself.
  const list = await page.evaluate(() => {
    const ol = document.getElementById('moves');
    const last = ol.querySelector('.san:last-of-type, li:last-child .san:last-child');
    return { scrolled: ol.scrollTop > 0, lastInside: last.offsetTop + last.offsetHeight <= ol.scrollTop + ol.clientHeight + 1 };
  });
  assert.ok(list.scrolled && list.lastInside, 'the move list shows its last move');
  if (process.env.VARNOCK_PHONE_SCREENSHOT) await page.screenshot({ path: process.env.VARNOCK_PHONE_SCREENSHOT });
  await closePage(session);
});

test('notices, copied text and the thinking panel go with their position', { timeout: 2 * TIMEOUT }, async () => {
  const session = await openPage();
  const { page } = session;
  await useDepth(page, 2);
  // A refused FEN's notice goes with New game.
  await page.fill('#fen', 'not a fen');
  await page.click('#setup');
  assert.match((await pageState(page)).notice, /^Not a usable FEN/);
  await page.click('#new-game');
  assert.equal((await pageState(page)).notice, '');
  // The engine's refusal goes with a change of colour.
  await page.fill('#fen', '4k3/8/8/8/8/8/4Q3/4K3 w - - 0 1');
  await page.click('#setup');
  await waitForEngine(page, 2);
  assert.match((await pageState(page)).notice, /cannot play this position/);
  await page.selectOption('#side', 'b');
  await waitForYourMove(page, 1);
  assert.equal((await pageState(page)).notice, '');
  // "PGN copied" and the box go with the next move; a copied FEN with a new set-up.
  await page.click('#copy-pgn');
  // The notice comes once the clipboard has taken the text, which is asynchronous.
  await settled(async () => /PGN copied/.test((await pageState(page)).notice), true, 'the PGN copied notice');
  const game = replay((await pageState(page)).moves);
  const reply = game.moves({ verbose: true })[0];
  await drag(page, reply.from, reply.to);
  await waitForYourMove(page, 3);
  assert.equal((await pageState(page)).notice, '');
  assert.equal(await page.isVisible('#export'), false);
  await page.click('#copy-fen');
  assert.equal(await page.isVisible('#export'), true);
  const fen = '4k3/8/8/8/8/8/4P3/4K3 b - - 0 1';
  await page.fill('#fen', fen);
  await page.click('#setup');
  await page.waitForFunction((f) => document.getElementById('fen').value === f, fen, { timeout: TIMEOUT });
  assert.equal(await page.isVisible('#export'), false, 'the old FEN is not left on show');
  // Take back clears what the engine thought of the reply taken back.
  await page.selectOption('#side', 'w');
  await page.click('#new-game');
  await drag(page, 'e2', 'e4');
  await waitForYourMove(page, 2);
  assert.notEqual(await page.textContent('#info-depth'), '–');
  await page.click('#take-back');
  const panel = await page.evaluate(() =>
    ['info-depth', 'info-score', 'info-best', 'info-line'].map((id) => document.getElementById(id).textContent),
  );
  assert.deepEqual(panel, ['–', '–', '–', '']);
  assert.equal(await page.getAttribute('body', 'data-arrow'), '');
  await closePage(session);
});

test('opened from disk, the page says in one line that it must be served', { timeout: TIMEOUT }, async () => {
  const url = pathToFileURL(join(SITE, 'index.html')).href;
  const session = await openPage({ url, ready: false });
  const { page } = session;
  await page.waitForFunction(() => document.body.dataset.engine === 'needs-server', null, { timeout: TIMEOUT });
  const status = await page.textContent('#status');
  assert.match(status, /must|cannot start/);
  assert.match(status, /serve/);
  assert.match(status, /http:/);
  assert.ok(!status.includes('\n'));
  await closePage(session);
});
