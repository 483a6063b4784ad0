// Games in PGN: several pasted at once are told apart, each read whole into a
// tree of moves (tree.js) with its comments, NAGs and variations, errors in
// plain words (which move, and the text that could not be read), and the
// page's game written out with its tags, comments, NAGs and variations.
import { Chess, DEFAULT_POSITION, validateFen } from 'chess.js';
import { moveNumber, moveNumberText } from './game.js';
import { newRecord, addChild } from './tree.js';

export const RESULTS = new Set(['1-0', '0-1', '1/2-1/2', '*']);
const TAG = /^\s*\[\s*([A-Za-z0-9_]+)\s+"((?:[^"\\]|\\.)*)"\s*\]\s*$/;
// The move marks written after a move (!, ?, ...) as the NAGs they stand for.
const SUFFIX_NAGS = { '!': 1, '?': 2, '!!': 3, '??': 4, '!?': 5, '?!': 6 };
// How the move list shows the NAGs it knows; others as $n.
export const NAG_GLYPHS = {
  1: '!', 2: '?', 3: '!!', 4: '??', 5: '!?', 6: '?!', 7: '□', 10: '=', 13: '∞', 14: '⩲', 15: '⩱', 16: '±', 17: '∓', 18: '+−', 19: '−+', 22: '⨀', 23: '⨀',
};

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

// The movetext's tokens: {comment}, '(' and ')', {nag}, {word} (moves, move
// numbers, results). Returns {tokens} or {error}.
function movetextTokens(text) {
  const tokens = [];
  let depth = 0;
  let i = 0;
  while (i < text.length) {
    const c = text[i];
    if (c === '{' || c === ';') {
      const end = text.indexOf(c === '{' ? '}' : '\n', i);
      if (end < 0 && c === '{') return { error: 'a comment opened with “{” is never closed' };
      tokens.push({ comment: text.slice(i + 1, end < 0 ? text.length : end).replace(/\s+/g, ' ').trim() });
      i = end < 0 ? text.length : end + 1;
    } else if (c === '(' || c === ')') {
      depth += c === '(' ? 1 : -1;
      if (depth < 0) return { error: 'a “)” closes no variation' };
      tokens.push({ paren: c });
      i++;
    } else if (/\s/.test(c)) {
      i++;
    } else {
      let j = i;
      while (j < text.length && !/[\s{}();]/.test(text[j])) j++;
      const word = text.slice(i, j);
      tokens.push(/^\$\d+$/.test(word) ? { nag: Number(word.slice(1)) } : { word });
      i = j;
    }
  }
  if (depth !== 0) return { error: 'a variation opened with “(” is never closed' };
  return { tokens };
}

const joined = (a, b) => (a && b ? `${a} ${b}` : a || b);

