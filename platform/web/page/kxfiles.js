// The player's files in this browser, and the zip they download as.
//
// The files live in IndexedDB as one record: every save replaces the whole
// set in one transaction, which commits whole or not at all, so a closed
// tab or a crash mid-save never leaves half a file.

const DB_NAME = 'kx-bowls';
const STORE = 'folder';
const KEY = 'player-files';

function request(r) {
  return new Promise((resolve, reject) => {
    r.onsuccess = () => resolve(r.result);
    r.onerror = () => reject(r.error);
  });
}

// The player's own files, in any case of their names: what the game saves
// for the player, though the page ships a first copy of some. These and
// every file the page does not ship (a session's KXMENU.TMP, a KXMENU.BAD)
// are kept; every shipped file comes from the page (shipped.bin) at every
// start, as the launcher on Linux copies the shipped files back and never
// the player's. `shippedNames`: the shipped names, in lower case.
export const PLAYER_FILES = ['KXMENU.CFG', 'KXPLAYER.ID', 'kx-world.txt', 'kx-best.txt', 'kx-world.inf', 'KX-XDATA.TXT',
  'KXLESSON.DAT', 'kx-stats.txt', 'kx-format.txt'];
const PLAYER_NAMES = new Set(PLAYER_FILES.map((n) => n.toLowerCase()));

export function playersFile(name, shippedNames = new Set()) {
  // A hidden name is a save's temporary file, never one to keep.
  if (!validName(name) || name.startsWith('.')) return false;
  const lower = name.toLowerCase();
  return PLAYER_NAMES.has(lower) || !shippedNames.has(lower);
}

// A record that could not be read is kept under a key of this kind, to be
// downloaded, while a new record starts afresh.
const SET_ASIDE = 'set-aside-';

// A record as IndexedDB gives it back: a plain object of name -> bytes.
function plainRecord(stored) {
  return stored !== null && typeof stored === 'object' && Object.getPrototypeOf(stored) === Object.prototype;
}

export class FolderStore {
  constructor(name = DB_NAME) {
    this.name = name;
    this.db = null;
    // Why the stored files could not be read: then nothing is saved over
    // them, so a passing fault never costs the player what was kept.
    this.unreadable = null;
    // What the last load has to tell the player (a record set aside).
    this.notice = null;
    // A tab that does not hold the game reads what is kept and writes nothing.
    this.readOnly = false;
    // The names the page ships, in lower case: never kept (see playersFile).
    this.shippedNames = new Set();
  }

  async open() {
    if (this.db) return this.db;
    if (typeof indexedDB === 'undefined') throw new Error('this browser keeps no files (no IndexedDB)');
    const r = indexedDB.open(this.name, 1);
    r.onupgradeneeded = () => r.result.createObjectStore(STORE);
    this.db = await request(r);
    return this.db;
  }

  async transaction(mode, work) {
    if (mode !== 'readonly' && this.readOnly) {
      throw new Error('this tab does not hold the game, and changes nothing kept in this browser');
    }
    const db = await this.open();
    const tx = db.transaction(STORE, mode);
    const result = work(tx.objectStore(STORE));
    await new Promise((resolve, reject) => {
      tx.oncomplete = resolve;
      tx.onerror = () => reject(tx.error);
      tx.onabort = () => reject(tx.error || new Error('the save was abandoned'));
    });
    return result;
  }

