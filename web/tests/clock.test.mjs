// The game clock's arithmetic, on a clock the test moves by hand.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { parseControl, newClock, remaining, press, checkFlag, stopClock, formatClock, canMate } from '../src/clock.js';

test('controls', () => {
  assert.deepEqual(parseControl('3+2'), { base: 180_000, increment: 2000 });
  assert.deepEqual(parseControl(' 0.1 + 0 '), { base: 6000, increment: 0 });
  for (const bad of ['', '3', '0+5', 'a+b', '-1+0', '601+0', '5+601']) assert.equal(parseControl(bad), null, bad);
});

test('the side to move runs, gains its increment, and its flag falls at zero', () => {
  const clock = newClock({ base: 10_000, increment: 1000 }, 'w', 0);
  assert.equal(remaining(clock, 'w', 4000), 6000);
  assert.equal(remaining(clock, 'b', 4000), 10_000);
  assert.equal(press(clock, 4000), true);
  assert.equal(clock.remaining.w, 7000);
  assert.equal(remaining(clock, 'b', 6500), 7500);
  assert.equal(checkFlag(clock, 13_999), null);
  assert.equal(checkFlag(clock, 14_000), 'b');
  assert.equal(remaining(clock, 'b', 20_000), 0);
  assert.equal(press(clock, 14_100), false, 'no move after the flag');
  // A move too late is a flag fall, not a move.
  const late = newClock({ base: 1000, increment: 5000 }, 'b', 0);
  assert.equal(press(late, 1500), false);
  assert.equal(late.flagged, 'b');
  // Stopped, the times stay.
  const stopped = newClock({ base: 5000, increment: 0 }, 'w', 0);
  stopClock(stopped, 2000);
  assert.equal(remaining(stopped, 'w', 9000), 3000);
  assert.equal(checkFlag(stopped, 99_000), null);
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
