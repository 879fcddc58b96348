// The page: an image in, the cut's outcome and a map of the disk out. The
// program's C++ code runs in a worker (worker.js, with the module before it);
// this thread only shows what the worker hands back: the outcome of the cut
// and the survey of the image, as data. Nothing is sent anywhere, and
// nothing of the D88 format is parsed here.

const $ = (id) => document.getElementById(id);

// ---- Words -------------------------------------------------------------------

const words = {
  en: {
    skipToMain: 'Skip to the image',
    language: 'Language',
    intro: "Cuts the eleven data files of the Wexel disk, X1 edition (PAGE01 to PAGE10 and ENDING), out of a D88 floppy-disk image, and shows what any D88 image holds, track by track and sector by sector. The image is read here, in this page, by the same program as the command-line tool: nothing is uploaded, and nothing leaves your machine.",
    openTitle: 'Open an image',
    dropHere: 'Drop an image anywhere on this page, or',
    choose: 'choose an image',
    choicesTitle: 'Several files were dropped. Choose the one to open:',
    loading: 'Loading the program…',
    ready: 'Ready: drop an image or choose one.',
    failedToLoad: (why) => `The program could not be loaded (${why}). Reload the page to try again.`,
    reading: (name) => `Reading ${name}…`,
    cutting: (name) => `Cutting the files of ${name}…`,
    surveying: (name) => `Surveying ${name}…`,
    drawing: (name) => `Drawing the map of ${name}…`,
    queued: (name) => `${name} will be opened once the program has loaded.`,
    done: (name) => `${name}: done.`,
    problem: (why) => `Something went wrong: ${why}`,
    outcomeFor: 'Outcome for',
    filesCaption: "The disk's files",
    file: 'File', length: 'Length', cut: 'Cut', onTheMap: 'On the map', download: 'Download',
    downloadAll: 'Download all as a ZIP',
    messagesTitle: "The program's messages",
    bytes: (n) => `${n.toLocaleString('en')} bytes`,
    whole: 'whole',
    short: (got, length) => `short: ${got} of ${length} bytes read, the rest zero`,
    none: 'not at all: its first sector cannot be read',
    unwritten: 'read, but it could not be written',
    markOnMap: (name) => `Mark ${name}`,
    downloadFile: (name) => `download ${name}`,
    empty: 'The file is empty: it is not a D88 image. Nothing was cut.',
    notD88: (why) => `This file is not a D88 image: ${why}. Nothing was cut.`,
    noHeader: 'it does not hold a single complete disk header',
    badSize: (size, length) => `its first disk header gives a size of ${size} bytes, and the file holds ${length}`,
    notWexel: 'This image is not the Wexel disk, X1 edition: the boot sector of its first disk does not carry the signature "Wexel X1 diskSys". Nothing was cut. The map shows what the image holds.',
    allWhole: 'All eleven files were cut whole.',
    someShort: (n) => `${n} of the eleven files could not be cut whole.`,
    disksTitle: 'Disks in the file',
    diskCount: (n) => (n === 1 ? 'This file holds one disk.' : `This file holds ${n} disks. Choose one to see it:`),
    disksListed: (n, more) => `${n} disks listed; the file holds ${more.toLocaleString('en')} more byte${more === 1 ? '' : 's'} after them. Choose one to see it:`,
    disksRepeat: (n, from) => `This file holds ${n} disks, but disk${from === n - 1 ? ` ${from} is` : `s ${from}–${n - 1} are`} the header of disk ${from - 1} again, as its size of 0 leads back to it.`,
    diskButton: (i, name) => `Disk ${i + 1}: ${name}`,
    noName: '(no name)',
    summaryTitle: (i, name) => `Disk ${i + 1}: ${name}`,
    unreadable: 'Its header cannot be read.',
    name: 'Name', media: 'Media', writeProtect: 'Write protect', size: 'Size', ends: 'Its end',
    header: 'Header', entries: 'Track table', findings: 'Findings', density: 'Density', boot: 'Boot sector',
    mediaValue: (byte, name) => `0x${hex2(byte)} (${name})`,
    protectedYes: 'write-protected', protectedNo: 'not write-protected',
    protectByte: (b) => `write-protect byte 0x${hex2(b)}`,
    tableForm: (entries, size) => `a table of ${entries} track entries; the header is ${size} bytes`,
    endsAtFileEnd: 'where the file ends',
    endsBeforeNext: 'where the next disk begins',
    endsBeforeUnlisted: (more) => `followed by ${more.toLocaleString('en')} byte${more === 1 ? '' : 's'} of the file, not listed`,
    noFindings: 'none',
    counted: (name, n) => `${name}: ${n}`,
    codes: { singleDensity: 'single density', densityByte: 'another density byte', countDiffers: "a sector count other than the first sector's", offTrack: 'C and H of another track', unformatted: 'unformatted track', noSector: 'a track whose first header the file cuts short', truncated: 'a track the end of the file cuts short', countZero: 'a track that a sector count of 0 ends', tooManyRecords: 'a track of more records than are read', joinsTrack: "a track that runs into another's records", overlapsTrack: "a track whose next header overlaps another's", surveyFull: 'a track past the records the survey lists', atDiskEnd: "a track at the disk's end" },
    unformattedDisk: 'This disk is unformatted: no track holds a sector.',
    states: { present: 'tracks', unformatted: 'unformatted', absent: 'absent', sameAs: 'repeat an earlier track', insideHeader: 'inside the header', pastDiskSize: "past the disk's size", nextDisk: "the next disk's start", notATrack: "past the table's end" },
    mapTitle: 'Disk map',
    skipMap: 'Skip past the map',
    mapHelp: "One row per track, one square per sector record, in the order the image stores them; wider squares hold larger sectors. Arrow keys move between squares, Home and End go to a track's first and last, Page Up and Page Down move eight tracks, Enter shows the sector's bytes.",
    mapLabel: (name) => `Disk map of ${name}`,
    kinds: { ok: 'a sector with all its bytes', 'odd-length': 'shorter or longer than its size', deleted: 'deleted-data mark', crc: 'CRC error or another read status', repeated: 'repeated ID', missing: 'a sector a file needs, not on the disk' },
    inFileLegend: 'part of a file (outlined); the file marked: thick outline',
    sizesLegend: 'square width: 128, 256, 512, 1024 bytes and more',
    detailsTitle: 'Square',
    detailsNone: 'Point at a square, or move to one with the arrow keys, to see it here.',
    trackRow: (t) => `track ${t}`,
    trackNote: { absent: 'absent', insideHeader: 'table entry inside the disk header', pastDiskSize: "table entry past the disk's size", nextDisk: "its offset is the disk's size, where the next disk begins", notATrack: "past the header's table", unformatted: 'unformatted', sameAs: (t) => `the records of track ${t}` },
    trackSector: (t, i, count) => `Track ${t}, sector ${i + 1} of ${count}`,
    chrn: (c, h, r, n) => `C ${c} H ${h} R ${r} N ${n}`,
    sizeOf: (n, length, held) => `size code ${n}: ${128 << Math.min(n, 8)} bytes; ${length} stored${held < length ? `, of which the file holds ${held}` : ''}`,
    statusOf: (s) => (s === 0 ? 'read without error' : `read status 0x${hex2(s)}`),
    marks: (deleted, density) => [deleted === 0x10 ? 'deleted-data mark' : deleted ? `deleted byte 0x${hex2(deleted)}` : '', density === 0x40 ? 'single density' : density ? `density byte 0x${hex2(density)}` : 'double density'].filter(Boolean).join(', '),
    partOf: (name, place, count) => `part of ${name}: sector ${place} of its ${count}`,
    missingSquare: (t, s, name, place, count) => `Track ${t}: C ${s.c} H ${s.h} R ${s.r} N ${s.n} is not on the disk; ${name} needs it as sector ${place} of its ${count}.`,
    trackFindings: 'the track',
    showBytes: 'Show its bytes',
    sectorTitle: (t, c, h, r, n) => `Bytes of track ${t}, sector C ${c} H ${h} R ${r} N ${n}`,
    recordTitle: (t, i, nth, c, h, r, n) => `Bytes of record ${i + 1} of track ${t}, the ${ordinal(nth)} with ID C ${c} H ${h} R ${r} N ${n}`,
    noBytes: 'The sector holds no bytes the reader can read.',
    downloadSector: 'Download this sector',
    downloadTrack: "Download its track's data as stored",
    licence: 'MIT licence',
    footer: "the page runs the program's C++ code, compiled to WebAssembly, in a worker; no image is sent anywhere.",
    unformattedRow: 'unformatted',
    restAbsent: (a, b) => `tracks ${a}–${b}: absent`,
  },
  ja: {
    skipToMain: 'イメージへ移動',
    language: '言語',
    intro: 'D88 フロッピーディスクイメージから、WEXEL ディスク X1 版の 11 個のデータファイル (PAGE01〜PAGE10 と ENDING) を切り出し、どの D88 イメージについても、トラックごと・セクタごとにその中身を示します。イメージはこのページの中で、コマンドライン版と同じプログラムが読みます。アップロードはされず、何も外に出ません。',
    openTitle: 'イメージを開く',
    dropHere: 'イメージをこのページのどこかにドロップするか、',
    choose: 'イメージを選ぶ',
    choicesTitle: '複数のファイルがドロップされました。開くものを選んでください:',
    loading: 'プログラムを読み込んでいます…',
    ready: '準備ができました。イメージをドロップするか選んでください。',
    failedToLoad: (why) => `プログラムを読み込めませんでした (${why})。ページを再読み込みしてください。`,
    reading: (name) => `${name} を読んでいます…`,
    cutting: (name) => `${name} のファイルを切り出しています…`,
    surveying: (name) => `${name} を調べています…`,
    drawing: (name) => `${name} の地図を描いています…`,
    queued: (name) => `プログラムの読み込みが終わったら ${name} を開きます。`,
    done: (name) => `${name}: 完了しました。`,
    problem: (why) => `問題が起きました: ${why}`,
    outcomeFor: '結果:',
    filesCaption: 'ディスクのファイル',
    file: 'ファイル', length: '長さ', cut: '切り出し', onTheMap: '地図', download: 'ダウンロード',
    downloadAll: 'すべてを ZIP でダウンロード',
    messagesTitle: 'プログラムのメッセージ',
    bytes: (n) => `${n.toLocaleString('ja')} バイト`,
    whole: '完全',
    short: (got, length) => `不完全: ${length} バイト中 ${got} バイトを読み、残りは 0`,
    none: 'なし: 最初のセクタを読めません',
    unwritten: '読めましたが、書き込めませんでした',
    markOnMap: (name) => `${name} を示す`,
    downloadFile: (name) => `${name} をダウンロード`,
    empty: 'ファイルが空です。D88 イメージではありません。何も切り出していません。',
    notD88: (why) => `このファイルは D88 イメージではありません: ${why}。何も切り出していません。`,
    noHeader: '完全なディスクヘッダが一つもありません',
    badSize: (size, length) => `最初のディスクヘッダのサイズは ${size} バイトですが、ファイルは ${length} バイトです`,
    notWexel: 'このイメージは WEXEL ディスク X1 版ではありません。最初のディスクのブートセクタに署名 "Wexel X1 diskSys" がありません。何も切り出していません。地図にはイメージの中身を示します。',
    allWhole: '11 個のファイルをすべて完全に切り出しました。',
    someShort: (n) => `11 個のうち ${n} 個のファイルは完全には切り出せませんでした。`,
    disksTitle: 'ファイルの中のディスク',
    diskCount: (n) => (n === 1 ? 'このファイルには 1 枚のディスクがあります。' : `このファイルには ${n} 枚のディスクがあります。見るディスクを選んでください:`),
    disksListed: (n, more) => `${n} 枚のディスクを示します。ファイルにはその後にさらに ${more.toLocaleString('ja')} バイトありますが、それは示しません。見るディスクを選んでください:`,
    disksRepeat: (n, from) => `このファイルには ${n} 枚のディスクがありますが、ディスク ${from === n - 1 ? from : `${from}–${n - 1}`} はディスク ${from - 1} のヘッダの繰り返しです (サイズが 0 のため同じヘッダに戻ります)。`,
    diskButton: (i, name) => `ディスク ${i + 1}: ${name}`,
    noName: '(名前なし)',
    summaryTitle: (i, name) => `ディスク ${i + 1}: ${name}`,
    unreadable: 'ヘッダを読めません。',
    name: '名前', media: 'メディア', writeProtect: '書き込み保護', size: 'サイズ', ends: '終わり',
    header: 'ヘッダ', entries: 'トラック表', findings: '所見', density: '密度', boot: 'ブートセクタ',
    mediaValue: (byte, name) => `0x${hex2(byte)} (${name})`,
    protectedYes: '書き込み保護あり', protectedNo: '書き込み保護なし',
    protectByte: (b) => `書き込み保護バイト 0x${hex2(b)}`,
    tableForm: (entries, size) => `トラック表 ${entries} 項目、ヘッダ ${size} バイト`,
    endsAtFileEnd: 'ファイルの終わり',
    endsBeforeNext: '次のディスクの始まり',
    endsBeforeUnlisted: (more) => `この後にファイルの ${more.toLocaleString('ja')} バイトが続きますが、示しません`,
    noFindings: 'なし',
    counted: (name, n) => `${name}: ${n}`,
    codes: { singleDensity: '単密度', densityByte: 'その他の密度バイト', countDiffers: '最初のセクタと異なるセクタ数', offTrack: '別のトラックの C と H', unformatted: '未フォーマットのトラック', noSector: '最初のヘッダの途中でファイルが終わるトラック', truncated: 'ファイルの終わりで途切れたトラック', countZero: 'セクタ数 0 で終わるトラック', tooManyRecords: '読みきれないほどレコードの多いトラック', joinsTrack: '別のトラックのレコードに入り込むトラック', overlapsTrack: '次のヘッダが別のトラックのヘッダと重なるトラック', surveyFull: '調査が示すレコードの数を超えたトラック', atDiskEnd: 'ディスクの終わりにあるトラック' },
    unformattedDisk: 'このディスクは未フォーマットです。セクタのあるトラックがありません。',
    states: { present: 'トラック', unformatted: '未フォーマット', absent: 'なし', sameAs: '前のトラックと同じ', insideHeader: 'ヘッダの中', pastDiskSize: 'ディスクのサイズより後', nextDisk: '次のディスクの先頭', notATrack: '表の終わりより後' },
    mapTitle: 'ディスクの地図',
    skipMap: '地図を飛ばす',
    mapHelp: '1 行が 1 トラック、1 つの四角が 1 つのセクタレコードで、イメージに格納された順に並びます。幅の広い四角ほど大きなセクタです。矢印キーで四角を移動し、Home と End でトラックの最初と最後、Page Up と Page Down で 8 トラック移動し、Enter でセクタのバイトを表示します。',
    mapLabel: (name) => `${name} のディスクの地図`,
    kinds: { ok: 'バイトがそろったセクタ', 'odd-length': 'サイズより短いか長い', deleted: '削除データマーク', crc: 'CRC エラーなどの読み取り状態', repeated: '重複した ID', missing: 'ファイルに必要だがディスクにないセクタ' },
    inFileLegend: 'ファイルの一部 (枠あり)、示したファイル: 太い枠',
    sizesLegend: '四角の幅: 128、256、512、1024 バイト以上',
    detailsTitle: '四角',
    detailsNone: '四角を指すか、矢印キーで移動すると、ここに表示します。',
    trackRow: (t) => `トラック ${t}`,
    trackNote: { absent: 'なし', insideHeader: 'ヘッダの中を指す項目', pastDiskSize: 'ディスクのサイズより後を指す項目', nextDisk: 'ディスクのサイズ、次のディスクの先頭を指す項目', notATrack: 'ヘッダの表より後', unformatted: '未フォーマット', sameAs: (t) => `トラック ${t} のレコード` },
    trackSector: (t, i, count) => `トラック ${t}、セクタ ${i + 1}/${count}`,
    chrn: (c, h, r, n) => `C ${c} H ${h} R ${r} N ${n}`,
    sizeOf: (n, length, held) => `サイズコード ${n}: ${128 << Math.min(n, 8)} バイト。格納 ${length} バイト${held < length ? `、うちファイルにあるのは ${held} バイト` : ''}`,
    statusOf: (s) => (s === 0 ? 'エラーなしで読み取り' : `読み取り状態 0x${hex2(s)}`),
    marks: (deleted, density) => [deleted === 0x10 ? '削除データマーク' : deleted ? `削除バイト 0x${hex2(deleted)}` : '', density === 0x40 ? '単密度' : density ? `密度バイト 0x${hex2(density)}` : '倍密度'].filter(Boolean).join('、'),
    partOf: (name, place, count) => `${name} の一部: ${count} セクタ中 ${place} 番目`,
    missingSquare: (t, s, name, place, count) => `トラック ${t}: C ${s.c} H ${s.h} R ${s.r} N ${s.n} はディスクにありません。${name} の ${count} セクタ中 ${place} 番目です。`,
    trackFindings: 'トラック',
    showBytes: 'バイトを表示',
    sectorTitle: (t, c, h, r, n) => `トラック ${t}、セクタ C ${c} H ${h} R ${r} N ${n} のバイト`,
    recordTitle: (t, i, nth, c, h, r, n) => `トラック ${t} のレコード ${i + 1} (ID C ${c} H ${h} R ${r} N ${n} の ${nth} 番目) のバイト`,
    noBytes: 'このセクタには読めるバイトがありません。',
    downloadSector: 'このセクタをダウンロード',
    downloadTrack: 'このトラックのデータを格納どおりにダウンロード',
    licence: 'MIT ライセンス',
    footer: 'このページはプログラムの C++ コードを WebAssembly にしてワーカーで動かします。イメージはどこにも送られません。',
    unformattedRow: '未フォーマット',
    restAbsent: (a, b) => `トラック ${a}〜${b}: なし`,
  },
};

