// The game: stepping through its moves, PGN import, a clock with flag fall,
// the graph's click, and the node budget that plays the same everywhere.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { existsSync } from 'node:fs';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import {
  SITE,
  TIMEOUT,
  openPage,
  closePage,
  pageState,
  drag,
  drawnBoard,
  settled,
  waitForYourMove,
  replay,
  useDepth,
  sentLines,
} from './helpers.mjs';

const boardOf = (fen) => fen.split(' ')[0];

// Plays the first of these moves that is legal, `turns` times, and waits for each reply.
async function playSome(page, turns) {
  const wishes = ['e2e4', 'd2d4', 'g1f3', 'b1c3', 'f1e2', 'c1e3', 'h2h3', 'a2a3', 'e1g1'];
  for (let turn = 1; turn <= turns; turn++) {
    const legal = replay((await pageState(page)).moves).moves({ verbose: true });
    const wish = wishes.find((w) => legal.some((m) => m.lan === w));
    await drag(page, wish.slice(0, 2), wish.slice(2));
    await waitForYourMove(page, 2 * turn);
  }
  return (await pageState(page)).moves;
}

async function viewIs(page, moves, plies) {
  const s = await pageState(page);
  const fen = replay(moves.slice(0, plies)).fen();
  assert.equal(s.view, plies);
  assert.equal(s.fen, fen, `the position after ${plies} plies`);
  await settled(() => drawnBoard(page), boardOf(fen), `the board draws the position after ${plies} plies`);
}

test('the move list and the arrow keys step through the game, and the live position returns', { timeout: 2 * TIMEOUT }, async () => {
  const session = await openPage();
  const { page } = session;
  await useDepth(page, 2);
  const moves = await playSome(page, 3);
  await page.click('#moves .san[data-ply="2"]');
  await viewIs(page, moves, 2);
  assert.match(await page.getAttribute('#moves .san[data-ply="2"]', 'class'), /\bcurrent\b/);
  // Move numbers, not plies: the second ply is Black's first move.
  assert.match((await pageState(page)).status, new RegExp(`^At 1… ${moves[1]}; the game is at 3… ${moves[5]} `));
  // An earlier position is for looking: no piece moves on it.
  await drag(page, 'b1', 'c3');
  await page.waitForTimeout(300);
  await viewIs(page, moves, 2);
  await page.keyboard.press('ArrowLeft');
  await viewIs(page, moves, 1);
  await page.keyboard.press('Home');
  await viewIs(page, moves, 0);
  await page.keyboard.press('ArrowRight');
  await page.keyboard.press('ArrowRight');
  await page.keyboard.press('ArrowRight');
  await viewIs(page, moves, 3);
  await page.keyboard.press('End');
  await viewIs(page, moves, 6);
  await page.click('#nav-back');
  await viewIs(page, moves, 5);
  await page.click('#nav-live');
  await viewIs(page, moves, 6);
  // Back at the live position the game goes on.
  assert.equal((await pageState(page)).state, 'your-move');
  const legal = replay(moves).moves({ verbose: true });
  const next = legal.find((m) => !m.captured) || legal[0];
  await drag(page, next.from, next.to);
  await waitForYourMove(page, 8);
  await closePage(session);
});

