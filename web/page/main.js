// The language chosen, files taken in, and the page started.

// The page in the language chosen, in steps a frame apart (at once when
// the page starts): the document's language, which sets the fonts of all
// its text, then the page's own words, then what it shows of the image.
// An older re-wording ends at the next step.
async function applyLanguage(atOnce = false) {
  const drawing = ++state.drawing;
  const step = async () => {
    if (!atOnce) await nextFrame();
    return state.drawing === drawing;
  };
  document.body.dataset.worded = 'no';
  // The list of problems, the longest text of the page, is written anew in
  // steps below: it is not laid out again in the new fonts first.
  if (state.current && !atOnce) $('problems-list').replaceChildren();
  // So is the table of a disk's files, unless the focus is in it.
  if (state.current && !atOnce && !$('fs-files').contains(document.activeElement)) {
    for (const body of [...$('fs-files').tBodies]) body.remove();
  }
  document.documentElement.lang = state.language;
  $('language').value = state.language;
  if (!await step()) return;
  document.title = t('pageTitle');
  $('map').setAttribute('aria-roledescription', t('roleDescription'));
  for (const element of document.querySelectorAll('[data-t]')) element.textContent = t(element.dataset.t);
  renderLegend();
  if (state.current) {
    if (!await step()) return;
    await renderAll();
  } else {
    document.body.dataset.worded = 'yes';
  }
}

$('language').addEventListener('change', () => {
  state.language = $('language').value;
  try {
    localStorage.setItem(kLanguageKey, state.language);
  } catch {
    // Not kept: the choice holds for this visit.
  }
  applyLanguage();
});

// ---- Files in --------------------------------------------------------------------

function chooseAmong(files) {
  if (files.length === 1) {
    openFile(files[0]);
    return;
  }
  const list = $('choices-list');
  list.replaceChildren();
  for (const file of files) {
    const button = document.createElement('button');
    button.type = 'button';
    button.textContent = `${file.name} (${t('bytes', file.size)})`;
    button.addEventListener('click', () => openFile(file));
    const item = document.createElement('li');
    item.append(button);
    list.append(item);
  }
  $('choices').hidden = false;
  list.querySelector('button')?.focus();
}

$('file').addEventListener('change', () => {
  const files = [...$('file').files];
  // The same file chosen again is taken again.
  $('file').value = '';
  if (files.length > 0) chooseAmong(files);
});

// A drop anywhere on the page is taken; the browser never opens the file
// in place of the page.
for (const type of ['dragenter', 'dragover']) {
  window.addEventListener(type, (event) => {
    event.preventDefault();
    if (event.dataTransfer) event.dataTransfer.dropEffect = 'copy';
    $('drop').classList.add('over');
  });
}
window.addEventListener('dragleave', (event) => {
  if (!event.relatedTarget) $('drop').classList.remove('over');
});
window.addEventListener('drop', (event) => {
  event.preventDefault();
  $('drop').classList.remove('over');
  const files = [...(event.dataTransfer?.files ?? [])];
  if (files.length > 0) chooseAmong(files);
});

window.addEventListener('resize', () => {
  state.hexShown = null;
  if (state.current) renderSector();
});
// The map is laid out again for a new width of its box (the window's, or
// a scroll bar come or gone), a frame later, so that the new layout never
// runs inside the browser's own.
new ResizeObserver(() => requestAnimationFrame(() => {
  const width = $('map-scroll').clientWidth;
  if (width === 0 || width === state.mapWidth) return;
  state.mapWidth = width;
  if (!state.current) return;
  renderMap();
})).observe($('map-scroll'));
for (const scheme of ['(prefers-color-scheme: dark)', '(forced-colors: active)']) {
  matchMedia(scheme).addEventListener?.('change', () => {
    state.colours = null;
    if (state.current) renderMap();
  });
}

// For the tests and the benchmark: what the page shows, as data.
window.wexelcutPage = {
  current: () => state.current,
  map: () => state.map,
  palette,
  problemsOf,
  shortLine,
  findingRow: (code, about) => findingRowOf({ code, about }),
  ask: (type, args, transfer) => ask(type, args, transfer),
};

applyLanguage(true);
setStatus(t('loading'), true);
startWorker();
