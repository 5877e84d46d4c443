// The page's own file handling, in Node: the shipped files as pack.py packs
// them and the page unpacks them, the player's zip, and the names the page
// accepts. Exit status 0 when every check holds.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import zlib from 'node:zlib';
import { crc32, MAX_FILE, playersFile, readPlayersZip, unpackFiles, validName, worldFileProblem, zipFiles }
  from '../../platform/web/page/kxfiles.js';
import { makeChecks } from './harness.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const pack = path.join(here, '../../tools/web/pack.py');
const tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'kx-page-files-'));
const { check, failures } = makeChecks();

check('pack.py packs a dist folder that the page unpacks as it was', () => {
  const dist = path.join(tmp, 'dist');
  fs.mkdirSync(dist);
  const files = { 'KXBOWLS.INI': 'ini\r\n', 'KX-SCN01.BMP': Buffer.from([0, 1, 2, 255]), 'empty.txt': '' };
  for (const [n, d] of Object.entries(files)) fs.writeFileSync(path.join(dist, n), d);
  // What a dist folder also holds, which the page must not ship.
  fs.writeFileSync(path.join(dist, 'kxbowls'), 'program');
  fs.chmodSync(path.join(dist, 'kxbowls'), 0o755);
  fs.writeFileSync(path.join(dist, '.KXMENU.CFG.abc123.tmp'), 'half');
  fs.writeFileSync(path.join(dist, 'KXMENU.TMP'), 'hand-off');
  const out = path.join(tmp, 'shipped.bin');
  execFileSync('python3', [pack, dist, out]);
  const got = Object.fromEntries(unpackFiles(new Uint8Array(fs.readFileSync(out))));
  assert.deepEqual(Object.keys(got).sort(), Object.keys(files).sort());
  for (const [n, d] of Object.entries(files)) assert.deepEqual(Buffer.from(got[n]), Buffer.from(d), n);
});

check('pack.py refuses a folder that is no built dist', () => {
  const empty = path.join(tmp, 'empty');
  fs.mkdirSync(empty);
  assert.throws(() => execFileSync('python3', [pack, empty, path.join(tmp, 'x.bin')], { stdio: 'pipe' }));
  assert.equal(fs.existsSync(path.join(tmp, 'x.bin')), false);
});

check('damaged shipped files are refused, never read past their end', () => {
  const good = new Uint8Array(fs.readFileSync(path.join(tmp, 'shipped.bin')));
  const cases = [
    ['cut short', good.slice(0, good.length - 1)],
    ['no header', good.slice(0, 6)],
    ['a name past the end', Uint8Array.from([...good.slice(0, 8), 255, 255, 0, 0])],
    ['bytes after the last file', Uint8Array.from([...good, 0])],
    ['a name with a folder', (() => {
      const b = Buffer.from('KXF1\x01\x00\x00\x00\x05\x00\x00\x00../ab\x00\x00\x00\x00', 'latin1');
      return new Uint8Array(b);
    })()],
  ];
  for (const [what, bytes] of cases) assert.throws(() => unpackFiles(bytes), /damaged/, what);
});

check('the zip of the player\'s files opens with the standard tools and holds them whole', () => {
  const files = [['KXMENU.CFG', new Uint8Array([1, 2, 3, 13, 10])], ['kx-world.txt', new TextEncoder().encode('A,B\r\n')]];
  const zip = path.join(tmp, 'files.zip');
  fs.writeFileSync(zip, zipFiles(files, new Date(2026, 11, 25, 12, 30, 10)));
  const listing = execFileSync('python3', ['-c', `
import sys, zipfile
z = zipfile.ZipFile(sys.argv[1])
assert z.testzip() is None
for i in z.infolist():
    print(i.filename, i.file_size, list(z.read(i))[:8], i.date_time)
`, zip]).toString().trim().split('\n');
  assert.deepEqual(listing, [
    'KXMENU.CFG 5 [1, 2, 3, 13, 10] (2026, 12, 25, 12, 30, 10)',
    'kx-world.txt 5 [65, 44, 66, 13, 10] (2026, 12, 25, 12, 30, 10)',
  ]);
});

