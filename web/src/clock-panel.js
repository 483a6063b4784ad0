// The clock panel: the clock control of the next game, the faces above and
// below the board, their ticking and the flag's fall.
import { COLOR_NAME, playerNames } from './game.js';
import { parseControl, remaining, checkFlag, stopClock, clockRunning, formatClock } from './clock.js';
import { now } from './state.js';

const $ = (id) => document.getElementById(id);

// state; update draws the page and persist keeps it; a flag's fall cancels
// the searches and a promotion choice; redrawBoard tells the board it moved.
export function createClockPanel({ state, update, persist, cancelSearches, cancelPromotion, redrawBoard }) {
  function clockControl() {
    const s = state.settings;
    if (!s.clockControl) return null;
    if (s.clockControl !== 'custom') return parseControl(s.clockControl);
    return parseControl(`${s.clockMinutes}+${s.clockIncrement}`);
  }

  function onFlag(color) {
    if (!state.clock) return;
    state.ending = { flagged: color };
    stopClock(state.clock, now());
    cancelSearches();
    cancelPromotion();
    update();
    persist();
  }

  function drawClocks() {
    const clock = state.clock;
    const bottom = state.orientation === 'white' ? 'w' : 'b';
    // A clock shown or hidden above the board moves it: the board must learn
    // where its squares now are.
    const layout = clock ? bottom : '';
    const moved = layout !== drawClocks.layout;
    drawClocks.layout = layout;
    $('play').classList.toggle('clocked', !!clock);
    const names = playerNames(state.record, state.userColor);
    for (const color of ['w', 'b']) {
      const face = $(`clock-${color}`);
      face.hidden = !clock;
      if (!clock) continue;
      face.classList.toggle('bottom', color === bottom);
      const who = `${names[color] === 'Player' ? 'You' : names[color]} (${COLOR_NAME[color]})`;
      const whoElement = face.querySelector('.who');
      if (whoElement.textContent !== who) whoElement.textContent = who;
      const left = remaining(clock, color, now());
      face.querySelector('.time').textContent = formatClock(left);
      face.dataset.ms = String(Math.round(left));
      face.classList.toggle('running', clockRunning(clock) && clock.turn === color);
      face.classList.toggle('low', left < 10_000);
      face.classList.toggle('flagged', clock.flagged === color);
    }
    if (moved) redrawBoard();
  }

  function wire() {
    // The clocks tick, and a flag falls, whoever is thinking.
    setInterval(() => {
      if (!state.clock || !clockRunning(state.clock)) return;
      const flag = checkFlag(state.clock, now());
      if (flag && !state.ending) onFlag(flag);
      else drawClocks();
    }, 100);
  }

  return { wire, drawClocks, clockControl, onFlag };
}
