// The level Varnock plays a game at: a rating the engine holds itself to
// (the standard UCI_LimitStrength and UCI_Elo options), or its full
// strength. A game keeps the level it started with; a change takes effect
// with the next game. Analysis and hints are always at full strength, and at
// a limited level the engine's own line is hidden unless the player asks for
// it, because seeing it spoils the game.

export const FULL = 'full';

export const LEVELS = [
  { elo: 800, name: 'Beginner' },
  { elo: 1000, name: 'Novice' },
  { elo: 1200, name: 'Casual' },
  { elo: 1400, name: 'Improver' },
  { elo: 1600, name: 'Club' },
  { elo: 1800, name: 'Strong club' },
  { elo: 2000, name: 'Advanced' },
  { elo: 2200, name: 'Strong' },
  { elo: 2400, name: 'Expert' },
];

// The choices as the select shows them: value and text, full strength last.
export function levelChoices() {
  return [...LEVELS.map(({ elo, name }) => ({ value: String(elo), text: `${name} ${elo}` })), { value: FULL, text: 'Full strength' }];
}

// A chosen or stored level: one of the choices, else full strength.
export function readLevel(value) {
  return levelChoices().some((choice) => choice.value === value) ? value : FULL;
}

export const isLimited = (level) => readLevel(level) !== FULL;

export function levelName(level) {
  return levelChoices().find((choice) => choice.value === readLevel(level)).text;
}

// Whether the engine can play a level: full strength always, a rating within
// the UCI_Elo range it declared (any, while it has declared none).
export function levelOffered(level, range) {
  if (!isLimited(level) || !range) return true;
  const elo = Number(level);
  return !(elo < range.min) && !(elo > range.max);
}

// The engine options for a search at a level. range: the UCI_Elo the engine
// declared ({min, max}), if it did; a level outside it is held to its end.
export function levelOptions(level, range = {}) {
  if (!isLimited(level)) return { UCI_LimitStrength: false };
  let elo = Number(level);
  if (Number.isFinite(range.min)) elo = Math.max(elo, range.min);
  if (Number.isFinite(range.max)) elo = Math.min(elo, range.max);
  return { UCI_LimitStrength: true, UCI_Elo: elo };
}

// Whether a game shows the engine's line when the player has not said:
// not at a limited level, nor at a node budget without a clock (the page's
// other weak setting).
export const showsLineByDefault = (level, mode, clocked) => !isLimited(level) && !(mode === 'nodes' && !clocked);

// The PGN's rating tag for a side Varnock played alone at a limited level.
export function levelTags(level, names) {
  const tags = {};
  if (!isLimited(level)) return tags;
  if (names.w === 'Varnock') tags.WhiteElo = level;
  if (names.b === 'Varnock') tags.BlackElo = level;
  return tags;
}
