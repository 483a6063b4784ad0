// The evaluation graph: a score for each position of the game, in pawns from
// White's view, clamped to ±limit (mates at the edge); White's advantage up.
// evals[k] is the score of the position after k + 1 plies. A scale in pawns
// on the left, a marker at the viewed position, and a click anywhere picks
// the position under the pointer.
const SVG = 'http://www.w3.org/2000/svg';
const HEIGHT = 120;
const LEFT = 26;
const PAD = 6;

function node(name, attributes, text) {
  const element = document.createElementNS(SVG, name);
  for (const [key, value] of Object.entries(attributes)) element.setAttribute(key, String(value));
  if (text !== undefined) element.textContent = text;
  return element;
}

// Where things go for a graph of this width: x of a position (plies from the
// start), y of a score, and the position nearest to an x.
export function graphScale(width, plies, limit) {
  const span = Math.max(plies, 20);
  const right = width - PAD;
  const x = (ply) => LEFT + (ply / span) * (right - LEFT);
  const y = (pawns) => HEIGHT / 2 - (pawns / limit) * (HEIGHT / 2 - PAD);
  const plyAt = (px) => Math.max(0, Math.min(plies, Math.round(((px - LEFT) / (right - LEFT)) * span)));
  return { x, y, plyAt };
}

// Draws the graph; viewed: plies of the position on the board. titles[k]
// names the point of evals[k] (e.g. "12. Nf3 #3").
export function drawGraph(svg, { evals, titles, plies, viewed, limit, step }) {
  const width = Math.max(120, Math.round(svg.clientWidth || 300));
  svg.setAttribute('viewBox', `0 0 ${width} ${HEIGHT}`);
  const { x, y } = graphScale(width, plies, limit);
  const children = [
    node('rect', { x: LEFT, y: 0, width: width - LEFT, height: HEIGHT / 2, class: 'white-side' }),
    node('rect', { x: LEFT, y: HEIGHT / 2, width: width - LEFT, height: HEIGHT / 2, class: 'black-side' }),
  ];
  for (let pawns = -limit; pawns <= limit; pawns += step) {
    const edge = Math.abs(pawns) === limit;
    children.push(node('line', { x1: LEFT, y1: y(pawns), x2: width, y2: y(pawns), class: pawns === 0 ? 'axis' : 'grid' }));
    const label = edge ? '#' : pawns > 0 ? `+${pawns}` : String(pawns).replace('-', '−');
    children.push(node('text', { x: LEFT - 4, y: y(pawns) + 3.5, class: 'scale' }, label));
  }
  if (viewed > 0) {
    children.push(node('line', { x1: x(viewed), y1: 0, x2: x(viewed), y2: HEIGHT, class: 'marker' }));
  }
  const points = [];
  const dots = [];
  evals.forEach((pawns, k) => {
    if (pawns === undefined) return;
    const ply = k + 1;
    points.push(`${x(ply).toFixed(1)},${y(pawns).toFixed(1)}`);
    const dot = node('circle', {
      cx: x(ply).toFixed(1),
      cy: y(pawns).toFixed(1),
      r: ply === viewed ? 4 : 2.5,
      class: ply === viewed ? 'point current' : 'point',
      'data-ply': ply,
    });
    dot.append(node('title', {}, titles[k] || `${pawns > 0 ? '+' : ''}${pawns.toFixed(2)}`));
    dots.push(dot);
  });
  if (points.length > 1) children.push(node('polyline', { points: points.join(' '), class: 'line' }));
  children.push(...dots);
  svg.replaceChildren(...children);
  svg.dataset.points = String(points.length);
  svg.dataset.viewed = String(viewed);
}
