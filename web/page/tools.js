// Tools for finding one's way: larger squares for a finger, a form that
// goes to a track or a sector ID, a disk of several saved as its own file,
// and the links that skip to the map.

// On a touch screen the squares start large.
state.zoomed = matchMedia('(pointer: coarse)').matches;
$('zoom').setAttribute('aria-pressed', String(state.zoomed));

$('zoom').addEventListener('click', () => {
  state.zoomed = !state.zoomed;
  renderTools();
  renderLegend();
  if (!state.current) return;
  renderMap();
  if (state.current.cursor) moveTo(state.current.cursor);
});

// A field's whole number, null when it is empty, NaN when it is not one.
function fieldNumber(id) {
  const text = $(id).value.trim();
  if (text === '') return null;
  return /^(0x[0-9a-f]+|\d+)$/i.test(text) ? Number(text) : NaN;
}

// The first place on the map that the form names: a track's first stop,
// or the first record with the ID C H R (in that track, if one is given).
function placeNamed(track, c, h, r) {
  const rows = state.map?.rows ?? [];
  for (let i = 0; i < rows.length; ++i) {
    const row = rows[i];
    if (row.track === null || (track !== null && row.track !== track)) continue;
    if (c === null) {
      if (row.cells.length > 0 || row.findings.length > 0) return { row: i, cell: firstStop(row) };
      return null;
    }
    const at = row.cells.findIndex((cell) => cell.record && cell.record.c === c && cell.record.h === h && cell.record.r === r);
    if (at >= 0) return { row: i, cell: at };
  }
  return null;
}

$('goto').addEventListener('submit', (event) => {
  event.preventDefault();
  const said = $('goto-said');
  said.textContent = '';
  if (!state.map) return;
  const [track, c, h, r] = ['goto-track', 'goto-c', 'goto-h', 'goto-r'].map(fieldNumber);
  const id = [c, h, r];
  const idGiven = id.some((v) => v !== null);
  if ([track, ...id].some(Number.isNaN) || (idGiven && id.some((v) => v === null)) || (track === null && !idGiven)) {
    said.textContent = t('gotoBad');
    return;
  }
  const place = placeNamed(track, c, h, r);
  if (!place) {
    said.textContent = !idGiven ? t('gotoNoTrack', track) : track === null ? t('gotoNoId', c, h, r) : t('gotoNoIdOn', track, c, h, r);
    return;
  }
  moveTo(place);
  say(shortLine(place));
  $('map').focus({ preventScroll: true });
});

// The disk shown, as the file stores it, when the file holds several.
let savedUrl = null;
function renderSaveDisk() {
  if (savedUrl) URL.revokeObjectURL(savedUrl);
  savedUrl = null;
  const bytes = state.current?.diskBytes;
  $('save-disk').hidden = !bytes;
  if (!bytes) return;
  savedUrl = URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
  const a = $('save-disk-link');
  a.href = savedUrl;
  a.download = `${state.current.name.replace(/\.[^.]*$/, '')}-disk${state.current.diskIndex + 1}.d88`;
  a.textContent = t('saveDisk', state.current.diskIndex);
}

function renderTools() {
  $('zoom').setAttribute('aria-pressed', String(!!state.zoomed));
  $('skip-to-map').hidden = !state.current || $('map-section').hidden;
  renderSaveDisk();
}
