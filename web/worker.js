// The page's worker: the program's C++ code, compiled to WebAssembly, runs
// here, off the page's thread, so that a large image never freezes the
// page. It takes plain messages and answers with plain data: the cut's
// outcome and files, the survey of the image, a record's bytes, a disk's
// files as its file system reads them. It parses
// nothing of the format itself. createWexelcut comes from the module's
// source and fflate, which writes the ZIP, from its own: the page puts
// both before this one's.
/* global createWexelcut, fflate */

let program = null;
// The image the answers are about: its bytes, its path in the module's
// file system, and the disks surveyed so far, with their tracks.
let image = null;

const loaded = createWexelcut().then(
  (p) => {
    program = p;
    postMessage({
      type: 'ready',
      version: p.UTF8ToString(p._wexelcutVersion()),
      findingTable: JSON.parse(p.UTF8ToString(p._findingTable())),
    });
  },
  (error) => postMessage({ type: 'failed', message: String(error?.message ?? error) }),
);

function forget() {
  if (image) {
    program.FS.unlink(image.path);
    image = null;
  }
}

let serial = 0;
// The call being answered, whose progress the page is told.
let answering = 0;

// The cut in a fresh directory: its outcome and the files it left, which
// are gone from the file system afterwards; the worker keeps them for the
// ZIP, and the page gets copies.
function cut(path) {
  const { FS } = program;
  const dir = `/cut${++serial}`;
  FS.mkdir(dir);
  FS.chdir(dir);
  let outcome;
  try {
    outcome = JSON.parse(program.ccall('cutJson', 'string', ['string'], [path]));
  } finally {
    FS.chdir('/');
  }
  const files = [];
  for (const name of FS.readdir(dir)) {
    if (name === '.' || name === '..') continue;
    files.push([name, FS.readFile(`${dir}/${name}`)]);
    FS.unlink(`${dir}/${name}`);
  }
  FS.rmdir(dir);
  return { outcome, files };
}

// The survey as d88info --json writes it: of every disk without its
// tracks (disk -1), or of one disk with them.
function survey(path, disk) {
  const json = `${path}.json`;
  const ok = program.ccall('surveyJson', 'number', ['string', 'string', 'number'], [path, json, disk]);
  if (!ok) return null;
  const text = program.FS.readFile(json, { encoding: 'utf8' });
  program.FS.unlink(json);
  return withRecordFindings(JSON.parse(text));
}

// The document says each finding of a track's records once, with the
// records that have it; the page shows a record with its own. Each finding
// also says what it is about, which with its code names its row of the
// table of findings.
function withRecordFindings(document) {
  const about = (findings, what) => findings?.forEach((f) => { f.about = what; });
  about(document.findings, 'file');
  for (const disk of document.disks) {
    about(disk.findings, 'disk');
    about(disk.fileSystem?.evidence, 'fileSystem');
    about(disk.fileSystem?.findings, 'fileSystem');
    for (const file of disk.fileSystem?.files ?? []) about(file.findings, 'fileEntry');
    for (const track of disk.tracks ?? []) {
      about(track.findings, 'track');
      for (const record of track.records ?? []) record.findings = [];
      for (const { code, params, records } of track.recordFindings ?? []) {
        for (const place of records) track.records[place].findings.push({ code, params, about: 'record' });
      }
    }
  }
  return document;
}

// A file of a disk's file system, by its place in the survey's list, as
// the file system's own read gives it: its bytes and the sectors of its
// chain in order.
function readFile(disk, entry) {
  const { FS } = program;
  const bytes = `${image.path}.file`;
  const sectors = `${image.path}.sectors`;
  const ok = program.ccall('readFileData', 'number', ['string', 'number', 'number', 'string', 'string'],
    [image.path, disk, entry, bytes, sectors]);
  const read = ok ? { entry, bytes: FS.readFile(bytes), ...JSON.parse(FS.readFile(sectors, { encoding: 'utf8' })) }
    : { entry, bytes: new Uint8Array(0), sectors: [], got: 0 };
  for (const file of [bytes, sectors]) if (FS.analyzePath(file).exists) FS.unlink(file);
  return read;
}

// The files of a disk that have bytes to read: neither a directory, nor
// deleted, nor the volume's label.
function readable(file) {
  return !file.directory && !file.deleted && !file.flags.includes('volumeLabel');
}

// Every file of disk `index` read once, the first time the page shows it;
// the worker keeps them for the ZIP.
function filesOf(index) {
  image.read ??= [];
  if (!image.read[index]) {
    const files = image.headers[index]?.fileSystem?.files ?? [];
    image.read[index] = files.flatMap((file, entry) => (readable(file) ? [readFile(index, entry)] : []));
  }
  return image.read[index];
}