function hex2(value) {
  return value.toString(16).padStart(2, '0');
}

// 1st, 2nd, 3rd, 4th, ..., 11th, 12th, 13th, ..., 21st.
function ordinal(n) {
  const teen = Math.floor(n / 10) % 10 === 1;
  return `${n}${(!teen && ['th', 'st', 'nd', 'rd'][n % 10]) || 'th'}`;
}

const kLanguageKey = 'wexelcut-language';
let language = (() => {
  try {
    const chosen = localStorage.getItem(kLanguageKey);
    if (chosen === 'en' || chosen === 'ja') return chosen;
  } catch {
    // Storage refused (a private window): the browser's language decides.
  }
  return (navigator.languages ?? [navigator.language]).some((l) => l?.startsWith('ja')) ? 'ja' : 'en';
})();

function t(key, ...args) {
  const word = words[language][key] ?? words.en[key];
  return typeof word === 'function' ? word(...args) : word;
}

// Each kind of square with its colour and its second cue, as the map draws
// them.
const glyphs = { ok: '', 'odd-length': '╱', deleted: '▫', crc: '×', repeated: '=', missing: '' };

function renderLegend() {
  const legend = $('legend');
  legend.replaceChildren();
  const names = t('kinds');
  for (const kind of Object.keys(glyphs)) {
    const swatch = Object.assign(document.createElement('span'), { className: `swatch ${kind}`, textContent: glyphs[kind] });
    swatch.setAttribute('aria-hidden', 'true');
    const item = document.createElement('li');
    item.append(swatch, ` ${names[kind]}`);
    legend.append(item);
  }
  const inFile = Object.assign(document.createElement('span'), { className: 'swatch ok in-file' });
  inFile.setAttribute('aria-hidden', 'true');
  const fileItem = document.createElement('li');
  fileItem.append(inFile, ` ${t('inFileLegend')}`);
  const sizes = document.createElement('li');
  for (const n of [0, 1, 2, 3]) {
    const s = Object.assign(document.createElement('span'), { className: 'swatch ok' });
    s.style.width = `${squareWidth(n)}px`;
    s.setAttribute('aria-hidden', 'true');
    sizes.append(s);
  }
  sizes.append(` ${t('sizesLegend')}`);
  legend.append(fileItem, sizes);
}