  // The player's files kept: Map name -> Uint8Array. Entries of any other
  // file (a shipped one, kept or removed by an older page) are passed over;
  // the next save leaves them out.
  async load() {
    let stored;
    this.notice = null;
    try {
      const db = await this.open();
      stored = await request(db.transaction(STORE, 'readonly').objectStore(STORE).get(KEY));
    } catch (e) {
      this.unreadable = `the files kept in this browser could not be read (${e.message || e}); nothing is saved over them`;
      console.warn(this.unreadable);
      return new Map();
    }
    const out = new Map();
    if (stored === undefined) return out;
    if (!plainRecord(stored)) {
      if (this.readOnly) {
        this.unreadable = 'the files kept in this browser cannot be read; the tab that runs the game sets them aside';
        return out;
      }
      try {
        const aside = `${SET_ASIDE}${Date.now()}`;
        await this.transaction('readwrite', (store) => {
          store.put(stored, aside);
          store.delete(KEY);
        });
        this.notice = `the files kept in this browser could not be read; they are set aside as ${aside}, ` +
                      'which Download my files gives you';
      } catch (e) {
        this.unreadable = `the files kept in this browser are damaged (${e.message || e}); nothing is saved over them`;
      }
      return out;
    }
    for (const [name, data] of Object.entries(stored)) {
      if (!playersFile(name, this.shippedNames) || data === null) continue;
      if (data instanceof Uint8Array) out.set(name, data);
      else if (data instanceof ArrayBuffer) out.set(name, new Uint8Array(data));
      else this.unreadable = `the files kept in this browser hold an entry that is no file (${name}); nothing is saved over them`;
    }
    return out;
  }

  // The records set aside, as files to download: [name, Uint8Array].
  async setAsideFiles() {
    const db = await this.open();
    const store = db.transaction(STORE, 'readonly').objectStore(STORE);
    const keys = (await request(store.getAllKeys())).filter((k) => typeof k === 'string' && k.startsWith(SET_ASIDE));
    const out = [];
    for (const key of keys) out.push([`${key}.dat`, recordBytes(await request(store.get(key)))]);
    return out;
  }

  // Only the player's files are written: a shipped file never is.
  save(files) {
    const record = {};
    for (const [name, data] of files) {
      if (playersFile(name, this.shippedNames) && data instanceof Uint8Array) record[name] = data.slice();
    }
    return this.transaction('readwrite', (store) => store.put(record, KEY));
  }

  // A fresh start that cannot clear the kept files fails: a run asked to be
  // fresh must not silently start with them. Records set aside go as well.
  async clear() {
    await this.transaction('readwrite', (store) => store.clear());
    this.unreadable = null;
  }
}

// Whatever a record set aside holds, as bytes a player can look at.
function recordBytes(value) {
  if (value instanceof ArrayBuffer) return new Uint8Array(value.slice(0));
  if (ArrayBuffer.isView(value)) return new Uint8Array(value.buffer.slice(value.byteOffset, value.byteOffset + value.byteLength));
  let text;
  try {
    text = typeof value === 'string' ? value : JSON.stringify(value, (k, v) =>
      ArrayBuffer.isView(v) ? Array.from(new Uint8Array(v.buffer, v.byteOffset, v.byteLength)) : v);
  } catch (e) { /* a cycle, say */ }
  if (text === undefined) text = Object.prototype.toString.call(value);
  return new TextEncoder().encode(text);
}

// A plain file name of the game folder: no folders, nothing hidden.
export function validName(name) {
  return typeof name === 'string' && name.length > 0 && name.length <= 64 &&
         !/[\/\\\0]/.test(name) && name !== '.' && name !== '..';
}

// The shipped files as tools/web/pack.py writes them: "KXF1", a count, then
// for each file its name's length, the name, its size and its bytes (all
// numbers little-endian 32-bit).
export function unpackFiles(bytes) {
  const damaged = () => new Error('the shipped files are damaged');
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const need = (at, n) => { if (at + n > bytes.length) throw damaged(); };
  need(0, 8);
  if (new TextDecoder().decode(bytes.subarray(0, 4)) !== 'KXF1') throw damaged();
  const count = view.getUint32(4, true);
  const out = [];
  let at = 8;
  for (let i = 0; i < count; ++i) {
    need(at, 4);
    const nameLength = view.getUint32(at, true);
    need(at + 4, nameLength + 4);
    const name = new TextDecoder().decode(bytes.subarray(at + 4, at + 4 + nameLength));
    if (!validName(name)) throw damaged();
    at += 4 + nameLength;
    const size = view.getUint32(at, true);
    need(at + 4, size);
    out.push([name, bytes.slice(at + 4, at + 4 + size)]);
    at += 4 + size;
  }
  if (at !== bytes.length) throw damaged();
  return out;
}

// ----------------------------------------------------------------- zip

