// The lines of an analysis: how many the page asks for, the set of one
// finished depth, their arrows (the best the boldest) and their rows in the
// thinking panel. The engine prints an iteration's lines together, best
// first (info ... multipv k ...), so the panel waits for the whole set of a
// new depth and never shows the best line of one depth over the others of
// the last.
import { Chess } from 'chess.js';

export const MAX_LINES = 5;
export const DEFAULT_LINES = 3;
export const LINE_CHOICES = Array.from({ length: MAX_LINES }, (_, k) => k + 1);

// A chosen or stored count, or the default when it is none of the choices.
export function readLineCount(value) {
  const count = typeof value === 'string' && /^\d+$/.test(value) ? Number(value) : value;
  return Number.isInteger(count) && count >= 1 && count <= MAX_LINES ? count : DEFAULT_LINES;
}

// The lines a search of a position gives: no more than its legal moves, and
// one (mate or stalemate) when it has none.
export const linesFor = (wanted, legalMoves) => Math.max(1, Math.min(wanted, legalMoves));

// A complete line: a score that is no bound, with its moves.
export const isComplete = (info) => !!(info.score && !info.score.bound && info.pv?.length);

// Takes a complete line of rank `rank` (1 = the best) into search.lines,
// which holds one depth's set of search.lineCount lines: a new depth's lines
// gather in search.next and replace the shown ones once all have come. True
// when the shown set changed.
export function takeLine(search, info, rank) {
  if (rank < 1 || rank > search.lineCount) return false;
  if (rank === 1) {
    // An engine that gave fewer lines than asked for still shows them, a depth late.
    if (search.next?.length) search.lines = search.next;
    search.next = [];
  }
  const next = search.next;
  if (!next || next.length !== rank - 1 || (rank > 1 && next[0].depth !== info.depth)) return false;
  next.push(info);
  if (next.length < search.lineCount) return false;
  search.lines = next;
  search.next = null;
  return true;
}

// The board's arrows for a set of lines: the first move of each (legal(lan)
// says whether it can be played on the board shown), the best green and the
// boldest, the others paler and thinner in rank order; one arrow per square
// pair (two promotions on one square share it).
const ARROW_WIDTHS = [12, 9, 7, 6, 5];

export function lineArrows(lines, legal) {
  const shapes = [];
  const seen = new Set();
  lines.forEach((line, k) => {
    const move = line?.pv?.[0];
    if (!move || !legal(move)) return;
    const orig = move.slice(0, 2);
    const dest = move.slice(2, 4);
    if (seen.has(orig + dest)) return;
    seen.add(orig + dest);
    const width = ARROW_WIDTHS[Math.min(k, ARROW_WIDTHS.length - 1)];
    shapes.push({ orig, dest, brush: k === 0 ? 'green' : 'paleGreen', modifiers: { lineWidth: width } });
  });
  return shapes;
}

// Writes lines ({score, text} each) into the panel's list: one row per line,
// at least one; the first row stays (its moves are #info-line), the others
// come and go. A single line's score is the panel's Score already.
export function drawLineRows(list, lines) {
  const set = (element, text) => {
    if (element.textContent !== text) element.textContent = text;
  };
  const rows = [...list.children];
  const wanted = Math.max(1, lines.length);
  for (let k = rows.length; k < wanted; k++) {
    const row = rows[0].cloneNode(true);
    row.querySelector('.pv-moves').removeAttribute('id');
    row.dataset.multipv = String(k + 1);
    list.append(row);
    rows.push(row);
  }
  for (let k = wanted; k < rows.length; k++) rows[k].remove();
  rows.slice(0, wanted).forEach((row, k) => {
    set(row.querySelector('.pv-score'), lines.length > 1 ? (lines[k]?.score ?? '') : '');
    set(row.querySelector('.pv-moves'), lines[k]?.text ?? '');
  });
}

// Writes the lines of one position in SAN with move numbers ("8… O-O 9. h3
// Na5"), each move once: the lines of one depth and the next mostly share
// their first moves, so the moves written are kept as a tree of the lines
// seen, and a line plays only its new moves, from the position they start
// at. Playing one move by its squares costs a few move generations, where
// finding it in chess.js's verbose list of all moves costs one per legal
// move. A line ends at its first move that is not legal there.
const LAN = /^[a-h][1-8][a-h][1-8][nbrq]?$/;

export function sanWriter(fen) {
  const root = { fen, next: new Map() };
  // The move of lan on game, played, or null when it is not legal there
  // (a promotion without a letter is a queen's).
  const play = (game, lan) => {
    if (!LAN.test(lan)) return null;
    const white = game.turn() === 'w';
    const number = game.moveNumber();
    let move;
    try {
      move = game.move({ from: lan.slice(0, 2), to: lan.slice(2, 4), promotion: lan[4] || 'q' });
    } catch {
      return null;
    }
    return { san: move.san, white, number, fen: move.after, next: new Map() };
  };
  return {
    text(pv) {
      const words = [];
      let node = root;
      let game = null;
      for (const lan of pv) {
        let child = node.next.get(lan);
        if (child === undefined) {
          // The first new move: the rest are new too, played on one board.
          game ??= new Chess(node.fen);
          child = play(game, lan);
          node.next.set(lan, child);
        }
        if (!child) break;
        if (child.white) words.push(`${child.number}.`);
        else if (words.length === 0) words.push(`${child.number}…`);
        words.push(child.san);
        node = child;
      }
      return words.join(' ');
    },
  };
}
