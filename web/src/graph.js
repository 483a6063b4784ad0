// The evaluation graph: a score for each position of the game, in pawns from
// White's view, clamped to ±limit, with mates in a band beyond it (at
// ±(limit + 1)); White's advantage up. evals[k] is the score of the position
// after k + 1 plies, marks[k] the review's mark of that move ('' or
// 'inaccuracy', 'mistake', 'blunder'). A scale in pawns on the left, a marker
// at the viewed position, and a click anywhere picks the position under the
// pointer.
const SVG = 'http://www.w3.org/2000/svg';
const HEIGHT = 120;
const LEFT = 26;
const PAD = 4;
// The mate band's half-height, in pawns, beyond the limit.
const BAND = 1.5;

function node(name, attributes, text) {
  const element = document.createElementNS(SVG, name);
  for (const [key, value] of Object.entries(attributes)) element.setAttribute(key, String(value));
  if (text !== undefined) element.textContent = text;
  return element;
}

// Where things go for a graph of this width: x of a position (plies from the
// start), y of a score (the mate band included), and the position nearest to an x.
export function graphScale(width, plies, limit) {
  const span = Math.max(plies, 20);
  const right = width - PAD;
  const extent = limit + BAND;
  const x = (ply) => LEFT + (ply / span) * (right - LEFT);
  const y = (pawns) => HEIGHT / 2 - (pawns / extent) * (HEIGHT / 2 - PAD);
  const plyAt = (px) => Math.max(0, Math.min(plies, Math.round(((px - LEFT) / (right - LEFT)) * span)));
  return { x, y, plyAt };
}

// Draws the graph; viewed: plies of the position on the board. title(k)
// names the point of evals[k] (e.g. "12. Nf3: #3"). The whole graph is
// drawn again only when its points or its size change; a step moves the
// marker alone, so stepping costs the same in a long game.
export function drawGraph(svg, { evals, title, marks = [], plies, viewed, limit, step }) {
  const width = Math.max(120, Math.round(svg.clientWidth || 300));
  const key = `${width}|${plies}|${limit}|${evals.join(',')}|${marks.join(',')}`;
  if (svg.dataset.key !== key) {
    svg.dataset.key = key;
    drawAll(svg, { evals, title, marks, plies, limit, step, width });
  }
  markViewed(svg, viewed, graphScale(width, plies, limit));
}

function drawAll(svg, { evals, title, marks, plies, limit, step, width }) {
  svg.setAttribute('viewBox', `0 0 ${width} ${HEIGHT}`);
  const { x, y } = graphScale(width, plies, limit);
  const top = y(limit + BAND);
  const edge = y(limit + 0.5);
  const children = [
    node('rect', { x: LEFT, y: 0, width: width - LEFT, height: HEIGHT / 2, class: 'white-side' }),
    node('rect', { x: LEFT, y: HEIGHT / 2, width: width - LEFT, height: HEIGHT / 2, class: 'black-side' }),
    // The mate bands: White's above, Black's below.
    node('rect', { x: LEFT, y: top, width: width - LEFT, height: edge - top, class: 'mate-band' }),
    node('rect', { x: LEFT, y: y(-limit - 0.5), width: width - LEFT, height: edge - top, class: 'mate-band' }),
  ];
  children.push(node('text', { x: LEFT - 4, y: y(-limit - 1) + 3.5, class: 'scale' }, '#'));
  for (let pawns = -limit + step; pawns < limit; pawns += step) {
    children.push(node('line', { x1: LEFT, y1: y(pawns), x2: width, y2: y(pawns), class: pawns === 0 ? 'axis' : 'grid' }));
    const label = pawns > 0 ? `+${pawns}` : String(pawns).replace('-', '−');
    children.push(node('text', { x: LEFT - 4, y: y(pawns) + 3.5, class: 'scale' }, label));
  }
  children.push(node('text', { x: LEFT - 4, y: y(limit + 1) + 3.5, class: 'scale' }, '#'));
  children.push(node('line', { x1: -10, y1: 0, x2: -10, y2: HEIGHT, class: 'marker' }));
  const points = [];
  const dots = [];
  evals.forEach((pawns, k) => {
    if (pawns === undefined || pawns === null) return;
    const ply = k + 1;
    points.push(`${x(ply).toFixed(1)},${y(pawns).toFixed(1)}`);
    const dot = node('circle', { cx: x(ply).toFixed(1), cy: y(pawns).toFixed(1), class: 'point', 'data-ply': ply });
    if (marks[k]) dot.dataset.mark = marks[k];
    dot.setAttribute('r', radius(dot, false));
    dot.append(node('title', {}, title(k) || `${pawns > 0 ? '+' : ''}${pawns.toFixed(2)}`));
    dots.push(dot);
  });
  if (points.length > 1) children.push(node('polyline', { points: points.join(' '), class: 'line' }));
  children.push(...dots);
  svg.replaceChildren(...children);
  svg.dataset.points = String(points.length);
  svg.dataset.marks = String(marks.filter(Boolean).length);
  svg.dataset.viewed = '';
}

// A move the review marked stands out of the line, larger.
const radius = (dot, current) => (dot.dataset.mark ? (current ? '5.5' : '4') : current ? '4' : '2.5');

function markViewed(svg, viewed, { x }) {
  if (svg.dataset.viewed === String(viewed)) return;
  const marker = svg.querySelector('.marker');
  marker.setAttribute('visibility', viewed > 0 ? 'visible' : 'hidden');
  marker.setAttribute('x1', x(viewed).toFixed(1));
  marker.setAttribute('x2', x(viewed).toFixed(1));
  const old = svg.querySelector('.point.current');
  if (old) {
    old.classList.remove('current');
    old.setAttribute('r', radius(old, false));
  }
  const dot = svg.querySelector(`.point[data-ply="${viewed}"]`);
  if (dot) {
    dot.classList.add('current');
    dot.setAttribute('r', radius(dot, true));
  }
  svg.dataset.viewed = String(viewed);
}