function applyLanguage() {
  document.documentElement.lang = language;
  $('language').value = language;
  for (const element of document.querySelectorAll('[data-t]')) element.textContent = t(element.dataset.t);
  renderLegend();
  renderAll();
}

$('language').addEventListener('change', () => {
  language = $('language').value;
  try {
    localStorage.setItem(kLanguageKey, language);
  } catch {
    // Not kept: the choice holds for this visit.
  }
  applyLanguage();
});

// ---- The worker --------------------------------------------------------------

let worker = null;
let ready = false;
let waiting = null;  // a file chosen before the program was ready
const requests = new Map();
let nextId = 0;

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
  ready = false;
  document.body.dataset.state = 'failed';
  setStatus(t('failedToLoad', why));
  showProblem(t('failedToLoad', why));
  for (const { reject } of requests.values()) reject(new Error(why));
  requests.clear();
}

function ask(type, args = {}, transfer = []) {
  return new Promise((resolve, reject) => {
    const id = ++nextId;
    requests.set(id, { resolve, reject });
    worker.postMessage({ id, type, ...args }, transfer);
  });
}

let progressName = '';

function startWorker() {
  try {
    const source = [$('module-source').textContent, '\n', $('worker-source').textContent];
    const url = URL.createObjectURL(new Blob(source, { type: 'text/javascript' }));
    worker = new Worker(url);
  } catch (error) {
    failLoading(String(error?.message ?? error));
    return;
  }
  worker.onerror = (event) => {
    event.preventDefault?.();
    failLoading(event.message || 'the worker stopped');
  };
  worker.onmessage = ({ data }) => {
    if (data.type === 'ready') {
      ready = true;
      $('version').textContent = data.version;
      document.body.dataset.state = 'ready';
      setStatus(t('ready'));
      if (waiting) {
        const file = waiting;
        waiting = null;
        openFile(file);
      }
    } else if (data.type === 'failed') {
      failLoading(data.message);
    } else if (data.type === 'progress') {
      setStatus(t(data.stage === 'cut' ? 'cutting' : 'surveying', progressName), true);
    } else {
      const request = requests.get(data.id);
      requests.delete(data.id);
      if (!request) return;
      if (data.type === 'error') request.reject(new Error(data.message));
      else request.resolve(data);
    }
  };
}

