// A sector's bytes: where its record lies, its header as stored, and its
// data as a hex dump, with the way to the track's other records.

// Bytes to a row of the dump: as many as the box shows without a
// scroll bar, from these.
const kRowWidths = [16, 8, 4];

// A byte of the text column: ASCII, and JIS X 0201's half-width katakana
// (0xA1 to 0xDF, U+FF61 to U+FF9F); a dot for the others.
function byteText(b) {
  if (b >= 0x20 && b < 0x7f) return String.fromCharCode(b);
  if (b >= 0xa1 && b <= 0xdf) return String.fromCharCode(0xff61 + b - 0xa1);
  return '.';
}

let sjis = null;

// A row's bytes read as Shift-JIS text; a character cut by the row's end,
// and control characters, are dots.
function sjisText(part) {
  sjis ??= new TextDecoder('shift_jis');
  return sjis.decode(Uint8Array.from(part)).replace(/[\u0000-\u001f\u007f\ufffd]/g, '.');
}

function hexDump(bytes, perRow, textAs) {
  const lines = [];
  const hexWidth = perRow * 3 - 1;
  for (let at = 0; at < bytes.length; at += perRow) {
    const part = [...bytes.subarray(at, at + perRow)];
    const hex = part.map(hex2).join(' ').padEnd(hexWidth, ' ');
    const text = textAs === 'sjis' ? sjisText(part) : part.map(byteText).join('');
    lines.push(`${at.toString(16).padStart(4, '0')}  ${hex}  ${text}`);
  }
  return lines.join('\n');
}

// The dump in the widest rows that the box shows without scrolling
// sideways, as the browser lays them out (a katakana's glyph may be wider
// than a digit's).
function showDump(bytes) {
  const box = $('hex');
  for (const perRow of kRowWidths) {
    box.textContent = hexDump(bytes, perRow, state.textAs);
    if (box.scrollWidth <= box.clientWidth) break;
  }
}

function renderSector() {
  const section = $('sector-section');
  const sector = state.current?.sector;
  section.hidden = !sector || !!state.current.refusal;
  if (section.hidden) return;
  keepingFocus(section, () => buildSector(sector));
}

function buildSector(sector) {
  const { track, index, record, bytes, header } = sector;
  const records = state.current.disk?.tracks?.[track]?.records ?? [];
  // Which of the records with its ID it is, when the track has several.
  const sameId = records.map((r, i) => ({ r, i }))
    .filter(({ r }) => r.c === record.c && r.h === record.h && r.r === record.r && r.n === record.n);
  const nth = sameId.findIndex(({ i }) => i === index) + 1;
  const repeated = sameId.length > 1 && nth > 0;
  $('sector-title').textContent = repeated ? t('recordTitle', track, index, nth, record.c, record.h, record.r, record.n)
    : t('sectorTitle', track, record.c, record.h, record.r, record.n);
  $('sector-place').textContent = header ? t('recordAt', header.at, record.dataOffset) : '';
  $('sector-header').textContent = header ? header.bytes.map(hex2).join(' ') : '';
  $('sector-header-row').hidden = !header;
  $('previous-record').disabled = index <= 0;
  $('next-record').disabled = index + 1 >= records.length;
  $('text-as').value = state.textAs;
  // The dump is laid out anew only for other bytes or another text column:
  // a new language changes nothing in it, and a layout costs.
  const shown = `${state.textAs}`;
  if (state.hexShown?.sector !== sector || state.hexShown.as !== shown || state.hexShown.language !== (bytes.length ? '' : state.language)) {
    if (bytes.length > 0) showDump(bytes);
    else $('hex').textContent = t('noBytes');
    state.hexShown = { sector, as: shown, language: bytes.length ? '' : state.language };
  }
  const base = `${state.current.name.replace(/\.[^.]*$/, '')}-disk${state.current.diskIndex + 1}-track${track}`;
  revokeLinks('sector');
  const sectorLink = link(bytes, `${base}${repeated ? `-record${index + 1}` : ''}-R${record.r}.bin`, t('downloadSector'), 'sector');
  sectorLink.id = 'sector-download';
  sectorLink.dataset.key = 'sector-download';
  $('sector-download').replaceWith(sectorLink);
  const trackLink = document.createElement('a');
  trackLink.id = 'track-download';
  trackLink.dataset.key = 'track-download';
  trackLink.href = '#';
  trackLink.textContent = t('downloadTrack');
  trackLink.addEventListener('click', async (event) => {
    event.preventDefault();
    try {
      const answer = await ask('track', { disk: state.current.diskIndex, track });
      const a = link(answer.bytes, `${base}.bin`, '', 'sector');
      a.click();
    } catch (error) {
      reportProblem(error);
    }
  });
  $('track-download').replaceWith(trackLink);
}

// The record before or after in the track: its bytes shown, and the map's
// cursor on its square.
async function stepRecord(step) {
  const sector = state.current?.sector;
  if (!sector) return;
  const index = sector.index + step;
  const record = state.current.disk?.tracks?.[sector.track]?.records?.[index];
  if (!record) return;
  try {
    await showSector(state.current, { track: sector.track, index, record });
    const row = state.map?.rows.findIndex((r) => r.track === sector.track) ?? -1;
    const cell = row >= 0 ? state.map.rows[row].cells.findIndex((c) => c.record && c.index === index) : -1;
    if (cell >= 0) {
      state.current.cursor = { row, cell };
      drawMap();
      renderDetails();
    }
    renderSector();
    // At the first or the last record its button turns off: the focus goes
    // to the other.
    const pressed = $(step < 0 ? 'previous-record' : 'next-record');
    const other = $(step < 0 ? 'next-record' : 'previous-record');
    if (pressed.disabled && document.activeElement !== other && !other.disabled) other.focus();
  } catch (error) {
    reportProblem(error);
  }
}

$('previous-record').addEventListener('click', () => stepRecord(-1));
$('next-record').addEventListener('click', () => stepRecord(1));
$('text-as').addEventListener('change', () => {
  state.textAs = $('text-as').value;
  renderSector();
});
