// What the page keeps in the browser and who may change it, in headless
// Chromium: the kept record holds the player's files only (a kept copy or
// removal of a shipped file never reaches the programs), a record that
// cannot be read is set aside and offered for download, and a second tab
// of the same browser changes nothing kept.
//   node tests/web/page_kept_test.mjs BUILD/web
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { servePage } from '../../tools/web/pageserver.mjs';
import { chromiumOrExit, done, makeChecks, pageFolder, running, snapshots } from './harness.mjs';
import { playersFile, unpackFiles } from '../../platform/web/page/kxfiles.js';

const folder = pageFolder(process.argv, 'page_kept');
const chromium = chromiumOrExit('page_kept');
const shipped = new Map(unpackFiles(new Uint8Array(fs.readFileSync(path.join(folder, 'shipped.bin')))));

const start = 'wait 5\nkey space\nwaitfor Press [ F1 ]\n';
const scripts = {
  // The end score set to 5 in the settings editor and saved, then the game's exit.
  save: `${start}key f2\nwaitfor GAME-SETTINGS\nkey down\nkey enter\nwait 5\ntype 5\nkey enter\nwait 5\n` +
        'key space\nkey enter\nwait 30\nkey esc\nwait 30\nkey space\nwait 100\n',
  // The settings the game starts with, as the editor shows them.
  settings: `${start}key f2\nwaitfor GAME-SETTINGS\nsnap settings\nkey esc\nwait 20\n`,
  idle: `${start}wait 20\n`,
};
const dir = fs.mkdtempSync(path.join(folder, 'kept-'));
for (const [name, text] of Object.entries(scripts)) fs.writeFileSync(path.join(dir, `${name}.keys`), text);
const scripted = (name, query = '') => `index.html?video=none&clock=virtual&seed=1&${query}keys=${path.basename(dir)}/${name}.keys`;

const server = await servePage(folder);
const browser = await chromium.launch();
// A download is caught where the page starts it: its name and bytes.
function catchDownloads() {
  window.caughtDownloads = [];
  const click = HTMLAnchorElement.prototype.click;
  HTMLAnchorElement.prototype.click = function () {
    if (!this.download) return click.call(this);
    window.caughtDownloads.push(fetch(this.href).then((r) => r.arrayBuffer())
      .then((b) => ({ name: this.download, bytes: Array.from(new Uint8Array(b)) })));
  };
}
// Each check has a browser profile of its own (its tabs share the kept
// files and the one-game lock, as a player's tabs do).
const { check, failures } = makeChecks(browser, { initScript: catchDownloads, perPage: false });
const statusOf = (page) => page.textContent('#status');
// The status line once it has changed from what it said before.
async function newStatus(page, before) {
  await page.waitForFunction((b) => document.getElementById('status').textContent !== b, before, { timeout: 20000 });
  return statusOf(page);
}

// Everything in the page's store, as plain data: {key: {name: [bytes] | null | other}}.
function keptAll(page) {
  return page.evaluate(() => new Promise((resolve, reject) => {
    const r = indexedDB.open('kx-bowls', 1);
    r.onerror = () => reject(r.error);
    r.onsuccess = () => {
      const store = r.result.transaction('folder').objectStore('folder');
      const out = {};
      const plain = (v) => (v instanceof Uint8Array ? Array.from(v) : v === null ? null : { other: JSON.stringify(v) });
      const keys = store.getAllKeys();
      keys.onsuccess = () => {
        let left = keys.result.length;
        if (left === 0) resolve(out);
        for (const key of keys.result) {
          const g = store.get(key);
          g.onsuccess = () => {
            const v = g.result;
            out[key] = v && Object.getPrototypeOf(v) === Object.prototype
              ? Object.fromEntries(Object.entries(v).map(([n, d]) => [n, plain(d)])) : { whole: plain(v) };
            r.result.close();
            if (--left === 0) resolve(out);
          };
        }
      };
    };
  }));
}
const kept = async (page) => (await keptAll(page))['player-files'];

// Puts a record where the page keeps the player's files: {name: [bytes] |
// null | anything} (arrays of numbers become bytes), or `whole` as the
// record itself ({bytes: [...]} for bytes).
function putKept(page, record, whole) {
  return page.evaluate(([rec, w]) => new Promise((resolve, reject) => {
    const bytes = (v) => (Array.isArray(v) ? new Uint8Array(v) : v);
    const value = w ? (w.v && w.v.bytes ? new Uint8Array(w.v.bytes) : w.v)
      : Object.fromEntries(Object.entries(rec).map(([n, d]) => [n, bytes(d)]));
    const r = indexedDB.open('kx-bowls', 1);
    r.onsuccess = () => {
      const tx = r.result.transaction('folder', 'readwrite');
      tx.objectStore('folder').put(value, 'player-files');
      tx.oncomplete = () => { r.result.close(); resolve(); };
      tx.onerror = () => reject(tx.error);
    };
  }), [record, whole === undefined ? null : { v: whole }]);
}

