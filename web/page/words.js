// The page's words, in English and in Japanese.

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
    bytes: (n) => `${num(n)} bytes`,
    whole: 'whole',
    short: (got, length) => `short: ${num(got)} of ${num(length)} bytes read, the rest zero`,
    none: 'not at all: its first sector cannot be read',
    unwritten: 'read, but it could not be written',
    markOnMap: (name) => `Mark ${name}`,
    downloadFile: (name) => `download ${name}`,
    notD88: (why) => `This file is not a D88 image: ${why}. Nothing was cut.`,
    notSurveyed: 'it cannot be read',
    notWexel: (disk) => `This image is not the Wexel disk, X1 edition: the boot sector of its disk ${disk + 1} does not carry the signature "Wexel X1 diskSys". Nothing was cut. The map shows what the image holds.`,
    allWhole: 'All eleven files were cut whole.',
    someShort: (n) => `${n} of the eleven files could not be cut whole.`,
    disksTitle: 'Disks in the file',
    diskCount: (n) => (n === 1 ? 'This file holds one disk.' : `This file holds ${n} disks. Choose one to see it:`),
    disksListed: (n, more) => `${n} disks listed; the file holds ${num(more)} more byte${more === 1 ? '' : 's'} after them. Choose one to see it:`,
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
    tableForm: (entries, size) => `a table of ${entries} track entries; the header is ${num(size)} bytes`,
    endsAtFileEnd: 'where the file ends',
    endsBeforeNext: 'where the next disk begins',
    endsBeforeUnlisted: (more) => `followed by ${num(more)} byte${more === 1 ? '' : 's'} of the file, not listed`,
    noFindings: 'none',
    counted: (name, n) => `${name}: ${n}`,
    unformattedDisk: 'This disk is unformatted: no track holds a sector.',
    states: { present: 'tracks', unformatted: 'unformatted', absent: 'absent', sameAs: 'repeat an earlier track', insideHeader: 'inside the header', pastDiskSize: "past the disk's size", nextDisk: "the next disk's start", notATrack: "past the table's end" },
    mapTitle: 'Disk map',
    skipMap: 'Skip past the map',
    mapHint: 'Arrow keys move, N and P go to the problems of every disk, Enter shows the bytes; the help is above the map.',
    pageTitle: "wexelcut: the Wexel X1 disk's files from a D88 image",
    roleDescription: 'disk map',
    mapHelp: "One row per track, one square per sector record, in the order the image stores them; wider squares hold larger sectors. Arrow keys move between squares and to a track's \"!\" (its findings), Home and End go to a track's first and last, Page Up and Page Down move eight tracks, N and P go to the next and the previous problem, on this disk or another, Enter shows the sector's bytes. The table below the map lists the track's records.",
    skipToMap: 'Skip to the disk map',
    markerLegend: 'before a track: the track has findings of its own',
    zoom: 'Larger squares',
    gotoTitle: 'Go to', gotoTrack: 'track', gotoOr: 'or', go: 'Go',
    gotoBad: 'Give a track number, or all of C, H and R, as whole numbers.',
    gotoNoTrack: (track) => `Track ${track} has no square and no finding on the map.`,
    gotoNoId: (c, h, r) => `No record of this disk has C ${c} H ${h} R ${r}.`,
    gotoNoIdOn: (track, c, h, r) => `Track ${track} holds no record with C ${c} H ${h} R ${r}.`,
    saveDisk: (i) => `Save disk ${i + 1} as its own D88 file, as this file stores it`,
    recordsTitle: "The track's records",
    recordColumns: ['Record', 'C', 'H', 'R', 'N', 'Size', 'Density', 'Mark', 'Status', 'Findings', 'File'],
    recordsCaption: (i, name, track, count) => `Disk ${i + 1} (${name}), track ${track}: ${count} record${count === 1 ? '' : 's'}`,
    noTrackShown: 'No track to show.',
    recordWords: { notOnDisk: 'not on the disk', double: 'double', single: 'single', data: 'data', deleted: 'deleted data', none: 'none', held: (length, held) => `${length} bytes, ${held} in the file` },
    mapNotesTitle: 'Tracks without squares, and tracks with findings',
    tracksRange: (a, b) => `Tracks ${a}–${b}`,
    shortKinds: { ok: 'ok', 'odd-length': 'odd length', deleted: 'deleted mark', crc: 'CRC or read error', repeated: 'repeated ID', odd: 'odd', note: 'note', missing: 'missing' },
    sayOnDisk: (i, line) => `disk ${i + 1}, ${line}`,
    listComma: ', ',
    sayProblem: (track, text) => `track ${track}, ${text}`,
    saySector: (track, s, kind) => `track ${track} sector ${s}: ${kind}`,
    sayMissing: (track, r) => `track ${track} R ${r}: missing`,
    sayTrack: (track, n) => `track ${track}: ${n} finding${n === 1 ? '' : 's'}`,
    problemsTitle: 'Problems',
    problemsTotal: (n, disks) => `${n === 0 ? 'No problems' : `${n} problem${n === 1 ? '' : 's'}`} on ${disks === 1 ? 'the disk' : `${disks} disks`}: damaged or odd records, sectors a file needs that the disk lacks, the findings of tracks and disks, and those of the disks' files. Each goes to its place on the map, or to its file.`,
    countsLine: (c, n) => `${c.records} records, ${c.errors} with an error, ${c.deleted} with a deleted mark, ${c.notes} with a note; ${n} problem${n === 1 ? '' : 's'}.`,
    records: 'Records',
    recordCountsValue: (c) => `${c.records}, of which ${c.errors} with an error, ${c.deleted} with a deleted mark and ${c.notes} with a note`,
    theDisk: 'the disk',
    problemSector: (i, c, h, r, n) => `sector ${i + 1} (C ${c} H ${h} R ${r} N ${n})`,
    problemMissing: (s, name, place, count) => `C ${s.c} H ${s.h} R ${s.r} N ${s.n}: not on the disk; ${name} needs it as sector ${place} of its ${count}`,
    mapLabel: (name) => `Disk map of ${name}`,
    kinds: { ok: 'a sector with all its bytes', 'odd-length': 'shorter or longer than its size', deleted: 'deleted-data mark', crc: 'CRC error or another read status', repeated: 'repeated ID', odd: 'odd in another way: its findings say how', note: 'a sector with all its bytes, with a note', missing: 'a sector a file needs, not on the disk' },
    inFileLegend: 'part of a file (outlined); the file marked: thick outline',
    sizesLegend: 'square width: size code N 0, 1, 2, and 3 or more',
    detailsTitle: 'Square',
    fold: 'Fold', unfold: 'Unfold',
    detailsNone: 'Point at a square, or move to one with the arrow keys, to see it here.',
    trackRow: (t) => `Track ${t}`,
    trackNote: { absent: 'absent', insideHeader: 'table entry inside the disk header', pastDiskSize: "table entry past the disk's size", nextDisk: "its offset is the disk's size, where the next disk begins", notATrack: "past the header's table", unformatted: 'unformatted', sameAs: (t) => `the records of track ${t}` },
    trackSector: (t, i, count) => `Track ${t}, sector ${i + 1} of ${count}`,
    chrn: (c, h, r, n) => `C ${c} H ${h} R ${r} N ${n}`,
    sizeOf: (n, bytes, length, held) => `size code ${n}: ${bytes === null ? 'no 16-bit data length holds its bytes' : `${num(bytes)} bytes`}; ${num(length)} stored${held < length ? `, of which the file holds ${num(held)}` : ''}`,
    statusOf: (said) => said ?? 'read without error',
    marks: (mark, density) => [mark === 'deleted' ? 'deleted-data mark' : mark === 'data' ? '' : `deleted byte 0x${hex2(mark)}`, density === 'single' ? 'single density' : density === 'double' ? 'double density' : `density byte 0x${hex2(density)}`].filter(Boolean).join(', '),
    partOf: (name, place, count) => `part of ${name}: sector ${place} of its ${count}`,
    missingSquare: (t, s, name, place, count) => `Track ${t}: C ${s.c} H ${s.h} R ${s.r} N ${s.n} is not on the disk; ${name} needs it as sector ${place} of its ${count}.`,
    trackFindings: 'the track',
    showBytes: 'Show its bytes',
    recordAt: (header, data) => `its header at byte ${num(header)} of the file (0x${header.toString(16)}), its data at ${num(data)} (0x${data.toString(16)})`,
    rawHeader: 'Header as stored', previousRecord: 'Previous record', nextRecord: 'Next record',
    textAs: 'Text column', textAscii: 'ASCII and half-width katakana', textSjis: 'Shift-JIS',
    sectorTitle: (t, c, h, r, n) => `Bytes of track ${t}, sector C ${c} H ${h} R ${r} N ${n}`,
    recordTitle: (t, i, nth, c, h, r, n) => `Bytes of record ${i + 1} of track ${t}, the ${ordinal(nth)} with ID C ${c} H ${h} R ${r} N ${n}`,
    noBytes: 'The sector holds no bytes the reader can read.',
    downloadSector: 'Download this sector',
    downloadTrack: "Download its track's data as stored",
    licence: 'MIT licence',
    footer: "the page runs the program's C++ code, compiled to WebAssembly, in a worker; no image is sent anywhere.",
    unformattedRow: 'unformatted',
    restAbsent: (a, b) => `tracks ${a}–${b}: absent`,
    fsTitle: 'Files on the disk',
    fsSystem: (title, entries, free) => `${title}: ${num(entries)} entr${entries === 1 ? 'y' : 'ies'} in its directories${free === null ? '' : `, ${num(free)} bytes free`}.`,
    noFileSystem: 'No file system recognised on this disk.',
    fsEvidence: 'How it was recognised',
    fsFindings: 'Findings of the file system',
    fsCaption: (i, title) => `Disk ${i + 1}: the files of its ${title} file system, directory by directory`,
    fsColumns: ['Name', 'Type and attributes', 'Size', 'Addresses or date', 'Findings', 'On the map', 'Download'],
    rootDirectory: 'The root directory',
    inDirectory: (path) => `Directory ${path}`,
    flagWords: { readOnly: 'read-only', hidden: 'hidden', system: 'system', archive: 'archive', volumeLabel: 'volume label', protected: 'protected' },
    deletedEntry: 'deleted', directoryEntry: 'directory',
    fileSize: (size, from) => `${num(size)} byte${size === 1 ? '' : 's'}, ${from === 'sectors' ? 'from its sectors' : 'from the directory'}`,
    incomplete: (got) => `incomplete: ${num(got)} byte${got === 1 ? '' : 's'} read`,
    loadAt: (a) => `load 0x${a.toString(16).padStart(4, '0')}`,
    execAt: (a) => `exec 0x${a.toString(16).padStart(4, '0')}`,
    downloadAllFiles: 'Download all files as a ZIP',
    theFiles: "the disk's files",
    theFileSystem: 'the file system',
    sayMarked: (name, n) => `${name} marked: ${num(n)} sector${n === 1 ? '' : 's'} outlined on the map`,
    sayUnmarked: (name) => `${name} no longer marked`,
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
    bytes: (n) => `${num(n)} バイト`,
    whole: '完全',
    short: (got, length) => `不完全: ${num(length)} バイト中 ${num(got)} バイトを読み、残りは 0`,
    none: 'なし: 最初のセクタを読めません',
    unwritten: '読めましたが、書き込めませんでした',
    markOnMap: (name) => `${name} を示す`,
    downloadFile: (name) => `${name} をダウンロード`,
    notD88: (why) => `このファイルは D88 イメージではありません: ${why}。何も切り出していません。`,
    notSurveyed: '読めません',
    notWexel: (disk) => `このイメージは WEXEL ディスク X1 版ではありません。ディスク ${disk + 1} のブートセクタに署名 "Wexel X1 diskSys" がありません。何も切り出していません。地図にはイメージの中身を示します。`,
    allWhole: '11 個のファイルをすべて完全に切り出しました。',
    someShort: (n) => `11 個のうち ${n} 個のファイルは完全には切り出せませんでした。`,
    disksTitle: 'ファイルの中のディスク',
    diskCount: (n) => (n === 1 ? 'このファイルには 1 枚のディスクがあります。' : `このファイルには ${n} 枚のディスクがあります。見るディスクを選んでください:`),
    disksListed: (n, more) => `${n} 枚のディスクを示します。ファイルにはその後にさらに ${num(more)} バイトありますが、それは示しません。見るディスクを選んでください:`,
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
    tableForm: (entries, size) => `トラック表 ${entries} 項目、ヘッダ ${num(size)} バイト`,
    endsAtFileEnd: 'ファイルの終わり',
    endsBeforeNext: '次のディスクの始まり',
    endsBeforeUnlisted: (more) => `この後にファイルの ${num(more)} バイトが続きますが、示しません`,
    noFindings: 'なし',
    counted: (name, n) => `${name}: ${n}`,
    unformattedDisk: 'このディスクは未フォーマットです。セクタのあるトラックがありません。',
    states: { present: 'トラック', unformatted: '未フォーマット', absent: 'なし', sameAs: '前のトラックと同じ', insideHeader: 'ヘッダの中', pastDiskSize: 'ディスクのサイズより後', nextDisk: '次のディスクの先頭', notATrack: '表の終わりより後' },
    mapTitle: 'ディスクの地図',
    skipMap: '地図を飛ばす',
    mapHint: '矢印キーで移動、N と P で全ディスクの問題へ、Enter でバイトを表示します。説明は地図の上にあります。',
    pageTitle: 'wexelcut: D88 イメージから WEXEL X1 版ディスクのファイルを取り出す',
    roleDescription: 'ディスクの地図',
    mapHelp: '1 行が 1 トラック、1 つの四角が 1 つのセクタレコードで、イメージに格納された順に並びます。幅の広い四角ほど大きなセクタです。矢印キーで四角とトラックの「!」(トラックの所見) を移動し、Home と End でトラックの最初と最後、Page Up と Page Down で 8 トラック移動し、N と P で次と前の問題 (ほかのディスクのものも) へ移り、Enter でセクタのバイトを表示します。地図の下の表にトラックのレコードを示します。',
    skipToMap: 'ディスクの地図へ移動',
    markerLegend: 'トラックの前: トラック自体に所見あり',
    zoom: '四角を大きく',
    gotoTitle: '移動', gotoTrack: 'トラック', gotoOr: 'または', go: '移動',
    gotoBad: 'トラック番号、または C、H、R のすべてを整数で入力してください。',
    gotoNoTrack: (track) => `トラック ${track} には地図上の四角も所見もありません。`,
    gotoNoId: (c, h, r) => `C ${c} H ${h} R ${r} のレコードはこのディスクにありません。`,
    gotoNoIdOn: (track, c, h, r) => `C ${c} H ${h} R ${r} のレコードはトラック ${track} にありません。`,
    saveDisk: (i) => `ディスク ${i + 1} を、このファイルに格納されたとおり、単独の D88 ファイルとして保存`,
    recordsTitle: 'トラックのレコード',
    recordColumns: ['レコード', 'C', 'H', 'R', 'N', 'サイズ', '密度', 'マーク', '状態', '所見', 'ファイル'],
    recordsCaption: (i, name, track, count) => `ディスク ${i + 1} (${name})、トラック ${track}: ${count} レコード`,
    noTrackShown: '示すトラックがありません。',
    recordWords: { notOnDisk: 'ディスクにない', double: '倍密度', single: '単密度', data: 'データ', deleted: '削除データ', none: 'なし', held: (length, held) => `${length} バイト、ファイルに ${held} バイト` },
    mapNotesTitle: '四角のないトラックと所見のあるトラック',
    tracksRange: (a, b) => `トラック ${a}〜${b}`,
    shortKinds: { ok: '正常', 'odd-length': '長さ異常', deleted: '削除マーク', crc: 'CRC・読み取りエラー', repeated: 'ID 重複', odd: '異常', note: '注記', missing: 'なし' },
    sayOnDisk: (i, line) => `ディスク ${i + 1}、${line}`,
    listComma: '、',
    sayProblem: (track, text) => `トラック ${track}、${text}`,
    saySector: (track, s, kind) => `トラック ${track} セクタ ${s}: ${kind}`,
    sayMissing: (track, r) => `トラック ${track} R ${r}: なし`,
    sayTrack: (track, n) => `トラック ${track}: 所見 ${n} 件`,
    problemsTitle: '問題',
    problemsTotal: (n, disks) => `${disks === 1 ? 'ディスク' : `${disks} 枚のディスク`}に${n === 0 ? '問題はありません' : `問題が ${n} 件あります`}。損傷や異常のあるレコード、ファイルに必要だがディスクにないセクタ、トラックとディスクの所見、ディスクのファイルの所見です。それぞれ地図上の場所かそのファイルへ移動します。`,
    countsLine: (c, n) => `レコード ${c.records}、うちエラー ${c.errors}、削除マーク ${c.deleted}、注記 ${c.notes}。問題 ${n} 件。`,
    records: 'レコード',
    recordCountsValue: (c) => `${c.records}、うちエラー ${c.errors}、削除マーク ${c.deleted}、注記 ${c.notes}`,
    theDisk: 'ディスク',
    problemSector: (i, c, h, r, n) => `セクタ ${i + 1} (C ${c} H ${h} R ${r} N ${n})`,
    problemMissing: (s, name, place, count) => `C ${s.c} H ${s.h} R ${s.r} N ${s.n}: ディスクにありません。${name} の ${count} セクタ中 ${place} 番目です`,
    mapLabel: (name) => `${name} のディスクの地図`,
    kinds: { ok: 'バイトがそろったセクタ', 'odd-length': 'サイズより短いか長い', deleted: '削除データマーク', crc: 'CRC エラーなどの読み取り状態', repeated: '重複した ID', odd: 'その他の異常 (所見を参照)', note: 'バイトがそろったセクタ (注記あり)', missing: 'ファイルに必要だがディスクにないセクタ' },
    inFileLegend: 'ファイルの一部 (枠あり)、示したファイル: 太い枠',
    sizesLegend: '四角の幅: サイズコード N 0、1、2、3 以上',
    detailsTitle: '四角',
    fold: '畳む', unfold: '開く',
    detailsNone: '四角を指すか、矢印キーで移動すると、ここに表示します。',
    trackRow: (t) => `トラック ${t}`,
    trackNote: { absent: 'なし', insideHeader: 'ヘッダの中を指す項目', pastDiskSize: 'ディスクのサイズより後を指す項目', nextDisk: 'ディスクのサイズ、次のディスクの先頭を指す項目', notATrack: 'ヘッダの表より後', unformatted: '未フォーマット', sameAs: (t) => `トラック ${t} のレコード` },
    trackSector: (t, i, count) => `トラック ${t}、セクタ ${i + 1}/${count}`,
    chrn: (c, h, r, n) => `C ${c} H ${h} R ${r} N ${n}`,
    sizeOf: (n, bytes, length, held) => `サイズコード ${n}: ${bytes === null ? '16 ビットのデータ長に収まりません' : `${num(bytes)} バイト`}。格納 ${num(length)} バイト${held < length ? `、うちファイルにあるのは ${num(held)} バイト` : ''}`,
    statusOf: (said) => said ?? 'エラーなしで読み取り',
    marks: (mark, density) => [mark === 'deleted' ? '削除データマーク' : mark === 'data' ? '' : `削除バイト 0x${hex2(mark)}`, density === 'single' ? '単密度' : density === 'double' ? '倍密度' : `密度バイト 0x${hex2(density)}`].filter(Boolean).join('、'),
    partOf: (name, place, count) => `${name} の一部: ${count} セクタ中 ${place} 番目`,
    missingSquare: (t, s, name, place, count) => `トラック ${t}: C ${s.c} H ${s.h} R ${s.r} N ${s.n} はディスクにありません。${name} の ${count} セクタ中 ${place} 番目です。`,
    trackFindings: 'トラック',
    showBytes: 'バイトを表示',
    recordAt: (header, data) => `ヘッダはファイルの ${num(header)} バイト目 (0x${header.toString(16)})、データは ${num(data)} バイト目 (0x${data.toString(16)})`,
    rawHeader: '格納どおりのヘッダ', previousRecord: '前のレコード', nextRecord: '次のレコード',
    textAs: '文字の列', textAscii: 'ASCII と半角カナ', textSjis: 'シフト JIS',
    sectorTitle: (t, c, h, r, n) => `トラック ${t}、セクタ C ${c} H ${h} R ${r} N ${n} のバイト`,
    recordTitle: (t, i, nth, c, h, r, n) => `トラック ${t} のレコード ${i + 1} (ID C ${c} H ${h} R ${r} N ${n} の ${nth} 番目) のバイト`,
    noBytes: 'このセクタには読めるバイトがありません。',
    downloadSector: 'このセクタをダウンロード',
    downloadTrack: 'このトラックのデータを格納どおりにダウンロード',
    licence: 'MIT ライセンス',
    footer: 'このページはプログラムの C++ コードを WebAssembly にしてワーカーで動かします。イメージはどこにも送られません。',
    unformattedRow: '未フォーマット',
    restAbsent: (a, b) => `トラック ${a}〜${b}: なし`,
    fsTitle: 'ファイルシステムのファイル',
    fsSystem: (title, entries, free) => `${title}: ディレクトリの項目 ${num(entries)} 個${free === null ? '' : `、空き ${num(free)} バイト`}。`,
    noFileSystem: 'このディスクには認識できるファイルシステムがありません。',
    fsEvidence: '認識の根拠',
    fsFindings: 'ファイルシステムの所見',
    fsCaption: (i, title) => `ディスク ${i + 1}: ${title} ファイルシステムのファイル (ディレクトリごと)`,
    fsColumns: ['名前', '種類と属性', 'サイズ', 'アドレスまたは日付', '所見', '地図上', 'ダウンロード'],
    rootDirectory: 'ルートディレクトリ',
    inDirectory: (path) => `ディレクトリ ${path}`,
    flagWords: { readOnly: '読み出し専用', hidden: '隠し', system: 'システム', archive: 'アーカイブ', volumeLabel: 'ボリュームラベル', protected: '保護' },
    deletedEntry: '削除済み', directoryEntry: 'ディレクトリ',
    fileSize: (size, from) => `${num(size)} バイト (${from === 'sectors' ? 'セクタから' : 'ディレクトリから'})`,
    incomplete: (got) => `不完全: ${num(got)} バイトを読み取り`,
    loadAt: (a) => `ロード 0x${a.toString(16).padStart(4, '0')}`,
    execAt: (a) => `実行 0x${a.toString(16).padStart(4, '0')}`,
    downloadAllFiles: 'すべてのファイルを ZIP でダウンロード',
    theFiles: 'ディスクのファイル',
    theFileSystem: 'ファイルシステム',
    sayMarked: (name, n) => `${name} を示しました: 地図上の ${num(n)} セクタを囲みます`,
    sayUnmarked: (name) => `${name} の表示をやめました`,
  },
};

