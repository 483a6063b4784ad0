// The game as a tree of moves, as a PGN holds it: each move may have
// alternatives (variations), a comment, a comment before it, and NAGs. The
// first child of each move is the main line. record.plies is the line on the
// board: a path from the start, which may run into a variation; record.chess
// is the rules state at its end (its history replayed, so repetitions count).
// A move played on the line's end follows the child it already has, else
// becomes a new child: a variation when there is one already.
import { Chess, DEFAULT_POSITION } from 'chess.js';

export function newRecord(startFen = DEFAULT_POSITION) {
  const root = { id: 0, parent: null, ply: 0, fen: startFen, children: [], comment: '' };
  // version: bumped with every change of the tree (the move list redraws then).
  // tags: those of a game read from PGN, written back with it.
  return { startFen, chess: new Chess(startFen), plies: [], root, tags: null, version: 0, ids: 1, byId: new Map([[0, root]]) };
}

export const lineEnd = (record) => record.plies.at(-1) ?? record.root;

// played: chess.js's verbose move; by: 'player' or 'engine'. An existing
// child with the same move is the one taken.
export function addChild(record, parent, played, by = 'player') {
  const found = parent.children.find((c) => c.lan === played.lan);
  if (found) return found;
  const node = {
    id: record.ids++,
    parent,
    ply: parent.ply + 1,
    san: played.san,
    lan: played.lan,
    from: played.from,
    to: played.to,
    color: played.color,
    fen: played.after,
    by,
    children: [],
    nags: [],
    comment: '',
    before: '',
  };
  parent.children.push(node);
  record.byId.set(node.id, node);
  record.version++;
  return node;
}

// Plays a move (chess.js's form: SAN, or {from, to, promotion}) at the end of
// the line; returns its node, or null when it is illegal.
export function playOn(record, move, by = 'player') {
  let played;
  try {
    played = record.chess.move(move);
  } catch {
    return null;
  }
  const node = addChild(record, lineEnd(record), played, by);
  record.plies.push(node);
  return node;
}

// The line cut back to its first `ply` plies; the moves after stay in the tree.
export function cutLine(record, ply) {
  while (record.plies.length > Math.max(0, ply)) {
    record.chess.undo();
    record.plies.pop();
  }
}

function forget(record, node) {
  const stack = [node];
  while (stack.length) {
    const next = stack.pop();
    record.byId.delete(next.id);
    stack.push(...next.children);
  }
}

// Deletes a move and all that follows it; the line ends before it if it ran through it.
export function removeNode(record, node) {
  if (!node?.parent) return false;
  const siblings = node.parent.children;
  const at = siblings.indexOf(node);
  if (at < 0) return false;
  siblings.splice(at, 1);
  forget(record, node);
  if (record.plies[node.ply - 1] === node) cutLine(record, node.ply - 1);
  record.version++;
  return true;
}

// Back to the position after `ply` plies, the moves after it deleted (a take-back).
export function truncate(record, ply) {
  const first = record.plies[Math.max(0, ply)];
  if (first) removeNode(record, first);
}

// The line made the path to node (the start: none).
export function setLine(record, node) {
  const path = [];
  for (let n = node; n?.parent; n = n.parent) path.push(n);
  path.reverse();
  let keep = 0;
  while (keep < path.length && record.plies[keep] === path[keep]) keep++;
  cutLine(record, keep);
  for (const next of path.slice(keep)) {
    record.chess.move({ from: next.from, to: next.to, promotion: next.lan[4] });
    record.plies.push(next);
  }
}

// The line made the one through node, and on along the main line of what follows it.
export function selectLine(record, node) {
  let end = node;
  while (end.children.length) end = end.children[0];
  setLine(record, end);
}

// The variation that node is in moves up one place among its alternatives
// (first: it becomes the main line there). False when node is on the main line.
export function promote(record, node) {
  let n = node;
  while (n?.parent && n.parent.children[0] === n) n = n.parent;
  if (!n?.parent) return false;
  const siblings = n.parent.children;
  const at = siblings.indexOf(n);
  siblings.splice(at, 1);
  siblings.splice(at - 1, 0, n);
  record.version++;
  return true;
}

