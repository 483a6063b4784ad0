// The game's moves as a numbered list of buttons, one for each ply. Moves
// added at the end are appended, a changed line rebuilds from where it
// changed, and a step only moves the mark: neither grows with the game.
import { moveNumberText } from './game.js';

function button(san, ply) {
  const element = document.createElement('button');
  element.type = 'button';
  element.className = 'san';
  element.textContent = san;
  element.dataset.ply = String(ply);
  return element;
}

// list: the <ol>; shown: what it holds ({startFen, plies: [{san, fen}]}).
export function drawMoveList(list, record, viewed) {
  const shown = list.movesShown ?? { startFen: null, plies: [] };
  const plies = record.plies;
  const n = plies.length;
  // A step: the same moves (the last position tells), the mark alone moves.
  if (shown.startFen === record.startFen && shown.plies.length === n && (n === 0 || shown.plies[n - 1] === plies[n - 1].fen)) {
    markViewed(list, viewed);
    return;
  }
  let keep = 0;
  if (shown.startFen === record.startFen) {
    while (keep < shown.plies.length && keep < plies.length && shown.plies[keep] === plies[keep].fen) keep++;
  }
  if (keep < shown.plies.length || shown.startFen !== record.startFen) {
    // Cut back to the last ply both lines share.
    for (const element of [...list.querySelectorAll('.san')]) {
      if (Number(element.dataset.ply) > keep) element.remove();
    }
    for (const item of [...list.children]) if (!item.querySelector('.san')) item.remove();
    if (keep === 0) list.replaceChildren();
  }
  let item = list.lastElementChild;
  for (let i = keep; i < plies.length; i++) {
    const number = moveNumberText(record.startFen, i);
    const white = number.endsWith('. ');
    if (white || item === null) {
      item = document.createElement('li');
      item.value = Number.parseInt(number, 10);
      if (!white) {
        const skip = document.createElement('span');
        skip.className = 'skip';
        skip.textContent = '…';
        item.append(skip);
      }
      list.append(item);
    }
    item.append(button(plies[i].san, i + 1));
  }
  list.movesShown = { startFen: record.startFen, plies: plies.map((p) => p.fen) };
  markViewed(list, viewed);
}

function markViewed(list, viewed) {
  const old = list.querySelector('.san.current');
  const current = viewed > 0 ? list.querySelector(`.san[data-ply="${viewed}"]`) : null;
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
