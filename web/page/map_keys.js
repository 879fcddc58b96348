// The map in use: the pointer and the keys over its squares, and the
// details of the square shown.

function cellAt(x, y) {
  if (!state.map) return null;
  for (let r = 0; r < state.map.rows.length; ++r) {
    const row = state.map.rows[r];
    if (y < row.y - 2 || y > row.y + row.height) continue;
    if (row.findings.length > 0 && x >= kMarkerX - 4 && x < kLabelWidth - 2) return { row: r, cell: -1 };
    for (let c = 0; c < row.cells.length; ++c) {
      const cell = row.cells[c];
      if (x >= cell.x - 2 && x <= cell.x + cell.w + 2 && y >= cell.y - 2 && y <= cell.y + cell.h + 2) {
        return { row: r, cell: c };
      }
    }
  }
  return null;
}

function placeOf(event) {
  const box = $('map').getBoundingClientRect();
  return cellAt(event.clientX - box.left, event.clientY - box.top);
}

$('map').addEventListener('pointermove', (event) => {
  if (!state.current) return;
  const place = placeOf(event);
  if (JSON.stringify(place) === JSON.stringify(state.current.hover)) return;
  state.current.hover = place;
  if (place) state.lastInput = 'pointer';
  drawMap();
  renderDetails();
});
$('map').addEventListener('pointerleave', () => {
  if (!state.current?.hover) return;
  state.current.hover = null;
  drawMap();
  renderDetails();
});
$('map').addEventListener('click', (event) => {
  const place = placeOf(event);
  if (!place) return;
  state.lastInput = 'pointer';
  moveTo(place);
  $('map').focus({ preventScroll: true });
});

// The rows the cursor stops on: those with squares, and those with
// findings of the track, which stop on their "!" marker (cell -1) first.
function rowsWithStops() {
  return state.map.rows.map((row, index) => ({ row, index })).filter(({ row }) => row.cells.length > 0 || row.findings.length > 0);
}

function firstStop(row) {
  return row.findings.length > 0 || row.cells.length === 0 ? -1 : 0;
}

function moveTo(place, by = null) {
  state.current.cursor = place;
  drawMap();
  renderDetails();
  renderTrackTable();
  if (by === 'keys') say(shortLine(place));
  const cell = stopBox(place);
  const scroll = $('map-scroll');
  if (cell.y - 6 < scroll.scrollTop) scroll.scrollTop = cell.y - 6;
  else if (cell.y + cell.h + 6 > scroll.scrollTop + scroll.clientHeight) scroll.scrollTop = cell.y + cell.h + 6 - scroll.clientHeight;
  // The page too: the square in view, and on a narrow screen, where the
  // details follow the map, as much of them as fits with it.
  const top = $('map').getBoundingClientRect().top + cell.y;
  const details = $('details').getBoundingClientRect();
  const below = details.top >= $('map-scroll').getBoundingClientRect().bottom;
  const bottom = Math.max(top + cell.h, below ? details.bottom : 0) + 8;
  if (top - 8 < 0) window.scrollBy(0, top - 8);
  else if (bottom > innerHeight) window.scrollBy(0, Math.min(bottom - innerHeight, top - 8));
}

// The arrow keys move the cursor inside the map; Tab leaves it.
$('map').addEventListener('keydown', (event) => {
  if (!state.map) return;
  const rows = rowsWithStops();
  if (rows.length === 0) return;
  const at = state.current.cursor ?? { row: rows[0].index, cell: firstStop(rows[0].row) };
  const position = Math.max(0, rows.findIndex(({ index }) => index === at.row));
  const row = state.map.rows[at.row];
  const nearest = (target) => {
    const { cells } = state.map.rows[target];
    if (cells.length === 0) return { row: target, cell: -1 };
    const x = stopBox(at)?.x ?? 0;
    let best = 0;
    cells.forEach((cell, i) => {
      if (Math.abs(cell.x - x) < Math.abs(cells[best].x - x)) best = i;
    });
    return { row: target, cell: best };
  };
  const byRows = (step) => nearest(rows[Math.min(rows.length - 1, Math.max(0, position + step))].index);
  const last = (r) => r.cells.length - 1;
  const moves = {
    ArrowRight: () => (at.cell < last(row) ? { row: at.row, cell: at.cell + 1 }
      : position + 1 < rows.length ? { row: rows[position + 1].index, cell: firstStop(rows[position + 1].row) } : at),
    ArrowLeft: () => (at.cell > firstStop(row) ? { row: at.row, cell: at.cell - 1 }
      : position > 0 ? { row: rows[position - 1].index, cell: last(rows[position - 1].row) } : at),
    ArrowDown: () => byRows(1),
    ArrowUp: () => byRows(-1),
    PageDown: () => byRows(8),
    PageUp: () => byRows(-8),
    Home: () => (event.ctrlKey ? { row: rows[0].index, cell: firstStop(rows[0].row) } : { row: at.row, cell: firstStop(row) }),
    End: () => (event.ctrlKey ? { row: rows[rows.length - 1].index, cell: last(rows[rows.length - 1].row) }
      : { row: at.row, cell: last(row) }),
  };
  if (event.key === 'Enter' || event.key === ' ') {
    event.preventDefault();
    state.lastInput = 'keys';
    if (!state.current.cursor) moveTo(at, 'keys');
    openCursorSector();
    return;
  }
  if ((event.key === 'n' || event.key === 'p') && !event.altKey && !event.metaKey && !event.ctrlKey) {
    event.preventDefault();
    state.lastInput = 'keys';
    // Keys pressed while another disk is drawn wait for it.
    if (document.body.dataset.state !== 'busy') stepProblem(at, event.key === 'n' ? 1 : -1);
    return;
  }
  const move = !event.altKey && !event.metaKey && moves[event.key];
  if (!move) return;
  event.preventDefault();
  state.lastInput = 'keys';
  moveTo(state.current.cursor ? move() : at, 'keys');
});

