// The worker's calls: the program loaded, an image opened, a disk and a
// record asked for; and the status line while they run.

function setStatus(text, busy = false) {
  $('status-text').textContent = text;
  $('progress').hidden = !busy;
  document.body.dataset.busy = busy ? 'yes' : 'no';
}

function showProblem(text) {
  $('problem').textContent = text;
  $('problem').hidden = !text;
}

function failLoading(why) {
  state.ready = false;
  document.body.dataset.state = 'failed';
  setStatus(t('failedToLoad', why));
  showProblem(t('failedToLoad', why));
  for (const { reject } of state.requests.values()) reject(new Error(why));
  state.requests.clear();
}

// A call to the worker; `run`, the run it serves (see begin()), owns the
// status line while it is the latest.
function ask(type, args = {}, transfer = [], run = null) {
  return new Promise((resolve, reject) => {
    const id = ++state.nextId;
    state.requests.set(id, { resolve, reject, run });
    state.worker.postMessage({ id, type, ...args }, transfer);
  });
}

// A call about an open image: the worker answers it only while that image
// is the one it holds.
function askOf(image, type, args = {}, run = null) {
  return ask(type, { image: image.imageId, ...args }, [], run);
}

// A run: a file opened or a disk changed, which owns the status line and
// the drawing until another begins. alive() says whether it still does.
function begin(name) {
  const run = { id: ++state.run, name };
  run.alive = () => state.run === run.id;
  return run;
}

function startWorker() {
  try {
    const source = [$('module-source').textContent, '\n', $('fflate-source').textContent, '\n', $('worker-source').textContent];
    const url = URL.createObjectURL(new Blob(source, { type: 'text/javascript' }));
    state.worker = new Worker(url);
  } catch (error) {
    failLoading(String(error?.message ?? error));
    return;
  }
  state.worker.onerror = (event) => {
    event.preventDefault?.();
    failLoading(event.message || 'the worker stopped');
  };
  state.worker.onmessage = ({ data }) => {
    if (data.type === 'ready') {
      state.ready = true;
      state.findingTable = data.findingTable;
      $('version').textContent = data.version;
      document.body.dataset.state = 'ready';
      setStatus(t('ready'));
      if (state.waiting) {
        const file = state.waiting;
        state.waiting = null;
        openFile(file);
      }
    } else if (data.type === 'failed') {
      failLoading(data.message);
    } else if (data.type === 'progress') {
      const run = state.requests.get(data.id)?.run;
      if (run?.alive()) setStatus(t(data.stage === 'cut' ? 'cutting' : 'surveying', run.name), true);
    } else {
      const request = state.requests.get(data.id);
      state.requests.delete(data.id);
      if (!request) return;
      if (data.type === 'error') request.reject(new Error(data.message));
      else request.resolve(data);
    }
  };
}

