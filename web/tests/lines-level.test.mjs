// Several analysis lines with an arrow each, and a game at a level: the
// options the page sends, Varnock's answer, its line hidden until the player
// asks (the switch, or a hint at full strength), the level kept for the next
// game and over a reload.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { Chess } from 'chess.js';
import { TIMEOUT, openPage, closePage, waitForEngine, pageState, drag, waitForYourMove, replay, sentLines } from './helpers.mjs';

const lineMoves = (text) => text.split(' ').filter((word) => word && !/^\d+(\.|…)$/.test(word));

// What the thinking panel and the board show: each line's score and moves,
// the arrows named and drawn (with their widths), the depth.
async function shownLines(page) {
  return page.evaluate(() => ({
    rows: [...document.querySelectorAll('#info-lines .pv')].map((row) => ({
      score: row.querySelector('.pv-score').textContent,
      moves: row.querySelector('.pv-moves').textContent,
    })),
    arrows: document.body.dataset.arrows ? document.body.dataset.arrows.split(' ') : [],
    widths: [...document.querySelectorAll('#board svg.cg-shapes line')].map((line) => Number(line.getAttribute('stroke-width'))),
    depth: Number.parseInt(document.getElementById('info-depth').textContent, 10),
    best: document.getElementById('info-best').textContent,
  }));
}

// Waits for analysis of fen to show count lines at depth d or more.
async function waitForLines(page, fen, count, depth) {
  await page.waitForFunction(
    ([f, n, d]) =>
      document.getElementById('fen').value === f &&
      document.body.dataset.state === 'analysing' &&
      Number.parseInt(document.getElementById('info-depth').textContent, 10) >= d &&
      document.querySelectorAll('#info-lines .pv').length === n &&
      (document.body.dataset.arrows || '').split(' ').filter(Boolean).length === n &&
      // The board draws its arrows in a frame of its own, after the page names them.
      document.querySelectorAll('#board svg.cg-shapes line').length === n,
    [fen, count, depth],
    { timeout: TIMEOUT },
  );
  return shownLines(page);
}

// Each line is legal from fen and its first move is its arrow; first moves
// differ; scores (from White) are best first for the side to move.
function checkLines(shown, fen) {
  const firsts = shown.rows.map((row) => {
    const game = new Chess(fen);
    const moves = lineMoves(row.moves);
    assert.ok(moves.length >= 1, `a line: "${row.moves}"`);
    const first = game.move(moves[0]);
    for (const san of moves.slice(1)) game.move(san);
    return first.lan.slice(0, 4);
  });
  assert.deepEqual(shown.arrows, firsts, 'an arrow for each line, in rank order');
  assert.equal(new Set(firsts).size, firsts.length, 'each line starts with another move');
  assert.equal(shown.widths.length, firsts.length, 'as many arrows drawn');
  const white = fen.split(' ')[1] === 'w';
  const pawns = shown.rows.map((row) => (row.score.startsWith('#') ? Math.sign(Number(row.score.slice(1))) * 1000 : Number(row.score)));
  for (let k = 1; k < pawns.length; k++) {
    assert.ok(white ? pawns[k] <= pawns[k - 1] : pawns[k] >= pawns[k - 1], `line ${k + 1} is no better: ${shown.rows.map((r) => r.score)}`);
  }
}

test('analysis shows three lines and three arrows, the best the boldest; the count is a choice; a game keeps one line', { timeout: 3 * TIMEOUT }, async () => {
  const session = await openPage();
  const { page } = session;
  assert.equal(await page.inputValue('#lines'), '3', 'three lines by default');
  await page.check('#analysis');
  const start = new Chess().fen();
  const three = await waitForLines(page, start, 3, 6);
  checkLines(three, start);
  // The best line's arrow is the widest (chessground draws the best last, on top).
  const widest = Math.max(...three.widths);
  assert.equal(three.widths.filter((w) => w === widest).length, 1, `one boldest arrow: ${three.widths}`);
  assert.equal(three.best, lineMoves(three.rows[0].moves)[0]);
  const sent = await sentLines(page);
  assert.deepEqual(sent.slice(-2), ['setoption name MultiPV value 3', 'go infinite']);
  // Another count restarts the analysis with it.
  await page.selectOption('#lines', '1');
  const one = await waitForLines(page, start, 1, 4);
  checkLines(one, start);
  assert.equal(one.rows[0].score, '', 'one line: its score is the panel Score');
  assert.ok((await sentLines(page)).includes('setoption name MultiPV value 1'));
  // Five asked for, two legal moves: two lines.
  await page.selectOption('#lines', '5');
  const two = '6k1/5ppp/8/8/8/8/r7/1K6 w - - 0 1';
  await page.fill('#fen', two);
  await page.click('#setup');
  const shown = await waitForLines(page, two, 2, 4);
  checkLines(shown, two);
  assert.deepEqual([...shown.arrows].sort(), ['b1a2', 'b1c1']);
  // In a game Varnock searches one line again.
  await page.uncheck('#analysis');
  await page.click('#new-game');
  await page.selectOption('#movetime', '2000');
  await drag(page, 'e2', 'e4');
  await page.waitForFunction(() => document.body.dataset.state === 'thinking' && document.body.dataset.arrow !== '', null, { timeout: TIMEOUT });
  const thinking = await shownLines(page);
  assert.equal(thinking.rows.length, 1);
  assert.equal(thinking.arrows.length, 1);
  const last = await sentLines(page);
  assert.deepEqual(last.slice(-3), ['position startpos moves e2e4', 'setoption name MultiPV value 1', 'go movetime 2000']);
  await waitForYourMove(page, 2);
  assert.equal(await page.inputValue('#lines'), '5', 'the count is kept');
  await closePage(session);
});

