// The game clock: two countdowns in milliseconds, of which the side to move's
// runs. Times are read from a monotonic clock the caller passes in (now), so
// the logic runs the same under test.

// A control such as "3+2": minutes, then the increment in seconds.
export function parseControl(text) {
  const match = /^\s*(\d+(?:\.\d+)?)\s*\+\s*(\d+(?:\.\d+)?)\s*$/.exec(text || '');
  if (!match) return null;
  const base = Math.round(Number(match[1]) * 60_000);
  const increment = Math.round(Number(match[2]) * 1000);
  if (base <= 0 || base > 600 * 60_000 || increment > 600_000) return null;
  return { base, increment };
}

// As on chess sites, no clock runs before each side has made its first move
// (free: the moves still to come before the clocks start); since is null
// while no clock runs (those first moves, a pause, the game's end).
export function newClock(control, turn) {
  return { control, remaining: { w: control.base, b: control.base }, turn, since: null, free: 2, flagged: null };
}

// A clock not running though the game goes on (after a reload): it runs again.
export function resumeClock(clock, now) {
  if (clock.since === null && !clock.flagged && clock.free === 0) clock.since = now;
}

export const clockRunning = (clock) => clock.since !== null && !clock.flagged;

// What is left to the side now: the running side's time goes down as it thinks.
export function remaining(clock, color, now) {
  const left = clock.remaining[color];
  if (clock.flagged || clock.turn !== color || clock.since === null) return left;
  return Math.max(0, left - (now - clock.since));
}

// The side to move has moved: its time is charged, it gains its increment,
// and the other side's clock starts. Returns false when its flag had fallen.
// A paused clock (since null) charges nothing.
export function press(clock, now) {
  if (clock.flagged) return false;
  const color = clock.turn;
  if (clock.free > 0) {
    clock.free -= 1;
    clock.turn = color === 'w' ? 'b' : 'w';
    if (clock.free === 0) clock.since = now;
    return true;
  }
  const left = remaining(clock, color, now);
  if (left <= 0 && clock.since !== null) {
    clock.remaining[color] = 0;
    clock.flagged = color;
    return false;
  }
  clock.remaining[color] = left + clock.control.increment;
  clock.turn = color === 'w' ? 'b' : 'w';
  clock.since = now;
  return true;
}

// Checks the running side's flag; returns the colour whose flag fell, if any.
export function checkFlag(clock, now) {
  if (clock.flagged) return clock.flagged;
  if (clock.since !== null && remaining(clock, clock.turn, now) <= 0) {
    clock.remaining[clock.turn] = 0;
    clock.flagged = clock.turn;
  }
  return clock.flagged;
}

// Freezes both clocks (the game is over).
export function stopClock(clock, now) {
  if (clock.since !== null && !clock.flagged) clock.remaining[clock.turn] = remaining(clock, clock.turn, now);
  clock.since = null;
}

// "4:59", "0:09.4" under ten seconds, "1:02:03" from an hour. Whole seconds
// are rounded up (a full minute reads 1:00 once it has started), tenths down.
export function formatClock(ms) {
  const left = Math.max(0, ms);
  const tenths = Math.floor(left / 100);
  const seconds = left < 10_000 ? Math.floor(tenths / 10) : Math.ceil(left / 1000);
  const h = Math.floor(seconds / 3600);
  const m = Math.floor((seconds % 3600) / 60);
  const s = seconds % 60;
  const two = (n) => String(n).padStart(2, '0');
  if (h > 0) return `${h}:${two(m)}:${two(s)}`;
  if (left < 10_000) return `${m}:${two(s)}.${tenths % 10}`;
  return `${m}:${two(s)}`;
}

// Whether one side could still mate in some line of legal moves (the test
// for a flag fall): never with its king alone, nor with king and one minor
// piece against a bare king.
export function canMate(fen, color) {
  const own = (c) => (color === 'w' ? c === c.toUpperCase() : c === c.toLowerCase());
  const placed = [...fen.split(' ')[0]].filter((c) => /[a-z]/i.test(c) && c.toLowerCase() !== 'k');
  const mine = placed.filter(own).map((c) => c.toLowerCase());
  const theirs = placed.filter((c) => !own(c));
  if (mine.length === 0) return false;
  return !(mine.length === 1 && (mine[0] === 'n' || mine[0] === 'b') && theirs.length === 0);
}

// The PGN's TimeControl: seconds, and the increment after a plus ("300+2").
export function timeControlTag(control) {
  if (!control) return '-';
  const seconds = (ms) => String(Math.round(ms / 10) / 100);
  return control.increment ? `${seconds(control.base)}+${seconds(control.increment)}` : seconds(control.base);
}
