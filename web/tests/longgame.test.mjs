// A long game steps and loads in time that does not grow with it; several
// games pasted at once are offered as a list; the arrow keys step whatever
// has focus but a text field; a line of another position is labelled so.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { Chess } from 'chess.js';
import { TIMEOUT, openPage, closePage, pageState } from './helpers.mjs';

// 300 plies of knights going back and forth: no repetition rule ends it in
// the page (the page does not stop a game on repetition unless asked; chess.js
// counts threefold, so the knights take different routes).
function longPgn(plies) {
  const game = new Chess();
  const tour = ['Nf3', 'Nf6', 'Nc3', 'Nc6', 'Nb5', 'Nb4', 'Na3', 'Na6', 'Nb1', 'Nb8', 'Ng1', 'Ng8'];
  let i = 0;
  while (game.history().length < plies) {
    const san = tour[i % tour.length];
    try {
      game.move(san);
    } catch {
      game.move(game.moves()[0]);
    }
    i++;
  }
  return game.pgn();
}

async function stepTimes(page, count) {
  return page.evaluate(async (n) => {
    const times = [];
    for (let i = 0; i < n; i++) {
      const start = performance.now();
      document.getElementById('nav-back').click();
      times.push(performance.now() - start);
    }
    return times;
  }, count);
}

test('a 300-ply game loads and steps as fast at its end as a short one', { timeout: 3 * TIMEOUT }, async () => {
  const session = await openPage();
  const { page } = session;
  const median = (list) => list.sort((a, b) => a - b)[Math.floor(list.length / 2)];
  const load = async (plies) => {
    await page.fill('#pgn-input', longPgn(plies));
    const start = Date.now();
    await page.click('#load-pgn');
    await page.waitForFunction((n) => document.querySelectorAll('#moves .san').length === n, plies, { timeout: TIMEOUT });
    return Date.now() - start;
  };
  const shortLoad = await load(20);
  const short = median(await stepTimes(page, 10));
  const longLoad = await load(300);
  const long = median(await stepTimes(page, 10));
  assert.equal((await pageState(page)).view, 290);
  // Generous: the step at ply 300 within a few times the step at ply 20, and well under a frame or two.
  assert.ok(long < Math.max(4 * short, 30), `a step: ${long.toFixed(1)} ms at ply 300, ${short.toFixed(1)} ms at ply 20`);
  assert.ok(longLoad < 3000, `the load of 300 plies: ${longLoad} ms (20 plies: ${shortLoad} ms)`);
  await closePage(session);
});

test('two games pasted at once are offered as a list; the one chosen loads', { timeout: TIMEOUT }, async () => {
  const session = await openPage();
  const { page } = session;
  await page.fill(
    '#pgn-input',
    '[White "Ann"]\n[Black "Bob"]\n\n1. e4 e5 2. Nf3 *\n\n[White "Cy"]\n[Black "Di"]\n\n1. d4 d5 2. c4 e6 *\n\n[White "Ed"]\n\n1. e4 Kq9 *',
  );
  await page.click('#load-pgn');
  assert.match((await pageState(page)).notice, /holds 3 games/);
  const offered = await page.$$eval('#pgn-games button', (b) => b.map((e) => [e.textContent, e.disabled]));
  assert.deepEqual(offered, [
    ['1. Ann – Bob, *, 2 moves', false],
    ['2. Cy – Di, *, 2 moves', false],
    ['3. Ed – Black: cannot be read (move 1 for Black: “Kq9” is not a move)', true],
  ]);
  await page.click('#pgn-games li:nth-child(2) button');
  await page.waitForFunction(() => document.querySelectorAll('#moves .san').length === 4, null, { timeout: TIMEOUT });
  assert.deepEqual((await pageState(page)).moves, ['d4', 'd5', 'c4', 'e6']);
  assert.equal(await page.isVisible('#pgn-games'), false);
  await closePage(session);
});

test('arrow keys step after ticking Analysis, not in a text field; a line of another position is labelled', { timeout: 2 * TIMEOUT }, async () => {
  const session = await openPage();
  const { page } = session;
  await page.fill('#pgn-input', '1. e4 e5 2. Nf3 Nc6 *');
  await page.click('#load-pgn');
  await page.waitForFunction(() => document.querySelectorAll('#moves .san').length === 4, null, { timeout: TIMEOUT });
  await page.waitForFunction(() => document.body.dataset.state === 'your-move', null, { timeout: TIMEOUT });
  await page.click('label.toggle:has(#analysis)');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'analysis');
  await page.keyboard.press('ArrowLeft');
  assert.equal((await pageState(page)).view, 3);
  await page.focus('#fen');
  await page.keyboard.press('ArrowLeft');
  assert.equal((await pageState(page)).view, 3, 'the FEN field keeps its arrows');
  // In a game, stepping back leaves Varnock's line where it belongs, labelled.
  await page.click('label.toggle:has(#analysis)');
  await page.selectOption('#side', 'b');
  await page.waitForFunction(() => document.getElementById('info-line').textContent !== '', null, { timeout: TIMEOUT });
  await page.click('#moves .san[data-ply="1"]');
  assert.equal(await page.textContent('#info-for'), 'Another position than the board’s');
  assert.equal(await page.getAttribute('body', 'data-arrow'), '', 'no arrow on a board it is not about');
  await page.keyboard.press('End');
  assert.match(await page.textContent('#info-for'), /^At /);
  await closePage(session);
});