const CRC_TABLE = (() => {
  const t = new Uint32Array(256);
  for (let n = 0; n < 256; ++n) {
    let c = n;
    for (let k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320 ^ (c >>> 1) : c >>> 1;
    t[n] = c >>> 0;
  }
  return t;
})();

export function crc32(bytes) {
  let c = 0xFFFFFFFF;
  for (let i = 0; i < bytes.length; ++i) c = CRC_TABLE[(c ^ bytes[i]) & 0xFF] ^ (c >>> 8);
  return (c ^ 0xFFFFFFFF) >>> 0;
}

// A zip of [name, Uint8Array] pairs, stored as they are (no compression:
// the files are a few kilobytes).
export function zipFiles(files, when = new Date()) {
  const enc = new TextEncoder();
  const time = (when.getHours() << 11) | (when.getMinutes() << 5) | (when.getSeconds() >> 1);
  const date = ((when.getFullYear() - 1980) << 9) | ((when.getMonth() + 1) << 5) | when.getDate();
  const parts = [];
  const central = [];
  let offset = 0;
  for (const [name, data] of files) {
    const n = enc.encode(name);
    const crc = crc32(data);
    const local = new DataView(new ArrayBuffer(30));
    local.setUint32(0, 0x04034b50, true);
    local.setUint16(4, 20, true);
    local.setUint16(10, time, true);
    local.setUint16(12, date, true);
    local.setUint32(14, crc, true);
    local.setUint32(18, data.length, true);
    local.setUint32(22, data.length, true);
    local.setUint16(26, n.length, true);
    parts.push(new Uint8Array(local.buffer), n, data);
    const dir = new DataView(new ArrayBuffer(46));
    dir.setUint32(0, 0x02014b50, true);
    dir.setUint16(4, 20, true);
    dir.setUint16(6, 20, true);
    dir.setUint16(12, time, true);
    dir.setUint16(14, date, true);
    dir.setUint32(16, crc, true);
    dir.setUint32(20, data.length, true);
    dir.setUint32(24, data.length, true);
    dir.setUint16(28, n.length, true);
    dir.setUint32(42, offset, true);
    central.push(new Uint8Array(dir.buffer), n);
    offset += 30 + n.length + data.length;
  }
  const dirSize = central.reduce((s, p) => s + p.length, 0);
  const end = new DataView(new ArrayBuffer(22));
  end.setUint32(0, 0x06054b50, true);
  end.setUint16(8, files.length, true);
  end.setUint16(10, files.length, true);
  end.setUint32(12, dirSize, true);
  end.setUint32(16, offset, true);
  const all = [...parts, ...central, new Uint8Array(end.buffer)];
  const out = new Uint8Array(all.reduce((s, p) => s + p.length, 0));
  let at = 0;
  for (const p of all) {
    out.set(p, at);
    at += p.length;
  }
  return out;
}

// ------------------------------------------------------------- restore

// What a player's zip may hold: the player's files, and what a session
// leaves (its hand-off file, a damaged settings or statistics file set
// aside). Names in any case, as the programs match them.
export const RESTORABLE = [...PLAYER_FILES, 'KXMENU.TMP', 'KXMENU.BAD', 'kx-stats.bad'];
const RESTORABLE_NAMES = new Map(RESTORABLE.map((n) => [n.toLowerCase(), n]));
export const MAX_FILE = 1 << 20;  // any one file the game keeps
export const MAX_ZIP = 8 << 20;

function refuse(reason) { return new Error(reason); }

// The entries of a player's zip as [name, Uint8Array], every one checked:
// a name the game keeps (no folders), stored or deflated, its size within
// bounds and its CRC-32 right. Anything else throws with a one-line reason.
export async function readPlayersZip(bytes) {
  if (!(bytes instanceof Uint8Array)) throw refuse('it is no file');
  if (bytes.length > MAX_ZIP) throw refuse(`it is too large for your files (${bytes.length} bytes)`);
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const u16 = (at) => view.getUint16(at, true);
  const u32 = (at) => view.getUint32(at, true);
  const end = findZipEnd(bytes, view);
  if (end < 0) throw refuse('it is not a zip');
  if (u16(end + 4) !== 0 || u16(end + 6) !== 0 || u16(end + 8) !== u16(end + 10)) {
    throw refuse('it is a zip in several parts');
  }
  const count = u16(end + 10);
  const dirSize = u32(end + 12);
  const dirAt = u32(end + 16);
  if (count === 0) throw refuse('the zip holds no files');
  if (count > RESTORABLE.length) throw refuse(`the zip holds ${count} files, more than the game keeps`);
  if (dirAt + dirSize > end) throw refuse('the zip is damaged (its list of files lies outside it)');
  const out = [];
  const seen = new Set();
  let at = dirAt;
  for (let i = 0; i < count; ++i) {
    if (at + 46 > dirAt + dirSize || u32(at) !== 0x02014b50) throw refuse('the zip is damaged (its list of files)');
    const entry = {
      flags: u16(at + 8), method: u16(at + 10), crc: u32(at + 16), packed: u32(at + 20), size: u32(at + 24),
      nameLength: u16(at + 28), local: u32(at + 42),
    };
    const next = at + 46 + entry.nameLength + u16(at + 30) + u16(at + 32);
    if (next > dirAt + dirSize) throw refuse('the zip is damaged (its list of files)');
    const raw = bytes.subarray(at + 46, at + 46 + entry.nameLength);
    const name = entryName(raw);
    const lower = name.toLowerCase();
    if (seen.has(lower)) throw refuse(`the zip holds ${name} twice`);
    seen.add(lower);
    out.push([name, await entryData(bytes, view, dirAt, raw, name, entry)]);
    at = next;
  }
  return out;
}

// The end record: its signature within the last 64 KiB, its comment
// reaching exactly to the end of the file.
function findZipEnd(bytes, view) {
  for (let at = bytes.length - 22; at >= 0 && at >= bytes.length - 22 - 0xFFFF; --at) {
    if (view.getUint32(at, true) === 0x06054b50 && at + 22 + view.getUint16(at + 20, true) === bytes.length) return at;
  }
  return -1;
}

function entryName(raw) {
  let name = '';
  for (const c of raw) {
    if (c < 32 || c > 126) throw refuse('the zip holds a file whose name is not plain text');
    name += String.fromCharCode(c);
  }
  if (name.endsWith('/') || name.endsWith('\\')) throw refuse(`the zip holds a folder (${name})`);
  if (/[\/\\:]/.test(name)) throw refuse(`the zip holds a file in a folder (${name})`);
  if (!RESTORABLE_NAMES.has(name.toLowerCase())) throw refuse(`the zip holds ${name}, which is none of your files`);
  return name;
}

async function entryData(bytes, view, dirAt, raw, name, entry) {
  const damaged = (what) => refuse(`${name} in the zip is damaged (${what})`);
  if (entry.flags & 0x41) throw refuse(`${name} in the zip is encrypted`);
  if (entry.method !== 0 && entry.method !== 8) throw refuse(`${name} in the zip is compressed in a way this page does not read`);
  if (entry.size > MAX_FILE) throw refuse(`${name} in the zip is too large (${entry.size} bytes)`);
  const at = entry.local;
  if (at + 30 > dirAt || view.getUint32(at, true) !== 0x04034b50) throw damaged('its header');
  const nameLength = view.getUint16(at + 26, true);
  const from = at + 30 + nameLength + view.getUint16(at + 28, true);
  const local = bytes.subarray(at + 30, at + 30 + nameLength);
  if (nameLength !== raw.length || local.some((c, i) => c !== raw[i])) throw damaged('its two names differ');
  if (from + entry.packed > dirAt) throw damaged('it lies outside the zip');
  const packed = bytes.subarray(from, from + entry.packed);
  let data;
  if (entry.method === 0) {
    if (entry.packed !== entry.size) throw damaged('its sizes differ');
    data = packed.slice();
  } else {
    data = await inflate(packed, entry.size);
    if (!data) throw damaged('it does not unpack to its size');
  }
  if (crc32(data) !== entry.crc) throw damaged('its CRC-32 is wrong');
  return data;
}

// Deflated bytes unpacked, or null when they do not unpack to exactly
// `size` bytes: the output is bounded, however the input was made.
async function inflate(packed, size) {
  if (typeof DecompressionStream === 'undefined') throw refuse('this browser cannot unpack a compressed zip');
  const stream = new Blob([packed]).stream().pipeThrough(new DecompressionStream('deflate-raw'));
  const reader = stream.getReader();
  const out = new Uint8Array(size);
  let got = 0;
  try {
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      if (got + value.length > size) {
        reader.cancel().catch(() => {});
        return null;
      }
      out.set(value, got);
      got += value.length;
    }
  } catch (e) {
    return null;
  }
  return got === size ? out : null;
}

