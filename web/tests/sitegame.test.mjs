// A game as on a chess site: resign, a draw offer, no analysis while the
// clocks run, the engine's line hidden at a node budget, and the game kept
// over a reload with its clocks paused.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { TIMEOUT, openPage, closePage, waitForEngine, pageState, drag, waitForYourMove, useDepth, replay } from './helpers.mjs';

async function pgnOf(page) {
  await page.click('#copy-pgn');
  return page.inputValue('#export');
}

test('resign and a draw offer end the game with their result; no analysis while the clocks run', { timeout: 2 * TIMEOUT }, async () => {
  const session = await openPage();
  const { page } = session;
  await page.selectOption('#clock-control', '5+0');
  assert.equal(await page.isDisabled('#resign'), true, 'nothing to resign before a move');
  await drag(page, 'e2', 'e4');
  await waitForYourMove(page, 2);
  assert.equal(await page.isDisabled('#analysis'), true, 'Analysis waits for the clock game to end');
  // Early in the game Varnock declines.
  await page.click('#offer-draw');
  assert.match((await pageState(page)).notice, /^Varnock declines the draw: it plays on until move 30\./);
  assert.equal((await pageState(page)).state, 'your-move');
  await page.click('#resign');
  const s = await pageState(page);
  assert.equal(s.state, 'over');
  assert.equal(s.status, 'White resigned: Black wins.');
  const pgn = await pgnOf(page);
  for (const tag of ['[Result "0-1"]', '[Termination "normal"]', '[TimeControl "300"]', '[White "Player"]', '[Black "Varnock"]']) {
    assert.ok(pgn.includes(tag), `${tag} in ${pgn}`);
  }
  assert.equal(await page.isDisabled('#analysis'), false, 'the game over, analysis may start');
  // Past move 30 in a dead even position, Varnock accepts.
  await page.selectOption('#clock-control', '');
  await useDepth(page, 4);
  await page.fill('#fen', '4k3/8/8/8/8/8/4P3/4K3 w - - 0 40');
  await page.click('#setup');
  await page.waitForFunction(() => document.body.dataset.state === 'your-move', null, { timeout: TIMEOUT });
  await drag(page, 'e1', 'd1');
  await waitForYourMove(page, 2);
  await page.click('#offer-draw');
  const drawn = await pageState(page);
  assert.match(drawn.notice, /^Varnock accepts the draw/);
  assert.equal(drawn.status, 'Draw agreed.');
  assert.match(await pgnOf(page), /\[Result "1\/2-1\/2"\][\s\S]*\[TimeControl "-"\]\n\[Termination "normal"\]/);
  await closePage(session);
});

test('a reload keeps the game, the side, the settings, and a clock game paused', { timeout: 2 * TIMEOUT }, async () => {
  const session = await openPage();
  const { page } = session;
  await page.selectOption('#clock-control', '3+2');
  await page.selectOption('#side', 'b');
  await waitForYourMove(page, 1);
  const reply = replay((await pageState(page)).moves).moves({ verbose: true }).find((m) => m.san === 'e5' || m.san === 'e6' || m.san === 'd5' || m.san === 'Nf6' || m.san === 'c5');
  await drag(page, reply.from, reply.to);
  await waitForYourMove(page, 3);
  const before = await pageState(page);
  const times = await page.evaluate(() => ['w', 'b'].map((c) => Number(document.getElementById(`clock-${c}`).dataset.ms)));
  await page.reload();
  await waitForEngine(page, 1);
  const after = await pageState(page);
  assert.deepEqual(after.moves, before.moves);
  assert.equal(after.fen, before.fen);
  assert.equal(after.state, 'paused');
  assert.match(after.status, /paused/);
  assert.equal(await page.inputValue('#side'), 'b');
  assert.equal(await page.inputValue('#clock-control'), '3+2');
  assert.match(await page.getAttribute('#board', 'class'), /orientation-black/);
  const kept = await page.evaluate(() => ['w', 'b'].map((c) => Number(document.getElementById(`clock-${c}`).dataset.ms)));
  assert.ok(Math.abs(kept[1] - times[1]) < 1500 && Math.abs(kept[0] - times[0]) < 1500, `${kept} for ${times}`);
  await page.waitForTimeout(500);
  assert.deepEqual(
    await page.evaluate(() => ['w', 'b'].map((c) => Number(document.getElementById(`clock-${c}`).dataset.ms))),
    kept,
    'no clock runs while paused',
  );
  await page.click('#resume');
  await waitForYourMove(page, 3);
  assert.equal((await pageState(page)).state, 'your-move');
  await page.waitForFunction((t) => Number(document.getElementById('clock-b').dataset.ms) < t - 200, kept[1], { timeout: 5000 });
  await closePage(session);
});

test('the engine line: hidden by default against a node budget, shown in analysis, a switch for each', { timeout: 2 * TIMEOUT }, async () => {
  const session = await openPage();
  const { page } = session;
  await page.selectOption('#mode', 'nodes');
  await page.selectOption('#budget', '6');
  assert.equal(await page.isChecked('#show-line'), false);
  await drag(page, 'e2', 'e4');
  await waitForYourMove(page, 2);
  assert.equal(await page.textContent('#info-line'), '');
  assert.equal(await page.textContent('#info-best'), 'hidden');
  assert.equal(await page.getAttribute('body', 'data-arrow'), '');
  assert.notEqual(await page.textContent('#info-depth'), '–', 'the depth still shows');
  await page.check('#analysis');
  assert.equal(await page.isChecked('#show-line'), true);
  await page.waitForFunction(() => document.getElementById('info-line').textContent !== '', null, { timeout: TIMEOUT });
  await page.uncheck('#show-line');
  assert.equal(await page.textContent('#info-line'), '');
  await page.uncheck('#analysis');
  await page.check('#show-line');
  await page.check('#analysis');
  assert.equal(await page.isChecked('#show-line'), false, "analysis keeps its own switch");
  await closePage(session);
});