// The entries of a zip the page made (stored, as it writes them): {name: [bytes]}.
function unzip(bytes) {
  const b = Buffer.from(bytes);
  const out = {};
  let at = 0;
  while (at + 30 <= b.length && b.readUInt32LE(at) === 0x04034b50) {
    const size = b.readUInt32LE(at + 18);
    const nameLength = b.readUInt16LE(at + 26);
    const extra = b.readUInt16LE(at + 28);
    const name = b.subarray(at + 30, at + 30 + nameLength).toString();
    const from = at + 30 + nameLength + extra;
    out[name] = Array.from(b.subarray(from, from + size));
    at = from + size;
  }
  return out;
}
async function download(page) {
  const before = await statusOf(page);
  const count = await page.evaluate(() => window.caughtDownloads.length);
  await page.click('#download');
  const status = await newStatus(page, before);
  const zip = await page.evaluate((n) => (window.caughtDownloads.length > n ? window.caughtDownloads[n] : null), count);
  return { status, zip: zip && { name: zip.name, files: unzip(zip.bytes), bytes: zip.bytes } };
}
async function importWorld(page, bytes) {
  const before = await statusOf(page);
  await page.setInputFiles('#import', { name: 'kx-world.inf', mimeType: 'application/octet-stream', buffer: Buffer.from(bytes) });
  return newStatus(page, before);
}
const ascii = (text) => Array.from(Buffer.from(text, 'latin1'));
// A world file as other players send them: a header and nine records.
const world = ascii('"WORLD RANKINGS"\r\n' + Array.from({ length: 9 }, (_, i) =>
  `${i + 1},"Player ${i + 1}","Wales",${2000 - 100 * i}.5\r\n`).join(''));

// The kept record once it holds NAME (the page writes as the game goes).
async function keptOnceWith(page, name) {
  for (let tries = 0; tries < 200; ++tries) {
    const record = await kept(page);
    if (record && record[name]) return record;
    await page.waitForTimeout(100);
  }
  throw new Error(`the kept record never held ${name}`);
}

// A file chosen in one of the page's file controls; the status it leads to.
async function choose(page, control, name, bytes) {
  const before = await statusOf(page);
  await page.setInputFiles(control, { name, mimeType: 'application/octet-stream', buffer: Buffer.from(bytes) });
  return newStatus(page, before);
}