test('a level: sent to the engine, its answer comes, its line hidden in the game until asked, kept for the next game', { timeout: 4 * TIMEOUT }, async () => {
  const session = await openPage();
  const { page } = session;
  assert.equal(await page.inputValue('#elo'), 'full', 'full strength by default');
  const labels = await page.$$eval('#elo option', (options) => options.map((o) => o.textContent));
  assert.equal(labels[0], 'Beginner 800');
  assert.equal(labels.at(-1), 'Full strength');
  // The levels offered are those within the UCI_Elo range the engine declares (all, if it declares none).
  const declared = /^option name UCI_Elo type spin default \d+ min (\d+) max (\d+)$/m.exec(await page.textContent('#log'));
  const disabled = await page.$$eval('#elo option', (options) => options.filter((o) => o.disabled).map((o) => o.value));
  const outside = declared ? ['800', '1000', '1200', '1400', '1600', '1800', '2000', '2200', '2400'].filter((v) => v < Number(declared[1]) || v > Number(declared[2])) : [];
  assert.deepEqual(disabled, outside, `the engine's range: ${declared?.slice(1)}`);
  // Before the first move the level takes effect at once.
  await page.selectOption('#elo', '1200');
  assert.equal(await page.isChecked('#show-line'), false, 'the line is hidden at a level');
  await page.selectOption('#movetime', '2000');
  await drag(page, 'e2', 'e4');
  // While Varnock thinks, and after it has played: no line, no arrow, no best move.
  await page.waitForFunction(() => document.body.dataset.state === 'thinking', null, { timeout: TIMEOUT });
  for (let look = 0; look < 5; look++) {
    const thinking = await shownLines(page);
    assert.deepEqual([thinking.rows.map((r) => r.moves).join(''), thinking.arrows.length, thinking.widths.length], ['', 0, 0]);
    await page.waitForTimeout(200);
  }
  await waitForYourMove(page, 2);
  const answered = await shownLines(page);
  assert.equal(answered.best, 'hidden');
  assert.deepEqual([answered.rows.map((r) => r.moves).join(''), answered.arrows.length], ['', 0]);
  replay((await pageState(page)).moves);
  const sent = await sentLines(page);
  const go = sent.lastIndexOf('go movetime 2000');
  assert.deepEqual(sent.slice(go - 3, go + 1), [
    'position startpos moves e2e4',
    'setoption name UCI_LimitStrength value true',
    'setoption name UCI_Elo value 1200',
    'go movetime 2000',
  ]);
  assert.equal((await pageState(page)).notice, '', 'no notice, whatever the engine made of the options');

  // A hint: the player's position at full strength, shown whatever the switch says.
  await page.click('#hint');
  await page.waitForFunction(() => document.body.dataset.hint === 'shown' && document.body.dataset.state === 'your-move', null, { timeout: TIMEOUT });
  const hint = await shownLines(page);
  const here = replay((await pageState(page)).moves);
  checkLines(hint, here.fen());
  assert.equal(hint.arrows.length, 1);
  assert.match(await page.textContent('#info-for'), /^A hint at 1… /);
  const hinted = await sentLines(page);
  assert.deepEqual(hinted.slice(-3), ['position startpos moves e2e4 ' + here.history({ verbose: true })[1].lan, 'setoption name UCI_LimitStrength value false', 'go movetime 1000']);
  // The player's move takes the hint away; Varnock plays on at its level.
  const move = here.moves({ verbose: true }).find((m) => m.san === 'd4' || m.san === 'Nf3' || m.san === 'Nc3');
  await drag(page, move.from, move.to);
  await waitForYourMove(page, 4);
  assert.equal(await page.getAttribute('body', 'data-hint'), '');
  assert.equal((await shownLines(page)).arrows.length, 0);
  assert.ok((await sentLines(page)).slice(-2).includes('setoption name UCI_LimitStrength value true'));

  // The switch shows Varnock's own line.
  await page.check('#show-line');
  assert.notEqual((await shownLines(page)).best, 'hidden');

  // A new level waits for the next game; the page's PGN gives the game's.
  await page.selectOption('#elo', '2000');
  assert.match((await pageState(page)).notice, /^Advanced 2000: from the next new game/);
  await page.click('#copy-pgn');
  assert.ok((await page.inputValue('#export')).includes('[BlackElo "1200"]'));
  assert.equal(await page.isChecked('#show-line'), true, 'this game keeps its switch');
  // Kept over a reload: the game's level and the next one.
  await page.reload();
  await waitForEngine(page, 1);
  assert.equal(await page.inputValue('#elo'), '2000');
  assert.equal(await page.isChecked('#show-line'), true);
  const back = replay((await pageState(page)).moves);
  const next = back.moves({ verbose: true }).find((m) => m.san === 'Nf3' || m.san === 'Nc3' || m.san === 'e3');
  await drag(page, next.from, next.to);
  await waitForYourMove(page, 6);
  const after = await sentLines(page);
  assert.ok(after.includes('setoption name UCI_Elo value 1200'), `the game's own level after the reload: ${after.join(' | ')}`);
  assert.ok(!after.includes('setoption name UCI_Elo value 2000'));
  await page.click('#new-game');
  assert.equal(await page.isChecked('#show-line'), false, 'a game at a new level: its default');
  await drag(page, 'd2', 'd4');
  await waitForYourMove(page, 2);
  assert.ok((await sentLines(page)).includes('setoption name UCI_Elo value 2000'), 'the new game at the new level');
  await closePage(session);
});
