// The images the page's tests open, built byte by byte or by the native
// tests/make_image, into a folder of the run's own.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';

// ---- Images --------------------------------------------------------------------

export const images = {};

export function le32(bytes, at, value) {
  bytes[at] = value & 0xff;
  bytes[at + 1] = (value >>> 8) & 0xff;
  bytes[at + 2] = (value >>> 16) & 0xff;
  bytes[at + 3] = (value >>> 24) & 0xff;
}

// A disk written byte by byte: tracks of `sectors` records of 128 << n
// bytes each, C = track >> 1, H = track & 1; a count of 0 for an
// unformatted track.
export function disk({ name = '', media = 0, tracks = 0, sectors = 16, n = 1, unformatted = false }) {
  const length = unformatted ? 0 : 128 << n;
  const perTrack = unformatted ? 16 : sectors * (16 + length);
  const bytes = new Uint8Array(0x2b0 + tracks * perTrack);
  new TextEncoder().encodeInto(name, bytes);
  bytes[0x1b] = media;
  le32(bytes, 0x1c, bytes.length);
  for (let track = 0; track < tracks; ++track) {
    const start = 0x2b0 + track * perTrack;
    le32(bytes, 0x20 + 4 * track, start);
    for (let s = 0; s < (unformatted ? 1 : sectors); ++s) {
      const at = start + s * (16 + length);
      bytes.set([track >> 1, track & 1, s + 1, n, unformatted ? 0 : sectors, 0], at);
      bytes[at + 14] = length & 0xff;
      bytes[at + 15] = length >> 8;
      for (let i = 0; i < length; ++i) bytes[at + 16 + i] = (track * 31 + s * 7 + i) & 0xff;
    }
  }
  return bytes;
}

// A FAT12 disk as PC-98 and Human68k lay out a 2HD disk: 77 cylinders of
// 2 sides of 8 sectors of 1,024 bytes, one reserved sector (the boot
// sector, with the parameters), two FATs of 2 sectors, a root of 192
// entries in 6 sectors, then the clusters of one sector from cluster 2.
// Logical sector s is record s % 8 + 1 of D88 track s / 8. `tree` lists
// the root's entries: { name: 'HELLO', ext: 'TXT', data } for a file,
// { name, files: [...] } for a directory, with attributes, a date
// ([y, m, d, h, min, s]), deleted, or a size other than the data's as a
// case needs; each one's clusters the next free ones. Gives the disk and
// where each file's clusters went (by path).
export function fat12Disk(tree, { name = 'FAT12' } = {}) {
  const bytes = disk({ name, media: 0x20, tracks: 154, sectors: 8, n: 3 });
  const sectorAt = (s) => 0x2b0 + (s >> 3) * 8 * 1040 + (s & 7) * 1040 + 16;
  for (let s = 0; s < 1232; ++s) bytes.fill(0, sectorAt(s), sectorAt(s) + 1024);
  const le16 = (at, v) => { bytes[at] = v & 0xff; bytes[at + 1] = v >> 8; };
  const boot = sectorAt(0);
  bytes.set([0xeb, 0x3c, 0x90, ...Buffer.from('WEXELTST')], boot);
  le16(boot + 11, 1024);
  bytes[boot + 13] = 1;
  le16(boot + 14, 1);
  bytes[boot + 16] = 2;
  le16(boot + 17, 192);
  le16(boot + 19, 1232);
  bytes[boot + 21] = 0xfe;
  le16(boot + 22, 2);
  le16(boot + 24, 8);
  le16(boot + 26, 2);
  const fat = new Uint16Array(1223);
  fat[0] = 0xffe;
  fat[1] = 0xfff;
  let next = 2;
  const clusterAt = (c) => sectorAt(11 + c - 2);
  const placed = {};
  // A chain of `count` clusters; the first, or 0 for none.
  const chain = (count) => {
    const first = count > 0 ? next : 0;
    for (let i = 0; i < count; ++i, ++next) fat[next] = i === count - 1 ? 0xfff : next + 1;
    return first;
  };
  const put = (first, data) => {
    for (let at = 0, c = first; at < data.length; at += 1024, c = fat[c]) bytes.set(data.subarray(at, at + 1024), clusterAt(c));
  };
  const entry = (at, e, first, size) => {
    const field = `${e.name.padEnd(8)}${(e.ext ?? '').padEnd(3)}`;
    for (let i = 0; i < 11; ++i) bytes[at + i] = field.charCodeAt(i);
    if (e.deleted) bytes[at] = 0xe5;
    bytes[at + 11] = e.attributes ?? (e.files ? 0x10 : 0x20);
    const [y, mo, d, h, mi, sec] = e.date ?? [1995, 6, 15, 12, 30, 10];
    le16(at + 22, (h << 11) | (mi << 5) | (sec >> 1));
    le16(at + 24, ((y - 1980) << 9) | (mo << 5) | d);
    le16(at + 26, first);
    le32(bytes, at + 28, size);
  };
  const fill = (at, entries, path, self, parent) => {
    entries.forEach((e, i) => {
      const where = at(i);
      const full = `${path}${e.name}${e.ext ? `.${e.ext}` : ''}`;
      if (e.files) {
        const first = chain(Math.ceil((e.files.length + 2) * 32 / 1024));
        entry(where, e, first, 0);
        const inside = (k) => { let c = first; for (let j = 0; j < k >> 5; ++j) c = fat[c]; return clusterAt(c) + (k & 31) * 32; };
        entry(inside(0), { name: '.', attributes: 0x10 }, first, 0);
        entry(inside(1), { name: '..', attributes: 0x10 }, self, 0);
        fill((k) => inside(k + 2), e.files, `${full}/`, first, self);
      } else {
        const data = e.data ?? new Uint8Array(0);
        const first = chain(Math.ceil(data.length / 1024));
        put(first, data);
        entry(where, e, first, e.size ?? data.length);
        placed[full] = { first, clusters: Math.ceil(data.length / 1024) };
        // A deleted file's clusters are free again.
        if (e.deleted) for (let c = first; c >= 2 && c < 0xff8;) { const n = fat[c]; fat[c] = 0; c = n; }
      }
    });
  };
  fill((i) => sectorAt(5) + i * 32, tree, '', 0, 0);
  for (const copy of [1, 3]) {
    for (let c = 0; c < fat.length; ++c) {
      const at = sectorAt(copy) + Math.floor(c * 3 / 2);
      const v = fat[c];
      const s = at - sectorAt(copy) >= 1024 ? sectorAt(copy + 1) + (at - sectorAt(copy) - 1024) : at;
      const s1 = at + 1 - sectorAt(copy) >= 1024 ? sectorAt(copy + 1) + (at + 1 - sectorAt(copy) - 1024) : at + 1;
      if (c % 2 === 0) {
        bytes[s] = v & 0xff;
        bytes[s1] = (bytes[s1] & 0xf0) | (v >> 8);
      } else {
        bytes[s] = (bytes[s] & 0x0f) | ((v & 0xf) << 4);
        bytes[s1] = v >> 4;
      }
    }
  }
  return { bytes, placed, sectorOf: (c) => ({ track: (11 + c - 2) >> 3, r: ((11 + c - 2) & 7) + 1 }) };
}

