// What a search has said and how the thinking panel shows it. A search keeps
// one line for each rank the engine reports (info ... multipv k ...; rank 1
// when it names none), so several lines can stand one under the other, each
// with its own arrow. The panel is drawn at most every so often while the
// engine searches: the page's main thread then leaves the machine to it.
import { formatScore } from './engine.js';

export const MAX_LINES = 5;

// kind: 'play' or 'analysis'; ply: the position's plies from the game's start.
export function newSearch(kind, ply, fen) {
  return { kind, ply, fen, latest: null, lines: [], discard: false };
}

// A complete line: a score that is no bound, with its moves.
export const isComplete = (info) => !!(info.score && !info.score.bound && info.pv?.length);

// Takes an info line; returns the rank it completed (1 = the best), or 0.
export function takeInfo(search, info) {
  const rank = info.multipv ?? 1;
  if (rank === 1 || !search.latest) search.latest = info;
  if (!isComplete(info) || rank < 1 || rank > MAX_LINES) return 0;
  // A new depth of the best line makes the other ranks of the old depth stale.
  if (rank === 1 && search.lines[0] && info.depth > search.lines[0].depth) {
    search.lines = search.lines.filter((line, k) => k === 0 || line.depth >= info.depth);
  }
  search.lines[rank - 1] = info;
  return rank;
}

export const bestLine = (search) => search?.lines[0] ?? null;

// The panel's texts for a search (or none). showLine: whether the moves and
// arrows may be shown; sanLine(fen, pv) writes a line in SAN.
export function panelView(search, { showLine, sanLine }) {
  const info = search?.latest;
  const best = bestLine(search);
  const whiteToMove = search ? search.fen.split(' ')[1] === 'w' : true;
  let rate = null;
  if (info?.nps !== undefined) rate = info.nps / 1000;
  else if (info?.nodes !== undefined && info?.time !== undefined) rate = info.nodes / Math.max(info.time, 1);
  const lines = [];
  const arrows = [];
  for (const line of search?.lines ?? []) {
    if (!line) continue;
    const text = showLine ? sanLine(search.fen, line.pv) : '';
    lines.push({ score: formatScore(line.score, whiteToMove), text });
    if (showLine && text) arrows.push(line.pv[0]);
  }
  const firstText = lines[0]?.text ?? '';
  return {
    depth: info ? `${info.depth}${info.seldepth ? `/${info.seldepth}` : ''}` : '–',
    score: best ? formatScore(best.score, whiteToMove) : '–',
    nodes: info?.nodes !== undefined ? info.nodes.toLocaleString('en-US') : '–',
    speed: rate === null ? '–' : `${Math.round(rate).toLocaleString('en-US')} kN/s`,
    best: firstText ? firstText.split(' ')[1] : showLine ? '–' : 'hidden',
    lines,
    arrows,
  };
}

// Runs fn at most once every `interval` ms, and at once when it has not run
// for that long: request() asks for a run, flush() runs a pending one now.
export function throttle(fn, interval, timers = globalThis) {
  let last = -Infinity;
  let timer = null;
  const run = () => {
    timer = null;
    last = timers.performance?.now?.() ?? Date.now();
    fn();
  };
  return {
    request() {
      if (timer !== null) return;
      const now = timers.performance?.now?.() ?? Date.now();
      const wait = Math.max(0, last + interval - now);
      if (wait === 0) run();
      else timer = timers.setTimeout(run, wait);
    },
    flush() {
      if (timer === null) return;
      timers.clearTimeout(timer);
      run();
    },
    cancel() {
      if (timer !== null) timers.clearTimeout(timer);
      timer = null;
    },
  };
}

// Writes a view into the panel's elements, touching only what changed.
export function drawPanel(elements, view) {
  const set = (element, text) => {
    if (element.textContent !== text) element.textContent = text;
  };
  set(elements.depth, view.depth);
  set(elements.score, view.score);
  set(elements.nodes, view.nodes);
  set(elements.speed, view.speed);
  set(elements.best, view.best);
  const list = elements.lines;
  const rows = [...list.children];
  const wanted = Math.max(1, view.lines.length);
  // The first row stays (its moves are #info-line); the others come and go.
  for (let k = rows.length; k < wanted; k++) {
    const row = rows[0].cloneNode(true);
    row.querySelector('.pv-moves').removeAttribute('id');
    row.dataset.multipv = String(k + 1);
    list.append(row);
    rows.push(row);
  }
  for (let k = wanted; k < rows.length; k++) rows[k].remove();
  rows.slice(0, wanted).forEach((row, k) => {
    set(row.querySelector('.pv-score'), view.lines[k]?.score && view.lines.length > 1 ? view.lines[k].score : '');
    set(row.querySelector('.pv-moves'), view.lines[k]?.text ?? '');
  });
}
