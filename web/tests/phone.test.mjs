// The page on a phone: held upright, the game's buttons, the step buttons,
// the last moves, Clock and Level sit under the board within the first
// screen, every control a finger can hit; held sideways, the panel stands
// beside a board of 320 px at least, the status line whole beside it.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { TIMEOUT, openPage, closePage, pageState } from './helpers.mjs';

const GAME = '1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 4. Ba4 Nf6 5. O-O Be7 6. Re1 b5 7. Bb3 d6 8. c3 O-O 9. h3 Nb8 10. d4 Nbd7 *';

async function loaded(page) {
  await page.fill('#pgn-input', GAME);
  await page.click('#load-pgn');
  await page.waitForFunction(() => document.querySelectorAll('#moves .san').length === 20, null, { timeout: TIMEOUT });
  // Back to the top, as a player who has pasted the game scrolls back up.
  await page.evaluate(() => window.scrollTo(0, 0));
}

test('upright at 390x844: board, step buttons and the last moves on the first screen; 44 px targets', { timeout: 2 * TIMEOUT }, async () => {
  const session = await openPage({ viewport: { width: 390, height: 844 }, hasTouch: true, isMobile: true });
  const { page } = session;
  await loaded(page);
  const box = (selector) => page.locator(selector).boundingBox();
  const board = await box('#board cg-board');
  assert.ok(board.width >= 360 && board.x >= 0 && board.x + board.width <= 390, `the board across the screen: ${JSON.stringify(board)}`);
  for (const id of ['#nav-start', '#nav-back', '#nav-forward', '#nav-live', '#moves']) {
    const b = await box(id);
    assert.ok(b.y >= board.y + board.height && b.y + b.height <= 844, `${id} under the board on the first screen: ${JSON.stringify(b)}`);
  }
  // Resign, Offer a draw and Hint (and New game) right under the board and its
  // status; Clock and Level after the moves, still on the first screen.
  const status = await box('#status');
  for (const id of ['#new-game', '#resign', '#offer-draw', '#hint']) {
    const b = await box(id);
    assert.ok(b.y >= status.y + status.height && b.y - (board.y + board.height) <= 100 && b.x >= 0 && b.x + b.width <= 390, `${id} near the board: ${JSON.stringify(b)}`);
  }
  for (const id of ['#clock-control', '#elo']) {
    const b = await box(id);
    assert.ok(b.y >= 0 && b.y + b.height <= 844 && b.x >= 0 && b.x + b.width <= 390, `${id} on the first screen: ${JSON.stringify(b)}`);
  }
  // The last moves are in view in the list.
  const last = await box('#moves .san[data-ply="20"]');
  const list = await box('#moves');
  assert.ok(last.y >= list.y && last.y + last.height <= list.y + list.height + 1, 'the last move shows');
  // Stepping back from there leaves the board where it was.
  await page.tap('#nav-back');
  assert.equal((await pageState(page)).view, 19);
  assert.deepEqual(await box('#board cg-board'), board);
  // Tap targets.
  const small = await page.evaluate(() =>
    [...document.querySelectorAll('button, select, label.toggle')]
      .filter((e) => e.offsetParent !== null)
      .map((e) => ({ what: e.id || e.textContent.trim().slice(0, 20), ...e.getBoundingClientRect().toJSON() }))
      .filter((r) => r.height < 44 || r.width < 44),
  );
  assert.deepEqual(small, [], 'every button, choice and switch is 44 px or more');
  const analysis = await box('label.toggle:has(#analysis)');
  assert.ok(analysis.height >= 44, 'the Analysis switch');
  const width = await page.evaluate(() => document.documentElement.scrollWidth);
  assert.ok(width <= 390, `no sideways scroll: ${width}`);
  await closePage(session);
});

test('sideways at 844x390: the panel beside a board of 320 px at least', { timeout: TIMEOUT }, async () => {
  const session = await openPage({ viewport: { width: 844, height: 390 }, hasTouch: true, isMobile: true });
  const { page } = session;
  await loaded(page);
  const board = await page.locator('#board cg-board').boundingBox();
  const moves = await page.locator('.moves').boundingBox();
  assert.ok(board.width >= 320, `the board: ${board.width} px`);
  assert.ok(moves.x >= board.x + board.width, 'the panel beside the board');
  assert.ok(moves.y < 390, 'the moves on the first screen');
  for (const id of ['#nav-start', '#nav-back', '#nav-forward', '#nav-live']) {
    const b = await page.locator(id).boundingBox();
    assert.ok(b.width >= 44 && b.height >= 44 && b.y + b.height <= 390, `${id}: ${JSON.stringify(b)}`);
  }
  // A clock game, looked at some moves back: two clocks and the longest
  // status line, all of it in the window, none of it clipped.
  await page.selectOption('#clock-control', '3+2');
  await page.fill('#pgn-input', '1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 *');
  await page.click('#load-pgn');
  await page.waitForFunction(() => document.querySelectorAll('#moves .san').length === 6, null, { timeout: TIMEOUT });
  await page.evaluate(() => window.scrollTo(0, 0));
  await page.tap('#nav-back');
  await page.tap('#nav-back');
  await page.evaluate(() => window.scrollTo(0, 0));
  assert.match((await pageState(page)).status, /^At 2… Nc6; the game is at 3… a6/);
  const seen = await page.evaluate(() =>
    ['status', 'clock-w', 'clock-b'].map((id) => {
      const e = document.getElementById(id);
      return { id, clipped: e.scrollHeight > e.clientHeight + 1 || e.scrollWidth > e.clientWidth + 1, ...e.getBoundingClientRect().toJSON() };
    }),
  );
  for (const e of seen) {
    assert.ok(!e.clipped && e.top >= 0 && e.bottom <= 390 && e.left >= 0 && e.right <= 844, `${e.id} whole in the window: ${JSON.stringify(e)}`);
  }
  const sideBoard = await page.locator('#board cg-board').boundingBox();
  assert.ok(sideBoard.width >= 320 && sideBoard.y >= 0 && sideBoard.y + sideBoard.height <= 390, `the board with the clocks: ${JSON.stringify(sideBoard)}`);
  await closePage(session);
});
