// The map as text: the records of the track under the cursor as a table,
// what the canvas draws beside its squares as a list, and the short line
// said when the keys move the cursor.

// The track the table shows: the cursor's, or the first the cursor can
// stop on.
function tableRow() {
  if (!state.map) return null;
  const at = state.current?.cursor;
  if (at && state.map.rows[at.row]) return { index: at.row, row: state.map.rows[at.row] };
  const first = state.map.rows.findIndex((row) => row.track !== null && (row.cells.length > 0 || row.findings.length > 0));
  return first >= 0 ? { index: first, row: state.map.rows[first] } : null;
}

// A track's name with what the map writes in place of its squares.
function trackTitle(row) {
  return row.note ? `${t('trackRow', row.track)}: ${row.note}` : t('trackRow', row.track);
}

function recordCells(cell) {
  const w = t('recordWords');
  if (cell.missing) {
    const m = cell.missing;
    return ['—', m.c, m.h, m.r, m.n, m.size === null ? '—' : t('bytes', m.size), '—', '—', w.notOnDisk, t('kinds').missing];
  }
  const r = cell.record;
  const density = { single: w.single, double: w.double }[densityOf(r)] ?? `0x${hex2(r.density)}`;
  const mark = { deleted: w.deleted, data: w.data }[markOf(r)] ?? `0x${hex2(r.deleted)}`;
  const size = r.held < r.length ? w.held(r.length, r.held) : t('bytes', r.length);
  const findings = r.findings.map(said).join('; ') || w.none;
  const status = r.findings.some((f) => findingRowOf(f)?.part === 'status') ? `0x${hex2(r.status)}` : w.none;
  return [String(cell.index + 1), r.c, r.h, r.r, r.n, size, density, mark, status, findings];
}

function renderTrackTable() {
  if ($('map-section').hidden) return;
  const table = $('records');
  const head = table.tHead.rows[0];
  head.replaceChildren(...t('recordColumns').map((name) => Object.assign(document.createElement('th'), { scope: 'col', textContent: name })));
  const body = table.tBodies[0];
  body.replaceChildren();
  const facts = $('track-facts');
  facts.replaceChildren();
  const shown = tableRow();
  const disk = state.current?.disks?.[state.current.diskIndex];
  if (!shown || !disk) {
    $('records-caption').textContent = t('noTrackShown');
    renderMapNotes();
    return;
  }
  const { row, index } = shown;
  const records = row.cells.filter((c) => c.record).length;
  $('records-caption').textContent = t('recordsCaption', state.current.diskIndex, nameOf(disk), row.track, records);
  row.cells.forEach((cell, c) => {
    const tr = body.insertRow();
    if (state.current.cursor?.row === index && state.current.cursor.cell === c) tr.setAttribute('aria-current', 'true');
    recordCells(cell).forEach((value, i) => {
      const td = document.createElement(i === 0 ? 'th' : 'td');
      if (i === 0) td.scope = 'row';
      td.textContent = value;
      tr.append(td);
    });
    tr.insertCell().textContent = cell.files.map((f) => t('partOf', f.file, f.place, f.count)).join('; ') || '—';
  });
  const add = (text) => facts.append(Object.assign(document.createElement('li'), { textContent: text }));
  if (row.note || row.cells.length === 0) add(trackTitle(row));
  for (const f of row.findings) add(`${t('trackFindings')}: ${said(f)}`);
  renderMapNotes();
}

// Everything the canvas writes beside its squares: the notes of tracks
// without squares, runs of equal notes said once, and the tracks whose
// findings the "!" marks.
function renderMapNotes() {
  const list = $('map-notes');
  list.replaceChildren();
  const notes = [];
  for (const row of state.map?.rows ?? []) {
    const first = row.range ? row.range[0] : row.track;
    const lastTrack = row.range ? row.range[1] : row.track;
    const text = row.range ? t('trackNote').absent : row.cells.length === 0 ? row.note : null;
    const previous = notes[notes.length - 1];
    if (text && previous?.text === text && previous.last === first - 1 && row.findings.length === 0 && !previous.findings) {
      previous.last = lastTrack;
    } else if (text || row.findings.length > 0) {
      notes.push({ first, last: lastTrack, text, findings: row.findings.length > 0 ? row.findings : null });
    }
  }
  for (const note of notes) {
    const name = note.first === note.last ? t('trackRow', note.first) : t('tracksRange', note.first, note.last);
    const parts = [note.text, ...(note.findings ?? []).map(said)].filter(Boolean);
    list.append(Object.assign(document.createElement('li'), { textContent: `${name}${note.findings ? ' (!)' : ''}: ${parts.join('; ')}` }));
  }
  $('map-notes-title').hidden = list.hidden = notes.length === 0;
}

// A short line for the live region: where the cursor is, its kind, and
// what the table of findings calls each finding that no part's kind says
// (an ID of another track, single density): nothing of a record's is left
// unsaid, and "ok" is said of a record with no finding alone.
function shortLine(place) {
  const row = state.map.rows[place.row];
  const cell = row.cells[place.cell];
  const short = t('shortKinds');
  if (!cell) return t('sayTrack', row.track, row.findings.length);
  if (cell.missing) return t('sayMissing', row.track, cell.missing.r);
  const weights = ['damaged', 'odd', 'note'];
  const others = cell.record.findings.filter((f) => !findingKind(f).byPart)
    .sort((a, b) => weights.indexOf(findingKind(a).weight) - weights.indexOf(findingKind(b).weight)).map((f) => {
    const found = findingRowOf(f);
    return found ? findingTitle(found) : f.code;
  });
  const words = [...(cell.kind === 'odd' || cell.kind === 'note' ? [] : [short[cell.kind]]), ...new Set(others)];
  return t('saySector', row.track, cell.index + 1, words.join(t('listComma')));
}

function say(text) {
  $('map-said').textContent = text;
}
