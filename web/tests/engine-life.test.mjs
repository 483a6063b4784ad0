// One engine for the page's life: steps through a game, Stop and Go on, and a
// return to a position analysed before all use the same worker and its table.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { TIMEOUT, openPage, closePage, waitForEngine, pageState } from './helpers.mjs';

const GAME = '1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 4. Ba4 Nf6 5. O-O Be7 6. Re1 b5 7. Bb3 d6 8. c3 O-O *';

// Counts the workers the page creates.
async function countWorkers(context) {
  await context.addInitScript(() => {
    const Real = window.Worker;
    window.workersMade = 0;
    window.Worker = class extends Real {
      constructor(...args) {
        super(...args);
        window.workersMade += 1;
      }
    };
  });
}

const depth = (page) => page.evaluate(() => Number.parseInt(document.getElementById('info-depth').textContent, 10) || 0);

async function loadGame(page) {
  await page.fill('#pgn-input', GAME);
  await page.click('#load-pgn');
  await page.waitForFunction(() => document.querySelectorAll('#moves .san').length === 16, null, { timeout: TIMEOUT });
}

// Steps one ply back and gives the ms until the panel shows a line of the new position.
async function stepBack(page) {
  return page.evaluate(
    () =>
      new Promise((done) => {
        const target = Number(document.body.dataset.view) - 1;
        const start = performance.now();
        document.dispatchEvent(new KeyboardEvent('keydown', { key: 'ArrowLeft', bubbles: true }));
        const look = () => {
          const here = document.getElementById('fen').value;
          const line = document.getElementById('info-line').textContent;
          const label = document.getElementById('info-for').textContent;
          if (Number(document.body.dataset.view) === target && line && label.startsWith('At ') && !document.querySelector('.thinking.elsewhere') && here) {
            done(performance.now() - start);
          } else requestAnimationFrame(look);
        };
        look();
      }),
  );
}

test('ten steps through an analysed game keep one worker, each showing its first line soon', { timeout: 3 * TIMEOUT }, async () => {
  // Counted from a reload of the isolated page (the first load reloads itself).
  const session = await openPage();
  const { page, context } = session;
  await countWorkers(context);
  await page.reload();
  await waitForEngine(page, 1);
  await loadGame(page);
  await page.check('#analysis');
  await page.waitForFunction(() => Number.parseInt(document.getElementById('info-depth').textContent, 10) >= 8, null, { timeout: TIMEOUT });
  const latencies = [];
  for (let i = 0; i < 10; i++) {
    latencies.push(await stepBack(page));
    await page.waitForTimeout(300);
  }
  assert.equal((await pageState(page)).view, 6);
  assert.equal(await page.evaluate(() => window.workersMade), 1, 'one worker');
  await waitForEngine(page, 1);
  // Lines come, step after step; how soon is web/tools/measure.mjs's to say
  // (a loaded CI machine took over 1.5 s once).
  assert.ok(Math.max(...latencies) < 6000, `first lines after ${latencies.map(Math.round).join(', ')} ms`);
  // Back to where the analysis had gone deep: the table brings it back there at once.
  await page.keyboard.press('End');
  await page.waitForFunction(() => Number.parseInt(document.getElementById('info-depth').textContent, 10) >= 8, null, { timeout: 3000 });
  await closePage(session);
});

test('Stop then Go on goes on from the depth it had, with the same engine', { timeout: 2 * TIMEOUT }, async () => {
  const session = await openPage();
  const { page } = session;
  await page.check('#analysis');
  await page.waitForFunction(() => Number.parseInt(document.getElementById('info-depth').textContent, 10) >= 12, null, { timeout: TIMEOUT });
  await page.click('#stop');
  await page.waitForFunction(() => document.getElementById('stop').textContent === 'Go on', null, { timeout: 5000 });
  const before = await depth(page);
  assert.equal((await pageState(page)).state, 'analysis');
  await page.click('#stop');
  await page.waitForFunction((d) => Number.parseInt(document.getElementById('info-depth').textContent, 10) >= d, before, { timeout: 5000 });
  await waitForEngine(page, 1);
  await closePage(session);
});

test('without isolation the page says so and still analyses, with a fresh engine for each step', { timeout: 2 * TIMEOUT }, async () => {
  const session = await openPage({ serviceWorkers: false });
  const { page } = session;
  assert.match(await page.textContent('#isolation-text'), /cannot hear Stop/);
  await page.check('#analysis');
  await page.waitForFunction(() => Number.parseInt(document.getElementById('info-depth').textContent, 10) >= 4, null, { timeout: TIMEOUT });
  await page.keyboard.press('ArrowLeft');
  await loadGame(page);
  await waitForEngine(page, 2);
  await page.keyboard.press('ArrowLeft');
  await waitForEngine(page, 3);
  await page.waitForFunction(() => Number.parseInt(document.getElementById('info-depth').textContent, 10) >= 4, null, { timeout: TIMEOUT });
  await closePage(session);
});