check('crc32 is the zip one', () => {
  assert.equal(crc32(new TextEncoder().encode('123456789')), 0xCBF43926);
  assert.equal(crc32(new Uint8Array(0)), 0);
});

check('only plain names of the game folder are stored', () => {
  const cases = [['KXMENU.CFG', true], ['kx-world.inf', true], ['', false], ['a/b', false],
                 ['..', false], ['.', false], ['a\\b', false], ['x\0y', false], ['n'.repeat(65), false]];
  for (const [name, ok] of cases) assert.equal(validName(name), ok, JSON.stringify(name));
});

check('the player\'s own files and what is not shipped are kept, shipped files never', () => {
  const shipped = new Set(['kxmenu.cfg', 'kxplayer.id', 'kx-world.txt', 'kxloader.dat', 'kxbowls.ini', 'kxswad.kxb',
                           'kx-scn01.bmp']);
  const cases = [['KXMENU.CFG', true], ['kxmenu.cfg', true], ['KXPLAYER.ID', true], ['kx-world.txt', true],
                 ['KX-BEST.TXT', true], ['kx-world.inf', true], ['KX-XDATA.TXT', true], ['kxlesson.dat', true],
                 ['KXloader.dat', false], ['KXBOWLS.INI', false], ['kxswad.kxb', false], ['KX-SCN01.BMP', false],
                 ['KXMENU.TMP', true], ['KXMENU.BAD', true], ['KX-STATS.TXT', true], ['kx-format.txt', true],
                 ['.KXMENU.CFG.abc123.tmp', false], ['a/KXMENU.CFG', false], ['..', false]];
  for (const [name, ok] of cases) assert.equal(playersFile(name, shipped), ok, JSON.stringify(name));
});

// A zip made here entry by entry, so that each can be wrong in one way:
// {name, data, method (0 stored, 8 deflated), and any of crc, size, packed
// (the bytes stored), flags, localName}.
function makeZip(entries) {
  const parts = [];
  const central = [];
  let offset = 0;
  for (const e of entries) {
    const data = Buffer.from(e.data);
    const method = e.method ?? 0;
    const packed = Buffer.from(e.packed ?? (method === 8 ? zlib.deflateRawSync(data) : data));
    const name = Buffer.from(e.name, 'latin1');
    const localName = Buffer.from(e.localName ?? e.name, 'latin1');
    const crc = e.crc ?? crc32(new Uint8Array(data));
    const size = e.size ?? data.length;
    const local = Buffer.alloc(30);
    local.writeUInt32LE(0x04034b50, 0);
    local.writeUInt16LE(20, 4);
    local.writeUInt16LE(e.flags ?? 0, 6);
    local.writeUInt16LE(method, 8);
    local.writeUInt32LE(crc, 14);
    local.writeUInt32LE(packed.length, 18);
    local.writeUInt32LE(size, 22);
    local.writeUInt16LE(localName.length, 26);
    parts.push(local, localName, packed);
    const dir = Buffer.alloc(46);
    dir.writeUInt32LE(0x02014b50, 0);
    dir.writeUInt16LE(20, 4);
    dir.writeUInt16LE(20, 6);
    dir.writeUInt16LE(e.flags ?? 0, 8);
    dir.writeUInt16LE(method, 10);
    dir.writeUInt32LE(crc, 16);
    dir.writeUInt32LE(packed.length, 20);
    dir.writeUInt32LE(size, 24);
    dir.writeUInt16LE(name.length, 28);
    dir.writeUInt32LE(offset, 42);
    central.push(dir, name);
    offset += 30 + localName.length + packed.length;
  }
  const dirBytes = Buffer.concat(central);
  const end = Buffer.alloc(22);
  end.writeUInt32LE(0x06054b50, 0);
  end.writeUInt16LE(entries.length, 8);
  end.writeUInt16LE(entries.length, 10);
  end.writeUInt32LE(dirBytes.length, 12);
  end.writeUInt32LE(offset, 16);
  return new Uint8Array(Buffer.concat([...parts, dirBytes, end]));
}
const text = (t) => new Uint8Array(Buffer.from(t, 'latin1'));
const settings = text('1,2,3\r\n'.repeat(30));
const world = text('"HEADER, of the list"\r\n' + Array.from({ length: 9 }, (_, i) =>
  `${i + 1},"Player ${i}","Land, far",${(1000 - i * 50.5).toFixed(1)}\r\n`).join(''));

