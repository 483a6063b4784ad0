// The game clock's arithmetic, on a clock the test moves by hand.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  parseControl,
  newClock,
  remaining,
  press,
  checkFlag,
  stopClock,
  resumeClock,
  clockRunning,
  formatClock,
  canMate,
  timeControlTag,
} from '../src/clock.js';

test('controls', () => {
  assert.deepEqual(parseControl('3+2'), { base: 180_000, increment: 2000 });
  assert.deepEqual(parseControl(' 0.1 + 0 '), { base: 6000, increment: 0 });
  for (const bad of ['', '3', '0+5', 'a+b', '-1+0', '601+0', '5+601']) assert.equal(parseControl(bad), null, bad);
});

test('no clock runs before each side has moved once; then the side to move runs, gains its increment, and its flag falls at zero', () => {
  const clock = newClock({ base: 10_000, increment: 1000 }, 'w');
  // The first two moves are free, whatever they take.
  assert.equal(clockRunning(clock), false);
  assert.equal(remaining(clock, 'w', 50_000), 10_000);
  assert.equal(checkFlag(clock, 50_000), null);
  assert.equal(press(clock, 50_000), true);
  assert.equal(remaining(clock, 'b', 90_000), 10_000);
  assert.equal(press(clock, 90_000), true);
  assert.deepEqual(clock.remaining, { w: 10_000, b: 10_000 });
  // From Black's first move on, White's clock runs.
  assert.equal(clockRunning(clock), true);
  assert.equal(remaining(clock, 'w', 94_000), 6000);
  assert.equal(remaining(clock, 'b', 94_000), 10_000);
  assert.equal(press(clock, 94_000), true);
  assert.equal(clock.remaining.w, 7000);
  assert.equal(remaining(clock, 'b', 96_500), 7500);
  assert.equal(checkFlag(clock, 103_999), null);
  assert.equal(checkFlag(clock, 104_000), 'b');
  assert.equal(remaining(clock, 'b', 110_000), 0);
  assert.equal(press(clock, 104_100), false, 'no move after the flag');
  // A move too late is a flag fall, not a move.
  const late = newClock({ base: 1000, increment: 5000 }, 'b');
  press(late, 0);
  press(late, 0);
  assert.equal(press(late, 1500), false);
  assert.equal(late.flagged, 'b');
  // Stopped (a pause, the end), the times stay; resumed, the side to move runs on.
  const stopped = newClock({ base: 5000, increment: 0 }, 'w');
  press(stopped, 0);
  press(stopped, 0);
  stopClock(stopped, 2000);
  assert.equal(remaining(stopped, 'w', 9000), 3000);
  assert.equal(checkFlag(stopped, 99_000), null);
  resumeClock(stopped, 100_000);
  assert.equal(remaining(stopped, 'w', 101_000), 2000);
});

test('the PGN time control', () => {
  assert.equal(timeControlTag(null), '-');
  assert.equal(timeControlTag({ base: 300_000, increment: 2000 }), '300+2');
  assert.equal(timeControlTag({ base: 6000, increment: 0 }), '6');
  assert.equal(timeControlTag({ base: 90_000, increment: 500 }), '90+0.5');
});

test('clock faces', () => {
  const cases = [
    [60_000, '1:00'],
    [59_950, '1:00'],
    [59_000, '0:59'],
    [10_000, '0:10'],
    [9_999, '0:09.9'],
    [400, '0:00.4'],
    [0, '0:00.0'],
    [-5, '0:00.0'],
    [3_723_000, '1:02:03'],
  ];
  for (const [ms, text] of cases) assert.equal(formatClock(ms), text, String(ms));
});

test('who can still mate when the other flag falls', () => {
  const cases = [
    ['4k3/8/8/8/8/8/8/4K3 w - - 0 1', 'w', false],
    ['4k3/8/8/8/8/8/8/3NK3 w - - 0 1', 'w', false],
    ['4k3/7p/8/8/8/8/8/3NK3 w - - 0 1', 'w', true],
    ['4k3/8/8/8/8/8/8/2BBK3 w - - 0 1', 'w', true],
    ['4k3/8/8/8/8/8/4P3/4K3 w - - 0 1', 'w', true],
    ['4k3/8/8/8/8/8/4P3/4K3 w - - 0 1', 'b', false],
    ['3qk3/8/8/8/8/8/8/4K3 w - - 0 1', 'b', true],
  ];
  for (const [fen, color, can] of cases) assert.equal(canMate(fen, color), can, `${fen} ${color}`);
});
