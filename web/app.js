// The page: an image in, the program's own outcome out, and a map of the
// disk. Everything runs here: the image goes into the module's in-memory
// file system, wexelcut cuts it in a fresh directory, and d88info --json
// says what the image holds. Nothing is sent anywhere.

const $ = (id) => document.getElementById(id);

const program = await createWexelcut();
const { FS } = program;
$('version').textContent = program.UTF8ToString(program._wexelcutVersion());

let serial = 0;

// Runs `work` with the image as a file of a directory of its own, which is
// gone afterwards with everything in it.
function withImage(bytes, work) {
  const dir = `/image${++serial}`;
  FS.mkdir(dir);
  FS.writeFile(`${dir}/image.d88`, bytes);
  try {
    return work(dir, `${dir}/image.d88`);
  } finally {
    for (const name of FS.readdir(dir)) {
      if (name !== '.' && name !== '..') FS.unlink(`${dir}/${name}`);
    }
    FS.rmdir(dir);
  }
}

// The cut of the image, in a fresh directory: the outcome the C++ code
// gives ({opened, recognised, files, lines}) and the files it left, by name.
function cutImage(bytes) {
  return withImage(bytes, (dir, image) => {
    const out = `${dir}/files`;
    FS.mkdir(out);
    FS.chdir(out);
    let result;
    try {
      result = JSON.parse(program.ccall('cutJson', 'string', ['string'], [image]));
    } finally {
      FS.chdir('/');
    }
    result.data = new Map();
    for (const name of FS.readdir(out)) {
      if (name === '.' || name === '..') continue;
      result.data.set(name, FS.readFile(`${out}/${name}`));
      FS.unlink(`${out}/${name}`);
    }
    FS.rmdir(out);
    return result;
  });
}

// The survey of the image, as d88info --json gives it: its disks, or null.
function describeImage(bytes) {
  return withImage(bytes, (dir, image) => {
    const json = `${dir}/survey.json`;
    const ok = program.ccall('surveyJson', 'number', ['string', 'string'], [image, json]);
    return ok ? JSON.parse(FS.readFile(json, { encoding: 'utf8' })).disks : null;
  });
}

// For the tests and the benchmark: the same calls the page makes.
window.wexelcutPage = { cutImage, describeImage };

// ---- The outcome ------------------------------------------------------------

// What became of each file of the table, as the outcome says.
const kinds = { whole: 'whole', short: 'short', notRead: 'none', notWritten: 'unwritten' };

function outcomes(result) {
  return result.files.map((file) => ({ file, data: result.data.get(file.name), kind: kinds[file.state] }));
}

// Why the bytes are not a D88 image, or null. Any 688 bytes read as a disk
// header; a size field that is no header's, or far more than the file
// holds, says they are something else.
function notD88(bytes, disks) {
  if (!disks || disks.length === 0) return 'it does not hold a single complete disk header';
  const size = disks[0].size;
  if (!disks[0].readable || size < 0x2a0 || size > 2 * bytes.length) {
    return `its first disk header gives a size of ${size} bytes, and the file holds ${bytes.length}`;
  }
  return null;
}

let urls = [];

function link(bytes, name, text) {
  const url = URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
  urls.push(url);
  const a = document.createElement('a');
  a.href = url;
  a.download = name;
  a.textContent = text;
  return a;
}

