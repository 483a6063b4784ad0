// The thinking panel under Node: what is shown with and without the engine's
// line, and the throttle that spaces drawing (the lines' sets: lines.test.mjs).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { newSearch, takeInfo, panelView, throttle } from '../src/analysis.js';
import { parseInfo } from '../src/engine.js';
import { sanLine } from '../src/game.js';

test('the view: scores from White, the line in SAN, arrows, or the line hidden', () => {
  const search = newSearch('analysis', 1, 'rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1', 2);
  takeInfo(search, parseInfo('info depth 9 seldepth 14 multipv 1 score cp -40 nodes 123456 nps 456000 pv c7c5 g1f3'));
  takeInfo(search, parseInfo('info depth 9 multipv 2 score cp -55 nodes 123456 pv e7e5'));
  const shown = panelView(search, { showLine: true, sanLine });
  assert.deepEqual(shown, {
    depth: '9/14',
    score: '+0.40',
    nodes: '123,456',
    speed: '456 kN/s',
    best: 'c5',
    lines: [
      { score: '+0.40', text: '1… c5 2. Nf3' },
      { score: '+0.55', text: '1… e5' },
    ],
    arrows: ['c7c5', 'e7e5'],
  });
  const hidden = panelView(search, { showLine: false, sanLine });
  assert.equal(hidden.best, 'hidden');
  assert.deepEqual(hidden.arrows, []);
  assert.ok(hidden.lines.every((l) => l.text === ''));
  assert.deepEqual(panelView(null, { showLine: true, sanLine }).depth, '–');
});

test('the throttle runs at once, then at most once an interval, and flushes', () => {
  let time = 0;
  const pending = [];
  const timers = {
    performance: { now: () => time },
    setTimeout: (fn, wait) => pending.push({ fn, at: time + wait }) && pending.length,
    clearTimeout: (id) => (pending[id - 1].fn = null),
  };
  let runs = 0;
  const t = throttle(() => runs++, 250, timers);
  t.request();
  assert.equal(runs, 1);
  time = 100;
  t.request();
  t.request();
  assert.equal(runs, 1, 'within the interval: waits');
  assert.equal(pending.at(-1).at, 250);
  time = 250;
  pending.at(-1).fn();
  assert.equal(runs, 2);
  time = 300;
  t.request();
  t.flush();
  assert.equal(runs, 3);
  time = 400;
  t.request();
  t.cancel();
  assert.equal(runs, 3);
});