// ---- The image ---------------------------------------------------------------

let current = null;  // the open image and what is shown of it
let urls = [];

async function openFile(file) {
  showProblem('');
  $('choices').hidden = true;
  if (!ready) {
    if (document.body.dataset.state === 'failed') return;
    waiting = file;
    setStatus(t('queued', file.name), true);
    return;
  }
  document.body.dataset.state = 'busy';
  progressName = file.name;
  try {
    setStatus(t('reading', file.name), true);
    const bytes = new Uint8Array(await file.arrayBuffer());
    const size = bytes.length;
    const answer = await ask('open', { name: file.name, bytes }, [bytes.buffer]);
    current = {
      name: file.name,
      size,
      outcome: answer.outcome,
      files: new Map(answer.files),
      disks: answer.disks,
      diskCount: answer.diskCount,
      bytesNotListed: answer.bytesNotListed,
      repeatFrom: answer.repeatFrom,
      diskIndex: 0,
      disk: null,
      cursor: null,
      hover: null,
      marked: null,
      sector: null,
    };
    current.refusal = refusal(current);
    if (!current.refusal) {
      setStatus(t('drawing', file.name), true);
      await showDisk(0);
      await showSector(firstSector());
    }
    renderAll();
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
  document.body.dataset.state = ready ? 'done' : document.body.dataset.state;
}

window.addEventListener('error', (event) => reportProblem(event.error ?? event.message));
window.addEventListener('unhandledrejection', (event) => reportProblem(event.reason));

// Why the bytes are not a D88 image, or null. Any 688 bytes read as a disk
// header; a size field that is no header's, or far more than the file
// holds, says they are something else.
function refusal({ size, disks }) {
  if (size === 0) return t('empty');
  if (!disks || disks.length === 0) return t('notD88', t('noHeader'));
  const first = disks[0];
  if (!first.readable || first.size < 0x2a0 || first.size > 2 * size) {
    return t('notD88', t('badSize', first.size, size));
  }
  return null;
}

async function showDisk(index) {
  current.diskIndex = index;
  current.disk = null;
  current.cursor = null;
  current.hover = null;
  if (current.disks[index].readable) {
    current.disk = (await ask('disk', { index })).disk;
  }
}

// The boot sector: the first record of track 0.
function firstSector() {
  const track = current.disk?.tracks?.[0];
  return track?.records?.length ? { track: 0, index: 0, record: track.records[0] } : null;
}

// A record's bytes, asked for by its place in the track: another record
// of the track may have the same ID.
async function showSector(place) {
  current.sector = null;
  if (!place) return;
  const { track, index, record } = place;
  const answer = await ask('record', { disk: current.diskIndex, track, index });
  current.sector = { track, index, record, bytes: answer.bytes };
}

// ---- What is shown -----------------------------------------------------------

function renderAll() {
  if (!current) return;
  renderOutcome();
  renderDisks();
  renderMap();
  renderDetails();
  renderSector();
}

function link(bytes, name, text) {
  const url = URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
  urls.push(url);
  const a = document.createElement('a');
  a.href = url;
  a.download = name;
  a.textContent = text;
  return a;
}

function renderOutcome() {
  for (const url of urls) URL.revokeObjectURL(url);
  urls = [];
  const { outcome } = current;
  $('outcome').hidden = false;
  $('image-name').textContent = current.name;
  const body = $('files').tBodies[0];
  body.replaceChildren();
  $('files').hidden = true;
  $('all-files').hidden = true;
  const messages = outcome.lines.map((l) => l.text.replace(/\n$/, ''));
  $('messages').textContent = messages.join('\n');
  $('messages').hidden = $('messages-title').hidden = messages.length === 0;

  const verdict = $('verdict');
  verdict.replaceChildren();
  if (current.refusal) {
    verdict.textContent = current.refusal;
    return;
  }
  if (!outcome.recognised) {
    verdict.textContent = t('notWexel');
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
    mark.setAttribute('aria-pressed', String(current.marked === file.name));
    mark.addEventListener('click', () => {
      current.marked = current.marked === file.name ? null : file.name;
      renderOutcome();
      renderMap();
    });
    tr.insertCell().append(mark);
    const download = tr.insertCell();
    const data = current.files.get(file.name);
    if (data) download.append(link(data, file.name, t('downloadFile', file.name)));
  }
  $('files').hidden = false;
  const present = Object.fromEntries([...current.files].filter(([name]) => outcome.files.some((f) => f.name === name)));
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
  section.hidden = !!current.refusal;
  if (section.hidden) return;
  const { disks } = current;
  $('disk-count').textContent = current.bytesNotListed > 0 ? t('disksListed', current.diskCount, current.bytesNotListed)
    : current.repeatFrom !== null ? t('disksRepeat', current.diskCount, current.repeatFrom)
      : t('diskCount', current.diskCount);
  const list = $('disk-list');
  list.replaceChildren();
  list.hidden = disks.length < 2;
  disks.forEach((disk, i) => {
    const item = document.createElement('li');
    const button = document.createElement('button');
    button.type = 'button';
    button.textContent = t('diskButton', i, disk.readable ? nameOf(disk) : t('unreadable'));
    button.setAttribute('aria-pressed', String(i === current.diskIndex));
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
  const disk = current.disks[current.diskIndex];
  const full = current.disk;
  $('summary-title').textContent = t('summaryTitle', current.diskIndex, disk.readable ? nameOf(disk) : '');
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
  row(t('writeProtect'), disk.protected ? t('protectedYes') : disk.writeProtect === 0 ? t('protectedNo') : t('protectByte', disk.writeProtect));
  row(t('size'), t('bytes', disk.size));
  const endFinding = disk.findings.find((f) => ['bytesAfter', 'pastEndOfFile'].includes(f.code));
  const last = current.diskIndex === current.disks.length - 1;
  row(t('ends'), endFinding ? endFinding.message
    : !last ? t('endsBeforeNext')
    : current.bytesNotListed > 0 ? t('endsBeforeUnlisted', current.bytesNotListed) : t('endsAtFileEnd'));
  row(t('header'), t('tableForm', disk.tableEntries, disk.headerSize));
  if (full?.tracks) {
    const counts = {};
    for (const track of full.tracks) counts[track.state] = (counts[track.state] ?? 0) + 1;
    const states = t('states');
    row(t('entries'), Object.entries(counts).map(([state, n]) => `${states[state] ?? state}: ${n}`).join(', '));
    if (!counts.present) row('', t('unformattedDisk'));
  }
  const other = disk.findings.filter((f) => f !== endFinding).map((f) => f.message);
  const counted = countedFindings(full?.findingCounts ?? {});
  row(t('findings'), ...(other.length + counted.length ? [...other, ...counted] : [t('noFindings')]));
}

// The counts of the findings of the disk's records and tracks, as the
// survey gives them by code: those the map draws as one kind of square
// are summed under that kind's words, the others said each in its own.
function countedFindings(counts) {
  const sums = new Map();
  for (const [code, n] of Object.entries(counts)) {
    const name = kindOfCode[code] ? t('kinds')[kindOfCode[code]] : t('codes')[code] ?? code;
    sums.set(name, (sums.get(name) ?? 0) + n);
  }
  return [...sums].map(([name, n]) => t('counted', name, n));
}

// ---- The map -----------------------------------------------------------------

// Each kind of square: its colour (a CSS custom property, so that the page's
// styles and dark mode choose it) and the second cue drawn on it.
const kinds = ['ok', 'odd-length', 'deleted', 'crc', 'repeated', 'missing'];
// The finding codes that make a square of each kind; a square with several
// is drawn as the first kind of `worst` that it has.
const kindOfCode = {
  status: 'crc', repeatedId: 'repeated', deletedData: 'deleted', deletedByte: 'deleted',
  shortData: 'odd-length', longData: 'odd-length', dataCutShort: 'odd-length', sizeCodeTooLarge: 'odd-length',
};
const worst = ['crc', 'repeated', 'deleted', 'odd-length'].map((kind) => [kind, (codes) => codes.some((c) => kindOfCode[c] === kind)]);

const kSquareHeight = 14;
const kLineHeight = 18;
const kLabelWidth = 74;
const kGap = 3;

// The width of a record's square grows with its size code, so that 128-,
// 256-, 512- and 1024-byte sectors can be told apart.
function squareWidth(n) {
  return 8 + 4 * Math.min(n, 3);
}

function palette() {
  const style = getComputedStyle(document.documentElement);
  const colour = (name) => style.getPropertyValue(`--${name}`).trim();
  return {
    background: colour('map-background'), text: colour('text'), muted: colour('muted'),
    cue: colour('cue'), marked: colour('marked'),
    ...Object.fromEntries(kinds.map((k) => [k, colour(k)])),
  };
}

// Where each file's run passes, as the cut's outcome lists its sectors.
function runsByTrack() {
  const runs = new Map();
  if (current.diskIndex !== 0 || !current.outcome.recognised) return runs;
  for (const file of current.outcome.files) {
    file.sectors.forEach((sector, place) => {
      if (!runs.has(sector.track)) runs.set(sector.track, []);
      runs.get(sector.track).push({ ...sector, file: file.name, place: place + 1, count: file.sectors.length });
    });
  }
  return runs;
}

// The map as rows of squares, laid out for a width: what is drawn, what the
// pointer and the keys move over, and what the tests read.
function layout(width) {
  const disk = current.disk;
  const rows = [];
  if (!disk?.tracks) return { rows, height: kLineHeight };
  const runs = runsByTrack();
  const shownUpTo = disk.tracks.reduce((last, track) =>
    (!['absent', 'notATrack'].includes(track.state) || runs.has(track.index) ? track.index : last), -1);
  let y = 4;
  const perLine = Math.max(1, width - kLabelWidth - 8);
  for (const track of disk.tracks.slice(0, shownUpTo + 1)) {
    const row = { track: track.index, state: track.state, y, cells: [], note: null, findings: track.findings ?? [] };
    const needs = runs.get(track.index) ?? [];
    const records = track.records ?? [];
    // The records in stored order, each with the file sectors it serves;
    // a sector a file needs that the track lacks goes after the one before
    // it in the file's run, or at the end.
    const items = records.map((record, index) => ({ record, index, files: [] }));
    const missing = [];
    for (const need of needs) {
      const at = records.findIndex((r) => r.c === need.c && r.h === need.h && r.r === need.r && r.n === need.n);
      if (at >= 0) items[at].files.push(need);
      else missing.push(need);
    }
    for (const need of missing) {
      const before = items.findIndex((item) => item.files.some((f) => f.file === need.file && f.place === need.place - 1));
      const square = { missing: need, files: [need] };
      if (before >= 0) items.splice(before + 1, 0, square);
      else items.push(square);
    }
    if (track.state === 'sameAs') row.note = t('trackNote').sameAs(track.sameAs);
    else if (track.state === 'unformatted') row.note = t('trackNote').unformatted;
    else if (track.state !== 'present') row.note = t('trackNote')[track.state];
    let x = 0;
    let lineY = y;
    for (const item of items) {
      const w = item.missing ? squareWidth(item.missing.n) : squareWidth(item.record.n);
      if (x > 0 && x + w > perLine) {
        x = 0;
        lineY += kLineHeight;
      }
      const codes = item.record ? item.record.findings.map((f) => f.code) : [];
      const kind = item.missing ? 'missing' : worst.find(([, test]) => test(codes))?.[0] ?? 'ok';
      row.cells.push({ ...item, kind, x: kLabelWidth + x, y: lineY, w, h: kSquareHeight });
      x += w + kGap;
    }
    row.height = lineY - y + kLineHeight;
    rows.push(row);
    y += row.height;
  }
  if (shownUpTo < disk.tracks.length - 1) {
    rows.push({ track: null, y, cells: [], findings: [], note: t('restAbsent', shownUpTo + 1, disk.tracks.length - 1), height: kLineHeight });
    y += kLineHeight;
  }
  return { rows, height: y + 4 };
}

let map = null;  // the layout drawn

function drawCue(g, cell, colours) {
  const { x, y, w, h } = cell;
  g.strokeStyle = colours.cue;
  g.lineWidth = 1.5;
  g.beginPath();
  if (cell.kind === 'odd-length') {
    g.moveTo(x + 1, y + h - 1);
    g.lineTo(x + w - 1, y + 1);
  } else if (cell.kind === 'crc') {
    g.moveTo(x + 2, y + 2); g.lineTo(x + w - 2, y + h - 2);
    g.moveTo(x + w - 2, y + 2); g.lineTo(x + 2, y + h - 2);
  } else if (cell.kind === 'repeated') {
    g.moveTo(x + 2, y + h / 2 - 2); g.lineTo(x + w - 2, y + h / 2 - 2);
    g.moveTo(x + 2, y + h / 2 + 2); g.lineTo(x + w - 2, y + h / 2 + 2);
  } else if (cell.kind === 'deleted') {
    g.rect(x + w / 2 - 2, y + h / 2 - 2, 4, 4);
  }
  g.stroke();
}

function renderMap() {
  const section = $('map-section');
  section.hidden = !!current.refusal || !current.disk;
  if (section.hidden) return;
  const canvas = $('map');
  canvas.setAttribute('aria-label', t('mapLabel', current.name));
  const width = $('map-scroll').clientWidth || 600;
  map = layout(width);
  const ratio = window.devicePixelRatio || 1;
  canvas.width = Math.round(width * ratio);
  canvas.height = Math.round(map.height * ratio);
  canvas.style.width = `${width}px`;
  canvas.style.height = `${map.height}px`;
  const g = canvas.getContext('2d');
  g.setTransform(ratio, 0, 0, ratio, 0, 0);
  const colours = palette();
  g.fillStyle = colours.background;
  g.fillRect(0, 0, width, map.height);
  g.font = '11px ui-monospace, monospace';
  g.textBaseline = 'middle';
  for (const row of map.rows) {
    g.fillStyle = row.state === 'present' ? colours.text : colours.muted;
    const label = row.track === null ? '' : `${row.track}`;
    g.fillText(label, 4, row.y + kSquareHeight / 2);
    if (row.findings.length > 0) {
      g.fillStyle = colours.crc;
      g.fillText('!', kLabelWidth - 12, row.y + kSquareHeight / 2);
    }
    if (row.note && row.cells.length === 0) {
      g.fillStyle = colours.muted;
      g.fillText(row.note, row.track === null ? 4 : kLabelWidth, row.y + kSquareHeight / 2);
    }
    for (const cell of row.cells) {
      if (cell.kind === 'missing') {
        g.setLineDash([2, 2]);
        g.strokeStyle = colours.missing;
        g.lineWidth = 1;
        g.strokeRect(cell.x + 0.5, cell.y + 0.5, cell.w - 1, cell.h - 1);
        g.setLineDash([]);
      } else {
        g.fillStyle = colours[cell.kind];
        g.fillRect(cell.x, cell.y, cell.w, cell.h);
        drawCue(g, cell, colours);
      }
      if (cell.files.length > 0) {
        const marked = cell.files.some((f) => f.file === current.marked);
        g.strokeStyle = marked ? colours.marked : colours.text;
        g.lineWidth = marked ? 3 : 1;
        g.strokeRect(cell.x - 1.5, cell.y - 1.5, cell.w + 3, cell.h + 3);
      }
    }
  }
  for (const [place, dashed] of [[current.hover, true], [current.cursor, false]]) {
    const cell = place && map.rows[place.row]?.cells[place.cell];
    if (!cell) continue;
    g.strokeStyle = colours.text;
    g.lineWidth = 2;
    g.setLineDash(dashed ? [3, 2] : []);
    g.strokeRect(cell.x - 3, cell.y - 3, cell.w + 6, cell.h + 6);
    g.setLineDash([]);
  }
}

function cellAt(x, y) {
  if (!map) return null;
  for (let r = 0; r < map.rows.length; ++r) {
    const row = map.rows[r];
    if (y < row.y - 2 || y > row.y + row.height) continue;
    for (let c = 0; c < row.cells.length; ++c) {
      const cell = row.cells[c];
      if (x >= cell.x - 2 && x <= cell.x + cell.w + 2 && y >= cell.y - 2 && y <= cell.y + cell.h + 2) {
        return { row: r, cell: c };
      }
    }
  }
  return null;
}

function placeOf(event) {
  const box = $('map').getBoundingClientRect();
  return cellAt(event.clientX - box.left, event.clientY - box.top);
}

$('map').addEventListener('pointermove', (event) => {
  if (!current) return;
  const place = placeOf(event);
  if (JSON.stringify(place) === JSON.stringify(current.hover)) return;
  current.hover = place;
  renderMap();
  renderDetails();
});
$('map').addEventListener('pointerleave', () => {
  if (!current?.hover) return;
  current.hover = null;
  renderMap();
  renderDetails();
});
$('map').addEventListener('click', (event) => {
  const place = placeOf(event);
  if (!place) return;
  moveTo(place);
  $('map').focus({ preventScroll: true });
});

function rowsWithCells() {
  return map.rows.map((row, index) => ({ row, index })).filter(({ row }) => row.cells.length > 0);
}

function moveTo(place) {
  current.cursor = place;
  renderMap();
  renderDetails();
  const cell = map.rows[place.row].cells[place.cell];
  const scroll = $('map-scroll');
  if (cell.y - 6 < scroll.scrollTop) scroll.scrollTop = cell.y - 6;
  else if (cell.y + cell.h + 6 > scroll.scrollTop + scroll.clientHeight) scroll.scrollTop = cell.y + cell.h + 6 - scroll.clientHeight;
  // The page too, so that the square is not under the details' sheet at
  // the bottom of a phone's screen, nor above the top.
  const top = $('map').getBoundingClientRect().top + cell.y;
  const details = $('details');
  const sheet = getComputedStyle(details).position === 'fixed' ? details.offsetHeight : 0;
  const bottom = innerHeight - sheet;
  if (top + cell.h + 8 > bottom) window.scrollBy(0, top + cell.h + 8 - bottom);
  else if (top - 8 < 0) window.scrollBy(0, top - 8);
}

// The arrow keys move the cursor inside the map; Tab leaves it.
$('map').addEventListener('keydown', (event) => {
  if (!map) return;
  const rows = rowsWithCells();
  if (rows.length === 0) return;
  const at = current.cursor ?? { row: rows[0].index, cell: 0 };
  const position = Math.max(0, rows.findIndex(({ index }) => index === at.row));
  const row = map.rows[at.row];
  const nearest = (target) => {
    const cells = map.rows[target].cells;
    const x = row.cells[at.cell]?.x ?? 0;
    let best = 0;
    cells.forEach((cell, i) => {
      if (Math.abs(cell.x - x) < Math.abs(cells[best].x - x)) best = i;
    });
    return { row: target, cell: best };
  };
  const byRows = (step) => nearest(rows[Math.min(rows.length - 1, Math.max(0, position + step))].index);
  const moves = {
    ArrowRight: () => (at.cell + 1 < row.cells.length ? { row: at.row, cell: at.cell + 1 }
      : position + 1 < rows.length ? { row: rows[position + 1].index, cell: 0 } : at),
    ArrowLeft: () => (at.cell > 0 ? { row: at.row, cell: at.cell - 1 }
      : position > 0 ? { row: rows[position - 1].index, cell: rows[position - 1].row.cells.length - 1 } : at),
    ArrowDown: () => byRows(1),
    ArrowUp: () => byRows(-1),
    PageDown: () => byRows(8),
    PageUp: () => byRows(-8),
    Home: () => (event.ctrlKey ? { row: rows[0].index, cell: 0 } : { row: at.row, cell: 0 }),
    End: () => (event.ctrlKey ? { row: rows[rows.length - 1].index, cell: rows[rows.length - 1].row.cells.length - 1 }
      : { row: at.row, cell: row.cells.length - 1 }),
  };
  if (event.key === 'Enter' || event.key === ' ') {
    event.preventDefault();
    if (!current.cursor) moveTo(at);
    openCursorSector();
    return;
  }
  const move = moves[event.key];
  if (!move) return;
  event.preventDefault();
  moveTo(current.cursor ? move() : at);
});

$('map').addEventListener('focus', () => {
  if (current && !current.cursor && map) {
    const rows = rowsWithCells();
    if (rows.length > 0) moveTo({ row: rows[0].index, cell: 0 });
  }
});

function shownCell() {
  const place = current?.hover ?? current?.cursor;
  return place && map ? { place, row: map.rows[place.row], cell: map.rows[place.row]?.cells[place.cell] } : null;
}

function renderDetails() {
  const box = $('details-text');
  box.replaceChildren();
  const shown = shownCell();
  $('show-bytes').hidden = !shown?.cell?.record;
  if (!shown?.cell) {
    box.textContent = t('detailsNone');
    return;
  }
  const { row, cell } = shown;
  const list = document.createElement('ul');
  const add = (text) => list.append(Object.assign(document.createElement('li'), { textContent: text }));
  if (cell.missing) {
    const m = cell.missing;
    add(t('missingSquare', row.track, m, m.file, m.place, m.count));
  } else {
    const r = cell.record;
    const records = row.cells.filter((c) => c.record).length;
    const heading = Object.assign(document.createElement('p'), { className: 'square-title', textContent: `${t('trackSector', row.track, cell.index, records)}: ${t('chrn', r.c, r.h, r.r, r.n)}` });
    box.append(heading);
    add(t('sizeOf', r.n, r.length, r.held));
    add(t('statusOf', r.status));
    add(t('marks', r.deleted, r.density));
    add(`${t('kinds')[cell.kind]}`);
    for (const f of r.findings) add(f.message);
    for (const f of cell.files) add(t('partOf', f.file, f.place, f.count));
  }
  for (const f of row.findings) add(`${t('trackFindings')}: ${f.message}`);
  box.append(list);
}

async function openCursorSector() {
  const shown = current?.cursor && map ? map.rows[current.cursor.row].cells[current.cursor.cell] : null;
  if (!shown?.record) return;
  try {
    await showSector({ track: map.rows[current.cursor.row].track, index: shown.index, record: shown.record });
    renderSector();
    $('sector-section').focus();
  } catch (error) {
    reportProblem(error);
  }
}

$('show-bytes').addEventListener('click', async () => {
  const shown = shownCell();
  if (!shown?.cell?.record) return;
  current.cursor = shown.place;
  await openCursorSector();
});

// ---- A sector's bytes ----------------------------------------------------------

function hexDump(bytes) {
  const lines = [];
  for (let at = 0; at < bytes.length; at += 16) {
    const part = [...bytes.subarray(at, at + 16)];
    const hex = part.map(hex2).join(' ').padEnd(47, ' ');
    const text = part.map((b) => (b >= 0x20 && b < 0x7f ? String.fromCharCode(b) : '.')).join('');
    lines.push(`${at.toString(16).padStart(4, '0')}  ${hex}  ${text}`);
  }
  return lines.join('\n');
}

async function renderSector() {
  const section = $('sector-section');
  const sector = current?.sector;
  section.hidden = !sector || !!current.refusal;
  if (section.hidden) return;
  const { track, index, record, bytes } = sector;
  // Which of the records with its ID it is, when the track has several.
  const sameId = (current.disk?.tracks?.[track]?.records ?? [])
    .map((r, i) => ({ r, i })).filter(({ r }) => r.c === record.c && r.h === record.h && r.r === record.r && r.n === record.n);
  const nth = sameId.findIndex(({ i }) => i === index) + 1;
  const repeated = sameId.length > 1 && nth > 0;
  $('sector-title').textContent = repeated ? t('recordTitle', track, index, nth, record.c, record.h, record.r, record.n)
    : t('sectorTitle', track, record.c, record.h, record.r, record.n);
  $('hex').textContent = bytes.length > 0 ? hexDump(bytes) : t('noBytes');
  const base = `${current.name.replace(/\.[^.]*$/, '')}-disk${current.diskIndex + 1}-track${track}`;
  const sectorLink = link(bytes, `${base}${repeated ? `-record${index + 1}` : ''}-R${record.r}.bin`, t('downloadSector'));
  sectorLink.id = 'sector-download';
  $('sector-download').replaceWith(sectorLink);
  const trackLink = document.createElement('a');
  trackLink.id = 'track-download';
  trackLink.href = '#';
  trackLink.textContent = t('downloadTrack');
  trackLink.addEventListener('click', async (event) => {
    event.preventDefault();
    try {
      const answer = await ask('track', { disk: current.diskIndex, track });
      const a = link(answer.bytes, `${base}.bin`, '');
      a.click();
    } catch (error) {
      reportProblem(error);
    }
  });
  $('track-download').replaceWith(trackLink);
}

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
  if (current) renderMap();
});
matchMedia('(prefers-color-scheme: dark)').addEventListener?.('change', () => current && renderMap());

// For the tests and the benchmark: what the page shows, as data.
window.wexelcutPage = {
  current: () => current,
  map: () => map,
  palette,
  ask: (type, args, transfer) => ask(type, args, transfer),
};

applyLanguage();
setStatus(t('loading'), true);
startWorker();