test('a pasted PGN loads, from its own start position too, and a bad one is refused with its error', { timeout: 2 * TIMEOUT }, async () => {
  const session = await openPage();
  const { page } = session;
  await useDepth(page, 2);
  await page.fill('#pgn-input', '[Event "Test"]\n[White "A"]\n[Black "B"]\n\n1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 {a comment} *');
  await page.click('#load-pgn');
  await page.waitForFunction(() => document.querySelectorAll('#moves .san').length === 6, null, { timeout: TIMEOUT });
  let s = await pageState(page);
  assert.deepEqual(s.moves, ['e4', 'e5', 'Nf3', 'Nc6', 'Bb5', 'a6']);
  assert.equal(s.fen, replay(s.moves).fen());
  assert.equal(s.state, 'your-move');
  assert.equal(s.notice, '');
  // Bad ones, said in plain words (which move, what text); the game stays.
  for (const [text, error] of [
    ['1. e4 e5 2. Qxf7', /^Not a usable PGN: move 2 for White: “Qxf7” is not a legal move there\.$/],
    ['1. e4 e5 2. Nf3 hello', /^Not a usable PGN: move 2 for Black: “hello” is not a move\.$/],
    ['1. e4 {never closed', /^Not a usable PGN: a comment opened with “\{” is never closed\.$/],
    ['   ', /^Paste a game in PGN first\.$/],
  ]) {
    await page.fill('#pgn-input', text);
    await page.click('#load-pgn');
    s = await pageState(page);
    assert.match(s.notice, error, text);
    assert.equal(s.moves.length, 6, 'the game is as it was');
  }
  // A game from a set-up position, Black to move after it: Varnock replies.
  await page.fill('#pgn-input', '[SetUp "1"]\n[FEN "k7/4P3/8/8/8/8/8/K7 w - - 0 1"]\n\n1. e8=Q+ *');
  await page.click('#load-pgn');
  await waitForYourMove(page, 2);
  s = await pageState(page);
  assert.equal(s.moves[0], 'e8=Q+');
  replay(s.moves, 'k7/4P3/8/8/8/8/8/K7 w - - 0 1');
  assert.equal(await page.getAttribute('#moves li', 'value'), '1');
  assert.equal(s.notice, '');
  await closePage(session);
});

test('a game on the clock: the engine gets the times, its clock runs, and a flag fall ends the game', { timeout: 2 * TIMEOUT }, async () => {
  const session = await openPage();
  const { page } = session;
  await page.selectOption('#clock-control', '1+0');
  assert.equal(await page.textContent('#clock-w .time'), '1:00');
  assert.equal(await page.textContent('#clock-b .time'), '1:00');
  assert.equal(await page.isVisible('#strength'), false, 'the clock sets the engine its time');
  // A short control: six seconds, no increment.
  await page.selectOption('#clock-control', 'custom');
  await page.fill('#clock-minutes', '0.1');
  await page.locator('#clock-minutes').dispatchEvent('change');
  await page.fill('#clock-increment', '0');
  await page.locator('#clock-increment').dispatchEvent('change');
  // As on chess sites, no clock runs before each side's first move.
  await drag(page, 'e2', 'e4');
  await waitForYourMove(page, 2);
  assert.equal(await page.getAttribute('#clock-b', 'data-ms'), '6000', "Varnock's first move took no time");
  assert.ok(Number(await page.getAttribute('#clock-w', 'data-ms')) > 5000, "nor the player's");
  assert.match(await page.getAttribute('#clock-w', 'class'), /\brunning\b/, "White's clock starts after Black's first move");
  await drag(page, 'd2', 'd4');
  await waitForYourMove(page, 4);
  const go = (await sentLines(page)).filter((line) => line.startsWith('go')).at(-1);
  const [, wtime, btime] = /^go wtime (\d+) btime (\d+) winc 0 binc 0$/.exec(go) || [];
  assert.ok(Number(wtime) > 0 && Number(wtime) < 6000 && Number(btime) > 5000 && Number(btime) <= 6000, go);
  const engineLeft = Number(await page.getAttribute('#clock-b', 'data-ms'));
  assert.ok(engineLeft > 0 && engineLeft < 6000, `Varnock's clock ran: ${engineLeft} ms left`);
  assert.match(await page.getAttribute('#clock-w', 'class'), /\brunning\b/);
  // The player does not move: White's flag falls.
  await page.waitForFunction(() => document.body.dataset.state === 'over', null, { timeout: 10_000 });
  const s = await pageState(page);
  assert.equal(s.status, "White's time is up: Black wins.");
  assert.equal(await page.textContent('#clock-w .time'), '0:00.0');
  assert.match(await page.getAttribute('#clock-w', 'class'), /\bflagged\b/);
  assert.equal(Number(await page.getAttribute('#clock-b', 'data-ms')), engineLeft, "Varnock's clock stopped");
  await drag(page, 'g1', 'f3');
  await page.waitForTimeout(300);
  assert.equal((await pageState(page)).moves.length, 4, 'no move after the flag');
  await page.click('#copy-pgn');
  const pgn = await page.inputValue('#export');
  assert.match(pgn, /\[Result "0-1"\]/);
  assert.match(pgn, /\[Termination "time forfeit"\]/);
  assert.match(pgn, /\[TimeControl "6"\]/);
  await closePage(session);
});

test("a click on the graph goes to that move's position and marks it", { timeout: 2 * TIMEOUT }, async () => {
  const session = await openPage();
  const { page } = session;
  await useDepth(page, 2);
  const moves = await playSome(page, 3);
  assert.equal(await page.getAttribute('#graph', 'data-points'), '3');
  // Varnock's scores stand at its moves: plies 2, 4 and 6.
  const plies = await page.$$eval('#graph .point', (dots) => dots.map((d) => Number(d.dataset.ply)));
  assert.deepEqual(plies, [2, 4, 6]);
  await page.locator('#graph .point[data-ply="4"]').click({ force: true });
  await viewIs(page, moves, 4);
  assert.equal(await page.getAttribute('#graph', 'data-viewed'), '4');
  assert.match(await page.getAttribute('#graph .point[data-ply="4"]', 'class'), /\bcurrent\b/);
  const marker = await page.$eval('#graph .marker', (line) => Number(line.getAttribute('x1')));
  const dot = await page.$eval('#graph .point[data-ply="4"]', (c) => Number(c.getAttribute('cx')));
  assert.ok(Math.abs(marker - dot) < 1, 'the marker stands at the viewed move');
  // Anywhere on the graph: its left edge is the start.
  const box = await page.locator('#graph').boundingBox();
  await page.mouse.click(box.x + 2, box.y + box.height / 2);
  await viewIs(page, moves, 0);
  // The scale: pawns, with the mates at the edges.
  const labels = await page.$$eval('#graph .scale', (texts) => texts.map((t) => t.textContent));
  assert.deepEqual(labels, ['#', '−4', '−2', '0', '+2', '+4', '#']);
  await closePage(session);
});

// The engine's own answer to a position and a node budget, under Node.
function nodeAnswer(position, nodes) {
  const runner = join(fileURLToPath(new URL('.', import.meta.url)), '..', 'tools', 'run-wasm.mjs');
  const js = join(SITE, 'varnock.js');
  assert.ok(existsSync(js));
  const run = spawnSync(process.execPath, [runner, js], { input: `${position}\ngo nodes ${nodes}\nquit\n`, encoding: 'utf8' });
  return /^bestmove (\S+)/m.exec(run.stdout)?.[1];
}

test('a node budget: the same move as the engine anywhere', { timeout: 2 * TIMEOUT }, async () => {
  const session = await openPage();
  const { page } = session;
  await page.selectOption('#mode', 'nodes');
  await page.selectOption('#budget', '4');
  await drag(page, 'e2', 'e4');
  await waitForYourMove(page, 2);
  await drag(page, 'd2', 'd4');
  await waitForYourMove(page, 4);
  const s = await pageState(page);
  const game = replay(s.moves);
  const lans = game.history({ verbose: true }).map((m) => m.lan);
  const sent = await sentLines(page);
  assert.ok(sent.includes('go nodes 2500'), 'the budget is sent as its nodes');
  // Each of Varnock's replies is the one the engine gives the same position and budget.
  for (const ply of [1, 3]) {
    const position = `position startpos moves ${lans.slice(0, ply).join(' ')}`;
    assert.equal(lans[ply], nodeAnswer(position, 2500), `the reply after ${lans.slice(0, ply).join(' ')}`);
  }
  const nodes = Number((await page.textContent('#info-nodes')).replaceAll(',', ''));
  assert.ok(nodes > 0 && nodes <= 2500 * 1.1, `within the budget: ${nodes}`);
  await closePage(session);
});