// Whether node stands on the main line (the start does).
export function onMainLine(node) {
  for (let n = node; n?.parent; n = n.parent) if (n.parent.children[0] !== n) return false;
  return true;
}

export function mainLine(record) {
  const line = [];
  for (let n = record.root.children[0]; n; n = n.children[0]) line.push(n);
  return line;
}

// The same game from its moves in coordinates (e2e4, e7e8q); null when one is
// illegal.
export function replayRecord(startFen, lans, by = []) {
  let record;
  try {
    record = newRecord(startFen);
  } catch {
    return null;
  }
  for (let i = 0; i < lans.length; i++) {
    const lan = lans[i];
    if (!/^[a-h][1-8][a-h][1-8][nbrq]?$/.test(lan)) return null;
    if (!playOn(record, { from: lan.slice(0, 2), to: lan.slice(2, 4), promotion: lan[4] }, by[i] || 'player')) return null;
  }
  return record;
}

// The tree as plain data for storage: every move in order (a parent before
// its children, the children in their order), each with its parent's index
// (-1: the start), and the index of the line's end.
export function storedTree(record) {
  const nodes = [];
  const index = new Map([[record.root, -1]]);
  const stack = [...record.root.children].reverse();
  while (stack.length) {
    const node = stack.pop();
    index.set(node, nodes.length);
    const entry = { p: index.get(node.parent), m: node.lan };
    if (node.by === 'engine') entry.e = 1;
    if (node.comment) entry.c = node.comment;
    if (node.before) entry.b = node.before;
    if (node.nags.length) entry.g = node.nags;
    if (node.eval !== undefined) Object.assign(entry, { v: node.eval, t: node.evalText });
    if (node.wdl) entry.w = node.wdl;
    nodes.push(entry);
    for (let k = node.children.length - 1; k >= 0; k--) stack.push(node.children[k]);
  }
  return { comment: record.root.comment, nodes, line: index.get(lineEnd(record)) };
}

const text = (value, most) => (typeof value === 'string' && value.length <= most ? value : '');

// The record of storedTree's data, or null when a move does not replay.
export function treeFromStored(startFen, data) {
  let record;
  try {
    record = newRecord(startFen);
  } catch {
    return null;
  }
  if (!data || !Array.isArray(data.nodes)) return null;
  record.root.comment = text(data.comment, 20000);
  const made = [];
  for (const [i, entry] of data.nodes.entries()) {
    const parent = entry?.p === -1 ? record.root : Number.isInteger(entry?.p) && entry.p >= 0 && entry.p < i ? made[entry.p] : null;
    if (!parent || typeof entry.m !== 'string' || !/^[a-h][1-8][a-h][1-8][nbrq]?$/.test(entry.m)) return null;
    let played;
    try {
      played = new Chess(parent.fen).move({ from: entry.m.slice(0, 2), to: entry.m.slice(2, 4), promotion: entry.m[4] });
    } catch {
      return null;
    }
    const node = addChild(record, parent, played, entry.e === 1 ? 'engine' : 'player');
    node.comment = text(entry.c, 20000);
    node.before = text(entry.b, 20000);
    node.nags = Array.isArray(entry.g) ? entry.g.filter((n) => Number.isInteger(n) && n > 0 && n < 256).slice(0, 8) : [];
    if (Number.isFinite(entry.v) && Math.abs(entry.v) < 100 && typeof entry.t === 'string' && entry.t.length < 200) {
      Object.assign(node, { eval: entry.v, evalText: entry.t });
    }
    const chances = entry.w;
    if (Array.isArray(chances) && chances.length === 3 && chances.every((n) => Number.isInteger(n) && n >= 0) && chances[0] + chances[1] + chances[2] === 1000) {
      node.wdl = [...chances];
    }
    made.push(node);
  }
  setLine(record, (data.line === -1 ? record.root : made[data.line]) ?? record.root);
  return record;
}
