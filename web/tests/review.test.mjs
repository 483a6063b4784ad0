// The review in the browser: a short game reviewed at a small budget gets its
// marks in the move list and on the graph, each side's accuracy, the better
// move's arrow and line, and the evaluation bar; the same as `varnock
// annotate --nodes` gives it (the native build, when there is one); kept
// over a reload; stoppable. The game's text in the page: comments, NAGs and
// variations shown and copied back, a move from an earlier position making a
// variation, promote and delete. At a level, no score during the game.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { TIMEOUT, openPage, closePage, waitForEngine, pageState, drag, waitForYourMove, settled, drawnBoard } from './helpers.mjs';

const here = fileURLToPath(new URL('.', import.meta.url));
const NATIVE = process.env.VARNOCK_NATIVE || join(here, '..', '..', 'build', 'varnock');
// Blackburne's trap: 3... Nd4 invites 5. Nxf7, which loses to the queen's raid.
const TRAP = '[White "Ann"]\n[Black "Bob"]\n\n1. e4 e5 2. Nf3 Nc6 3. Bc4 Nd4 4. Nxe5 Qg5 5. Nxf7 Qxg2 6. Rf1 Qxe4+ 7. Be2 Nf3# 0-1';
const NODES = 20000;
const GLYPHS = { inaccuracy: '?!', mistake: '?', blunder: '??' };

async function load(page, pgn, plies) {
  await page.fill('#pgn-input', pgn);
  await page.click('#load-pgn');
  await page.waitForFunction((n) => document.querySelectorAll('#moves .san').length === n, plies, { timeout: TIMEOUT });
}

// The move list: each move's SAN and its mark ('' for none).
const listed = (page) =>
  page.$$eval('#moves .san', (buttons) => buttons.map((b) => [b.dataset.san, b.querySelector('.mark')?.textContent ?? '']));

