// The game's moves as a numbered list of buttons, the main line in rows of a
// move pair; a move's comment and its alternatives (variations, nested in
// parentheses) stand in a row of their own after it, as chess sites show
// them. Each move is a button (data-node: its id, data-ply: its plies from
// the start), with its NAGs and the review's mark after the SAN. The list is
// built again when the tree or the marks change; a step only moves the mark.
import { moveNumber } from './game.js';
import { NAG_GLYPHS } from './pgn.js';
import { markOf } from './review.js';

const element = (tag, className, text) => {
  const made = document.createElement(tag);
  if (className) made.className = className;
  if (text !== undefined) made.textContent = text;
  return made;
};

// A comment as shown: without its commands ([%eval ...], [%clk ...]), which are for programs.
export const shownComment = (text) => text.replace(/\[%[^\]]*\]/g, '').replace(/\s+/g, ' ').trim();

function comment(text) {
  const shown = shownComment(text);
  return shown ? element('span', 'comment', shown) : null;
}

function moveButton(node, marks) {
  const button = element('button', 'san', node.san);
  button.type = 'button';
  button.dataset.ply = String(node.ply);
  button.dataset.node = String(node.id);
  button.dataset.san = node.san;
  for (const nag of node.nags) button.append(element('span', 'nag', NAG_GLYPHS[nag] ?? ` $${nag}`));
  const mark = markOf(marks.get(node.id));
  if (mark) {
    button.classList.add(mark.name);
    button.append(element('span', 'mark', mark.glyph));
    button.title = mark.word;
  }
  return button;
}

const numberText = (startFen, ply, always) => {
  const { number, white } = moveNumber(startFen, ply - 1);
  return white ? `${number}.` : always ? `${number}…` : '';
};

// The line from node on along its first moves, into container; each first
// move's alternatives nested after it.
function lineInto(container, startFen, node, marks) {
  let numberDue = true;
  for (let n = node; n; n = n.children[0]) {
    const before = n.before && comment(n.before);
    if (before) container.append(before, ' ');
    const number = numberText(startFen, n.ply, numberDue || !!before);
    if (number) container.append(element('span', 'number', number), ' ');
    container.append(moveButton(n, marks), ' ');
    numberDue = false;
    const after = n.comment && comment(n.comment);
    if (after) {
      container.append(after, ' ');
      numberDue = true;
    }
    if (n.parent.children[0] !== n) continue;
    for (const other of n.parent.children.slice(1)) {
      const inner = element('span', 'variation');
      inner.append('(');
      lineInto(inner, startFen, other, marks);
      inner.lastChild?.remove();
      inner.append(')');
      container.append(inner, ' ');
      numberDue = true;
    }
  }
}

function build(list, record, marks) {
  const items = [];
  const aside = (...children) => {
    const item = element('li', 'aside');
    item.append(...children.filter(Boolean));
    items.push(item);
  };
  const start = record.root.comment && comment(record.root.comment);
  if (start) aside(start);
  let row = null;
  for (let n = record.root.children[0]; n; n = n.children[0]) {
    const before = n.before && comment(n.before);
    if (before) {
      aside(before);
      row = null;
    }
    const { number, white } = moveNumber(record.startFen, n.ply - 1);
    if (white || row === null) {
      row = element('li');
      row.value = number;
      if (!white) row.append(element('span', 'skip', '…'));
      items.push(row);
    }
    row.append(moveButton(n, marks));
    const after = n.comment && comment(n.comment);
    const others = n.parent.children.slice(1);
    if (after || others.length) {
      const variations = others.map((other) => {
        const block = element('div', 'variation');
        lineInto(block, record.startFen, other, marks);
        return block;
      });
      aside(after, ...variations);
      row = null;
    }
  }
  list.replaceChildren(...items);
}

// list: the <ol>; viewed: the plies of the position shown on the board's
// line; marks: the review's, node id -> mark name, with a key that changes with them.
export function drawMoveList(list, record, viewed, marks = new Map()) {
  const key = `${record.version}|${marks.key ?? ''}`;
  if (list.movesRecord !== record || list.movesKey !== key) {
    build(list, record, marks);
    list.movesRecord = record;
    list.movesKey = key;
  }
  markViewed(list, viewed > 0 ? record.plies[viewed - 1] : null, viewed);
}

function markViewed(list, node, viewed) {
  const old = list.querySelector('.san.current');
  const current = node ? list.querySelector(`.san[data-node="${node.id}"]`) : null;
  if (old && old !== current) {
    old.classList.remove('current');
    old.removeAttribute('aria-current');
  }
  if (current) {
    current.classList.add('current');
    current.setAttribute('aria-current', 'true');
    // Scrolls the list alone (scrollIntoView would move the whole page too).
    const top = current.offsetTop;
    const bottom = top + current.offsetHeight;
    if (top < list.scrollTop) list.scrollTop = top;
    else if (bottom > list.scrollTop + list.clientHeight) list.scrollTop = bottom - list.clientHeight;
  } else if (viewed === 0) list.scrollTop = 0;
}
