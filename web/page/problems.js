// The problems of the file's disks: every damaged or odd record, every
// sector a file needs that its disk lacks, every finding of a track or a
// disk, and those of a disk's file system and its files; the keys that step through them on the map, and their counts.

// The problems on a disk's map, in map order: a track's own findings at
// its "!" marker (cell -1) first, then its squares whose kind is a problem
// (a note is not one).
function problemsOn(rows) {
  const found = [];
  rows.forEach((row, r) => {
    if (row.track === null) return;
    if (row.findings.length > 0) found.push({ row: r, cell: -1, track: row.track, findings: row.findings });
    row.cells.forEach((cell, c) => {
      if (!isProblem(cell.kind)) return;
      const findings = cell.record ? cell.record.findings.filter((f) => findingKind(f).weight !== 'note') : [];
      found.push({ row: r, cell: c, track: row.track, findings, square: cell });
    });
  });
  return found;
}

// A surveyed disk's problems, found once: a map's rows are one a track
// whatever its width, so that the places hold on the map drawn.
function problemsOf(image, d) {
  const survey = image.surveys[d];
  if (!survey) return [];
  image.problems[d] ??= problemsOn(layout(600, survey, d).rows);
  return image.problems[d];
}

// The next problem after `at` on the disk shown (step 1), or the one before
// it (step -1), going on to the other disks' and round from the last:
// { disk, place }, or null when no disk has one.
function nextProblem(at, step) {
  const image = state.current;
  const order = (p) => p.row * 1e6 + p.cell;
  const here = order(at);
  const count = image.disks.length;
  for (let k = 0; k <= count; ++k) {
    const d = (image.diskIndex + step * k + count * (k + 1)) % count;
    const found = problemsOf(image, d);
    if (found.length === 0) continue;
    let p = null;
    if (k === 0) {
      p = step > 0 ? found.find((q) => order(q) > here) : [...found].reverse().find((q) => order(q) < here);
    } else {
      p = step > 0 ? found[0] : found[found.length - 1];
    }
    if (p) return { disk: d, place: { row: p.row, cell: p.cell } };
  }
  return null;
}

// N and P: the cursor on the next problem, the disk changed when it lies
// on another, and its line said.
async function stepProblem(at, step) {
  const next = nextProblem(at, step);
  if (!next) return;
  if (next.disk === state.current.diskIndex) {
    moveTo(next.place, 'keys');
    return;
  }
  if (!await changeDisk(next.disk)) return;
  moveTo(next.place);
  say(t('sayOnDisk', next.disk, shortLine(next.place)));
  $('map').focus({ preventScroll: true });
}

// A disk's records, those with an error, with a deleted mark, and with a
// note.
function recordCounts(disk) {
  const counts = { records: 0, errors: 0, deleted: 0, notes: 0 };
  for (const track of disk?.tracks ?? []) {
    for (const record of track.records ?? []) {
      counts.records += 1;
      const found = record.findings.map(findingKind);
      if (found.some((f) => f.weight === 'damaged')) counts.errors += 1;
      if (found.some((f) => f.square === 'deleted')) counts.deleted += 1;
      if (found.some((f) => f.weight === 'note')) counts.notes += 1;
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

// A problem's button: the cursor on its place, on its disk, the problem
// said, and the focus on the map.
async function goToProblem(disk, problem) {
  if (disk !== state.current.diskIndex && !await changeDisk(disk)) return;
  const place = { row: problem.row, cell: problem.cell };
  moveTo(place);
  say(t('sayProblem', problem.track, problemText(problem)));
  $('map').focus({ preventScroll: true });
}

async function goToDisk(disk) {
  if (disk !== state.current.diskIndex && !await changeDisk(disk)) return;
  $('summary-title').focus();
}

function problemButton(text, action) {
  const button = Object.assign(document.createElement('button'), { type: 'button', className: 'problem', textContent: text });
  button.addEventListener('click', action);
  const item = document.createElement('li');
  item.append(button);
  return item;
}

// The list, as steps of renderAllInSteps(): the count first, then the
// disks a few at a time.
const kDisksAStep = 8;
function problemSteps() {
  const image = state.current;
  if (!image) return [];
  const section = $('problems');
  const first = () => {
    section.hidden = !!image.refusal;
    $('problems-list').replaceChildren();
    if (section.hidden) return;
    let total = 0;
    image.disks.forEach((header, d) => {
      if (header.readable) total += problemsOf(image, d).length + header.findings.length + fileProblemsOf(image, d).length;
    });
    $('problems-count').textContent = t('problemsTotal', total, image.disks.length);
  };
  const steps = [first];
  if (image.refusal) return steps;
  for (let from = 0; from < image.disks.length; from += kDisksAStep) {
    steps.push(() => {
      const part = document.createDocumentFragment();
      image.disks.slice(from, from + kDisksAStep).forEach((header, i) => listDiskProblems(part, image, header, from + i));
      $('problems-list').append(part);
    });
  }
  return steps;
}

function listDiskProblems(list, image, header, d) {
  const heading = Object.assign(document.createElement('h3'), { textContent: t('diskButton', d, header.readable ? nameOf(header) : t('unreadable')) });
  list.append(heading);
  if (!header.readable) return;
  const counts = recordCounts(image.surveys[d]);
  const found = problemsOf(image, d);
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
    inner.append(problemButton(problemText(problem), () => goToProblem(d, problem)));
  });
  const ofFiles = fileProblemsOf(image, d);
  if (ofFiles.length > 0) {
    const group = Object.assign(document.createElement('li'), { textContent: t('theFiles') });
    const inner = document.createElement('ul');
    for (const problem of ofFiles) inner.append(problemButton(fileProblemText(image, d, problem), () => goToFile(d, problem)));
    group.append(inner);
    items.append(group);
  }
  list.append(Object.assign(document.createElement('p'), { textContent: t('countsLine', counts, found.length + header.findings.length + ofFiles.length) }));
  if (items.childElementCount > 0) list.append(items);
}
