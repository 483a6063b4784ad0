// The board's size and the colour theme, both kept in local storage.
const SIZE_KEY = 'varnock-board-size';
const THEME_KEY = 'varnock-theme';
const MIN_SIZE = 200;

function stored(key) {
  try {
    return localStorage.getItem(key);
  } catch {
    return null;
  }
}

function store(key, value) {
  try {
    if (value === null) localStorage.removeItem(key);
    else localStorage.setItem(key, value);
  } catch {
    // A browser that keeps nothing still shows the page.
  }
}

// The board fills the room it has unless a size was chosen by dragging its
// corner; a double-click on the corner gives the room back. The board's pixel
// size goes to CSS (--board-px) for the coordinates' type size.
export function setUpBoardSize(play, wrap, handle) {
  const apply = (size) => {
    if (size) play.style.setProperty('--board-size', `${size}px`);
    else play.style.removeProperty('--board-size');
    play.classList.toggle('sized', !!size);
  };
  const saved = Number(stored(SIZE_KEY));
  if (saved >= MIN_SIZE) apply(Math.round(saved));
  let drag = null;
  handle.addEventListener('pointerdown', (event) => {
    event.preventDefault();
    handle.setPointerCapture(event.pointerId);
    drag = { x: event.clientX, y: event.clientY, size: wrap.getBoundingClientRect().width };
  });
  handle.addEventListener('pointermove', (event) => {
    if (!drag) return;
    const grow = Math.max(event.clientX - drag.x, event.clientY - drag.y);
    apply(Math.round(Math.max(MIN_SIZE, drag.size + grow)));
  });
  const end = () => {
    if (!drag) return;
    drag = null;
    store(SIZE_KEY, String(Math.round(wrap.getBoundingClientRect().width)));
  };
  handle.addEventListener('pointerup', end);
  handle.addEventListener('pointercancel', end);
  handle.addEventListener('dblclick', () => {
    apply(null);
    store(SIZE_KEY, null);
  });
  new ResizeObserver(() => {
    wrap.style.setProperty('--board-px', `${wrap.getBoundingClientRect().width}px`);
  }).observe(wrap);
}

// Light or dark as the system says, unless chosen here. Set before the page
// is first drawn (the script runs in the head), so no other theme flashes.
const systemDark = () => window.matchMedia?.('(prefers-color-scheme: dark)').matches ?? false;

export function applyTheme(choice = stored(THEME_KEY)) {
  const theme = choice === 'light' || choice === 'dark' ? choice : systemDark() ? 'dark' : 'light';
  document.documentElement.dataset.theme = theme;
}

export function setUpTheme(select) {
  const saved = stored(THEME_KEY);
  if (saved === 'light' || saved === 'dark') select.value = saved;
  applyTheme(select.value);
  select.addEventListener('change', () => {
    store(THEME_KEY, select.value || null);
    applyTheme(select.value);
  });
  window.matchMedia?.('(prefers-color-scheme: dark)').addEventListener?.('change', () => applyTheme(select.value));
}

// The set-up fields lie below the board, a screen or more down on a narrow
// window: once a position set up there is on the board, the board comes back
// into view, whole, with the status under it when both fit. A board already
// in view stays where it is.
export function revealBoard(wrap, status) {
  const board = wrap.getBoundingClientRect();
  const below = status.getBoundingClientRect();
  const height = window.innerHeight;
  // (Held sideways, the status stands beside the board, not under it.)
  const both = Math.max(board.bottom, below.bottom);
  const bottom = below.height > 0 && both - board.top <= height ? both : board.bottom;
  let by = 0;
  if (board.top < 0) by = board.top;
  else if (bottom > height) by = Math.min(board.top, bottom - height);
  if (by !== 0) window.scrollBy({ top: by, behavior: 'instant' });
}
