// Analysis mode: the engine analyses the board without a limit, shows its
// lines in SAN (three by default) and their first moves as arrows, follows the
// user's moves and stops.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { Chess } from 'chess.js';
import { TIMEOUT, openPage, closePage, waitForEngine, pageState, drag, sentLines } from './helpers.mjs';

// The SAN moves of a shown line such as "12… Nf6 13. Bg5 h6".
const lineMoves = (text) => text.split(' ').filter((word) => word && !/^\d+(\.|…)$/.test(word));

// Waits for analysis of the position after `moves` to reach a depth, and
// checks what it shows: a legal best line of several moves, its first move
// as the first arrow on the board, an arrow for each line.
async function analysed(page, moves, depth) {
  const board = new Chess();
  for (const san of moves) board.move(san);
  // The board's move is played a moment after the drop: the position first.
  await page.waitForFunction(
    ([d, fen]) =>
      document.getElementById('fen').value === fen &&
      document.body.dataset.state === 'analysing' &&
      Number.parseInt(document.getElementById('info-depth').textContent, 10) >= d &&
      // A depth's lines come together and the board draws their arrows in a frame of its own.
      document.querySelectorAll('#info-lines .pv').length === 3 &&
      document.querySelectorAll('#board svg.cg-shapes line').length === 3,
    [depth, board.fen()],
    { timeout: TIMEOUT },
  );
  const shown = await page.evaluate(() => ({
    line: document.getElementById('info-line').textContent,
    best: document.getElementById('info-best').textContent,
    arrow: document.body.dataset.arrow,
    drawn: document.querySelectorAll('#board svg.cg-shapes line').length,
    rows: document.querySelectorAll('#info-lines .pv').length,
    score: document.getElementById('info-score').textContent,
  }));
  const game = new Chess();
  for (const san of moves) game.move(san);
  const line = lineMoves(shown.line);
  assert.ok(line.length >= 3, `a line of several moves: "${shown.line}"`);
  const first = game.move(line[0]);
  for (const san of line.slice(1)) game.move(san);
  assert.equal(shown.best, line[0]);
  assert.equal(shown.arrow, first.lan, 'the arrow is the best move');
  assert.equal(shown.rows, 3, 'three lines');
  assert.equal(shown.drawn, 3, 'an arrow for each line');
  assert.match(shown.score, /^(#-?\d+|[+-]?\d+\.\d\d)$/);
  return shown;
}

test('analysis shows a live line and an arrow, follows moves for both sides and stops', { timeout: 3 * TIMEOUT }, async () => {
  const session = await openPage();
  const { page } = session;
  await page.check('#analysis');
  await analysed(page, [], 5);
  assert.deepEqual((await sentLines(page)).slice(-2), ['setoption name MultiPV value 3', 'go infinite']);
  // The user's move for White starts it on the new position; no reply is played.
  await drag(page, 'e2', 'e4');
  await analysed(page, ['e4'], 4);
  assert.deepEqual((await sentLines(page)).slice(-2), ['position startpos moves e2e4', 'go infinite']);
  // And for Black.
  await drag(page, 'c7', 'c5');
  await analysed(page, ['e4', 'c5'], 4);
  assert.deepEqual((await pageState(page)).moves, ['e4', 'c5']);
  // Stop ends the search, not the engine, and keeps on show the last complete
  // line it printed.
  await page.click('#stop');
  await page.waitForFunction(() => document.body.dataset.state === 'analysis', null, { timeout: TIMEOUT });
  await waitForEngine(page, 1);
  const kept = await page.textContent('#info-line');
  const log = (await page.textContent('#log')).split('\n');
  const ended = log.findLastIndex((line) => line.startsWith('bestmove'));
  const last = log
    .slice(0, ended)
    .reverse()
    .find((line) => /^info .* multipv 1 score (cp|mate) -?\d+ .*pv /.test(line) && !/bound/.test(line));
  const pv = last.split(' pv ')[1].split(' ');
  assert.equal(await page.getAttribute('body', 'data-arrow'), pv[0]);
  assert.equal(lineMoves(kept).length, pv.length, `${kept} is ${last}`);
  await page.waitForTimeout(500);
  const s = await pageState(page);
  assert.equal(s.state, 'analysis');
  assert.match(s.status, /stopped/);
  assert.equal(await page.textContent('#info-line'), kept);
  assert.equal(await page.textContent('#stop'), 'Go on');
  // Go on resumes; leaving analysis gives the game back to the player (White to move).
  await page.click('#stop');
  await analysed(page, ['e4', 'c5'], 3);
  await page.uncheck('#analysis');
  await page.waitForFunction(() => document.body.dataset.state === 'your-move', null, { timeout: TIMEOUT });
  assert.deepEqual((await pageState(page)).moves, ['e4', 'c5']);
  await closePage(session);
});

test('while Varnock thinks in a game its best move so far is drawn as an arrow', { timeout: TIMEOUT }, async () => {
  const session = await openPage();
  const { page } = session;
  await page.selectOption('#movetime', '5000');
  await page.selectOption('#side', 'b');
  await page.waitForFunction(
    () => document.body.dataset.state === 'thinking' && document.body.dataset.arrow !== '',
    null,
    { timeout: TIMEOUT },
  );
  const arrow = await page.getAttribute('body', 'data-arrow');
  assert.ok(new Chess().moves({ verbose: true }).some((m) => m.lan === arrow), `a legal move: ${arrow}`);
  assert.equal(await page.locator('#board svg.cg-shapes line').count(), 1);
  await page.click('#stop');
  await page.waitForFunction(() => document.body.dataset.state === 'your-move', null, { timeout: TIMEOUT });
  assert.equal((await pageState(page)).moves.length, 1);
  assert.equal(await page.getAttribute('body', 'data-arrow'), '', 'no arrow once it has moved');
  await closePage(session);
});