// What varnock annotate marks and sums up for the game at the same budget: {marks: [[san, mark]], white, black}.
function annotated(pgn) {
  const dir = mkdtempSync(join(tmpdir(), 'varnock-review-'));
  try {
    writeFileSync(join(dir, 'game.pgn'), pgn);
    const text = execFileSync(NATIVE, ['annotate', join(dir, 'game.pgn'), '--nodes', String(NODES)], { encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'] });
    const summary = /White: (accuracy [^.]*\.\d|accuracy -), (\d+) \?!, (\d+) \?, (\d+) \?\?\.\s+Black: (accuracy [^.]*\.\d|accuracy -), (\d+) \?!, (\d+) \?, (\d+) \?\?\./.exec(text.replace(/\s+/g, ' '));
    // The main line's moves: variations and comments left out.
    const body = text.split('\n\n')[1].replace(/\{[^}]*\}/g, ' ');
    let depth = 0;
    const moves = [];
    for (const word of body.replace(/[()]/g, (p) => ` ${p} `).split(/\s+/)) {
      if (word === '(') depth++;
      else if (word === ')') depth--;
      else if (depth === 0 && word && !/^\d+\.+$/.test(word) && !/^(1-0|0-1|1\/2-1\/2|\*)$/.test(word)) {
        const [, san, mark] = /^(.*?)(\?\?|\?!|\?)?$/.exec(word);
        moves.push([san, mark ?? '']);
      }
    }
    return { moves, white: `White: ${summary[1]}, ${summary[2]} ?!, ${summary[3]} ?, ${summary[4]} ??`, black: `Black: ${summary[5]}, ${summary[6]} ?!, ${summary[7]} ?, ${summary[8]} ??` };
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

test('a review marks the moves, sums up each side, shows the better move and the win chances, as varnock annotate does', { timeout: 3 * TIMEOUT }, async (t) => {
  const session = await openPage();
  const { page } = session;
  await page.check('#analysis');
  await load(page, TRAP, 14);
  assert.equal(await page.isDisabled('#review'), false);
  await page.selectOption('#review-nodes', String(NODES));
  await page.click('#review');
  // Under way: a progress bar and a button that stops it.
  assert.equal(await page.getAttribute('body', 'data-review'), 'running');
  assert.equal((await pageState(page)).state, 'reviewing');
  assert.equal(await page.isVisible('#review-progress'), true);
  assert.equal(await page.textContent('#review'), 'Stop review');
  await page.waitForFunction(() => document.body.dataset.review === 'done', null, { timeout: TIMEOUT });
  assert.equal(await page.isVisible('#review-progress'), false);
  const moves = await listed(page);
  const marked = moves.filter(([, mark]) => mark);
  assert.ok(moves.find(([san]) => san === 'Nxf7')[1] === '??', `5. Nxf7 is a blunder: ${JSON.stringify(moves)}`);
  assert.ok(marked.every(([san]) => !['e4', 'Nf3#'].includes(san)), 'the quiet first move and the mate are no faults');
  // Each mark in its colour.
  for (const [mark, glyph] of Object.entries(GLYPHS)) {
    const colours = await page.$$eval(`#moves .san.${mark} .mark`, (els) => els.map((e) => [e.textContent, getComputedStyle(e).color]));
    for (const [text, colour] of colours) assert.ok(text === glyph && colour !== 'rgb(34, 34, 34)', `${mark}: ${text} in ${colour}`);
  }
  const summary = await page.textContent('#review-summary');
  assert.match(summary, /^White: accuracy \d+\.\d, \d+ \?!, \d+ \?, [1-9]\d* \?\?\. Black: accuracy \d+\.\d, /);
  // The same marks and sums as the engine's own annotate at the same budget.
  if (existsSync(NATIVE)) {
    const native = annotated(TRAP);
    assert.deepEqual(moves, native.moves, 'the marks of varnock annotate');
    assert.ok(summary.startsWith(`${native.white}. ${native.black}.`), `${summary} | ${native.white}. ${native.black}.`);
  } else t.diagnostic(`no native build at ${NATIVE}: the marks are not compared with varnock annotate`);
  // The graph: the review's score at every move, the marks on it.
  assert.equal(await page.getAttribute('#graph', 'data-points'), '14');
  assert.equal(await page.getAttribute('#graph', 'data-marks'), String(marked.length));
  assert.equal(await page.getAttribute('#graph .point[data-ply="9"]', 'data-mark'), 'blunder');
  // The blunder: the better move as an arrow (5. Bxf7+, the bishop's), its line in words.
  await page.click('#moves .san[data-san="Nxf7"]');
  await settled(() => page.getAttribute('body', 'data-better'), 'c4f7', 'the better move drawn');
  assert.equal(await page.locator('#board cg-board ~ svg.cg-shapes line, #board svg.cg-shapes line').count() > 0, true);
  assert.match(await page.textContent('#review-move'), /^5\. Nxf7\?\? Blunder: win chance \d+% → \d+%\. Better: 5\. Bxf7\+ /);
  // The bar: White's chances, from the engine's wdl (analysis or review); at the mate, none.
  const white = Number(await page.getAttribute('#eval-bar', 'data-white'));
  assert.ok(white >= 0 && white <= 100, `White's share: ${white}`);
  await page.click('#nav-live');
  await settled(() => page.getAttribute('#eval-bar', 'data-white'), '0.0', 'Black has mated');
  assert.match(await page.getAttribute('#eval-bar', 'title'), /White 0%, a draw 0%, Black 100%/);
  // Kept over a reload, marks and all.
  await page.reload();
  await waitForEngine(page, 1);
  assert.deepEqual(await listed(page), moves);
  assert.equal(await page.textContent('#review-summary'), summary);
  await closePage(session);
});

test('a review stops at Stop, leaves no marks, and the analysis goes on', { timeout: 2 * TIMEOUT }, async () => {
  const session = await openPage();
  const { page } = session;
  await page.check('#analysis');
  await load(page, TRAP, 14);
  // (At the mate there is nothing to analyse: a move before it.)
  await page.click('#nav-back');
  await page.selectOption('#review-nodes', '2000000');
  await page.click('#review');
  await page.waitForFunction(() => Number(document.getElementById('review-progress').value) >= 1, null, { timeout: TIMEOUT });
  await page.click('#review');
  assert.equal(await page.getAttribute('body', 'data-review'), '');
  assert.equal(await page.textContent('#review'), 'Review');
  assert.deepEqual((await listed(page)).filter(([, mark]) => mark), []);
  await page.waitForFunction(() => document.body.dataset.state === 'analysing', null, { timeout: TIMEOUT });
  await closePage(session);
});

test("a PGN's comments, NAGs and variations are shown, kept and copied; a move from an earlier position is a variation; promote and delete", { timeout: 3 * TIMEOUT }, async () => {
  const session = await openPage();
  const { page } = session;
  await page.check('#analysis');
  await load(page, '{Open game} 1. e4 e5 2. Nf3 $1 {the usual} (2. f4 {the gambit} exf4) 2... Nc6 *', 6);
  assert.deepEqual((await pageState(page)).moves, ['e4', 'e5', 'Nf3!', 'f4', 'exf4', 'Nc6']);
  assert.deepEqual(await page.$$eval('#moves .comment', (els) => els.map((e) => e.textContent)), ['Open game', 'the usual', 'the gambit']);
  // A move of the variation: the board goes there, and its line is the board's.
  await page.click('#moves .san[data-san="exf4"]');
  await settled(() => drawnBoard(page), 'rnbqkbnr/pppp1ppp/8/8/4Pp2/8/PPPP2PP/RNBQKBNR', 'the variation on the board');
  // The game's own move from an earlier position: a step on along it.
  await page.click('#moves .san[data-san="e4"]');
  await drag(page, 'e7', 'e5');
  await page.waitForFunction(() => document.body.dataset.view === '2', null, { timeout: TIMEOUT });
  assert.equal((await pageState(page)).moves.length, 6, 'no new move');
  await page.keyboard.press('End');
  assert.equal((await pageState(page)).view, 4, 'the line on the board is the game, whole');
  // From an earlier position of the game, another move: a variation, the game whole.
  await page.click('#moves .san[data-san="e5"]');
  await drag(page, 'b1', 'c3');
  await page.waitForFunction(() => document.querySelectorAll('#moves .san').length === 7, null, { timeout: TIMEOUT });
  const variations = () => page.$$eval('#moves .variation', (els) => els.map((e) => e.textContent.replace(/\s+/g, ' ').trim()));
  assert.deepEqual(await variations(), ['2. f4 the gambit 2… exf4', '2. Nc3']);
  await page.click('#copy-pgn');
  const pgn = await page.inputValue('#export');
  assert.ok(pgn.replace(/\s+/g, ' ').endsWith('{Open game} 1. e4 e5 2. Nf3 $1 {the usual} (2. f4 {the gambit} 2... exf4) (2. Nc3) 2... Nc6 * '), pgn);
  assert.match(pgn, /^\[Event "Analysis"\]/, 'a game without tags gets the page\'s');
  // Promoted: 2. Nc3 is the game, 2. Nf3 its first variation.
  await page.click('#promote');
  await page.click('#promote');
  assert.deepEqual((await pageState(page)).moves.slice(0, 3), ['e4', 'e5', 'Nc3']);
  assert.equal(await page.isDisabled('#promote'), true, 'the main line is promoted no further');
  // Kept over a reload.
  await page.reload();
  await waitForEngine(page, 1);
  assert.deepEqual((await pageState(page)).moves, ['e4', 'e5', 'Nc3', 'Nf3!', 'Nc6', 'f4', 'exf4']);
  // Deleted: the gambit and what follows it.
  await page.click('#moves .san[data-san="f4"]');
  await page.click('#delete-move');
  assert.deepEqual((await pageState(page)).moves, ['e4', 'e5', 'Nc3', 'Nf3!', 'Nc6']);
  assert.equal((await pageState(page)).view, 2, 'the board shows the position before it');
  await closePage(session);
});

test('at a level the score, the graph and the bar wait for the end of the game', { timeout: 2 * TIMEOUT }, async () => {
  const session = await openPage();
  const { page } = session;
  await page.selectOption('#elo', '1200');
  await page.selectOption('#movetime', '300');
  await drag(page, 'e2', 'e4');
  await waitForYourMove(page, 2);
  const shown = () =>
    page.evaluate(() => ({
      score: document.getElementById('info-score').textContent,
      graph: !document.getElementById('graph').hidden,
      bar: !document.getElementById('eval-bar').hidden,
      review: !document.getElementById('review').disabled,
    }));
  assert.deepEqual(await shown(), { score: 'hidden', graph: false, bar: false, review: false });
  await page.click('#resign');
  const after = await shown();
  assert.match(after.score, /^[+-]?\d+\.\d\d$|^#-?\d+$/);
  assert.deepEqual({ ...after, score: true }, { score: true, graph: true, bar: true, review: true });
  // The bar: the chances Varnock saw with its last move.
  assert.match(await page.getAttribute('#eval-bar', 'data-white'), /^\d+\.\d$/);
  await closePage(session);
});
