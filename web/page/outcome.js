// The cut's outcome, the disks of the file, and the summary of the disk
// shown.

// The whole page drawn again for the image shown (a new language, another
// disk): in steps, as a new image is.
function renderAll() {
  if (!state.current) return Promise.resolve(false);
  return renderAllInSteps();
}

// Rebuilding a table or a list keeps the focus on the control it was on:
// the new one with the same key.
function keepingFocus(container, rebuild) {
  const key = container.contains(document.activeElement) ? document.activeElement.dataset.key : undefined;
  rebuild();
  if (key && !container.contains(document.activeElement)) {
    container.querySelector(`[data-key="${CSS.escape(key)}"]`)?.focus({ preventScroll: true });
  }
}

// Where the focus is, to be put back near there should the control that
// has it be removed, hidden or turned off.
function focusPlace() {
  const element = document.activeElement;
  if (!element || element === document.body || element === document.documentElement) return null;
  const ancestors = [];
  for (let up = element.parentElement; up; up = up.parentElement) ancestors.push(up);
  return { element, ancestors };
}

function usable(element) {
  return element.isConnected && !element.disabled && !element.closest('[hidden]') && element.getClientRects().length > 0;
}

// The focus lost with its control goes to the new control of the same key,
// or else to the nearest part of the page around it that takes the focus.
function keepFocus(place) {
  if (!place || usable(place.element)) return;
  const now = document.activeElement;
  if (now && now !== document.body && now !== place.element && usable(now)) return;
  const key = place.element.dataset?.key;
  const same = key ? document.querySelector(`[data-key="${CSS.escape(key)}"]`) : null;
  const near = same && usable(same) ? same : place.ancestors.find((up) => up.hasAttribute('tabindex') && usable(up));
  (near ?? $('main')).focus({ preventScroll: true });
}

function revokeLinks(part) {
  for (const url of state.urls[part]) URL.revokeObjectURL(url);
  state.urls[part] = [];
}

// A frame, and a moment after it: the browser lays out and paints what the
// step before changed in a task of its own.
function nextFrame() {
  return new Promise((resolve) => {
    // A page out of sight draws no frames: then a moment stands for one.
    const timer = setTimeout(resolve, 100);
    requestAnimationFrame(() => setTimeout(() => {
      clearTimeout(timer);
      resolve();
    }, 0));
  });
}

// The page drawn in steps, a frame between them, so that no one task holds
// the page for long: the outcome and the disks, the map, its details and
// table, the disk's files a few rows at a time, the problems a few disks at
// a time, the rest. A newer drawing, or
// another image, ends an older one between its steps; true once it is all
// drawn. body's data-worded is "no" until then.
async function renderAllInSteps() {
  const drawing = ++state.drawing;
  const image = state.current;
  let focus = focusPlace();
  const steps = [
    () => { renderOutcome(); renderDisks(); },
    () => renderMap(),
    () => { renderDetails(); renderTrackTable(); },
    ...fileSteps(),
    ...problemSteps(),
    () => { renderTools(); renderSector(); },
  ];
  document.body.dataset.worded = 'no';
  for (const [i, step] of steps.entries()) {
    if (i > 0) await nextFrame();
    if (state.drawing !== drawing || state.current !== image) return false;
    step();
    keepFocus(focus);
    focus = focusPlace() ?? focus;
  }
  document.body.dataset.worded = 'yes';
  return true;
}

function link(bytes, name, text, part) {
  const url = URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
  if (part) state.urls[part].push(url);
  const a = document.createElement('a');
  a.href = url;
  a.download = name;
  a.textContent = text;
  return a;
}

function renderOutcome() {
  keepingFocus($('outcome'), buildOutcome);
}

function buildOutcome() {
  revokeLinks('outcome');
  const { outcome } = state.current;
  $('outcome').hidden = false;
  $('image-name').textContent = state.current.name;
  const body = $('files').tBodies[0];
  body.replaceChildren();
  $('files').hidden = true;
  $('files-scroll').hidden = true;
  $('all-files').hidden = true;
  const messages = outcome.lines.map((l) => l.text.replace(/\n$/, ''));
  $('messages').textContent = messages.join('\n');
  $('messages').hidden = $('messages-title').hidden = messages.length === 0;

  const verdict = $('verdict');
  verdict.replaceChildren();
  if (state.current.refusal) {
    verdict.textContent = refusal(state.current);
    return;
  }
  if (!outcome.recognised) {
    verdict.textContent = t('notWexel', outcome.disk);
    return;
  }
  const whole = outcome.files.filter((f) => f.state === 'whole').length;
  const said = Object.assign(document.createElement('span'), { lang: 'ja', textContent: messages[0] });
  verdict.append(said, ' ', whole === outcome.files.length ? t('allWhole') : t('someShort', outcome.files.length - whole));

  for (const file of outcome.files) {
    const tr = body.insertRow();
    tr.dataset.file = file.name;
    tr.insertCell().textContent = file.name;
    tr.insertCell().textContent = t('bytes', file.length);
    const cut = tr.insertCell();
    cut.className = file.state;
    cut.textContent = file.state === 'whole' ? t('whole')
      : file.state === 'short' ? t('short', file.got, file.length)
      : file.state === 'notWritten' ? t('unwritten') : t('none');
    const mark = document.createElement('button');
    mark.type = 'button';
    mark.className = 'mark';
    mark.dataset.key = `mark-${file.name}`;
    mark.dataset.file = file.name;
    mark.textContent = t('markOnMap', file.name);
    mark.setAttribute('aria-pressed', String(state.current.marked === file.name));
    mark.addEventListener('click', () => markFile(file.name));
    tr.insertCell().append(mark);
    const download = tr.insertCell();
    const data = state.current.files.get(file.name);
    if (data) {
      const a = link(data, file.name, t('downloadFile', file.name), 'outcome');
      a.dataset.key = `download-${file.name}`;
      download.append(a);
    }
  }
  $('files').hidden = false;
  $('files-scroll').hidden = false;
  $('all-files').hidden = !outcome.files.some((f) => state.current.files.has(f.name));
}

