// The map: its layout, its legend, and its drawing on the canvas.

// Each kind of square: its colour (a CSS custom property, so that the page's
// styles and dark mode choose it) and the second cue drawn on it.
const kinds = ['ok', 'odd-length', 'deleted', 'crc', 'repeated', 'odd', 'note', 'missing'];

// What a finding means to the map, from its row of the table of findings:
// the kind of square it makes, by the part of the record it is about, and
// for a finding about no part, by its weight: 'odd' for one that is damaged
// or odd, 'note' for a note. Every finding of a record makes a kind; a
// square with several is drawn as the first of `worst` that it has, and
// only 'ok' and 'note' squares are not problems.
const squareOfPart = { status: 'crc', length: 'odd-length', mark: 'deleted', id: 'repeated' };
function findingKind(finding) {
  const row = findingRowOf(finding);
  const weight = row?.kind ?? 'odd';
  return { square: squareOfPart[row?.part] ?? (weight === 'note' ? 'note' : 'odd'), weight, byPart: !!squareOfPart[row?.part] };
}
function kindOf(finding) {
  return findingKind(finding).square;
}
const worst = ['crc', 'repeated', 'deleted', 'odd-length', 'odd', 'note'];
function squareKind(findings) {
  const have = new Set(findings.map(kindOf));
  return worst.find((kind) => have.has(kind)) ?? 'ok';
}
function isProblem(kind) {
  return kind !== 'ok' && kind !== 'note';
}

// The map's measures, in CSS pixels; zoomed, every square is at least 24
// pixels each way, a target a finger can take.
const kLabelWidth = 74;
const kMarkerX = kLabelWidth - 12;
function measures() {
  return state.zoomed ? { height: 24, line: 30, gap: 4, base: 24, step: 6 } : { height: 14, line: 18, gap: 3, base: 8, step: 4 };
}

// The width of a record's square grows with its size code, so that 128-,
// 256-, 512- and 1024-byte sectors can be told apart.
function squareWidth(n, m = measures()) {
  return m.base + m.step * Math.min(n, 3);
}

// The map's colours as the page's styles resolve them, written #rrggbb:
// its own in light and dark mode, the system's (Canvas, CanvasText,
// Highlight...) when forced colours are on.
function palette() {
  const probe = $('colour-probe');
  const colour = (name) => {
    probe.style.color = `var(--${name})`;
    const [r, g, b] = getComputedStyle(probe).color.match(/\d+(\.\d+)?/g).map(Number);
    return `#${[r, g, b].map((c) => hex2(Math.round(c))).join('')}`;
  };
  return {
    background: colour('map-background'), text: colour('text'), muted: colour('muted'),
    cue: colour('cue'), marked: colour('marked'),
    ...Object.fromEntries(kinds.map((k) => [k, colour(k)])),
  };
}

// Where each file's run passes, as the cut's outcome lists its sectors,
// and the marked file of the disk's file system, as its read met them.
function runsByTrack(diskIndex) {
  const runs = new Map();
  const add = (sectors, file, key, inFileSystem) => sectors.forEach((sector, place) => {
    if (!runs.has(sector.track)) runs.set(sector.track, []);
    runs.get(sector.track).push({ ...sector, file, key, inFileSystem, place: place + 1, count: sectors.length });
  });
  const marked = markedFileOf(state.current, diskIndex);
  if (marked) add(marked.sectors, marked.path, marked.key, true);
  if (diskIndex !== 0 || !state.current.outcome.recognised) return runs;
  for (const file of state.current.outcome.files) add(file.sectors, file.name, file.name, false);
  return runs;
}