const handlers = {
  open({ name, bytes }) {
    forget();
    const path = `/image${++serial}.d88`;
    program.FS.writeFile(path, bytes);
    image = { name, path, bytes, id: serial };
    postMessage({ type: 'progress', stage: 'cut', id: answering });
    const { outcome, files } = cut(path);
    image.outcome = outcome;
    image.files = files;
    image.zip = null;
    postMessage({ type: 'progress', stage: 'survey', id: answering });
    const headers = survey(path, -1);
    image.disks = [];
    image.headers = headers ? headers.disks : [];
    return {
      imageId: image.id,
      outcome,
      files,
      size: bytes.length,
      disks: headers ? headers.disks : null,
      // The file's own facts: how many disks, and the bytes after a 64th
      // that are not listed.
      diskCount: headers ? headers.diskCount : 0,
      bytesNotListed: headers ? headers.bytesNotListed : 0,
      repeatFrom: headers ? headers.repeatFrom : null,
      // Whether the file is a D88 image at all, and the findings that say
      // why not.
      isImage: headers ? headers.isImage : false,
      fileFindings: headers?.findings ?? [],
    };
  },
  // The cut's files in one ZIP, written once, the first time it is asked
  // for: a copy goes to the page.
  zip() {
    if (!image.zip) {
      const cut = new Set(image.outcome.files.map((f) => f.name));
      image.zip = fflate.zipSync(Object.fromEntries(image.files.filter(([name]) => cut.has(name))), { level: 6 });
    }
    const bytes = image.zip.slice();
    return { bytes, transfer: [bytes.buffer] };
  },
  // A disk's files, read by its file system: a copy of each one's bytes and
  // its sectors go to the page.
  files({ index }) {
    const files = filesOf(index).map(({ entry, bytes, sectors, got }) => ({ entry, bytes: bytes.slice(), sectors, got }));
    return { files, transfer: files.map((f) => f.bytes.buffer) };
  },
  // Those files in one ZIP, each under its path on the disk (safe names,
  // '/' between directories), written when asked for.
  filesZip({ index }) {
    const files = image.headers[index].fileSystem.files;
    const entries = Object.fromEntries(filesOf(index).map(({ entry, bytes }) => [files[entry].path, bytes]));
    const bytes = fflate.zipSync(entries, { level: 6 });
    return { bytes, transfer: [bytes.buffer] };
  },
  // One disk with its tracks, surveyed when the page shows it.
  disk({ index }) {
    postMessage({ type: 'progress', stage: 'survey', id: answering });
    if (!image.disks[index]) image.disks[index] = survey(image.path, index)?.disks[0] ?? null;
    return { disk: image.disks[index] };
  },
  // A record's data, by its place in the track as the survey lists it.
  record({ disk, track, index }) {
    const got = program.ccall('readRecordData', 'number',
      ['string', 'number', 'number', 'number'], [image.path, disk, track, index]);
    const at = program._sectorData();
    const bytes = program.HEAPU8.slice(at, at + got);
    const header = JSON.parse(program.ccall('readRecordHeader', 'string',
      ['string', 'number', 'number', 'number'], [image.path, disk, track, index]));
    return { bytes, header, transfer: [bytes.buffer] };
  },
  // A track's records as the file stores them, from the survey's places:
  // from the track's first header to the end of its last record's data.
  track({ disk, track }) {
    const d = image.disks[disk];
    const t = d.tracks[track];
    if (!t.records || t.records.length === 0) return { bytes: new Uint8Array(0) };
    const { start } = t;
    const last = t.records[t.records.length - 1];
    const bytes = image.bytes.slice(start, last.dataOffset + last.held);
    return { bytes, transfer: [bytes.buffer] };
  },
  // One disk's bytes as the file stores them, from its offset for its
  // size (or to the file's end), as the survey gives them.
  diskBytes({ index }) {
    const { offset, size } = image.headers[index];
    const bytes = image.bytes.slice(offset, offset + Math.max(0, size));
    return { bytes, transfer: [bytes.buffer] };
  },
};

onmessage = async (event) => {
  const { id, type, ...args } = event.data;
  await loaded;
  if (!program) {
    postMessage({ id, type: 'error', message: 'the program could not be loaded' });
    return;
  }
  // A call about an image other than the one held, opened since, is not
  // answered with this one's bytes.
  if (args.image !== undefined && args.image !== image?.id) {
    postMessage({ id, type: 'error', message: 'the image was closed' });
    return;
  }
  answering = id;
  try {
    const { transfer = [], ...answer } = handlers[type](args);
    postMessage({ id, type: 'done', ...answer }, transfer);
  } catch (error) {
    postMessage({ id, type: 'error', message: String(error?.message ?? error) });
  }
};
