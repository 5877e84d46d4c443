// Differences between two runs of one key script, said precisely enough to
// find them: which snapshot, which text line or picture rows, which line of
// the sound log, which file. Each function returns a list of messages,
// empty when the two sides agree.

const kWidth = 640;
const kHeight = 350;

// "line 5 (page 0, text row 2)" for a line of a snapshot's .txt.
function txtLineName(i) {
  if (i < 3) return `line ${i + 1} (header)`;
  const rest = i - 3;
  if (rest < 25) return `line ${i + 1} (page 0, text row ${rest + 1})`;
  if (rest === 25) return `line ${i + 1} (the "page 1" line)`;
  if (rest < 51) return `line ${i + 1} (page 1, text row ${rest - 25})`;
  return `line ${i + 1}`;
}

export function compareText(what, linux, web) {
  if (linux.equals(web)) return [];
  const a = linux.toString('utf8').split('\n');
  const b = web.toString('utf8').split('\n');
  const out = [];
  for (let i = 0; i < Math.max(a.length, b.length) && out.length < 6; i++) {
    if (a[i] === b[i]) continue;
    out.push(`${what}: ${txtLineName(i)} differs\n    linux:   ${JSON.stringify(a[i] ?? '(none)')}\n    browser: ${JSON.stringify(b[i] ?? '(none)')}`);
  }
  if (out.length === 0) out.push(`${what}: the bytes differ (${linux.length} on Linux, ${web.length} in the browser) though every line reads the same`);
  return out;
}

// Rows as ranges: [3, 4, 5, 9] -> "3-5, 9".
export function rowRanges(rows) {
  const parts = [];
  for (let i = 0; i < rows.length; ) {
    let j = i;
    while (j + 1 < rows.length && rows[j + 1] === rows[j] + 1) j++;
    parts.push(i === j ? `${rows[i]}` : `${rows[i]}-${rows[j]}`);
    i = j + 1;
  }
  return parts.join(', ');
}

export function comparePixels(what, linux, web) {
  if (!(web instanceof Uint8Array) || web.length !== kWidth * kHeight) {
    return [`${what}: the browser's page is not ${kWidth} x ${kHeight} attributes (${web?.length ?? typeof web})`];
  }
  if (linux.length !== kWidth * kHeight) return [`${what}: the Linux picture is not ${kWidth} x ${kHeight}`];
  const rows = [];
  let count = 0;
  let first = null;
  for (let y = 0; y < kHeight; y++) {
    let rowDiffers = false;
    for (let x = 0; x < kWidth; x++) {
      const i = y * kWidth + x;
      if (linux[i] === web[i]) continue;
      count++;
      rowDiffers = true;
      first ??= { x, y, a: linux[i], b: web[i] };
    }
    if (rowDiffers) rows.push(y);
  }
  if (count === 0) return [];
  return [
    `${what}: ${count} pixels differ in rows ${rowRanges(rows)}; first at x ${first.x}, y ${first.y}: ` +
      `attribute ${first.a} on Linux, ${first.b} in the browser`,
  ];
}

export function compareSoundLogs(what, linux, web) {
  if (linux === web) return [];
  const a = linux.split('\n');
  const b = web.split('\n');
  let i = 0;
  while (i < a.length && i < b.length && a[i] === b[i]) i++;
  return [
    `${what}: the sound logs part at line ${i + 1} (${a.length - 1} lines on Linux, ${b.length - 1} in the browser)\n` +
      `    linux:   ${JSON.stringify(a[i] ?? '(end)')}\n    browser: ${JSON.stringify(b[i] ?? '(end)')}`,
  ];
}

// Files by name on both sides: {NAME: Buffer}.
export function compareFiles(what, linux, web) {
  const out = [];
  const names = [...new Set([...Object.keys(linux), ...Object.keys(web)])].sort();
  for (const n of names) {
    if (!(n in web)) out.push(`${what}: ${n} is in the Linux game folder but not in the browser's files()`);
    else if (!(n in linux)) out.push(`${what}: ${n} is in the browser's files() but not in the Linux game folder`);
    else if (!linux[n].equals(web[n])) {
      out.push(`${what}: ${n} differs (${linux[n].length} bytes on Linux, ${web[n].length} in the browser)`);
    }
  }
  return out;
}
