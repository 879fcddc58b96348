// The problems of the file's disks: every damaged or odd record, every
// sector a file needs that its disk lacks, and every finding of a track or
// a disk; the keys that step through them on the map, and their counts.

// The problems on a disk's map, in map order: a track's own findings at
// its "!" marker (cell -1) first, then its squares.
function problemsOn(rows) {
  const found = [];
  rows.forEach((row, r) => {
    if (row.track === null) return;
    if (row.findings.length > 0) found.push({ row: r, cell: -1, track: row.track, findings: row.findings });
    row.cells.forEach((cell, c) => {
      const findings = cell.record ? cell.record.findings.filter((f) => findingKind(f).weight !== 'note') : [];
      if (cell.missing || findings.length > 0) found.push({ row: r, cell: c, track: row.track, findings, square: cell });
    });
  });
  return found;
}

// The next problem after `at` on the map shown (step 1), or the one before
// it (step -1), from the other end past the last.
function nextProblem(at, step) {
  const found = problemsOn(state.map.rows);
  if (found.length === 0) return null;
  const order = (p) => p.row * 1e6 + p.cell;
  const here = order(at);
  if (step > 0) return found.find((p) => order(p) > here) ?? found[0];
  return [...found].reverse().find((p) => order(p) < here) ?? found[found.length - 1];
}

// A disk's records, those with an error, and those with a deleted mark.
function recordCounts(disk) {
  const counts = { records: 0, errors: 0, deleted: 0 };
  for (const track of disk?.tracks ?? []) {
    for (const record of track.records ?? []) {
      counts.records += 1;
      if (record.findings.some((f) => findingKind(f).weight === 'damaged')) counts.errors += 1;
      if (record.findings.some((f) => kindOf(f) === 'deleted')) counts.deleted += 1;
    }
  }
  return counts;
}

function problemText(problem) {
  const messages = problem.findings.map(said).join('; ');
  if (problem.cell < 0) return `${t('trackFindings')}: ${messages}`;
  const { square } = problem;
  if (square.missing) {
    const m = square.missing;
    return t('problemMissing', m, m.file, m.place, m.count);
  }
  const r = square.record;
  return `${t('problemSector', square.index, r.c, r.h, r.r, r.n)}: ${messages}`;
}

async function goToProblem(disk, place) {
  try {
    if (disk !== state.current.diskIndex) {
      await showDisk(disk);
      await showSector(firstSector());
      renderAll();
    }
    moveTo(place);
    $('map').focus();
  } catch (error) {
    reportProblem(error);
  }
}

async function goToDisk(disk) {
  try {
    if (disk !== state.current.diskIndex) {
      await showDisk(disk);
      await showSector(firstSector());
      renderAll();
    }
    $('summary-title').focus();
  } catch (error) {
    reportProblem(error);
  }
}

function problemButton(text, action) {
  const button = Object.assign(document.createElement('button'), { type: 'button', className: 'problem', textContent: text });
  button.addEventListener('click', action);
  const item = document.createElement('li');
  item.append(button);
  return item;
}

function renderProblems() {
  const section = $('problems');
  section.hidden = !!state.current.refusal;
  if (section.hidden) return;
  const list = $('problems-list');
  list.replaceChildren();
  let total = 0;
  state.current.disks.forEach((header, d) => {
    const survey = d === state.current.diskIndex ? state.current.disk : state.current.surveys[d];
    const heading = Object.assign(document.createElement('h3'), { textContent: t('diskButton', d, header.readable ? nameOf(header) : t('unreadable')) });
    list.append(heading);
    if (!header.readable) return;
    const counts = recordCounts(survey);
    const found = problemsOn(layout(600, survey, d).rows);
    total += found.length + header.findings.length;
    const items = document.createElement('ul');
    if (header.findings.length > 0) {
      const group = Object.assign(document.createElement('li'), { textContent: t('theDisk') });
      const inner = document.createElement('ul');
      for (const f of header.findings) inner.append(problemButton(said(f), () => goToDisk(d)));
      group.append(inner);
      items.append(group);
    }
    let inner = null;
    found.forEach((problem, i) => {
      if (i === 0 || found[i - 1].track !== problem.track) {
        const group = Object.assign(document.createElement('li'), { textContent: t('trackRow', problem.track) });
        inner = document.createElement('ul');
        group.append(inner);
        items.append(group);
      }
      inner.append(problemButton(problemText(problem), () => goToProblem(d, { row: problem.row, cell: problem.cell })));
    });
    list.append(Object.assign(document.createElement('p'), { textContent: t('countsLine', counts, found.length + header.findings.length) }));
    if (items.childElementCount > 0) list.append(items);
  });
  $('problems-count').textContent = t('problemsTotal', total, state.current.disks.length);
}
