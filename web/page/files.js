// The disk's files as its own file system lists them: the system and its
// evidence, a table of its files directory by directory, each a download of
// the bytes the file system's read gives, a ZIP of them all, and "Mark" to
// outline a file's sectors on the map. All of it comes from the survey's
// "fileSystem" and the worker's reads; nothing of a file system is worked
// out here.

// The file system of disk `d` as the survey lists it, or null.
function fileSystemOf(image, d) {
  return image.disks[d]?.fileSystem ?? null;
}

// A file's key as "Mark" and the map's runs name it.
function fileKey(d, entry) {
  return `fs:${d}:${entry}`;
}

// The marked file of disk `d`, with its sectors as its read met them, or
// null when the marked file is another's.
function markedFileOf(image, d) {
  const fs = fileSystemOf(image, d);
  const read = image.fileReads?.[d];
  if (!fs || !read) return null;
  for (const [entry, file] of read) {
    if (fileKey(d, entry) === image.marked) return { key: image.marked, path: fs.files[entry].path, sectors: file.sectors };
  }
  return null;
}

// The problems among a disk's files: the file system's findings that are
// not notes, and each file's, in the order of the listing.
function fileProblemsOf(image, d) {
  const fs = fileSystemOf(image, d);
  if (!fs) return [];
  const problem = (f) => findingKind(f).weight !== 'note';
  return [
    ...fs.findings.filter(problem).map((finding) => ({ entry: -1, finding })),
    ...fs.files.flatMap((file, entry) => file.findings.filter(problem).map((finding) => ({ entry, finding }))),
  ];
}

function fileProblemText(image, d, { entry, finding }) {
  const fs = fileSystemOf(image, d);
  return `${entry < 0 ? t('theFileSystem') : fs.files[entry].path}: ${said(finding)}`;
}

// A file's problem button: the disk shown, the file marked and its row's
// "Mark" focused (the file system's section for its own findings), and the
// problem said.
async function goToFile(d, problem) {
  if (d !== state.current.diskIndex && !await changeDisk(d)) return;
  const key = fileKey(d, problem.entry);
  if (problem.entry >= 0 && state.current.marked !== key) markFile(key);
  say(fileProblemText(state.current, d, problem));
  if (problem.entry < 0) {
    $('fs-section').focus();
    return;
  }
  document.querySelector(`[data-key="${CSS.escape(`mark-${key}`)}"]`)?.focus();
}

function dash(text) {
  return text || '—';
}

function fileRow(image, d, fs, entry) {
  const file = fs.files[entry];
  const tr = document.createElement('tr');
  const name = document.createElement('th');
  name.scope = 'row';
  name.textContent = file.name;
  tr.append(name);
  const flags = t('flagWords');
  const kinds = [file.type, ...(file.deleted ? [t('deletedEntry')] : []), ...(file.directory ? [t('directoryEntry')] : []),
    ...file.flags.map((f) => flags[f] ?? f)];
  tr.insertCell().textContent = `${kinds.filter(Boolean).join(t('listComma'))} (0x${hex2(file.attributes)})`;
  const read = image.fileReads[d]?.get(entry);
  const size = file.directory ? '' : t('fileSize', file.size, file.sizeFrom);
  tr.insertCell().textContent = dash(read && !file.complete ? `${size}; ${t('incomplete', read.got)}` : size);
  const places = [
    ...(file.loadAddress !== undefined ? [t('loadAt', file.loadAddress)] : []),
    ...(file.execAddress !== undefined ? [t('execAt', file.execAddress)] : []),
    ...(file.date ? [file.date.replace('T', ' ')] : []),
  ];
  tr.insertCell().textContent = dash(places.join(t('listComma')));
  tr.insertCell().textContent = dash(file.findings.map(said).join('; '));
  const mark = tr.insertCell();
  const download = tr.insertCell();
  if (read) {
    const key = fileKey(d, entry);
    const button = Object.assign(document.createElement('button'), { type: 'button', className: 'mark', textContent: t('markOnMap', file.name) });
    button.dataset.key = `mark-${key}`;
    button.dataset.file = key;
    button.setAttribute('aria-pressed', String(image.marked === key));
    button.addEventListener('click', () => markFile(key));
    mark.append(button);
    // A file's link made once for the image: making one takes the browser
    // a while, and a change of language or disk makes the rows anew.
    read.url ??= URL.createObjectURL(new Blob([read.bytes], { type: 'application/octet-stream' }));
    const a = Object.assign(document.createElement('a'), { href: read.url, download: file.path.split('/').pop(), textContent: t('downloadFile', file.name) });
    a.dataset.key = `download-${key}`;
    download.append(a);
  }
  return tr;
}

// Each directory's rows in a group of its own, headed by its path: the
// root's first, then the others in the listing's order.
function fileGroups(fs) {
  const groups = new Map([[-1, []]]);
  fs.files.forEach((file, entry) => {
    if (file.directory && !file.deleted) groups.set(entry, []);
  });
  fs.files.forEach((file, entry) => (groups.get(file.parent) ?? groups.get(-1)).push(entry));
  return [...groups].filter(([dir, entries]) => dir < 0 || entries.length > 0);
}