// Bytes that tell one file from another: `seed` a file's own.
export function pattern(length, seed) {
  return Uint8Array.from({ length }, (_, i) => (i * 7 + seed * 13 + (i >> 8)) & 0xff);
}

export function makeImages(work, native) {
  const write = (name, bytes) => {
    images[name] = path.join(work, `${name}.d88`);
    fs.writeFileSync(images[name], bytes);
  };
  images.whole = path.join(work, 'whole.d88');
  images.damaged = path.join(work, 'damaged.d88');
  execFileSync(path.join(native, 'tests', 'make_image'), [images.whole]);
  execFileSync(path.join(native, 'tests', 'make_image'), ['--damaged', images.damaged]);
  const other = fs.readFileSync(images.whole);
  other[0x2b0 + 16 + 1] ^= 0x20; // the signature's first letter
  write('other', other);
  write('empty', new Uint8Array(0));
  write('text', Buffer.from('These are notes, not a disk image.\n'.repeat(150)));
  write('hd', disk({ name: 'HD DISK', media: 0x20, tracks: 4, sectors: 8, n: 3 }));
  write('unformatted', disk({ name: 'BLANK', tracks: 4, unformatted: true }));
  write('two', Buffer.concat([disk({ name: 'FIRST', tracks: 2 }), disk({ name: '', media: 0x10, tracks: 3 })]));
  // CRC errors on three tracks, a deleted-data mark, and a repeated ID:
  // sector 12 of track 3 has the ID of its sector 4 (R 4), and bytes of
  // its own.
  const flawed = disk({ name: 'FLAWED', tracks: 4 });
  flawed[recordAt(0, 2) + 7] = 0x10;
  flawed[recordAt(1, 1) + 8] = 0xb0;
  flawed[recordAt(2, 4) + 8] = 0xb0;
  flawed[recordAt(3, 8) + 8] = 0xa0;
  flawed[recordAt(3, 11) + 2] = 4;
  write('flawed', flawed);
  // The Wexel image with CRC errors on three tracks, a deleted-data mark,
  // a repeated ID (R 4 again as sector 12 of track 3, so that the file
  // needing R 12 there finds it missing), and the table entry of track 80
  // at the disk's end: a track of findings and no squares.
  const problems = fs.readFileSync(images.whole);
  problems[recordAt(0, 2) + 7] = 0x10;
  problems[recordAt(1, 1) + 8] = 0xb0;
  problems[recordAt(2, 4) + 8] = 0xb0;
  problems[recordAt(3, 8) + 8] = 0xa0;
  problems[recordAt(3, 11) + 2] = 4;
  le32(problems, 0x20 + 4 * 80, problems.length);
  write('problems', problems);
  // Text in the boot sector: ASCII, half-width katakana (ｱｲｳ), and 漢字 in
  // Shift-JIS.
  const kana = disk({ name: 'KANA', tracks: 2 });
  kana.set([0x41, 0x42, 0x43, 0xb1, 0xb2, 0xb3, 0x8a, 0xbf, 0x8e, 0x9a], recordAt(0, 0) + 16);
  write('kana', kana);
  // 200 disks of 960 bytes: 64 are listed, and 136 * 960 bytes follow them.
  write('many', Buffer.concat(Array.from({ length: 200 }, () => disk({ name: 'MANY', tracks: 1, sectors: 1 }))));
  // A disk, then a header whose size of 0 leads back to itself: the scan
  // takes it 63 times.
  write('looping', Buffer.concat([disk({ name: 'FIRST', tracks: 1, sectors: 1 }), new Uint8Array(0x2b0)]));
  // Single-density sectors whose side-1 IDs carry H 0, as on a Sharp
  // MZ-80K disk: every record a note, each of track 1 an ID of track 0.
  const mz = disk({ name: 'MZ', tracks: 2 });
  for (let track = 0; track < 2; ++track) {
    for (let s = 0; s < 16; ++s) {
      mz[recordAt(track, s) + 1] = 0;
      mz[recordAt(track, s) + 6] = 0x40;
    }
  }
  write('mz', mz);
  // The Wexel image under a long name with no place to break it.
  write('a-long-image-name-with-no-break-in-it-anywhere-at-all-x1', fs.readFileSync(images.whole));
  images.long = images['a-long-image-name-with-no-break-in-it-anywhere-at-all-x1'];
  // Two disks with a problem each: a deleted mark on disk 1's track 1, a
  // CRC error on disk 2's track 0.
  const first = disk({ name: 'ONE', tracks: 2 });
  first[recordAt(1, 3) + 7] = 0x10;
  const second = disk({ name: 'TWO', tracks: 2 });
  second[recordAt(0, 5) + 8] = 0xb0;
  write('pair', Buffer.concat([first, second]));
  // 150 disks of 40 tracks, each with a deleted mark on its track 2: 64
  // are listed, each with its problem.
  // A FAT12 disk: files in the root and in a directory, one read-only,
  // one deleted, and one whose directory says 5,000 bytes where its chain
  // holds one cluster.
  const fat = fat12Disk([
    { name: 'HELLO', ext: 'TXT', data: pattern(3000, 1), date: [1996, 4, 1, 9, 15, 20] },
    { name: 'GAMES', files: [
      { name: 'START', ext: 'BAT', data: pattern(100, 2) },
      { name: 'TOOLS', files: [{ name: 'DEEP', ext: 'BIN', data: pattern(2048, 3) }] },
    ] },
    { name: 'README', ext: 'DOC', data: pattern(1500, 4), attributes: 0x21 },
    { name: 'OLD', ext: 'TXT', data: pattern(500, 5), deleted: true },
    { name: 'BROKEN', ext: 'DAT', data: pattern(1024, 6), size: 5000 },
    { name: 'EMPTY', ext: '' },
  ], { name: 'FILES' });
  write('fat12', fat.bytes);
  images.fat12Layout = fat;
  // A disk with no file system, then the FAT12 disk.
  write('fat12pair', Buffer.concat([disk({ name: 'BLANK', tracks: 4, unformatted: true }), fat.bytes]));
  // A FAT12 disk of 300 files in one directory, for the benchmark.
  write('fat12many', fat12Disk([{ name: 'MANY', files: Array.from({ length: 300 }, (_, i) => (
    { name: `F${String(i).padStart(4, '0')}`, ext: 'TXT', data: pattern(100 + i, i) })) }]).bytes);
  write('many150', Buffer.concat(Array.from({ length: 150 }, (_, i) => {
    const d = disk({ name: `DISK${i + 1}`, tracks: 40 });
    d[recordAt(2, i % 16) + 7] = 0x10;
    return d;
  })));
}

// Where record `s` (0-based) of `track` lies in a disk() of 16 sectors of
// 256 bytes to the track.
export function recordAt(track, s) {
  return 0x2b0 + track * 16 * 272 + s * 272;
}