// The map as rows of squares, laid out for a width: what is drawn, what the
// pointer and the keys move over, what the records' table and the list of
// problems say, and what the tests read.
function layout(width, disk = state.current.disk, diskIndex = state.current.diskIndex) {
  const m = measures();
  const rows = [];
  if (!disk?.tracks) return { rows, height: m.line };
  const runs = runsByTrack(diskIndex);
  const shownUpTo = disk.tracks.reduce((last, track) =>
    (!['absent', 'notATrack'].includes(track.state) || runs.get(track.index)?.some((n) => !n.inFileSystem) ? track.index : last), -1);
  let y = 4;
  const perLine = Math.max(1, width - kLabelWidth - 8);
  for (const track of disk.tracks.slice(0, shownUpTo + 1)) {
    const row = { track: track.index, state: track.state, y, cells: [], note: null, findings: track.findings ?? [] };
    const needs = runs.get(track.index) ?? [];
    const records = track.records ?? [];
    // The records in stored order, each with the file sectors it serves;
    // a sector a file needs that the track lacks goes after the one before
    // it in the file's run, or at the end.
    const items = records.map((record, index) => ({ record, index, files: [] }));
    const missing = [];
    for (const need of needs) {
      const at = records.findIndex((r) => r.c === need.c && r.h === need.h && r.r === need.r && r.n === need.n);
      if (at >= 0) items[at].files.push(need);
      else missing.push(need);
    }
    // A file system's file whose sector the track lacks says so in its
    // findings: only the cut's runs place a missing square.
    for (const need of missing.filter((m) => !m.inFileSystem)) {
      const before = items.findIndex((item) => item.files.some((f) => f.file === need.file && f.place === need.place - 1));
      const square = { missing: need, files: [need] };
      if (before >= 0) items.splice(before + 1, 0, square);
      else items.push(square);
    }
    if (track.state === 'sameAs') row.note = t('trackNote').sameAs(track.sameAs);
    else if (track.state === 'unformatted') row.note = t('trackNote').unformatted;
    else if (track.state !== 'present') row.note = t('trackNote')[track.state];
    let x = 0;
    let lineY = y;
    for (const item of items) {
      const w = squareWidth(item.missing ? item.missing.n : item.record.n, m);
      if (x > 0 && x + w > perLine) {
        x = 0;
        lineY += m.line;
      }
      const findings = item.record ? item.record.findings : [];
      const kind = item.missing ? 'missing' : squareKind(findings);
      row.cells.push({ ...item, kind, x: kLabelWidth + x, y: lineY, w, h: m.height });
      x += w + m.gap;
    }
    row.height = lineY - y + m.line;
    rows.push(row);
    y += row.height;
  }
  if (shownUpTo < disk.tracks.length - 1) {
    rows.push({ track: null, y, cells: [], findings: [], note: t('restAbsent', shownUpTo + 1, disk.tracks.length - 1), range: [shownUpTo + 1, disk.tracks.length - 1], height: m.line });
    y += m.line;
  }
  return { rows, height: y + 4 };
}

// A square's second cue, added to the path of all the cues.
function addCue(g, cell) {
  const { x, y, w, h } = cell;
  if (cell.kind === 'odd-length') {
    g.moveTo(x + 1, y + h - 1);
    g.lineTo(x + w - 1, y + 1);
  } else if (cell.kind === 'crc') {
    g.moveTo(x + 2, y + 2); g.lineTo(x + w - 2, y + h - 2);
    g.moveTo(x + w - 2, y + 2); g.lineTo(x + 2, y + h - 2);
  } else if (cell.kind === 'repeated') {
    g.moveTo(x + 2, y + h / 2 - 2); g.lineTo(x + w - 2, y + h / 2 - 2);
    g.moveTo(x + 2, y + h / 2 + 2); g.lineTo(x + w - 2, y + h / 2 + 2);
  } else if (cell.kind === 'deleted') {
    g.rect(x + w / 2 - 2, y + h / 2 - 2, 4, 4);
  } else if (cell.kind === 'odd') {
    g.moveTo(x + w / 2, y + 2); g.lineTo(x + w / 2, y + h - 2);
  } else if (cell.kind === 'note') {
    g.moveTo(x + 2, y + h - 3); g.lineTo(x + w - 2, y + h - 3);
  }
}

// Lays the map out for the width it has, and draws it.
function renderMap() {
  const section = $('map-section');
  section.hidden = !!state.current.refusal || !state.current.disk;
  if (section.hidden) return;
  const canvas = $('map');
  canvas.setAttribute('aria-label', t('mapLabel', state.current.name));
  // The box's width as last seen: read again only when it changes, as a
  // read lays the whole page out.
  state.mapWidth ??= $('map-scroll').clientWidth || 600;
  const width = state.mapWidth;
  state.map = layout(width);
  state.map.width = width;
  const ratio = window.devicePixelRatio || 1;
  canvas.width = Math.round(width * ratio);
  canvas.height = Math.round(state.map.height * ratio);
  canvas.style.width = `${width}px`;
  canvas.style.height = `${state.map.height}px`;
  drawMap();
}

