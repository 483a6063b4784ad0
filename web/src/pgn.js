// Games in PGN: several pasted at once are told apart, each read with errors in
// plain words (which move, and the text that could not be read), and the
// page's game written out with its tags.
import { Chess, DEFAULT_POSITION, validateFen } from 'chess.js';
import { moveNumber, moveNumberText } from './game.js';

const RESULTS = new Set(['1-0', '0-1', '1/2-1/2', '*']);
const TAG = /^\s*\[\s*([A-Za-z0-9_]+)\s+"((?:[^"\\]|\\.)*)"\s*\]\s*$/;

// The text cut into games: a game's tags start a new game once moves have
// come since the last tags.
export function splitGames(text) {
  const games = [];
  let current = [];
  let hasMoves = false;
  for (const line of text.replace(/\r\n?/g, '\n').split('\n')) {
    const isTag = TAG.test(line);
    if (isTag && hasMoves) {
      games.push(current.join('\n'));
      current = [];
      hasMoves = false;
    }
    if (!isTag && line.trim() && !line.trim().startsWith('%')) hasMoves = true;
    current.push(line);
  }
  if (current.join('').trim()) games.push(current.join('\n'));
  return games.map((g) => g.trim()).filter(Boolean);
}

// The movetext's words, with comments, variations, annotations and move
// numbers left out. Returns {words} or {error}.
function movetextWords(text) {
  const words = [];
  let depth = 0;
  let i = 0;
  while (i < text.length) {
    const c = text[i];
    if (c === '{') {
      const end = text.indexOf('}', i);
      if (end < 0) return { error: 'a comment opened with “{” is never closed' };
      i = end + 1;
    } else if (c === ';') {
      const end = text.indexOf('\n', i);
      i = end < 0 ? text.length : end + 1;
    } else if (c === '(') {
      depth++;
      i++;
    } else if (c === ')') {
      if (depth === 0) return { error: 'a “)” closes no variation' };
      depth--;
      i++;
    } else if (/\s/.test(c)) {
      i++;
    } else {
      let j = i;
      while (j < text.length && !/[\s{}();]/.test(text[j])) j++;
      if (depth === 0) words.push(text.slice(i, j));
      i = j;
    }
  }
  if (depth !== 0) return { error: 'a variation opened with “(” is never closed' };
  return { words };
}

// One game: {tags, startFen, moves: chess.js's verbose moves, result} or
// {error} in words a player reads.
export function readGame(text) {
  const tags = {};
  const body = [];
  for (const line of text.split('\n')) {
    const match = TAG.exec(line);
    if (match) tags[match[1]] = match[2].replace(/\\(.)/g, '$1');
    else if (!line.trim().startsWith('%')) body.push(line);
  }
  let startFen = DEFAULT_POSITION;
  if (tags.FEN) {
    const check = validateFen(tags.FEN.trim());
    if (!check.ok) return { error: `its FEN tag is not a position that can be played (${check.error})` };
    startFen = tags.FEN.trim();
  }
  const read = movetextWords(body.join('\n'));
  if (read.error) return { error: read.error };
  const chess = new Chess(startFen);
  const moves = [];
  let result = tags.Result && RESULTS.has(tags.Result) ? tags.Result : '*';
  for (let word of read.words) {
    if (RESULTS.has(word)) {
      result = word;
      continue;
    }
    if (/^\$\d+$/.test(word)) continue;
    // Move numbers, alone ("12." "12...") or stuck to the move ("12.e4").
    if (/^\d+$/.test(word)) continue;
    word = word.replace(/^\d+\.+/, '');
    if (!word) continue;
    word = word.replace(/[!?]+$/, '');
    const ply = moves.length;
    let move = null;
    try {
      move = chess.move(word === '0-0' ? 'O-O' : word === '0-0-0' ? 'O-O-O' : word);
    } catch {
      move = null;
    }
    if (!move) {
      const { number, white } = moveNumber(startFen, ply);
      const side = white ? 'White' : 'Black';
      const legal = /^([NBRQK]?[a-h]?[1-8]?x?[a-h][1-8](=?[NBRQ])?|O-O(-O)?)[+#]?$/.test(word);
      const why = legal ? 'is not a legal move there' : 'is not a move';
      return { error: `move ${number} for ${side}: “${word}” ${why}`, tags };
    }
    moves.push(move);
  }
  return { tags, startFen, moves, result };
}

// One line for a list of games: "Carlsen – Anand, 1-0, 41 moves (2014.11.23)".
export function gameSummary(game, index) {
  const tag = (name) => (game.tags?.[name] && game.tags[name] !== '?' ? game.tags[name] : '');
  const names = `${tag('White') || 'White'} – ${tag('Black') || 'Black'}`;
  if (game.error) return `${index + 1}. ${names}: cannot be read (${game.error})`;
  const full = Math.ceil(game.moves.length / 2);
  const date = tag('Date') ? ` (${tag('Date')})` : '';
  return `${index + 1}. ${names}, ${game.result}, ${full} move${full === 1 ? '' : 's'}${date}`;
}

// Reads pasted text: {games: [...]} with each game read (or its error), or
// {error} when there is nothing to read.
export function readPgn(text) {
  const parts = splitGames(text || '');
  if (parts.length === 0) return { error: 'there is no game in it' };
  return { games: parts.map(readGame) };
}

function escapeTag(value) {
  return String(value).replace(/\\/g, '\\\\').replace(/"/g, '\\"');
}

// The game in PGN: the tags in the usual order, then the moves wrapped at 80
// columns. plies: the record's plies; tags: name to value.
export function writePgn({ startFen, plies, tags, result }) {
  const lines = [];
  const all = { ...tags };
  if (!('Result' in all)) all.Result = result;
  if (startFen !== DEFAULT_POSITION) Object.assign(all, { SetUp: '1', FEN: startFen });
  for (const [name, value] of Object.entries(all)) lines.push(`[${name} "${escapeTag(value)}"]`);
  const words = [];
  plies.forEach((ply, i) => {
    const number = moveNumberText(startFen, i);
    if (number.endsWith('. ')) words.push(number.trim());
    else if (i === 0) words.push(`${Number.parseInt(number, 10)}...`);
    words.push(ply.san);
  });
  words.push(result);
  const wrapped = [];
  let line = '';
  for (const word of words) {
    if (line && line.length + 1 + word.length > 80) {
      wrapped.push(line);
      line = word;
    } else line = line ? `${line} ${word}` : word;
  }
  if (line) wrapped.push(line);
  return `${lines.join('\n')}\n\n${wrapped.join('\n')}\n`;
}