// A new image's ZIP is written anew when asked for.
function forgetZip() {
  if (state.current?.zipUrl) URL.revokeObjectURL(state.current.zipUrl);
  $('all').removeAttribute('download');
  $('all').href = '#';
}

// The ZIP of the cut's files, which the worker writes the first time it is
// asked for; the link then holds it.
$('all').addEventListener('click', async (event) => {
  const all = $('all');
  if (all.download || !state.current) return;
  event.preventDefault();
  const image = state.current;
  try {
    const answer = await ask('zip');
    if (state.current !== image) return;
    image.zipUrl = link(answer.bytes, '', '').href;
    all.href = image.zipUrl;
    all.download = 'wexel-x1-files.zip';
    all.click();
  } catch (error) {
    reportProblem(error);
  }
});

function nameOf(disk) {
  return disk.name ? disk.name : t('noName');
}

function renderDisks() {
  const section = $('disks');
  section.hidden = !!state.current.refusal;
  if (section.hidden) return;
  const { disks } = state.current;
  $('disk-count').textContent = state.current.bytesNotListed > 0 ? t('disksListed', state.current.diskCount, state.current.bytesNotListed)
    : state.current.repeatFrom !== null ? t('disksRepeat', state.current.diskCount, state.current.repeatFrom)
      : t('diskCount', state.current.diskCount);
  const list = $('disk-list');
  keepingFocus(list, () => listDisks(list, disks));
  renderSummary();
}

function listDisks(list, disks) {
  list.replaceChildren();
  list.hidden = disks.length < 2;
  disks.forEach((disk, i) => {
    const item = document.createElement('li');
    const button = document.createElement('button');
    button.type = 'button';
    button.textContent = t('diskButton', i, disk.readable ? nameOf(disk) : t('unreadable'));
    button.dataset.key = `disk-${i}`;
    button.setAttribute('aria-pressed', String(i === state.current.diskIndex));
    button.addEventListener('click', () => changeDisk(i));
    item.append(button);
    list.append(item);
  });
}

function renderSummary() {
  const disk = state.current.disks[state.current.diskIndex];
  const full = state.current.disk;
  $('summary-title').textContent = t('summaryTitle', state.current.diskIndex, disk.readable ? nameOf(disk) : '');
  const dl = $('summary');
  dl.replaceChildren();
  const row = (term, ...values) => {
    dl.append(Object.assign(document.createElement('dt'), { textContent: term }));
    for (const value of values) {
      const dd = document.createElement('dd');
      if (value instanceof Node) dd.append(value);
      else dd.textContent = value;
      dl.append(dd);
    }
  };
  if (!disk.readable) {
    row(t('name'), t('unreadable'));
    return;
  }
  row(t('name'), nameOf(disk));
  row(t('media'), t('mediaValue', disk.media, disk.mediaName));
  row(t('writeProtect'), disk.protected ? t('protectedYes') : disk.writeProtectKnown ? t('protectedNo') : t('protectByte', disk.writeProtect));
  row(t('size'), t('bytes', disk.size));
  const endFinding = disk.findings.find((f) => ['bytesAfter', 'pastEndOfFile'].includes(f.code));
  const last = state.current.diskIndex === state.current.disks.length - 1;
  row(t('ends'), endFinding ? said(endFinding)
    : !last ? t('endsBeforeNext')
    : state.current.bytesNotListed > 0 ? t('endsBeforeUnlisted', state.current.bytesNotListed) : t('endsAtFileEnd'));
  row(t('header'), t('tableForm', disk.tableEntries, disk.headerSize));
  if (full?.tracks) {
    const counts = {};
    for (const track of full.tracks) counts[track.state] = (counts[track.state] ?? 0) + 1;
    const states = t('states');
    row(t('entries'), Object.entries(counts).map(([state, n]) => `${states[state] ?? state}: ${n}`).join(', '));
    if (!counts.present) row('', t('unformattedDisk'));
  }
  if (full?.tracks) row(t('records'), t('recordCountsValue', recordCounts(full)));
  const other = disk.findings.filter((f) => f !== endFinding).map(said);
  const counted = countedFindings(full?.findingCounts ?? {});
  row(t('findings'), ...(other.length + counted.length ? [...other, ...counted] : [t('noFindings')]));
}

// The counts of the findings of the disk's records and tracks, as the
// survey gives them by code, each under what the table calls it.
function countedFindings(counts) {
  return Object.entries(counts).map(([code, n]) => {
    const row = state.findingTable.find((r) => r.code === code && (r.about === 'record' || r.about === 'track'));
    return t('counted', row ? findingTitle(row) : code, n);
  });
}