// One way of writing a number for each language, made once, as the
// first use of a locale's rules is slow: 29,440 everywhere.
const numberFormats = { en: new Intl.NumberFormat('en'), ja: new Intl.NumberFormat('ja') };

function num(n) {
  return numberFormats[state.language].format(n);
}

function hex2(value) {
  return value.toString(16).padStart(2, '0');
}

// 1st, 2nd, 3rd, 4th, ..., 11th, 12th, 13th, ..., 21st.
function ordinal(n) {
  const teen = Math.floor(n / 10) % 10 === 1;
  return `${n}${(!teen && ['th', 'st', 'nd', 'rd'][n % 10]) || 'th'}`;
}

// The findings, worded from the table the program hands over: a finding's
// row is named by its code and what it is about. The templates: {name} a
// number, {name:x2} 0x and two hex digits at least, {name:s} "s" unless the
// value is 1, {name|A|B|...} the alternative the value picks, the last for
// any value past it.
function findingRowOf(finding) {
  const rows = state.findingTable ?? [];
  return rows.find((row) => row.code === finding.code && row.about === finding.about)
    ?? rows.find((row) => row.code === finding.code) ?? null;
}

function fill(template, params) {
  return template.replace(/\{(\w+)\|((?:[^{}]|\{[^{}]*\})*)\}|\{(\w+)(?::(\w+))?\}/g, (all, choice, alternatives, name, form) => {
    if (choice) {
      const list = alternatives.split('|');
      return fill(list[Math.min(params[choice] ?? 0, list.length - 1)], params);
    }
    const value = params[name] ?? 0;
    if (form === 'x2') return `0x${hex2(value)}`;
    if (form === 's') return value === 1 ? '' : 's';
    return num(value);
  });
}

// A record's data mark and density, as the survey says them: the format's
// values by name, any other byte as it is.
function markOf(record) {
  return record.deletedMark ? 'deleted' : record.dataMark ? 'data' : record.deleted;
}
function densityOf(record) {
  return record.singleDensity ? 'single' : record.doubleDensity ? 'double' : record.density;
}

// A finding's words in the page's language.
function said(finding) {
  const row = findingRowOf(finding);
  return row ? fill(row[state.language] ?? row.en, finding.params ?? {}) : finding.code;
}

// What a count of findings of the row is called.
function findingTitle(row) {
  return state.language === 'ja' ? row.jaTitle : row.enTitle;
}

function t(key, ...args) {
  const word = words[state.language][key] ?? words.en[key];
  return typeof word === 'function' ? word(...args) : word;
}
