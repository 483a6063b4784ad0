// The choice of a promotion piece, over the board: the four pieces in the
// file of the promotion square, from that square towards the middle, drawn
// with the board's own piece images. A click elsewhere, or Escape, cancels.
const PIECES = [
  ['q', 'queen'],
  ['n', 'knight'],
  ['r', 'rook'],
  ['b', 'bishop'],
];

// size: the board's squares in pixels (the drawn board may be a little
// smaller than its box, to keep whole pixels a square).
export function showPromotion(overlay, { to, color, orientation, size }, choose) {
  const file = to.charCodeAt(0) - 97;
  const rank = Number(to[1]) - 1;
  const col = orientation === 'white' ? file : 7 - file;
  const row = orientation === 'white' ? 7 - rank : rank;
  const down = row < 4;
  const colour = color === 'w' ? 'white' : 'black';
  const squares = document.createElement('div');
  squares.className = 'promotion-squares';
  squares.style.width = squares.style.height = `${size}px`;
  overlay.replaceChildren(squares);
  PIECES.forEach(([letter, role], i) => {
    const button = document.createElement('button');
    button.type = 'button';
    button.className = 'promotion-square';
    button.dataset.piece = letter;
    button.setAttribute('aria-label', role);
    button.title = role[0].toUpperCase() + role.slice(1);
    button.style.left = `${col * 12.5}%`;
    button.style.top = `${(down ? row + i : row - i) * 12.5}%`;
    const piece = document.createElement('piece');
    piece.className = `${colour} ${role}`;
    button.append(piece);
    button.addEventListener('click', (event) => {
      event.stopPropagation();
      choose(letter);
    });
    squares.append(button);
  });
  overlay.onclick = () => choose(null);
  overlay.hidden = false;
  overlay.querySelector('button').focus({ preventScroll: true });
}

export function hidePromotion(overlay) {
  overlay.hidden = true;
  overlay.replaceChildren();
  overlay.onclick = null;
}