try {
  // The settings the game shows with its shipped KXMENU.CFG and with one
  // the player saved, and that saved file's bytes.
  const reference = {};
  await check('the settings a player saved are shown at the next start, unlike the shipped ones', async (context) => {
    const page = await context.newPage();
    await page.goto(server.url + scripted('settings', 'fresh=1&'));
    assert.equal(await done(page), 0);
    reference.shippedSettings = (await snapshots(page)).settings.txt;
    await page.goto(server.url + scripted('save', 'fresh=1&'));
    assert.equal(await done(page), 0);
    reference.menu = (await kept(page))['KXMENU.CFG'];
    assert.ok(Array.isArray(reference.menu), 'the save kept no KXMENU.CFG');
    await page.goto(server.url + scripted('settings'));
    assert.equal(await done(page), 0);
    reference.savedSettings = (await snapshots(page)).settings.txt;
    assert.notEqual(reference.savedSettings, reference.shippedSettings);
  });

  // A kept record as an older page or a hand in the browser's tools left it:
  // the player's KXMENU.CFG (under NAME) with entries of shipped files.
  const shippedEntries = [
    ['a removed KXloader.dat', 'KXMENU.CFG', { 'KXloader.dat': null }],
    ['a damaged KXBOWLS.INI', 'KXMENU.CFG', { 'KXBOWLS.INI': ascii('[KXBOWLS\r\nnot=\xff\xfe\0\0\0') }],
    ['a short KXSWAD.KXB', 'KXMENU.CFG', { 'KXSWAD.KXB': [1, 2, 3] }],
    ['a removed scene bitmap', 'KXMENU.CFG', { 'KX-SCN01.BMP': null }],
    ['all of them, the settings kept in lower case', 'kxmenu.cfg',
     { 'KXloader.dat': null, 'KXBOWLS.INI': [], 'KXSWAD.KXB': [0], 'KX-SCN01.BMP': null }],
  ];
  for (const [what, menuName, entries] of shippedEntries) {
    await check(`a kept record with ${what} starts with the shipped files and the player's settings`, async (context) => {
      assert.ok(reference.menu, 'no saved settings to start from');
      const page = await context.newPage();
      await page.goto(server.url + scripted('idle', 'fresh=1&'));
      assert.equal(await done(page), 0);
      await putKept(page, { [menuName]: reference.menu, ...entries });
      await page.goto(server.url + scripted('settings'));
      assert.equal(await done(page), 0, `the run did not end well; the page says: ${await statusOf(page)}`);
      const snaps = await snapshots(page);
      assert.ok(snaps.settings, 'the settings editor never showed');
      assert.equal(snaps.settings.txt, reference.savedSettings, 'the player\'s settings are not the ones shown');
      const files = await page.evaluate(() => Object.fromEntries(Object.entries(window.kxAutomation.files())
        .map(([n, d]) => [n, Array.from(d)])));
      for (const name of Object.keys(entries)) {
        assert.deepEqual(files[name], Array.from(shipped.get(name)), `${name} is not the shipped one`);
      }
      const menus = Object.keys(files).filter((n) => n.toLowerCase() === 'kxmenu.cfg');
      assert.deepEqual(menus, [menuName], 'the shipped KXMENU.CFG is still beside the player\'s');
      // The next save keeps the player's files only.
      await page.goto(server.url + scripted('save'));
      assert.equal(await done(page), 0);
      const names = Object.keys(await kept(page));
      const shippedNames = new Set([...shipped.keys()].map((n) => n.toLowerCase()));
      assert.ok(names.length > 0 && names.every((n) => playersFile(n, shippedNames)), `the record holds ${names.join(', ')}`);
    });
  }

  // A record that is no set of files at all, and what its download holds.
  const unreadable = [
    ['a string', 'not a set of files', ascii('not a set of files')],
    ['an array', [1, 2, 3], ascii('[1,2,3]')],
    ['bytes', { bytes: [75, 88, 0, 255] }, [75, 88, 0, 255]],
  ];
  for (const [what, value, expected] of unreadable) {
    await check(`a kept record that is ${what} is set aside, offered for download, and the game saves anew`, async (context) => {
      const page = await context.newPage();
      await page.goto(server.url + scripted('idle', 'fresh=1&'));
      assert.equal(await done(page), 0);
      await putKept(page, {}, value);
      await page.goto(server.url + scripted('save'));
      assert.equal(await done(page), 0, 'the save was not kept');
      assert.match(await statusOf(page), /set aside/);
      const all = await keptAll(page);
      assert.ok(Array.isArray(all['player-files']['KXMENU.CFG']), 'the settings saved were not kept');
      const aside = Object.keys(all).filter((k) => k !== 'player-files');
      assert.equal(aside.length, 1, `the store holds ${Object.keys(all).join(', ')}`);
      const { status, zip } = await download(page);
      assert.match(status, /^Downloaded kx-bowls-files\.zip/);
      assert.ok(zip, 'nothing was downloaded');
      assert.deepEqual(zip.files[`${aside[0]}.dat`], expected);
      assert.deepEqual(zip.files['KXMENU.CFG'], all['player-files']['KXMENU.CFG']);
    });
  }

  await check('a second tab imports nothing, clears nothing, and downloads what is kept', async (context) => {
    assert.ok(reference.menu, 'no saved settings to start from');
    const a = await context.newPage();
    await a.goto(server.url + scripted('idle', 'fresh=1&'));
    assert.equal(await done(a), 0);
    const record = { 'KXMENU.CFG': reference.menu, 'KX-XDATA.TXT': ascii('SCORES\r\n'.repeat(40)) };
    await putKept(a, record);
    // The player's game, going after its first key: its start has kept the
    // session's hand-off file besides.
    await a.goto(`${server.url}index.html?video=none`);
    await running(a, { timeout: 20000 });
    await a.keyboard.press('Space');
    const started = await keptOnceWith(a, 'KXMENU.TMP');
    assert.deepEqual(Object.keys(started).sort(), [...Object.keys(record), 'KXMENU.TMP'].sort());
    const b = await context.newPage();
    await b.goto(`${server.url}index.html?video=none`);
    assert.equal(await done(b), 1);
    const refused = await statusOf(b);
    assert.match(refused, /already running in another tab.*Download my files/);

    assert.match(await importWorld(b, world), /^Import refused/);
    assert.deepEqual(await kept(b), started);

    const got = await download(b);
    assert.match(got.status, /^Downloaded kx-bowls-files\.zip: /);
    assert.ok(got.zip, 'nothing was downloaded');
    assert.deepEqual(got.zip.files, started);

    await b.goto(`${server.url}index.html?video=none&fresh=1`);
    assert.equal(await done(b), 1);
    assert.deepEqual(await kept(b), started);

    // The tab that runs the game imports, and keeps what it had besides.
    assert.match(await importWorld(a, world), new RegExp(`^Imported kx-world\\.inf as kx-world\\.inf \\(${world.length} bytes\\)`));
    assert.deepEqual(await kept(a), { ...started, 'kx-world.inf': world });
    const mine = await download(a);
    assert.match(mine.status, /^Downloaded kx-bowls-files\.zip: /);
    assert.deepEqual(mine.zip.files, { ...started, 'kx-world.inf': world });
  });

  await check('a second tab says plainly when nothing is kept', async (context) => {
    const a = await context.newPage();
    await a.goto(`${server.url}index.html?video=none&fresh=1`);
    await running(a, { timeout: 20000 });
    const b = await context.newPage();
    await b.goto(`${server.url}index.html?video=none`);
    assert.equal(await done(b), 1);
    const got = await download(b);
    assert.match(got.status, /^Nothing is kept in this browser yet/);
    assert.equal(got.zip, null);
  });

  // Files downloaded in one profile, restored in a fresh one.
  const saved = {};
  await check('Download my files, then Restore my files in a fresh browser, gives the same files and settings', async (context) => {
    assert.ok(reference.savedSettings, 'no saved settings to compare with');
    const page = await context.newPage();
    await page.goto(server.url + scripted('save', 'fresh=1&'));
    assert.equal(await done(page), 0);
    saved.record = await kept(page);
    const got = await download(page);
    assert.ok(got.zip, 'nothing was downloaded');
    saved.zip = got.zip.bytes;
    await check('  (in a fresh profile)', async (fresh) => {
      const other = await fresh.newPage();
      await other.goto(server.url + scripted('idle', 'fresh=1&'));
      assert.equal(await done(other), 0);
      const status = await choose(other, '#restore', 'kx-bowls-files.zip', saved.zip);
      assert.match(status, /^Restored .*KXMENU\.CFG.* from kx-bowls-files\.zip/);
      assert.deepEqual(await kept(other), saved.record);
      assert.deepEqual((await download(other)).zip.files, saved.record);
      await other.goto(server.url + scripted('settings'));
      assert.equal(await done(other), 0);
      assert.equal((await snapshots(other)).settings.txt, reference.savedSettings);
    });
  });

  await check('a wrong zip or world file is refused with its reason and changes nothing', async (context) => {
    assert.ok(saved.zip, 'no downloaded zip to start from');
    const zip = Buffer.from(saved.zip);
    const first = 30 + zip.readUInt16LE(26);  // the first entry's bytes
    const wrongCrc = Buffer.from(zip);
    wrongCrc[first] ^= 1;
    const firstName = zip.subarray(30, first).toString();
    const unknown = Buffer.from(zip.toString('latin1').split(firstName).join(firstName.replace(/.{3}$/, 'EXE')), 'latin1');
    const page = await context.newPage();
    await page.goto(server.url + scripted('save', 'fresh=1&'));
    assert.equal(await done(page), 0);
    const record = await kept(page);
    const refusals = [
      ['#restore', 'a wrong CRC-32', wrongCrc, /^Restore refused: f\.zip: .* is damaged \(its CRC-32 is wrong\)\.$/],
      ['#restore', 'a name the game does not keep', unknown, /^Restore refused: f\.zip: the zip holds .*EXE, which is none of your files\.$/],
      ['#restore', 'a world file', world, /^Restore refused: f\.zip: it is not a zip\.$/],
    ];
    for (const [control, what, bytes, reason] of refusals) {
      assert.match(await choose(page, control, 'f.zip', bytes), reason, what);
      assert.deepEqual(await kept(page), record, `${what} changed what is kept`);
    }
    // The player's game, running: it imports world files only, and restores nothing.
    await page.goto(`${server.url}index.html?video=none`);
    await running(page, { timeout: 20000 });
    await page.keyboard.press('Space');
    const keptWhileRunning = await keptOnceWith(page, 'KXMENU.TMP');
    const eight = ascii('"WORLD"\r\n' + '1,"A","B",5\r\n'.repeat(8));
    const whileRunning = [
      ['#import', 'a zip', saved.zip, /^Import refused: f\.zip is no world file: it is a zip, not a world file \(Restore my files takes a zip\)\.$/],
      ['#import', 'a world file of eight records', eight, /^Import refused: f\.zip is no world file: it holds 8 of the 9 records/],
      ['#restore', 'a good zip while the game runs', saved.zip, /^Restore refused: the game is running/],
    ];
    for (const [control, what, bytes, reason] of whileRunning) {
      assert.match(await choose(page, control, 'f.zip', bytes), reason, what);
      assert.deepEqual(await kept(page), keptWhileRunning, `${what} changed what is kept`);
    }
  });
} finally {
  await browser.close();
  server.close();
  fs.rmSync(dir, { recursive: true, force: true });
}
process.exit(failures() ? 1 : 0);