async function openFile(file) {
  const focus = focusPlace();
  showProblem('');
  $('choices').hidden = true;
  keepFocus(focus);
  if (!state.ready) {
    if (document.body.dataset.state === 'failed') return;
    state.waiting = file;
    setStatus(t('queued', file.name), true);
    return;
  }
  // This file's run ends any other's: its status, its drawing.
  const run = begin(file.name);
  document.body.dataset.state = 'busy';
  try {
    setStatus(t('reading', file.name), true);
    const bytes = new Uint8Array(await file.arrayBuffer());
    if (!run.alive()) return;
    const size = bytes.length;
    const answer = await ask('open', { name: file.name, bytes }, [bytes.buffer], run);
    if (!run.alive()) return;
    forgetZip();
    // What the last image left said is not about this one.
    $('goto-said').textContent = '';
    say('');
    const image = {
      name: file.name,
      size,
      imageId: answer.imageId,
      outcome: answer.outcome,
      files: new Map(answer.files),
      disks: answer.disks,
      diskCount: answer.diskCount,
      bytesNotListed: answer.bytesNotListed,
      repeatFrom: answer.repeatFrom,
      isImage: answer.isImage,
      fileFindings: answer.fileFindings,
      diskIndex: 0,
      disk: null,
      cursor: null,
      hover: null,
      marked: null,
      sector: null,
      surveys: [],  // each readable disk's survey, with its tracks
      fileReads: [],  // each shown disk's files as its file system reads them: entry -> { bytes, sectors, got }
      problems: [],  // each surveyed disk's problems, in map order
      diskBytes: null,  // the disk shown as the file stores it, when it holds several
    };
    forgetFileLinks(state.current);
    state.current = image;
    image.refusal = refusal(image);
    if (!image.refusal) {
      setStatus(t('drawing', file.name), true);
      await showDisk(image, 0, run);
      await showSector(image, firstSector(image));
      // The other disks too, for the list of problems.
      for (const [i, disk] of image.disks.entries()) {
        if (!run.alive()) return;
        if (disk.readable && !image.surveys[i]) image.surveys[i] = (await askOf(image, 'disk', { index: i }, run)).disk;
      }
    }
    if (!run.alive()) return;
    await renderAllInSteps();
    if (!run.alive()) return;
    setStatus(t('done', file.name));
    document.body.dataset.state = 'done';
  } catch (error) {
    if (run.alive()) reportProblem(error);
  }
}

// Another disk of the image shown, drawn; the page is busy until it is, as
// while a file opens. True once it is drawn, and still the latest run.
async function changeDisk(index) {
  const image = state.current;
  const run = begin(image.name);
  document.body.dataset.state = 'busy';
  try {
    await showDisk(image, index, run);
    await showSector(image, firstSector(image));
    if (!run.alive()) return false;
    await renderAllInSteps();
    if (!run.alive()) return false;
    setStatus(t('done', image.name));
    document.body.dataset.state = 'done';
    return true;
  } catch (error) {
    if (run.alive()) reportProblem(error);
    return false;
  }
}

function reportProblem(error) {
  const why = String(error?.message ?? error);
  showProblem(t('problem', why));
  setStatus(t('problem', why));
  document.body.dataset.state = state.ready ? 'done' : document.body.dataset.state;
}

window.addEventListener('error', (event) => reportProblem(event.error ?? event.message));
window.addEventListener('unhandledrejection', (event) => reportProblem(event.reason));

// Why the bytes are not a D88 image, as the survey says, or null when
// they are one.
function refusal({ isImage, fileFindings }) {
  if (isImage) return null;
  return t('notD88', fileFindings.map(said).join('; ') || t('notSurveyed'));
}

async function showDisk(image, index, run = null) {
  if (image.disks[index].readable) image.surveys[index] ??= (await askOf(image, 'disk', { index }, run)).disk;
  const bytes = image.disks.length > 1 && image.disks[index].readable ? (await askOf(image, 'diskBytes', { index })).bytes : null;
  if (fileSystemOf(image, index) && !image.fileReads[index]) {
    const { files } = await askOf(image, 'files', { index }, run);
    image.fileReads[index] = new Map(files.map((f) => [f.entry, f]));
  }
  if (run && !run.alive()) return;
  image.diskIndex = index;
  image.disk = image.disks[index].readable ? image.surveys[index] : null;
  image.cursor = null;
  image.hover = null;
  image.diskBytes = bytes;
}

// The boot sector: the first record of track 0.
function firstSector(image) {
  const track = image.disk?.tracks?.[0];
  return track?.records?.length ? { track: 0, index: 0, record: track.records[0] } : null;
}

// A record's bytes, asked for by its place in the track's walk (the
// survey's "place": a track that shares records with another lists only
// its own): another record of the track may have the same ID.
async function showSector(image, place) {
  if (!place) {
    image.sector = null;
    return;
  }
  const { track, index, record } = place;
  const disk = image.diskIndex;
  const answer = await askOf(image, 'record', { disk, track, index: record?.place ?? index });
  if (image.diskIndex !== disk) return;
  image.sector = { track, index, record, bytes: answer.bytes, header: answer.header };
}