// One game: {tags, startFen, moves: the main line's chess.js moves, result,
// record: the whole tree} or {error} in words a player reads.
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
  const read = movetextTokens(body.join('\n'));
  if (read.error) return { error: read.error };
  const record = newRecord(startFen);
  // Its tags are written back with it (without any, the page writes its own).
  record.tags = Object.keys(tags).length ? tags : null;
  const moves = [];
  let result = tags.Result && RESULTS.has(tags.Result) ? tags.Result : '*';
  // Each line being read: where its next move goes, its rules state, its last move.
  let level = { parent: record.root, chess: record.chess, last: null, before: '' };
  const outer = [];
  for (const token of read.tokens) {
    if (token.comment !== undefined) {
      if (level.last) level.last.comment = joined(level.last.comment, token.comment);
      else if (outer.length === 0) record.root.comment = joined(record.root.comment, token.comment);
      else level.before = joined(level.before, token.comment);
    } else if (token.paren === '(') {
      // An alternative to the last move: from the position before it.
      if (!level.last) return { error: 'a variation “(” comes before any move it could stand for', tags };
      outer.push(level);
      const parent = level.last.parent;
      level = { parent, chess: new Chess(parent.fen), last: null, before: '' };
    } else if (token.paren === ')') {
      level = outer.pop();
    } else if (token.nag !== undefined) {
      if (level.last && token.nag > 0 && token.nag < 256 && !level.last.nags.includes(token.nag)) level.last.nags.push(token.nag);
    } else {
      let word = token.word;
      if (RESULTS.has(word)) {
        if (outer.length === 0) result = word;
        continue;
      }
      // Move numbers, alone ("12." "12...") or stuck to the move ("12.e4").
      if (/^\d+\.*$/.test(word)) continue;
      word = word.replace(/^\d+\.+/, '');
      if (!word) continue;
      const suffix = /[!?]+$/.exec(word)?.[0];
      word = word.replace(/[!?]+$/, '');
      const parent = level.last ?? level.parent;
      let move = null;
      try {
        move = level.chess.move(word === '0-0' ? 'O-O' : word === '0-0-0' ? 'O-O-O' : word);
      } catch {
        move = null;
      }
      if (!move) {
        const { number, white } = moveNumber(startFen, parent.ply);
        const side = `${white ? 'White' : 'Black'}${outer.length ? ' in a variation' : ''}`;
        const legal = /^([NBRQK]?[a-h]?[1-8]?x?[a-h][1-8](=?[NBRQ])?|O-O(-O)?)[+#]?$/.test(word);
        const why = legal ? 'is not a legal move there' : 'is not a move';
        return { error: `move ${number} for ${side}: “${word}” ${why}`, tags };
      }
      const node = addChild(record, parent, move, 'player');
      if (SUFFIX_NAGS[suffix] && !node.nags.includes(SUFFIX_NAGS[suffix])) node.nags.push(SUFFIX_NAGS[suffix]);
      if (level.before) node.before = joined(node.before, level.before);
      level.before = '';
      level.last = node;
      if (outer.length === 0) {
        moves.push(move);
        record.plies.push(node);
      }
    }
  }
  return { tags, startFen, moves, result, record };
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

// A comment's words; a "}" inside would end it early.
const commentWords = (text) => `{${text.replace(/}/g, ')').replace(/\s+/g, ' ').trim()}}`.split(' ');

// The words of the line that starts with node, on along the first moves,
// each move followed by its alternatives in parentheses.
function lineWords(startFen, node, words) {
  let numberDue = true;
  for (let n = node; n; n = n.children[0]) {
    if (n.before) {
      words.push(...commentWords(n.before));
      numberDue = true;
    }
    const number = moveNumberText(startFen, n.ply - 1);
    if (number.endsWith('. ')) words.push(number.trim());
    else if (numberDue) words.push(`${Number.parseInt(number, 10)}...`);
    words.push(n.san, ...n.nags.map((nag) => `$${nag}`));
    numberDue = false;
    if (n.comment) {
      words.push(...commentWords(n.comment));
      numberDue = true;
    }
    // The alternatives to n, after it (those of a variation's first move are its parent line's).
    if (n.parent.children[0] !== n) continue;
    for (const other of n.parent.children.slice(1)) {
      const inner = [];
      lineWords(startFen, other, inner);
      inner[0] = `(${inner[0]}`;
      inner[inner.length - 1] += ')';
      words.push(...inner);
      numberDue = true;
    }
  }
}

// The game in PGN: the tags in the usual order, then the moves wrapped at 80
// columns. root: the record's tree (its main line, variations and comments)
// or plies: one line of moves; tags: name to value.
export function writePgn({ startFen, root, plies, tags, result }) {
  const lines = [];
  const all = { ...tags };
  if (!('Result' in all)) all.Result = result;
  delete all.SetUp;
  delete all.FEN;
  if (startFen !== DEFAULT_POSITION) Object.assign(all, { SetUp: '1', FEN: startFen });
  for (const [name, value] of Object.entries(all)) lines.push(`[${name} "${escapeTag(value)}"]`);
  const words = [];
  if (root) {
    if (root.comment) words.push(...commentWords(root.comment));
    if (root.children[0]) lineWords(startFen, root.children[0], words);
  } else {
    plies.forEach((ply, i) => {
      const number = moveNumberText(startFen, i);
      if (number.endsWith('. ')) words.push(number.trim());
      else if (i === 0) words.push(`${Number.parseInt(number, 10)}...`);
      words.push(ply.san);
    });
  }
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