$('map').addEventListener('focus', () => {
  if (state.current && !state.current.cursor && state.map) {
    const rows = rowsWithStops();
    if (rows.length > 0) moveTo({ row: rows[0].index, cell: firstStop(rows[0].row) });
  }
});

// The square the details show: the one the last input, pointer or keys,
// is at.
function shownCell() {
  const place = state.lastInput === 'pointer' ? state.current?.hover ?? state.current?.cursor
    : state.current?.cursor ?? state.current?.hover;
  return place && state.map ? { place, row: state.map.rows[place.row], cell: state.map.rows[place.row]?.cells[place.cell] } : null;
}

// The details appear once the map is in use: a square under the pointer
// or the cursor on one. They can be folded to their title.
function renderDetails() {
  const box = $('details-text');
  box.replaceChildren();
  const shown = shownCell();
  $('details').hidden = !(state.current?.cursor || state.current?.hover);
  $('details-body').hidden = state.detailsFolded;
  const fold = $('fold-details');
  fold.setAttribute('aria-expanded', String(!state.detailsFolded));
  fold.textContent = t(state.detailsFolded ? 'unfold' : 'fold');
  $('show-bytes').hidden = !shown?.cell?.record;
  if (!shown?.row) {
    box.textContent = t('detailsNone');
    return;
  }
  const { row, cell } = shown;
  const list = document.createElement('ul');
  const add = (text) => list.append(Object.assign(document.createElement('li'), { textContent: text }));
  if (!cell) {
    box.append(Object.assign(document.createElement('p'), { className: 'square-title', textContent: trackTitle(row) }));
  } else if (cell.missing) {
    const m = cell.missing;
    add(t('missingSquare', row.track, m, m.file, m.place, m.count));
  } else {
    const r = cell.record;
    const records = row.cells.filter((c) => c.record).length;
    const heading = Object.assign(document.createElement('p'), { className: 'square-title', textContent: `${t('trackSector', row.track, cell.index, records)}: ${t('chrn', r.c, r.h, r.r, r.n)}` });
    box.append(heading);
    add(t('sizeOf', r.n, r.sizeFromCode, r.length, r.held));
    const status = r.findings.find((f) => findingRowOf(f)?.part === 'status');
    add(t('statusOf', status ? said(status) : null));
    add(t('marks', markOf(r), densityOf(r)));
    add(t('kinds')[cell.kind]);
    for (const f of r.findings) add(said(f));
    for (const f of cell.files) add(t('partOf', f.file, f.place, f.count));
  }
  for (const f of row.findings) add(`${t('trackFindings')}: ${said(f)}`);
  box.append(list);
}

async function openCursorSector() {
  const shown = state.current?.cursor && state.map ? state.map.rows[state.current.cursor.row].cells[state.current.cursor.cell] : null;
  if (!shown?.record) return;
  try {
    await showSector(state.current, { track: state.map.rows[state.current.cursor.row].track, index: shown.index, record: shown.record });
    renderSector();
    // Its heading at the top of the window, on a phone too, where the
    // section is taller than the window.
    $('sector-section').focus({ preventScroll: true });
    $('sector-section').scrollIntoView({ block: 'start' });
  } catch (error) {
    reportProblem(error);
  }
}

$('show-bytes').addEventListener('click', async () => {
  const shown = shownCell();
  if (!shown?.cell?.record) return;
  state.current.cursor = shown.place;
  await openCursorSector();
});

$('fold-details').addEventListener('click', () => {
  state.detailsFolded = !state.detailsFolded;
  renderDetails();
});
