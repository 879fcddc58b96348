// The page: an image in, the cut's outcome and a map of the disk out. The
// program's C++ code runs in a worker (worker.js, with the module before it);
// this thread only shows what the worker hands back: the outcome of the cut
// and the survey of the image, as data. Nothing is sent anywhere, and
// nothing of the D88 format is parsed here.
//
// The page's scripts (web/page/*.js) are put into the page one after the
// other, in the order web/CMakeLists.txt lists them, as one module script:
// this one first, main.js last.

const $ = (id) => document.getElementById(id);

const kLanguageKey = 'wexelcut-language';

function chosenLanguage() {
  try {
    const chosen = localStorage.getItem(kLanguageKey);
    if (chosen === 'en' || chosen === 'ja') return chosen;
  } catch {
    // Storage refused (a private window): the browser's language decides.
  }
  return (navigator.languages ?? [navigator.language]).some((l) => l?.startsWith('ja')) ? 'ja' : 'en';
}

// All that the page holds, in one place.
const state = {
  language: chosenLanguage(),
  worker: null,
  ready: false,
  waiting: null,  // a file chosen before the program was ready
  requests: new Map(),
  nextId: 0,
  findingTable: null,  // the findings' rows, as the program hands them over
  run: 0,  // the latest run (a file opened, a disk changed): calls.js begin()
  drawing: 0,  // the latest drawing in steps: outcome.js renderAllInSteps()
  mapWidth: null,  // the map's box's width, as last laid out
  current: null,  // the open image and what is shown of it
  // The object URLs of the links shown, by the part of the page that
  // shows them, each revoked when that part is drawn again.
  urls: { outcome: [], sector: [] },
  map: null,  // the layout drawn
  // What moved over the map last, 'keys' or 'pointer': the details show
  // its square, and only the keys' moves are spoken.
  lastInput: 'keys',
  detailsFolded: false,
  hexShown: null,  // what the hex view shows: its sector and text column
  format: null,  // what the module says of the format
  colours: null,  // the map's palette, read again when the colour scheme changes
  textAs: 'ascii',  // the hex view's text column: 'ascii' or 'sjis'
};
