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

