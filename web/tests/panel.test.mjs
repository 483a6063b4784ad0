// The thinking panel under Node: what is shown with and without the engine's
// line, and the throttle that spaces drawing (the lines' sets: lines.test.mjs).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { newSearch, takeInfo, panelView, throttle } from '../src/analysis.js';
import { parseInfo } from '../src/engine.js';

test('the view: scores from White, the line in SAN, arrows, or the line hidden', () => {
  const search = newSearch('analysis', 1, 'rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1', 2);
  takeInfo(search, parseInfo('info depth 9 seldepth 14 multipv 1 score cp -40 nodes 123456 nps 456000 pv c7c5 g1f3'));
  takeInfo(search, parseInfo('info depth 9 multipv 2 score cp -55 nodes 123456 pv e7e5'));
  const shown = panelView(search, { showLine: true });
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
  const hidden = panelView(search, { showLine: false });
  assert.equal(hidden.best, 'hidden');
  assert.deepEqual(hidden.arrows, []);
  assert.ok(hidden.lines.every((l) => l.text === ''));
  assert.deepEqual(panelView(null, { showLine: true }).depth, '–');
});

// Fake timers and animation frames: time moves by hand, frame() runs the
// callbacks asked for so far, as a browser's next frame does.
function fakeTimers({ frames = true } = {}) {
  const t = { time: 0, timers: [], frames: [] };
  t.performance = { now: () => t.time };
  t.setTimeout = (fn, wait) => t.timers.push({ fn, at: t.time + wait });
  t.clearTimeout = (id) => (t.timers[id - 1].fn = null);
  t.due = () => {
    for (const timer of t.timers) {
      if (timer.fn && timer.at <= t.time) {
        const fn = timer.fn;
        timer.fn = null;
        fn();
      }
    }
  };
  if (frames) {
    t.requestAnimationFrame = (fn) => t.frames.push(fn);
    t.cancelAnimationFrame = (id) => (t.frames[id - 1] = null);
  }
  t.frame = () => {
    const due = t.frames;
    t.frames = [];
    for (const fn of due) fn?.();
  };
  return t;
}

test('the throttle draws in the next frame, all requests before it in one run, then at most once an interval', () => {
  const timers = fakeTimers();
  let runs = 0;
  const t = throttle(() => runs++, 250, timers);
  t.request();
  t.request();
  assert.equal(runs, 0, 'not in the task that asks');
  timers.frame();
  assert.equal(runs, 1, 'one run for both requests');
  timers.frame();
  assert.equal(runs, 1);
  // Within the interval: a timer for the rest of it, then a frame.
  timers.time = 100;
  t.request();
  t.request();
  timers.frame();
  assert.equal(runs, 1, 'within the interval: waits');
  assert.equal(timers.timers.at(-1).at, 250);
  timers.time = 250;
  timers.due();
  assert.equal(runs, 1, 'the interval over: waits for a frame');
  timers.frame();
  assert.equal(runs, 2);
  // soon(): the next frame whatever the interval, the waiting timer dropped.
  timers.time = 300;
  t.request();
  t.soon();
  t.soon();
  timers.frame();
  assert.equal(runs, 3);
  timers.time = 1000;
  timers.due();
  timers.frame();
  assert.equal(runs, 3, 'the dropped timer does not run');
  // flush() runs a pending one now, cancel() drops it, a frame asked for included.
  t.request();
  t.flush();
  assert.equal(runs, 4);
  timers.frame();
  assert.equal(runs, 4);
  timers.time = 2000;
  t.request();
  t.cancel();
  timers.frame();
  assert.equal(runs, 4);
  t.flush();
  assert.equal(runs, 4, 'nothing pending: nothing to flush');
});

test('without animation frames the throttle runs on a timer of no delay', () => {
  const timers = fakeTimers({ frames: false });
  let runs = 0;
  const t = throttle(() => runs++, 250, timers);
  t.request();
  assert.equal(runs, 0);
  assert.equal(timers.timers.at(-1).at, 0);
  timers.due();
  assert.equal(runs, 1);
  t.soon();
  t.cancel();
  timers.due();
  assert.equal(runs, 1);
});