function showOutcome(name, bytes, result, disks) {
  for (const url of urls) URL.revokeObjectURL(url);
  urls = [];
  $('outcome').hidden = false;
  $('image-name').textContent = name;
  const body = $('files').tBodies[0];
  body.replaceChildren();
  $('files').hidden = true;
  $('all-files').hidden = true;
  const { recognised } = result;
  const messages = result.lines.map((l) => l.text.replace(/\n$/, ''));
  $('messages').textContent = messages.join('\n');
  $('messages').hidden = $('messages-title').hidden = messages.length === 0;

  if (bytes.length === 0) {
    $('verdict').textContent = 'The file is empty: it is not a D88 image. Nothing was cut.';
    return null;
  }
  const why = notD88(bytes, disks);
  if (why) {
    $('verdict').textContent = `This file is not a D88 image: ${why}. Nothing was cut.`;
    return null;
  }
  if (!recognised) {
    $('verdict').textContent =
      'This image is not the Wexel disk, X1 edition: the boot sector of its first disk does not ' +
      'carry the signature "Wexel X1 diskSys". wexelcut ends quietly on such an image, ' +
      'and nothing was cut. The map shows what the image holds.';
    return null;
  }

  const files = outcomes(result);
  const whole = files.filter((f) => f.kind === 'whole').length;
  $('verdict').textContent = `${messages[0]} ${
    whole === files.length
      ? 'All eleven files were cut whole.'
      : `${files.length - whole} of the eleven files could not be cut whole.`
  }`;
  for (const f of files) {
    const tr = body.insertRow();
    tr.dataset.file = f.file.name;
    tr.insertCell().textContent = f.file.name;
    tr.insertCell().textContent = `${f.file.length} bytes`;
    const cut = tr.insertCell();
    cut.className = f.kind;
    cut.textContent =
      f.kind === 'whole' ? 'whole'
      : f.kind === 'short' ? `short: ${f.file.got} of ${f.file.length} bytes read, the rest zero`
      : f.kind === 'unwritten' ? 'read, but it could not be written'
      : 'not at all: its first sector cannot be read';
    const download = tr.insertCell();
    if (f.data) download.append(link(f.data, f.file.name, `download ${f.file.name}`));
  }
  $('files').hidden = false;
  const present = Object.fromEntries(files.filter((f) => f.data).map((f) => [f.file.name, f.data]));
  if (Object.keys(present).length > 0) {
    const zip = fflate.zipSync(present, { level: 6 });
    $('all').replaceWith(link(zip, 'wexel-x1-files.zip', 'Download all as a ZIP'));
    document.querySelector('#all-files a').id = 'all';
    $('all-files').hidden = false;
  }
  return files;
}

// ---- The disk map -----------------------------------------------------------

const worst = [
  ['crc', (codes) => codes.includes('status')],
  ['repeated', (codes) => codes.includes('repeatedId')],
  ['deleted', (codes) => codes.includes('deletedData') || codes.includes('deletedByte')],
  ['odd-length', (codes) => ['shortData', 'longData', 'dataCutShort', 'sizeCodeTooLarge'].some((c) => codes.includes(c))],
];

const kMaxCells = 128;

function cell(classes, info, data) {
  const b = document.createElement('button');
  b.type = 'button';
  b.className = `cell ${classes}`;
  b.dataset.info = info;
  b.setAttribute('aria-label', info);
  Object.assign(b.dataset, data);
  return b;
}

function trackRow(track, label, state, note) {
  const row = document.createElement('div');
  row.className = `map-row ${state}`;
  row.dataset.track = track;
  const l = document.createElement('span');
  l.className = 'label';
  l.textContent = label;
  row.append(l);
  if (note) {
    const n = document.createElement('span');
    n.className = 'note';
    n.textContent = note;
    row.append(n);
  }
  return row;
}

