// The settings panel: how Varnock plays a game without a clock (a time per
// move, a depth, or a node budget), the clock control and the level of the
// next game, and the count of analysis lines; each is kept (persist).
import { LINE_CHOICES } from './lines.js';
import { levelChoices, levelName, levelOffered } from './level.js';
import { BUDGET_NODES } from './searches.js';

const $ = (id) => document.getElementById(id);
const MAX_DEPTH = 16;
// Each setting and its control.
const SETTING_CONTROLS = {
  mode: 'mode',
  movetime: 'movetime',
  depth: 'depth',
  budget: 'budget',
  clockControl: 'clock-control',
  clockMinutes: 'clock-minutes',
  clockIncrement: 'clock-increment',
  lines: 'lines',
  elo: 'elo',
};

// state and its queries; update draws the page, persist keeps it, notice
// tells the player; newGame starts the next game (game-panel.js) and follow
// the search a new position wants (searches.js).
export function createSettingsPanel({ state, livePlies, update, persist, notice, newGame, follow }) {
  function showStrength() {
    const mode = state.settings.mode;
    $('depth-label').hidden = mode !== 'depth';
    $('time-label').hidden = mode !== 'time';
    $('budget-label').hidden = mode !== 'nodes';
  }

  // The levels the engine can play, once it has said which (its UCI_Elo range).
  function offerLevels() {
    for (const option of $('elo').options) option.disabled = !levelOffered(option.value, state.engineOptions.UCI_Elo);
  }

  function wire() {
    for (let d = 1; d <= MAX_DEPTH; d++) $('depth').append(new Option(String(d), String(d), d === 6, d === 6));
    BUDGET_NODES.forEach((nodes, i) => {
      const text = `${i + 1} (${nodes.toLocaleString('en-US')} nodes)`;
      $('budget').append(new Option(text, String(i + 1), i === 5, i === 5));
    });
    for (const count of LINE_CHOICES) $('lines').append(new Option(String(count), String(count)));
    for (const { value, text } of levelChoices()) $('elo').append(new Option(text, value));
    for (const [key, id] of Object.entries(SETTING_CONTROLS)) {
      const control = $(id);
      if ([...(control.options ?? [{ value: state.settings[key] }])].some((o) => o.value === state.settings[key])) {
        control.value = state.settings[key];
      }
      state.settings[key] = control.value;
      control.addEventListener('change', () => {
        state.settings[key] = control.value;
        showStrength();
        if (key.startsWith('clock') || key === 'elo') {
          // The control takes effect with the next game, or at once before the first move.
          if (livePlies() === 0 && !state.analysis) newGame(state.record.startFen, state.record);
          else {
            update();
            if (key === 'elo' && !state.analysis) notice(`${levelName(control.value)}: from the next new game.`);
          }
        } else if (key === 'lines') {
          update();
          // A running analysis starts again with as many lines.
          if (state.analysis && state.search) follow();
        } else update();
        persist();
      });
    }
    showStrength();
  }

  // The level's title names this game's and the next; the clock's fields and the strength as the clock says.
  function draw() {
    $('level-choice').title = `${levelName(state.settings.elo)} from the next new game (or at once before the first move); this game: ${levelName(state.gameLevel)}`;
    $('custom-clock').hidden = state.settings.clockControl !== 'custom';
    $('strength').hidden = !!state.settings.clockControl;
  }

  return { wire, draw, offerLevels };
}