// ----------------------------------------------------------- world file

// Why bytes are no world file kxmenu reads, or null when they are one: a
// text of a header item and nine records of four items (a number, a name,
// a country, a rating), read as the game reads its text files.
export function worldFileProblem(bytes) {
  if (bytes.length === 0) return 'it is empty';
  if (bytes.length > MAX_FILE) return `it is too large for a world file (${bytes.length} bytes)`;
  if (bytes[0] === 0x50 && bytes[1] === 0x4B) return 'it is a zip, not a world file (Restore my files takes a zip)';
  let n = bytes.length;
  while (n > 0 && bytes[n - 1] === 0x1A) --n;  // the DOS end mark
  // A DOS text may hold any character of the PC's set but the null.
  if (bytes.subarray(0, n).includes(0)) return 'it is not a text file';
  let text = '';
  for (let i = 0; i < n; ++i) text += String.fromCharCode(bytes[i]);
  const items = new TextItems(text);
  if (items.string() === null) return 'it holds no header';
  for (let record = 1; record <= 9; ++record) {
    const number = items.number();
    const name = items.string();
    const country = items.string();
    const rating = items.number();
    if (rating === null) return `it holds ${record - 1} of the 9 records of a world file`;
    if (!NUMBER_ITEM.test(number)) return `record ${record} does not start with a number`;
    if (!NUMBER_ITEM.test(rating) || !(Number(rating) >= 0 && Number(rating) < 1e30)) {
      return `record ${record} (${name}, ${country}) has no rating`;
    }
  }
  return null;
}

