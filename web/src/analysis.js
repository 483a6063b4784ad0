// What a search has said and how the thinking panel shows it. A search keeps
// the last finished set of its lines (lines.js) and the latest counts the
// engine gave. The panel is drawn in an animation frame, with the newest
// lines of all that came before it, and at most every so often while the
// engine searches: the page's main thread then leaves the machine to it.
import { formatScore } from './engine.js';
import { isComplete, takeLine, drawLineRows, sanWriter } from './lines.js';

// kind: 'play', 'analysis' or 'hint'; ply: the position's plies from the
// game's start; lineCount: the lines the engine gives for it (1 but in analysis).
export function newSearch(kind, ply, fen, lineCount = 1) {
  return { kind, ply, fen, lineCount, latest: null, lines: [], next: null, byMove: new Map(), discard: false, san: null };
}

// A line of the search (moves in coordinates) in SAN, as far as it is legal;
// each move is written once in the search's life.
export function lineText(search, pv) {
  search.san ??= sanWriter(search.fen);
  return search.san.text(pv);
}

// Takes an info line. Returns the rank of the complete line it is (1 = the
// best), or 0, and whether it completed a new set of lines (shown).
export function takeInfo(search, info) {
  const rank = info.multipv ?? 1;
  // The counts come with every line of the best rank, progress lines too
  // ("info depth 14 currmove e2e4 currmovenumber 3" has no nodes: the last stay).
  if (rank === 1) search.latest = { ...search.latest, ...info };
  if (!isComplete(info)) return { rank: 0, shown: false };
  search.byMove.set(info.pv[0], info);
  return { rank, shown: takeLine(search, info, rank) };
}

export const bestLine = (search) => search?.lines[0] ?? null;

// The last complete line that starts with move, of any rank (a level may play
// another line than the best, and print more than the page shows), or the best.
export const playedLine = (search, move) => search.byMove.get(move) ?? bestLine(search);

// The panel's texts for a search (or none). showLine: whether the moves and
// arrows may be shown; showScore: whether the scores may.
export function panelView(search, { showLine, showScore = true }) {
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
    const text = showLine ? lineText(search, line.pv) : '';
    lines.push({ score: showScore ? formatScore(line.score, whiteToMove) : '', text });
    if (showLine && text) arrows.push(line.pv[0]);
  }
  const firstText = lines[0]?.text ?? '';
  return {
    depth: info ? `${info.depth}${info.seldepth ? `/${info.seldepth}` : ''}` : '–',
    score: !best ? '–' : showScore ? formatScore(best.score, whiteToMove) : 'hidden',
    nodes: info?.nodes !== undefined ? info.nodes.toLocaleString('en-US') : '–',
    speed: rate === null ? '–' : `${Math.round(rate).toLocaleString('en-US')} kN/s`,
    best: firstText ? firstText.split(' ')[1] : showLine ? '–' : 'hidden',
    lines,
    arrows,
  };
}

// Runs fn in an animation frame, at most once every `interval` ms:
// request() asks for a run (in the next frame when it has not run for that
// long), soon() for one in the next frame whatever the interval, flush()
// runs a pending one now, cancel() drops it. Where there are no frames
// (Node), a timer of no delay stands in.
export function throttle(fn, interval, timers = globalThis) {
  let last = -Infinity;
  let timer = null;
  let frame = null;
  const clock = () => timers.performance?.now?.() ?? Date.now();
  const run = () => {
    timer = null;
    frame = null;
    last = clock();
    fn();
  };
  const inFrame = () => {
    timer = null;
    frame = timers.requestAnimationFrame ? timers.requestAnimationFrame(run) : timers.setTimeout(run, 0);
  };
  const drop = () => {
    if (timer !== null) timers.clearTimeout(timer);
    if (frame !== null && timers.requestAnimationFrame) timers.cancelAnimationFrame(frame);
    else if (frame !== null) timers.clearTimeout(frame);
    timer = null;
    frame = null;
  };
  return {
    request() {
      if (timer !== null || frame !== null) return;
      const wait = Math.max(0, last + interval - clock());
      if (wait === 0) inFrame();
      else timer = timers.setTimeout(inFrame, wait);
    },
    soon() {
      if (frame !== null) return;
      drop();
      inFrame();
    },
    flush() {
      if (timer === null && frame === null) return;
      drop();
      run();
    },
    cancel: drop,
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
  drawLineRows(elements.lines, view.lines);
}
