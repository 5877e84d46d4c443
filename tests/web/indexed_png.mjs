// Reads the snapshots' pictures: 8-bit indexed, non-interlaced PNG, whose
// pixel indices are the console's attributes. Only what those files use is
// read; anything else is refused with a reason, never guessed at.
import { inflateSync } from 'node:zlib';

const kSignature = Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);

const kCrcTable = (() => {
  const t = new Uint32Array(256);
  for (let n = 0; n < 256; n++) {
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    t[n] = c >>> 0;
  }
  return t;
})();

function crc32(bytes) {
  let c = 0xffffffff;
  for (const b of bytes) c = kCrcTable[(c ^ b) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

// The chunks in order, each CRC checked: [{type, data}].
function chunks(buf) {
  if (buf.length < 8 || !buf.subarray(0, 8).equals(kSignature)) throw new Error('not a PNG file');
  const out = [];
  let at = 8;
  while (at < buf.length) {
    if (at + 12 > buf.length) throw new Error('truncated chunk');
    const len = buf.readUInt32BE(at);
    if (at + 12 + len > buf.length) throw new Error('truncated chunk');
    const typeAndData = buf.subarray(at + 4, at + 8 + len);
    if (crc32(typeAndData) !== buf.readUInt32BE(at + 8 + len)) throw new Error('chunk CRC mismatch');
    const type = typeAndData.subarray(0, 4).toString('latin1');
    out.push({ type, data: typeAndData.subarray(4) });
    at += 12 + len;
    if (type === 'IEND') break;
  }
  return out;
}

function header(data) {
  if (data.length !== 13) throw new Error('bad IHDR');
  const h = {
    width: data.readUInt32BE(0),
    height: data.readUInt32BE(4),
    depth: data[8],
    colourType: data[9],
    compression: data[10],
    filter: data[11],
    interlace: data[12],
  };
  if (h.depth !== 8 || h.colourType !== 3) throw new Error(`not 8-bit indexed (depth ${h.depth}, colour type ${h.colourType})`);
  if (h.compression !== 0 || h.filter !== 0) throw new Error('unknown compression or filter method');
  if (h.interlace !== 0) throw new Error('interlaced');
  return h;
}

function paeth(a, b, c) {
  const p = a + b - c;
  const pa = Math.abs(p - a);
  const pb = Math.abs(p - b);
  const pc = Math.abs(p - c);
  if (pa <= pb && pa <= pc) return a;
  return pb <= pc ? b : c;
}

// Undoes the row filters of `raw` (one byte a pixel, each row led by its filter).
function unfilter(raw, width, height) {
  const out = new Uint8Array(width * height);
  for (let y = 0; y < height; y++) {
    const kind = raw[y * (width + 1)];
    const src = y * (width + 1) + 1;
    const row = y * width;
    for (let x = 0; x < width; x++) {
      const a = x > 0 ? out[row + x - 1] : 0;
      const b = y > 0 ? out[row - width + x] : 0;
      const c = x > 0 && y > 0 ? out[row - width + x - 1] : 0;
      let pred;
      switch (kind) {
        case 0: pred = 0; break;
        case 1: pred = a; break;
        case 2: pred = b; break;
        case 3: pred = (a + b) >> 1; break;
        case 4: pred = paeth(a, b, c); break;
        default: throw new Error(`unknown row filter ${kind} in row ${y}`);
      }
      out[row + x] = (raw[src + x] + pred) & 0xff;
    }
  }
  return out;
}

// {width, height, pixels: Uint8Array of indices row by row, palette: [[r,g,b]]}
export function decodeIndexedPng(buf) {
  const list = chunks(buf);
  if (list.length === 0 || list[0].type !== 'IHDR') throw new Error('IHDR is not the first chunk');
  const h = header(list[0].data);
  const plte = list.find((c) => c.type === 'PLTE');
  if (!plte || plte.data.length % 3 !== 0) throw new Error('no palette');
  const idat = Buffer.concat(list.filter((c) => c.type === 'IDAT').map((c) => c.data));
  if (list[list.length - 1].type !== 'IEND') throw new Error('no IEND');
  const raw = inflateSync(idat);
  if (raw.length !== (h.width + 1) * h.height) {
    throw new Error(`image data holds ${raw.length} bytes, not ${(h.width + 1) * h.height}`);
  }
  const palette = [];
  for (let i = 0; i < plte.data.length; i += 3) palette.push([plte.data[i], plte.data[i + 1], plte.data[i + 2]]);
  return { width: h.width, height: h.height, pixels: unfilter(raw, h.width, h.height), palette };
}
