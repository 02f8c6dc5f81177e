// Draws the tracks of one result as lines on an SVG: equirectangular, fitted to the tracks'
// bounding box, one colour per track, the start marked by a circle and the end by a square.
// Of a log of many tracks only the first `marked` get their marks, and the lines thin out, so
// that thousands of tracks still show their shape rather than a heap of marks.
'use strict';

// Returns `count` colours, evenly spread round the hue circle.
function pictureColours(count) {
  const colours = [];
  for (let i = 0; i < count; ++i) {
    const hue = Math.round((i * 137.508) % 360);
    colours.push(`hsl(${hue}, 70%, 42%)`);
  }
  return colours;
}

function drawTracks(figure, tracks, colours, marked = Infinity) {
  const svgNs = 'http://www.w3.org/2000/svg';
  const width = 440;
  const height = 330;
  const margin = 14;
  let west = Infinity, east = -Infinity, south = Infinity, north = -Infinity;
  for (const track of tracks) {
    for (let i = 0; i < track.path.length; i += 2) {
      west = Math.min(west, track.path[i]);
      east = Math.max(east, track.path[i]);
      south = Math.min(south, track.path[i + 1]);
      north = Math.max(north, track.path[i + 1]);
    }
  }
  const svg = document.createElementNS(svgNs, 'svg');
  svg.setAttribute('viewBox', `0 0 ${width} ${height}`);
  svg.setAttribute('role', 'img');
  svg.setAttribute('aria-label', '軌跡圖');
  figure.replaceChildren(svg);
  if (!(west <= east)) return;
  // Degrees of longitude shrink with the cosine of the latitude in the middle of the box.
  const squeeze = Math.max(Math.cos(((south + north) / 2) * Math.PI / 180), 0.01);
  const spanX = Math.max((east - west) * squeeze, 1e-9);
  const spanY = Math.max(north - south, 1e-9);
  const scale = Math.min((width - 2 * margin) / spanX, (height - 2 * margin) / spanY);
  const offsetX = (width - spanX * scale) / 2;
  const offsetY = (height - spanY * scale) / 2;
  const x = (lon) => (offsetX + (lon - west) * squeeze * scale).toFixed(1);
  const y = (lat) => (offsetY + (north - lat) * scale).toFixed(1);
  const add = (name, attributes) => {
    const element = document.createElementNS(svgNs, name);
    for (const [key, value] of Object.entries(attributes)) element.setAttribute(key, value);
    svg.append(element);
    return element;
  };
  const lineWidth = tracks.length <= marked ? 2 : tracks.length <= 200 ? 1.25 : 0.75;
  tracks.forEach((track, t) => {
    const p = track.path;
    if (p.length === 0) return;
    const colour = colours[t];
    const points = [];
    for (let i = 0; i < p.length; i += 2) points.push(`${x(p[i])},${y(p[i + 1])}`);
    add('polyline', {points: points.join(' '), fill: 'none', stroke: colour, 'stroke-width': lineWidth,
                     'stroke-linejoin': 'round', 'stroke-linecap': 'round'}).dataset.track = track.name;
    if (t >= marked) return;
    add('circle', {cx: x(p[0]), cy: y(p[1]), r: 4.5, fill: '#fff', stroke: colour, 'stroke-width': 2,
                   class: 'start'});
    const n = p.length;
    add('rect', {x: x(p[n - 2]) - 4, y: y(p[n - 1]) - 4, width: 8, height: 8, fill: colour,
                 class: 'end'});
  });
  const caption = document.createElement('figcaption');
  caption.textContent = tracks.length <= marked ? '○ 起點  ■ 終點'
                                                : `○ 起點  ■ 終點(標出前 ${marked} 條軌跡)`;
  figure.append(caption);
}
