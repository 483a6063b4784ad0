// Two tabs of one browser: each keeps its own game over a reload, and when
// the browser brings back a tab it closed or discarded (with its session
// storage) while the other played on; a new tab starts from the game saved
// last, and a duplicated tab (a copy of another's session storage) takes a
// name of its own instead of the other's game.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { TIMEOUT, openPage, openTab, closePage, waitForEngine, pageState, drag, waitForYourMove, replay, useDepth } from './helpers.mjs';

const movesOf = async (page) => (await pageState(page)).moves;
const tabName = (page) => page.evaluate(() => sessionStorage.getItem('varnock-tab'));

async function play(page, from, to, plies) {
  await drag(page, from, to);
  await waitForYourMove(page, plies);
}

async function reloaded(page) {
  await page.reload();
  await waitForEngine(page, 1);
  return movesOf(page);
}

test('two tabs keep their own games; a new tab starts from the last one, a duplicated one apart', { timeout: 4 * TIMEOUT }, async () => {
  const session = await openPage();
  const first = session.page;
  await useDepth(first, 1);
  await play(first, 'e2', 'e4', 2);
  const opening = await movesOf(first);
  // A new tab finds the game saved last, at the same settings.
  const second = await openTab(session);
  assert.deepEqual(await movesOf(second), opening);
  assert.equal(await second.inputValue('#depth'), '1');
  assert.notEqual(await tabName(second), await tabName(first));
  // Each goes its own way.
  await play(second, 'd2', 'd4', 4);
  await play(first, 'g1', 'f3', 4);
  const one = await movesOf(first);
  const two = await movesOf(second);
  assert.equal(one[2], 'Nf3');
  assert.equal(two[2], 'd4');
  // A reload of either finds its own game, whichever saved last.
  assert.deepEqual(await reloaded(first), one);
  assert.deepEqual(await reloaded(second), two);
  // The first tab is closed (or discarded) while the second plays on, then
  // brought back with its session storage: its own game, not the other's.
  const name = await tabName(first);
  await first.close();
  const onward = replay(two).moves({ verbose: true }).find((m) => m.piece === 'p' && !m.captured);
  await play(second, onward.from, onward.to, 6);
  const named = (n) => ({ script: (m) => sessionStorage.getItem('varnock-tab') || sessionStorage.setItem('varnock-tab', m), arg: n });
  const back = await openTab(session, named(name));
  assert.deepEqual(await movesOf(back), one);
  assert.equal(await tabName(back), name);
  // A duplicated tab starts with the name and the game of the one it copies;
  // that one answers, the copy takes a new name, and its moves are its own.
  const copy = await openTab(session, named(name));
  assert.deepEqual(await movesOf(copy), one);
  await copy.waitForFunction((n) => sessionStorage.getItem('varnock-tab') !== n, name, { timeout: TIMEOUT });
  assert.equal(await tabName(back), name, 'the copied tab keeps its name');
  const reply = replay(one).moves({ verbose: true }).find((m) => m.piece === 'p' && !m.captured);
  await play(copy, reply.from, reply.to, 6);
  assert.deepEqual(await reloaded(back), one, "the copy's move is not the other's");
  assert.deepEqual((await reloaded(copy)).slice(0, 5), [...one, reply.san]);
  assert.deepEqual(await reloaded(second), [...two, onward.san, (await movesOf(second))[5]]);
  await closePage(session);
});