await check('a zip of the player\'s files reads back whole, stored or deflated', async () => {
  const files = [['KXMENU.CFG', settings], ['kx-world.inf', world], ['KXMENU.TMP', text('1,2\r\n3\r\n')],
                 ['kxplayer.id', new Uint8Array(0)]];
  assert.deepEqual(await readPlayersZip(zipFiles(files)), files);
  const deflated = makeZip(files.map(([name, data]) => ({ name, data, method: 8 })));
  assert.deepEqual(await readPlayersZip(deflated), files);
  // A zip that Python's zipfile makes, deflated, with a comment.
  const zip = path.join(tmp, 'py.zip');
  execFileSync('python3', ['-c', `
import sys, zipfile
with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:
    z.writestr('KX-XDATA.TXT', 'SCORES\\r\\n' * 500)
    z.comment = b'made elsewhere'
`, zip]);
  assert.deepEqual(await readPlayersZip(new Uint8Array(fs.readFileSync(zip))),
                   [['KX-XDATA.TXT', text('SCORES\r\n'.repeat(500))]]);
});

await check('a zip that is wrong in any one way is refused with its reason', async () => {
  const good = { name: 'KXMENU.CFG', data: settings };
  const big = new Uint8Array(MAX_FILE + 1);
  const cases = [
    ['a wrong CRC-32', [{ ...good, crc: 12345 }], /KXMENU\.CFG in the zip is damaged \(its CRC-32 is wrong\)/],
    ['a deflated entry with a wrong CRC-32', [{ ...good, method: 8, crc: 1 }], /CRC-32 is wrong/],
    ['an unknown name', [good, { name: 'evil.exe', data: [1] }], /holds evil\.exe, which is none of your files/],
    ['a shipped file', [{ name: 'KXBOWLS.INI', data: [1] }], /none of your files/],
    ['a folder', [{ name: 'saves/', data: [] }], /holds a folder/],
    ['a path', [{ name: '../KXMENU.CFG', data: [1] }], /in a folder/],
    ['a Windows path', [{ name: 'a\\KXMENU.CFG', data: [1] }], /in a folder/],
    ['a name twice, in two cases', [good, { ...good, name: 'kxmenu.cfg' }], /twice/],
    ['a name that is no text', [{ name: 'KXMENU\x01CFG', data: [1] }], /not plain text/],
    ['an encrypted entry', [{ ...good, flags: 1 }], /encrypted/],
    ['another compression', [{ ...good, method: 12 }], /compressed in a way/],
    ['a stored entry larger than its size', [{ ...good, size: 3 }], /sizes differ/],
    ['a deflated entry that unpacks past its size', [{ ...good, method: 8, size: 10 }], /does not unpack to its size/],
    ['a deflated entry short of its size', [{ ...good, method: 8, size: settings.length + 1 }], /does not unpack/],
    ['deflated bytes that are garbage', [{ ...good, method: 8, packed: [0xff, 0xff, 0xff, 0x12, 0x34] }], /does not unpack/],
    ['an entry too large', [{ name: 'KX-XDATA.TXT', data: big }], /too large/],
    ['a local header of another name', [{ ...good, localName: 'KXMENU.BAD' }], /two names differ/],
    ['no entries', [], /holds no files/],
  ];
  for (const [what, entries, reason] of cases) {
    await assert.rejects(readPlayersZip(makeZip(entries)), reason, what);
  }
  const whole = makeZip([good]);
  const raw = [
    ['not a zip', world, /not a zip/],
    ['a zip cut short', whole.slice(0, whole.length - 30), /not a zip/],
    ['a zip whose list lies past its end', (() => {
      const b = Buffer.from(whole);
      b.writeUInt32LE(b.length, b.length - 6);
      return new Uint8Array(b);
    })(), /damaged/],
    ['too many entries', makeZip(Array.from({ length: 13 }, (_, i) => ({ name: ['KXMENU.CFG', 'KXPLAYER.ID',
      'kx-world.txt', 'kx-best.txt', 'kx-world.inf', 'KX-XDATA.TXT', 'KXLESSON.DAT', 'kx-stats.txt', 'kx-format.txt',
      'KXMENU.TMP', 'KXMENU.BAD', 'kx-stats.bad', 'kxmenu.cfg'][i], data: [i] }))), /more than the game keeps/],
  ];
  for (const [what, bytes, reason] of raw) await assert.rejects(readPlayersZip(bytes), reason, what);
});