// One row per track, one cell per sector record, coloured by its findings;
// with the files of a recognised disk laid over it.
function drawMap(disk, files) {
  const map = $('map');
  map.replaceChildren();
  if (!disk.readable) {
    map.append(trackRow('', `disk ${disk.index}`, 'absent', 'its header cannot be read'));
    return;
  }
  const needed = new Map();
  // The sectors each file's run stepped to, as the outcome lists them.
  for (const f of files ?? []) {
    for (const s of f.file.sectors) {
      const key = `${s.track}`;
      if (!needed.has(key)) needed.set(key, []);
      needed.get(key).push({ ...s, file: f.file.name });
    }
  }
  const lastTrack = disk.tracks.reduce(
    (last, t) => (t.state !== 'absent' && t.state !== 'notATrack' || needed.has(`${t.index}`) ? t.index : last), -1);
  for (const t of disk.tracks.slice(0, lastTrack + 1)) {
    const label = `track ${t.index}`;
    if (t.state === 'sameAs') {
      map.append(trackRow(t.index, label, 'same-as', `the records of track ${t.sameAs}`));
      continue;
    }
    if (t.state !== 'present' && t.state !== 'unformatted') {
      const notes = { absent: 'absent', insideHeader: 'table entry inside the disk header',
        pastDiskSize: "table entry past the disk's size", notATrack: "past the header's table: the first track's bytes" };
      const row = trackRow(t.index, label, t.state === 'absent' ? 'absent' : 'not-a-track', notes[t.state]);
      addMissing(row, t.index, needed.get(`${t.index}`) ?? []);
      map.append(row);
      continue;
    }
    const row = trackRow(t.index, label, t.state,
      t.state === 'unformatted' ? 'unformatted' : t.findings.map((f) => f.message).join('; '));
    // Each sector a file needs is the first record with its ID, as the
    // tool finds it; a record may serve two files (PAGE04 runs over PAGE05).
    const filesAt = new Map();
    const missing = [];
    for (const s of needed.get(`${t.index}`) ?? []) {
      const i = t.records.findIndex((o) => o.c === s.c && o.h === s.h && o.r === s.r && o.n === s.n);
      if (i < 0) missing.push(s);
      else filesAt.set(i, [...(filesAt.get(i) ?? []), s.file]);
    }
    t.records.slice(0, kMaxCells).forEach((rec, i) => {
      const codes = rec.findings.map((f) => f.code);
      const kind = worst.find(([, test]) => test(codes))?.[0] ?? 'ok';
      const files = filesAt.get(i) ?? [];
      const info = `track ${t.index} sector ${i + 1}: C ${rec.c} H ${rec.h} R ${rec.r} N ${rec.n}, ` +
        `${rec.length} bytes` + rec.findings.map((f) => `; ${f.message}`).join('') +
        (files.length > 0 ? `; part of ${files.join(' and ')}` : '');
      row.append(cell(`${kind}${files.length > 0 ? ' in-file' : ''}`, info,
        { track: t.index, index: i, r: rec.r, kind, file: files.join(' ') }));
    });
    if (t.records.length > kMaxCells) {
      row.append(Object.assign(document.createElement('span'),
        { className: 'note', textContent: `and ${t.records.length - kMaxCells} more` }));
    }
    addMissing(row, t.index, missing);
    map.append(row);
  }
  if (lastTrack < disk.tracks.length - 1) {
    map.append(trackRow('', `tracks ${lastTrack + 1}-${disk.tracks.length - 1}`, 'absent', 'absent or not tracks'));
  }
}

// The sectors files need on this track that the track does not hold.
function addMissing(row, track, missing) {
  for (const s of missing) {
    row.append(cell('missing in-file',
      `track ${track}: C ${s.c} H ${s.h} R ${s.r} N ${s.n}, which ${s.file} needs, is not on the disk`,
      { track, r: s.r, kind: 'missing', file: s.file }));
  }
}

function showMap(disks, files) {
  $('map-section').hidden = !disks || disks.length === 0;
  if ($('map-section').hidden) return;
  const choice = $('disk-choice');
  choice.replaceChildren(...disks.map((d) =>
    Object.assign(document.createElement('option'), { value: d.index, textContent: `${d.index}: "${d.name ?? ''}"` })));
  choice.hidden = $('disk-choice-label').hidden = disks.length < 2;
  choice.onchange = () => drawMap(disks[Number(choice.value)], Number(choice.value) === 0 ? files : null);
  drawMap(disks[0], files);
}

$('map').addEventListener('focusin', (e) => {
  if (e.target.dataset.info) $('cell-info').textContent = e.target.dataset.info;
});
$('map').addEventListener('mouseover', (e) => {
  if (e.target.dataset.info) $('cell-info').textContent = e.target.dataset.info;
});

// ---- The image ----------------------------------------------------------------

async function open(file) {
  document.body.dataset.state = 'busy';
  const bytes = new Uint8Array(await file.arrayBuffer());
  const result = cutImage(bytes);
  const disks = describeImage(bytes);
  const files = showOutcome(file.name, bytes, result, disks);
  showMap(bytes.length === 0 || notD88(bytes, disks) ? null : disks, files);
  document.body.dataset.state = 'done';
}

$('file').addEventListener('change', () => {
  if ($('file').files.length > 0) open($('file').files[0]);
});
const drop = $('drop');
drop.addEventListener('dragover', (e) => {
  e.preventDefault();
  drop.classList.add('over');
});
drop.addEventListener('dragleave', () => drop.classList.remove('over'));
drop.addEventListener('drop', (e) => {
  e.preventDefault();
  drop.classList.remove('over');
  if (e.dataTransfer.files.length > 0) open(e.dataTransfer.files[0]);
});
$('loading').textContent = 'Ready.';
document.body.dataset.state = 'ready';
