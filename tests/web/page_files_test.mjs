// The page's own file handling, in Node: the shipped files as pack.py packs
// them and the page unpacks them, the player's zip, and the names the page
// accepts. Exit status 0 when every check holds.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { crc32, playersFile, unpackFiles, validName, zipFiles } from '../../platform/web/page/kxfiles.js';

const here = path.dirname(fileURLToPath(import.meta.url));
const pack = path.join(here, '../../tools/web/pack.py');
const tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'kx-page-files-'));
let failed = 0;

function check(name, fn) {
  try {
    fn();
    console.log(`ok   ${name}`);
  } catch (e) {
    failed += 1;
    console.log(`FAIL ${name}: ${e.message}`);
  }
}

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
                 ['KX-BEST.TXT', true], ['kx-world.inf', true], ['KX-XDATA.TXT', true],
                 ['KXloader.dat', false], ['KXBOWLS.INI', false], ['kxswad.kxb', false], ['KX-SCN01.BMP', false],
                 ['KXMENU.TMP', true], ['KXMENU.BAD', true],
                 ['.KXMENU.CFG.abc123.tmp', false], ['a/KXMENU.CFG', false], ['..', false]];
  for (const [name, ok] of cases) assert.equal(playersFile(name, shipped), ok, JSON.stringify(name));
});

fs.rmSync(tmp, { recursive: true, force: true });
process.exit(failed ? 1 : 0);