// The section, as steps of renderAllInSteps(): the system first, then the
// table's rows a few at a time, each step's laid out in its own frame; with
// the focus in the table, they are made out of the page and swapped in at
// once, so that the control that had it gets it back.
const kFilesAStep = 30;
function fileSteps() {
  const image = state.current;
  if (!image) return [];
  const d = image.diskIndex;
  const section = $('fs-section');
  const fs = fileSystemOf(image, d);
  const bodies = [];
  let live = false;
  const first = () => {
    section.hidden = !!image.refusal || !image.disks[d]?.readable;
    live = !!fs && !$('fs-files').contains(document.activeElement);
    if (live) swapFiles(image, [], false);
    if (section.hidden) return;
    $('fs-system').textContent = fs ? t('fsSystem', fs.title, fs.files.length, fs.freeBytes) : t('noFileSystem');
    const list = (id, findings) => {
      $(id).replaceChildren(...(findings ?? []).map((f) => Object.assign(document.createElement('li'), { textContent: said(f) })));
      $(id).hidden = $(`${id}-title`).hidden = !findings?.length;
    };
    list('fs-evidence', fs?.evidence);
    list('fs-findings', fs?.findings);
  };
  const steps = [first];
  if (!fs || image.refusal) {
    steps.push(() => swapFiles(image, [], false));
    return steps;
  }
  const rows = fileGroups(fs).flatMap(([dir, entries]) => [{ dir }, ...entries.map((entry) => ({ entry }))]);
  for (let from = 0; from < rows.length; from += kFilesAStep) {
    steps.push(() => {
      for (const row of rows.slice(from, from + kFilesAStep)) {
        if (row.dir !== undefined) {
          const body = document.createElement('tbody');
          const th = Object.assign(document.createElement('th'), { scope: 'colgroup', colSpan: 7 });
          th.textContent = row.dir < 0 ? t('rootDirectory') : t('inDirectory', fs.files[row.dir].path);
          body.insertRow().append(th);
          bodies.push(body);
          if (live) $('fs-files').append(body);
        } else {
          bodies.at(-1).append(fileRow(image, d, fs, row.entry));
        }
      }
    });
  }
  steps.push(() => swapFiles(image, live ? null : bodies, image.fileReads[d]?.size > 0));
  return steps;
}

function swapFiles(image, bodies, zip) {
  const fs = fileSystemOf(image, image.diskIndex);
  keepingFocus($('fs-section'), () => {
    const table = $('fs-files');
    if (bodies) {
      for (const body of [...table.tBodies]) body.remove();
      table.append(...bodies);
    }
    $('fs-caption').textContent = fs ? t('fsCaption', image.diskIndex, fs.title) : '';
    const head = table.tHead.rows[0];
    head.replaceChildren(...t('fsColumns').map((c) => Object.assign(document.createElement('th'), { scope: 'col', textContent: c })));
    $('fs-scroll').hidden = !fs;
    forgetFilesZip(image);
    $('fs-all').hidden = !zip;
  });
}

// Marking a file changes the "Mark" buttons' state and the map's outlines,
// and says so; a file of the file system is laid out on the map anew, as
// its sectors join the squares'.
function markFile(key) {
  const image = state.current;
  const before = image.marked;
  image.marked = before === key ? null : key;
  for (const button of document.querySelectorAll('button.mark')) {
    button.setAttribute('aria-pressed', String(image.marked === button.dataset.file));
  }
  if ([before, key].some((k) => k?.startsWith('fs:'))) {
    renderMap();
    renderTrackTable();
  } else {
    drawMap();
  }
  const marked = markedFileOf(image, image.diskIndex);
  if (marked) say(t('sayMarked', marked.path, marked.sectors.length));
  else if (key.startsWith('fs:')) say(t('sayUnmarked', fileSystemOf(image, image.diskIndex)?.files[Number(key.split(':')[2])]?.path ?? ''));
}

// The links of an image's files, gone with it.
function forgetFileLinks(image) {
  for (const reads of image?.fileReads ?? []) {
    for (const read of reads?.values() ?? []) if (read.url) URL.revokeObjectURL(read.url);
  }
  if (image) forgetFilesZip(image);
}

function forgetFilesZip(image) {
  if (image.filesZipUrl) URL.revokeObjectURL(image.filesZipUrl);
  image.filesZipUrl = null;
  $('fs-zip').removeAttribute('download');
  $('fs-zip').href = '#';
}

// The ZIP of the disk's files, which the worker writes when asked; the
// link then holds it.
$('fs-zip').addEventListener('click', async (event) => {
  const zip = $('fs-zip');
  const image = state.current;
  if (zip.download || !image) return;
  event.preventDefault();
  const d = image.diskIndex;
  try {
    const answer = await askOf(image, 'filesZip', { index: d });
    if (state.current !== image || image.diskIndex !== d) return;
    image.filesZipUrl = link(answer.bytes, '', '').href;
    zip.href = image.filesZipUrl;
    zip.download = `disk-${d + 1}-files.zip`;
    zip.click();
  } catch (error) {
    reportProblem(error);
  }
});
