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

function ask(type, args = {}, transfer = []) {
  return new Promise((resolve, reject) => {
    const id = ++state.nextId;
    state.requests.set(id, { resolve, reject });
    state.worker.postMessage({ id, type, ...args }, transfer);
  });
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
      setStatus(t(data.stage === 'cut' ? 'cutting' : 'surveying', state.progressName), true);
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
  showProblem('');
  $('choices').hidden = true;
  if (!state.ready) {
    if (document.body.dataset.state === 'failed') return;
    state.waiting = file;
    setStatus(t('queued', file.name), true);
    return;
  }
  document.body.dataset.state = 'busy';
  state.progressName = file.name;
  try {
    setStatus(t('reading', file.name), true);
    const bytes = new Uint8Array(await file.arrayBuffer());
    const size = bytes.length;
    const answer = await ask('open', { name: file.name, bytes }, [bytes.buffer]);
    forgetZip();
    state.current = {
      name: file.name,
      size,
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
      diskBytes: null,  // the disk shown as the file stores it, when it holds several
    };
    state.current.refusal = refusal(state.current);
    if (!state.current.refusal) {
      setStatus(t('drawing', file.name), true);
      await showDisk(0);
      await showSector(firstSector());
      // The other disks too, for the list of problems.
      for (const [i, disk] of state.current.disks.entries()) {
        if (disk.readable && !state.current.surveys[i]) state.current.surveys[i] = (await ask('disk', { index: i })).disk;
      }
    }
    await renderAllInSteps();
    setStatus(t('done', file.name));
    document.body.dataset.state = 'done';
  } catch (error) {
    reportProblem(error);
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

async function showDisk(index) {
  state.current.diskIndex = index;
  state.current.disk = null;
  state.current.cursor = null;
  state.current.hover = null;
  state.current.diskBytes = null;
  if (state.current.disks[index].readable) {
    state.current.surveys[index] ??= (await ask('disk', { index })).disk;
    state.current.disk = state.current.surveys[index];
  }
  if (state.current.disks.length > 1 && state.current.disks[index].readable) state.current.diskBytes = (await ask('diskBytes', { index })).bytes;
}

// The boot sector: the first record of track 0.
function firstSector() {
  const track = state.current.disk?.tracks?.[0];
  return track?.records?.length ? { track: 0, index: 0, record: track.records[0] } : null;
}

// A record's bytes, asked for by its place in the track: another record
// of the track may have the same ID.
async function showSector(place) {
  state.current.sector = null;
  if (!place) return;
  const { track, index, record } = place;
  const answer = await ask('record', { disk: state.current.diskIndex, track, index });
  state.current.sector = { track, index, record, bytes: answer.bytes, header: answer.header };
}