// A number as the game's writers make it: sign, digits with at most one
// point, an optional exponent.
const NUMBER_ITEM = /^[+-]?(\d+\.?\d*|\.\d+)([EeDd][+-]?\d+)?$/;

// The items of a text file as the game's reader splits them: blanks and
// line ends before an item are passed over; a text item is quoted (to its
// quote or its line's end) or runs to the next comma or line end; a number
// runs to a comma, blank or line end. Null once the text has run out.
class TextItems {
  constructor(text) {
    this.text = text;
    this.at = 0;
  }

  skipLead() {
    while (this.at < this.text.length && ' \t\r\n'.includes(this.text[this.at])) ++this.at;
    return this.at < this.text.length;
  }

  // Blanks, then one comma or one line end.
  skipSeparator() {
    const t = this.text;
    while (this.at < t.length && (t[this.at] === ' ' || t[this.at] === '\t')) ++this.at;
    if (t[this.at] === ',' || t[this.at] === '\n') ++this.at;
    else if (t[this.at] === '\r') this.at += t[this.at + 1] === '\n' ? 2 : 1;
  }

  runTo(stops) {
    while (this.at < this.text.length && !stops.includes(this.text[this.at])) ++this.at;
  }

  number() {
    if (!this.skipLead()) return null;
    const start = this.at;
    this.runTo(', \t\r\n');
    const item = this.text.slice(start, this.at);
    this.skipSeparator();
    return item;
  }

  string() {
    if (!this.skipLead()) return null;
    let item;
    if (this.text[this.at] === '"') {
      const start = ++this.at;
      this.runTo('"\r\n');
      item = this.text.slice(start, this.at);
      if (this.text[this.at] === '"') ++this.at;
      this.runTo(',\r\n');
    } else {
      const start = this.at;
      this.runTo(',\r\n');
      item = this.text.slice(start, this.at).replace(/[ \t]+$/, '');
    }
    this.skipSeparator();
    return item;
  }
}
