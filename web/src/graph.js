// The evaluation graph: Varnock's score after each of its moves, in pawns from
// White's view, clamped to ±limit; White's advantage up, Black's down.
const SVG = 'http://www.w3.org/2000/svg';
const WIDTH = 300;
const HEIGHT = 100;

function node(name, attributes) {
  const element = document.createElementNS(SVG, name);
  for (const [key, value] of Object.entries(attributes)) element.setAttribute(key, String(value));
  return element;
}

export function drawGraph(svg, evals, plies, limit) {
  const span = Math.max(plies, 20);
  const x = (ply) => ((ply + 1) / span) * WIDTH;
  const y = (pawns) => HEIGHT / 2 - (pawns / limit) * (HEIGHT / 2 - 4);
  const children = [
    node('rect', { x: 0, y: 0, width: WIDTH, height: HEIGHT / 2, class: 'white-side' }),
    node('rect', { x: 0, y: HEIGHT / 2, width: WIDTH, height: HEIGHT / 2, class: 'black-side' }),
    node('line', { x1: 0, y1: HEIGHT / 2, x2: WIDTH, y2: HEIGHT / 2, class: 'axis' }),
  ];
  const points = [];
  evals.forEach((pawns, ply) => {
    if (pawns === undefined) return;
    points.push(`${x(ply).toFixed(1)},${y(pawns).toFixed(1)}`);
    const dot = node('circle', { cx: x(ply).toFixed(1), cy: y(pawns).toFixed(1), r: 2.5, class: 'point' });
    const title = node('title', {});
    title.textContent = `move ${Math.floor(ply / 2) + 1}: ${pawns > 0 ? '+' : ''}${pawns.toFixed(2)}`;
    dot.append(title);
    children.push(dot);
  });
  if (points.length > 1) children.splice(3, 0, node('polyline', { points: points.join(' '), class: 'line' }));
  svg.replaceChildren(...children);
  svg.dataset.points = String(points.length);
}