await check('no content of a zip crashes or hangs its reader', async () => {
  const base = makeZip([{ name: 'KXMENU.CFG', data: settings, method: 8 }, { name: 'kx-world.inf', data: world }]);
  let seed = 7;
  const random = () => (seed = (seed * 1103515245 + 12345) >>> 0) / 2 ** 32;
  let refused = 0;
  for (let round = 0; round < 3000; ++round) {
    const bytes = base.slice();
    for (let k = 1 + Math.floor(random() * 4); k > 0; --k) bytes[Math.floor(random() * bytes.length)] = random() * 256;
    try {
      const files = await readPlayersZip(bytes);
      for (const [, data] of files) assert.ok(data.length <= MAX_FILE);
    } catch (e) {
      assert.ok(e instanceof Error && typeof e.message === 'string' && e.message.length > 0, String(e));
      refused += 1;
    }
  }
  assert.ok(refused > 0, 'no damaged zip was refused');
});

await check('a world file is taken as kxmenu reads one, anything else refused with its reason', () => {
  const good = [
    ['quoted records, CR LF', world],
    ['plain items, LF ends, a DOS end mark', text('Header\n' + '1,Ann Lee,Wales,12.5\n'.repeat(9) + '\x1a')],
    ['records on one line, blanks and exponents', text('H,' + '+1 , "A" , "B" , 1.5E+2 ,'.repeat(9))],
    ['the PC\'s arrows in a name', text('H\r\n' + '1,"A\x18\x19","B",5\r\n'.repeat(9))],
    ['notes after the records', text(Buffer.from(world).toString('latin1') + 'sent by a friend\r\n')],
  ];
  for (const [what, bytes] of good) assert.equal(worldFileProblem(bytes), null, what);
  const bad = [
    ['an empty file', new Uint8Array(0), /empty/],
    ['a zip', makeZip([{ name: 'kx-world.inf', data: world }]), /is a zip/],
    ['binary bytes', Uint8Array.from([...world.slice(0, 20), 0, 1, 2]), /not a text file/],
    ['eight records', text('H\r\n' + '1,"A","B",5\r\n'.repeat(8)), /holds 8 of the 9 records/],
    ['only a header', text('just a line\r\n'), /holds 0 of the 9/],
    ['a rating that is no number', text('H\r\n' + '1,"A","B",5\r\n'.repeat(4) + '5,"A","B",lots\r\n' +
      '1,"A","B",5\r\n'.repeat(4)), /record 5 \(A, B\) has no rating/],
    ['a negative rating', text('H\r\n' + '1,"A","B",-5\r\n'.repeat(9)), /record 1 .* has no rating/],
    ['a record without its number', text('H\r\n' + 'x,"A","B",5\r\n'.repeat(9)), /record 1 does not start with a number/],
    ['too large', new Uint8Array(MAX_FILE + 1).fill(65), /too large/],
  ];
  for (const [what, bytes, reason] of bad) assert.match(worldFileProblem(bytes) ?? 'taken', reason, what);
});

fs.rmSync(tmp, { recursive: true, force: true });
process.exit(failures() ? 1 : 0);
