// The cut's outcome, the disks of the file, and the summary of the disk
// shown.

function renderAll() {
  if (!state.current) return;
  renderOutcome();
  renderDisks();
  renderMap();
  renderDetails();
  renderTrackTable();
  renderProblems();
  renderTools();
  renderSector();
}

function link(bytes, name, text) {
  const url = URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
  state.urls.push(url);
  const a = document.createElement('a');
  a.href = url;
  a.download = name;
  a.textContent = text;
  return a;
}

function renderOutcome() {
  for (const url of state.urls) URL.revokeObjectURL(url);
  state.urls = [];
  const { outcome } = state.current;
  $('outcome').hidden = false;
  $('image-name').textContent = state.current.name;
  const body = $('files').tBodies[0];
  body.replaceChildren();
  $('files').hidden = true;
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
    mark.textContent = t('markOnMap', file.name);
    mark.setAttribute('aria-pressed', String(state.current.marked === file.name));
    mark.addEventListener('click', () => {
      state.current.marked = state.current.marked === file.name ? null : file.name;
      renderOutcome();
      renderMap();
    });
    tr.insertCell().append(mark);
    const download = tr.insertCell();
    const data = state.current.files.get(file.name);
    if (data) download.append(link(data, file.name, t('downloadFile', file.name)));
  }
  $('files').hidden = false;
  const present = Object.fromEntries([...state.current.files].filter(([name]) => outcome.files.some((f) => f.name === name)));
  if (Object.keys(present).length > 0) {
    const zip = fflate.zipSync(present, { level: 6 });
    const all = link(zip, 'wexel-x1-files.zip', t('downloadAll'));
    all.id = 'all';
    $('all').replaceWith(all);
    $('all-files').hidden = false;
  }
}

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
  list.replaceChildren();
  list.hidden = disks.length < 2;
  disks.forEach((disk, i) => {
    const item = document.createElement('li');
    const button = document.createElement('button');
    button.type = 'button';
    button.textContent = t('diskButton', i, disk.readable ? nameOf(disk) : t('unreadable'));
    button.setAttribute('aria-pressed', String(i === state.current.diskIndex));
    button.addEventListener('click', async () => {
      try {
        await showDisk(i);
        await showSector(firstSector());
        renderAll();
      } catch (error) {
        reportProblem(error);
      }
    });
    item.append(button);
    list.append(item);
  });
  renderSummary();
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
