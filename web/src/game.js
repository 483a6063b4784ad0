// The game on the board: its start, the live rules state (chess.js) and, for
// each ply of the line on the board, the move and the position after it.
// Reading any earlier position is a look-up, so stepping and drawing cost the
// same at ply 3 and at ply 300 (chess.js's own history() replays the whole
// game at every call).
import { Chess, DEFAULT_POSITION } from 'chess.js';
import { matePlies } from './engine.js';

export { DEFAULT_POSITION };
// The record and its tree of moves (tree.js): by, who played each move, is
// 'player' or 'engine' (the PGN's names).
export { newRecord, playOn, truncate, replayRecord } from './tree.js';
export const COLOR_NAME = { w: 'White', b: 'Black' };

export const plyCount = (record) => record.plies.length;

export function fenAt(record, ply) {
  return ply <= 0 ? record.startFen : record.plies[Math.min(ply, record.plies.length) - 1].fen;
}

// A rules state for the position after `ply` plies: the live one, or one made
// from the position alone (its history is not needed to move or to draw).
export function chessAt(record, ply) {
  return ply >= record.plies.length ? record.chess : new Chess(fenAt(record, ply));
}

export function positionCommand(startFen, moves) {
  const base = startFen === DEFAULT_POSITION ? 'position startpos' : `position fen ${startFen}`;
  return moves.length ? `${base} moves ${moves.join(' ')}` : base;
}

export function positionAt(record, ply) {
  return positionCommand(
    record.startFen,
    record.plies.slice(0, ply).map((p) => p.lan),
  );
}

// The full move number and the side of a ply (0: the first move played).
export function moveNumber(startFen, ply) {
  const [, turn, , , , number] = startFen.split(' ');
  const offset = turn === 'b' ? 1 : 0;
  return { number: (Number(number) || 1) + Math.floor((ply + offset) / 2), white: (ply + offset) % 2 === 0 };
}

// "12. " before White's move of a ply, "12… " before Black's.
export function moveNumberText(startFen, ply) {
  const { number, white } = moveNumber(startFen, ply);
  return white ? `${number}. ` : `${number}… `;
}

// A position named by the move that led to it: "4. d3", "7… Nf6", or "the start".
export function positionName(record, ply) {
  if (ply <= 0) return 'the start';
  return `${moveNumberText(record.startFen, ply - 1)}${record.plies[ply - 1].san}`;
}

// The legal move of a coordinate text such as e2e4 or e7e8q; without a
// promotion letter a promotion is taken as a queen's.
export function findMove(game, text) {
  if (!/^[a-h][1-8][a-h][1-8][nbrq]?$/.test(text || '')) return null;
  const from = text.slice(0, 2);
  const to = text.slice(2, 4);
  const promotion = text[4] || 'q';
  return (
    game.moves({ verbose: true }).find((m) => m.from === from && m.to === to && (!m.promotion || m.promotion === promotion)) ||
    null
  );
}

export function legalDests(game) {
  const dests = new Map();
  for (const m of game.moves({ verbose: true })) {
    if (!dests.has(m.from)) dests.set(m.from, []);
    if (!dests.get(m.from).includes(m.to)) dests.get(m.from).push(m.to);
  }
  return dests;
}

// The line of a search as SAN with move numbers, as far as its moves are legal.
export function sanLine(fen, pv) {
  const game = new Chess(fen);
  const words = [];
  for (const text of pv) {
    const move = findMove(game, text);
    if (!move) break;
    const white = game.turn() === 'w';
    if (white || words.length === 0) words.push(`${game.moveNumber()}${white ? '.' : '…'}`);
    words.push(game.move(move).san);
  }
  return words.join(' ');
}

// How the game stands: null while it goes on, else {text, pgn, termination}.
// ending: a flag fall {flagged}, a resignation {resigned: colour} or a draw
// agreed {agreed: true}, as the page recorded it.
export function gameResult(record, ending, canMate) {
  const g = record.chess;
  const win = (winner, text, termination = 'normal') => ({ text, pgn: winner === 'w' ? '1-0' : '0-1', termination });
  const draw = (text, termination = 'normal') => ({ text, pgn: '1/2-1/2', termination });
  if (ending?.flagged) {
    const loser = ending.flagged;
    const winner = loser === 'w' ? 'b' : 'w';
    if (!canMate(g.fen(), winner)) {
      return draw(`${COLOR_NAME[loser]}'s time is up, but ${COLOR_NAME[winner]} cannot mate: a draw.`, 'time forfeit');
    }
    return win(winner, `${COLOR_NAME[loser]}'s time is up: ${COLOR_NAME[winner]} wins.`, 'time forfeit');
  }
  if (ending?.resigned) {
    const winner = ending.resigned === 'w' ? 'b' : 'w';
    return win(winner, `${COLOR_NAME[ending.resigned]} resigned: ${COLOR_NAME[winner]} wins.`);
  }
  if (ending?.agreed) return draw('Draw agreed.');
  if (g.isCheckmate()) {
    const winner = g.turn() === 'w' ? 'b' : 'w';
    return win(winner, `Checkmate: ${COLOR_NAME[winner]} wins.`);
  }
  if (g.isStalemate()) return draw('Draw by stalemate.');
  if (g.isThreefoldRepetition()) return draw('Draw by threefold repetition.');
  if (g.isInsufficientMaterial()) return draw('Draw: neither side can mate.');
  if (g.isDrawByFiftyMoves()) return draw('Draw by the fifty-move rule.');
  return null;
}

// Who played each side: "Player", "Varnock", or both when the side changed
// hands; before any move of a side, the one who will play it.
export function playerNames(record, userColor) {
  const names = {};
  for (const color of ['w', 'b']) {
    const by = new Set(record.plies.filter((p) => p.color === color).map((p) => p.by));
    if (by.size === 0) by.add(color === userColor ? 'player' : 'engine');
    names[color] = [...by].sort().reverse().map((who) => (who === 'player' ? 'Player' : 'Varnock')).join(' and ');
  }
  return names;
}

// The draw offer: Varnock accepts once the game is past move DRAW_MOVE and
// its own last score is at most DRAW_MARGIN centipawns in its favour (so an
// even or a lost position, never one it thinks it wins). score: its last
// search's, from its side.
export const DRAW_MOVE = 30;
export const DRAW_MARGIN = 20;

export function drawOffer(record, score) {
  const number = record.chess.moveNumber();
  if (number <= DRAW_MOVE) return { accept: false, text: `Varnock declines the draw: it plays on until move ${DRAW_MOVE}.` };
  if (!score) return { accept: false, text: 'Varnock declines the draw: it has not weighed this position yet.' };
  const plies = matePlies(score);
  if (plies !== null) {
    return plies > 0
      ? { accept: false, text: 'Varnock declines the draw: it sees a mate.' }
      : { accept: true, text: 'Varnock accepts the draw.' };
  }
  const own = `${score.cp > 0 ? '+' : ''}${(score.cp / 100).toFixed(2)}`;
  if (score.cp <= DRAW_MARGIN) return { accept: true, text: `Varnock accepts the draw (it scores the position ${own} for itself).` };
  return { accept: false, text: `Varnock declines the draw: it scores the position ${own} for itself.` };
}