// Draws the map as laid out: each layer in one path a colour, so that a
// map of thousands of squares takes a few calls.
function drawMap() {
  if (!state.map || $('map-section').hidden) return;
  const g = $('map').getContext('2d');
  const ratio = window.devicePixelRatio || 1;
  const middle = measures().height / 2;
  g.setTransform(ratio, 0, 0, ratio, 0, 0);
  state.colours ??= palette();
  const colours = state.colours;
  const { width, height, rows } = state.map;
  g.fillStyle = colours.background;
  g.fillRect(0, 0, width, height);
  g.font = '11px ui-monospace, monospace';
  g.textBaseline = 'middle';
  for (const row of rows) {
    g.fillStyle = row.state === 'present' ? colours.text : colours.muted;
    const label = row.track === null ? '' : `${row.track}`;
    g.fillText(label, 4, row.y + middle);
    if (row.findings.length > 0) {
      g.fillStyle = colours.crc;
      g.fillText('!', kMarkerX, row.y + middle);
    }
    if (row.note && row.cells.length === 0) {
      g.fillStyle = colours.muted;
      g.fillText(row.note, row.track === null ? 4 : kLabelWidth, row.y + middle);
    }
  }
  const cells = rows.flatMap((row) => row.cells);
  const layer = (style, width, dash, pick, add) => {
    g.beginPath();
    for (const cell of cells) if (pick(cell)) add(cell);
    g.setLineDash(dash);
    if (width === 0) {
      g.fillStyle = style;
      g.fill();
    } else {
      g.strokeStyle = style;
      g.lineWidth = width;
      g.stroke();
    }
    g.setLineDash([]);
  };
  for (const kind of kinds.filter((k) => k !== 'missing')) {
    layer(colours[kind], 0, [], (c) => c.kind === kind, (c) => g.rect(c.x, c.y, c.w, c.h));
  }
  layer(colours.cue, 1.5, [], (c) => c.kind !== 'missing', (c) => addCue(g, c));
  layer(colours.missing, 1, [2, 2], (c) => c.kind === 'missing', (c) => g.rect(c.x + 0.5, c.y + 0.5, c.w - 1, c.h - 1));
  const marked = (c) => c.files.some((f) => f.key === state.current.marked);
  const outline = (c) => g.rect(c.x - 1.5, c.y - 1.5, c.w + 3, c.h + 3);
  layer(colours.text, 1, [], (c) => c.files.length > 0 && !marked(c), outline);
  // The marked file's outline stands off its squares by a ring of the
  // map's background, so that it is seen against that whatever the
  // squares' colour.
  layer(colours.marked, 2, [], (c) => c.files.length > 0 && marked(c), (c) => g.rect(c.x - 2, c.y - 2, c.w + 4, c.h + 4));
  layer(colours.background, 1, [], (c) => c.files.length > 0 && marked(c), (c) => g.rect(c.x - 0.5, c.y - 0.5, c.w + 1, c.h + 1));
  for (const [place, dashed] of [[state.current.hover, true], [state.current.cursor, false]]) {
    const cell = place && stopBox(place);
    if (!cell) continue;
    g.strokeStyle = colours.text;
    g.lineWidth = 2;
    g.setLineDash(dashed ? [3, 2] : []);
    g.strokeRect(cell.x - 3, cell.y - 3, cell.w + 6, cell.h + 6);
    g.setLineDash([]);
  }
}

// The box of a place the cursor can be at: a square, or a track's "!"
// marker (cell -1) before its squares.
function stopBox(place) {
  const row = state.map?.rows[place.row];
  if (!row) return null;
  if (place.cell >= 0) return row.cells[place.cell] ?? null;
  return { x: kMarkerX - 2, y: row.y, w: 10, h: measures().height };
}

// Each kind of square with its colour and its second cue, as the map draws
// them.
const glyphs = { ok: '', 'odd-length': '╱', deleted: '▫', crc: '×', repeated: '=', odd: '│', note: '_', missing: '' };

function renderLegend() {
  const legend = $('legend');
  legend.replaceChildren();
  const names = t('kinds');
  for (const kind of Object.keys(glyphs)) {
    const swatch = Object.assign(document.createElement('span'), { className: `swatch ${kind}`, textContent: glyphs[kind] });
    swatch.setAttribute('aria-hidden', 'true');
    const item = document.createElement('li');
    item.append(swatch, ` ${names[kind]}`);
    legend.append(item);
  }
  const inFile = Object.assign(document.createElement('span'), { className: 'swatch ok in-file' });
  inFile.setAttribute('aria-hidden', 'true');
  const fileItem = document.createElement('li');
  fileItem.append(inFile, ` ${t('inFileLegend')}`);
  const sizes = document.createElement('li');
  for (const n of [0, 1, 2, 3]) {
    const s = Object.assign(document.createElement('span'), { className: 'swatch ok' });
    s.style.width = `${squareWidth(n, measures())}px`;
    s.setAttribute('aria-hidden', 'true');
    sizes.append(s);
  }
  sizes.append(` ${t('sizesLegend')}`);
  const marker = document.createElement('li');
  marker.append(Object.assign(document.createElement('span'), { className: 'marker', textContent: '!' }), ` ${t('markerLegend')}`);
  legend.append(fileItem, sizes, marker);
}

