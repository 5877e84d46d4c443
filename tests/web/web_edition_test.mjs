#!/usr/bin/env node
// The browser edition played as the Linux build is played: the same key
// scripts with the same seeds on the virtual clock, once in headless
// Chromium through the page's automation (window.kxAutomation) and once by
// the native programs in a game folder of their own. Every snapshot's text
// and both pages' attributes, the exit status, the sound log and the game
// folder's files must be the same on both sides; on top of that each script
// checks what it is for (help shown, a bowl at rest, the settings kept over
// a reload), so that two sides failing alike do not pass.
//
//   node tests/web/web_edition_test.mjs --web BUILD/web --dist BUILD/dist [--runs a,b]
//
// --runs picks runs by name (a run that continues another needs that one
// before it).
// Chromium is the one named by KX_CHROMIUM, else `chromium` on PATH.
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { createRequire } from 'node:module';
import { pathToFileURL } from 'node:url';

import { decodeIndexedPng } from './indexed_png.mjs';
import { CHROMIUM_ARGS, chromiumPath, launchChromium, servePage } from '../../tools/web/pageserver.mjs';
import { compareFiles, comparePixels, compareSoundLogs, compareText, rowRanges } from './compare.mjs';

const kPageLimitMs = 120_000;
const kStallMs = 30_000;
const kNativeLimitMs = 240_000;
const kPrograms = ['kxbowls', 'kxlearn', 'kxmenu', 'kxhelp', 'kxloader', 'kxdetail'];
const kChromiumFlags = ["--headless", ...CHROMIUM_ARGS];

// kxdetail's picture skipped with a key, then the game's first screen.
const kStart = 'wait 5\nkey space\nwaitfor Press [ F1 ]\n';
// The end score changed to 5 in the settings editor, not yet saved.
const kEditEndScore = 'key f2\nwaitfor GAME-SETTINGS\nkey down\nkey enter\nwait 5\ntype 5\nkey enter\nwait 5\n';
// The game's own exit: ESC, then the space bar.
const kExit = 'key esc\nwait 5\nsnap prompt\nkey space\n';
const kShowSettings = 'key f2\nwaitfor GAME-SETTINGS\nsnap settings\nkey esc\nwait 20\n';

// The eight bowls of an end in a two-player game, the last waited for with `last`.
function wholeEnd(last, bowls = 8) {
  let s = '';
  for (let i = 1; i <= bowls; i++) {
    s += 'key up\nwait 56\nkey up\nwait 20\n' + (i < bowls ? 'waitfor Your turn\nwait 10\n' : `waitfor ${last}\n`);
  }
  return s;
}

// ---- snapshots as text --------------------------------------------------

// {visible, rows: [page0 rows, page1 rows]} of a snapshot's .txt.
function parseTxt(txt) {
  const lines = String(txt ?? '').split('\n');
  const visible = Number(/^visible (\d)/.exec(lines[0] ?? '')?.[1] ?? -1);
  return { visible, rows: [lines.slice(3, 28), lines.slice(29, 54)] };
}

function visibleHas(snap, text) {
  const t = parseTxt(snap.txt);
  return t.visible >= 0 && t.rows[t.visible].some((r) => r.includes(text));
}

function firstRow(snap) {
  const t = parseTxt(snap.txt);
  return t.visible >= 0 ? t.rows[t.visible][0] ?? '' : '';
}

// The value the settings editor shows last on the end score's row.
function shownEndScore(snap) {
  const row = parseTxt(snap.txt).rows[1].find((r) => r.includes('END GAME AT SCORE OF')) ?? '';
  return /(\d+)\s*$/.exec(row)?.[1] ?? null;
}

// ---- the scripts ----------------------------------------------------------
//
// Each run is one load of the page and one run of the native program. A
// fresh run starts from the shipped files (fresh=1; a new copy of dist on
// Linux); any other continues with what the run before it left.

function need(problems, cond, msg) {
  if (!cond) problems.push(msg);
}

function snapOf(side, name) {
  return side.snaps[name] ?? { txt: '' };
}

const kRuns = [
  {
    name: 'first-screen',
    fresh: true,
    script: kStart + 'snap start\n',
    expect(side, p) {
      need(p, firstRow(snapOf(side, 'start')).startsWith(' Press [ F1 ] for HELP and instructions'),
        `the first screen's status line reads ${JSON.stringify(firstRow(snapOf(side, 'start')))}`);
    },
  },
  {
    name: 'help',
    fresh: true,
    script: kStart + 'key f1\nwaitfor IN-GAME-HELP\nsnap help\nkey esc\nwait 20\nsnap back\n',
    expect(side, p) {
      need(p, visibleHas(snapOf(side, 'help'), 'IN-GAME-HELP'), 'F1 shows no help page');
      const back = snapOf(side, 'back');
      need(p, !visibleHas(back, 'IN-GAME-HELP') && firstRow(back).includes('Press [ F1 ]'),
        `after the help the game is not back: ${JSON.stringify(firstRow(back))}`);
    },
  },
  {
    name: 'help-drawn',
    fresh: true,
    drawn: true,
    // The same round trip with the picture drawn: drawing changes nothing
    // the programs see, and the canvas shows the console's last picture.
    script: kStart + 'key f1\nwaitfor IN-GAME-HELP\nkey esc\nwait 20\nsnap back\n',
    expect(side, p) {
      need(p, firstRow(snapOf(side, 'back')).includes('Press [ F1 ]'), 'after the help the game is not back');
    },
  },
  {
    name: 'delivery',
    fresh: true,
    // Two players, so that the next turn is said as soon as the bowl rests.
    script: kStart + "key '\nwait 10\nkey up\nwait 56\nkey up\nwait 20\nsnap rolling\n" +
      'waitfor Player-2, Your turn\nwait 5\nsnap rest\n',
    expect(side, p) {
      need(p, firstRow(snapOf(side, 'rolling')).includes('Total'), 'no bowl on its way after the swing');
      need(p, firstRow(snapOf(side, 'rest')).includes('Player-2, Your turn'), 'the bowl never came to rest');
    },
  },
  {
    name: 'learning-edition',
    fresh: true,
    program: 'kxlearn',
    // Started on its own (program=kxlearn): no pre-game check, straight to
    // the first bowl; the jack moved with K, a scene load and the editor.
    script: 'wait 5\nwaitfor Your bowl...\nsnap start\nkey k\nwait 6\nkey f3\nwait 10\n' + kShowSettings,
    expect(side, p) {
      need(p, visibleHas(snapOf(side, 'start'), 'Your bowl...'), 'the learning edition never offers the first bowl');
      need(p, shownEndScore(snapOf(side, 'settings')) !== null, 'F2 shows no settings editor in the learning edition');
    },
  },
  {
    name: 'sounds',
    fresh: true,
    // A number out of range beeps through the speaker; with the sound card
    // chosen, a bowl bowled hard into the ditch plays its FM effect.
    script: kStart + 'key f2\nwaitfor GAME-SETTINGS\nkey up up up up enter\nwait 5\ntype 9\nkey enter\n' +
      'waitfor ERROR! Keep within number range\ntype 1\nkey enter\nwait 5\nkey space enter\nwait 20\n' +
      "key '\nwait 10\nkey up\nwait 140\nkey up\nwait 20\nwaitfor Player-2, Your turn\nwait 5\nsnap rest\n",
    expect(side, p) {
      need(p, / tone 200 1\.0\n/.test(side.sound ?? ''), 'no tone for the entry out of range in the sound log');
      need(p, / fm \d+ \d+\n/.test(side.sound ?? ''), 'no FM register write for the bowl in the ditch');
    },
  },
  {
    name: 'scene-load',
    fresh: true,
    script: kStart + 'snap before\nkey f3\nwait 150\nsnap scene\n',
    expect(side, p) {
      const a = snapOf(side, 'before').page0;
      const b = snapOf(side, 'scene').page0;
      need(p, a && b && Buffer.compare(Buffer.from(a), Buffer.from(b)) !== 0, 'F3 left the picture as it was');
    },
  },
  {
    name: 'rating',
    fresh: true,
    // A game to 1 of two players, bowled by hand; before the end closes it
    // becomes one against the PC, so the win is handed to kxmenu to rate.
    // With this seed the player's side wins the end.
    script: kStart + 'key f2\nwaitfor GAME-SETTINGS\nkey down\nkey enter\nwait 5\ntype 1\nkey enter\nwait 5\n' +
      "key space enter\nwait 20\nkey '\nwait 10\n" + wholeEnd('Calculating') +
      "key '\nwait 600\nsnap rating\n" + 'key enter\nwait 30\n'.repeat(4) +
      'waitfor Game complete\nwait 100\nsnap won\nkey esc\nwait 5\nkey space\n',
    expect(side, p) {
      need(p, parseTxt(snapOf(side, 'rating').txt).rows[1].some((r) => r.includes('WORLD RANKING')),
        'the won game was not handed to the ranking screen');
      need(p, firstRow(snapOf(side, 'won')).startsWith(' !!! You win !!! Game complete'),
        `the game is not won after the rating: ${JSON.stringify(firstRow(snapOf(side, 'won')))}`);
    },
  },
  {
    name: 'settings-exit',
    fresh: true,
    script: kStart + kEditEndScore + 'snap edited\nkey space\nkey enter\nwait 20\nsnap back\n' + kExit,
    expect(side, p, ctx) {
      need(p, shownEndScore(snapOf(side, 'edited')) === '5', 'the editor does not show the end score typed');
      need(p, visibleHas(snapOf(side, 'prompt'), 'Press SPACE-BAR, to Exit Game'), 'ESC shows no exit prompt');
      const cfg = side.files['KXMENU.CFG'];
      need(p, cfg !== undefined, 'no KXMENU.CFG after the exit');
      need(p, cfg === undefined || !cfg.equals(ctx.shippedCfg), 'KXMENU.CFG is still the shipped one after the exit');
      need(p, !('KXMENU.TMP' in side.files), 'KXMENU.TMP left behind by the exit');
    },
  },
  {
    name: 'reload',
    fresh: false,
    script: kStart + kShowSettings,
    expect(side, p) {
      const shown = shownEndScore(snapOf(side, 'settings'));
      need(p, shown === '5', `the saved end score did not survive: the editor shows ${shown}`);
    },
  },
  {
    name: 'fresh-start',
    fresh: true,
    script: kStart + kShowSettings,
    expect(side, p) {
      const shown = shownEndScore(snapOf(side, 'settings'));
      need(p, shown === '21', `fresh=1 kept the saved settings: the editor shows ${shown}`);
    },
  },
  {
    name: 'pause-conditions',
    fresh: true,
    // Paused while the bowl runs: the same picture five seconds later; then
    // the conditions on G.
    script: kStart + 'wait 30\nkey up\nwait 56\nkey up\nwait 30\nkey p\nwait 3\nsnap p1\nwait 350\nsnap p2\n' +
      'key p\nwait 60\nkey g\nwait 2\nsnap g\n',
    expect(side, p) {
      need(p, visibleHas(snapOf(side, 'p1'), 'PAUSED'), 'P shows no PAUSED');
      const a = snapOf(side, 'p1'), b = snapOf(side, 'p2');
      need(p, a.page0 && b.page0 && Buffer.compare(Buffer.from(a.page0), Buffer.from(b.page0)) === 0,
        'the picture changed while paused');
      need(p, /^ Green \d\.\ds (slow|good|fast), wind /.test(firstRow(snapOf(side, 'g'))),
        `G shows no conditions: ${JSON.stringify(firstRow(snapOf(side, 'g')))}`);
    },
  },
  {
    name: 'lesson-left',
    fresh: true,
    program: 'kxlearn',
    script: 'wait 5\nwaitfor Your bowl...\nkey f3\nwait 10\nkey f3\nwait 10\nkey esc\nwait 5\nkey space\n',
    expect(side, p) {
      const kept = side.files['KXLESSON.DAT'];
      need(p, kept !== undefined && kept.toString() === '3\r\n', 'the lesson left (3) is not kept');
    },
  },
  {
    name: 'lesson-again',
    fresh: false,
    program: 'kxlearn',
    script: 'wait 5\nwaitfor Your bowl...\nkey f3\nwait 10\n',
    expect(side, p) {
      const kept = side.files['KXLESSON.DAT'];
      need(p, kept !== undefined && kept.toString() === '4\r\n', 'the next start was not on the lesson left');
    },
  },
  {
    // a game over one end with two bowls a player, set on the editor's
    // format page, and the statistics after it
    name: 'format',
    fresh: true,
    script: kStart + 'key f2\nwaitfor GAME-SETTINGS\nkey f\nwaitfor GAME FORMAT\nkey right down left left\n' +
      "key enter\nwaitfor GAME-SETTINGS\nkey space enter\nwait 20\nkey '\nwait 10\n" + wholeEnd('GAME STATISTICS', 4) +
      'snap stats\nkey space\nwaitfor Game complete\nsnap won\nkey esc\nwait 5\nkey space\n',
    expect(side, p) {
      need(p, parseTxt(snapOf(side, 'stats').txt).rows[1].some((r) => r.includes('This game: 1 end, two players')),
        'no statistics after the game over one end');
      need(p, side.files['kx-format.txt'] !== undefined, 'the format was not saved');
      need(p, side.files['kx-stats.txt'] !== undefined, 'the statistics were not kept');
    },
  },
];

// ---- the Linux side -------------------------------------------------------

function nativeEnv(run, keys, snapDir, soundLog) {
  const env = {};
  for (const [k, v] of Object.entries(process.env)) if (!k.startsWith('KX_')) env[k] = v;
  return {
    ...env,
    KX_VIDEO: 'none', KX_CLOCK: 'virtual', KX_SEED: String(run.seed ?? 1),
    KX_KEYS: keys, KX_SNAPDIR: snapDir, KX_SOUNDLOG: soundLog,
  };
}

// Every regular file of the game folder but the programs and the Linux
// build's lock file (the page locks its tab instead): {NAME: Buffer}.
function folderFiles(dir) {
  const out = {};
  for (const e of fs.readdirSync(dir, { withFileTypes: true })) {
    if (e.isFile() && !kPrograms.includes(e.name) && e.name !== '.kx-lock') out[e.name] = fs.readFileSync(path.join(dir, e.name));
  }
  return out;
}

function readSnapshots(dir) {
  const snaps = {};
  for (const f of fs.readdirSync(dir)) {
    if (!f.endsWith('.txt')) continue;
    const name = f.slice(0, -4);
    const page = (n) => decodeIndexedPng(fs.readFileSync(path.join(dir, `${name}.${n}.png`))).pixels;
    snaps[name] = { txt: fs.readFileSync(path.join(dir, f)), page0: page(0), page1: page(1) };
  }
  return snaps;
}

function runNative(ctx, run, keys) {
  if (run.fresh || !ctx.gameDir) {
    ctx.gameDir = path.join(ctx.work, `game-${run.name}`);
    fs.cpSync(ctx.dist, ctx.gameDir, { recursive: true });
  }
  const snapDir = path.join(ctx.work, `snaps-${run.name}`);
  const soundLog = path.join(ctx.work, `sound-${run.name}.log`);
  fs.mkdirSync(snapDir);
  const exe = path.join(ctx.gameDir, run.program ?? 'kxbowls');
  const r = spawnSync(exe, [], {
    cwd: ctx.gameDir, env: nativeEnv(run, keys, snapDir, soundLog), timeout: kNativeLimitMs, maxBuffer: 64 << 20,
  });
  let status;
  if (r.error) status = `not run: ${r.error.message}`;
  else if (r.signal) status = `killed by ${r.signal}`;
  else status = r.status;
  return {
    status,
    stderr: String(r.stderr ?? ''),
    snaps: readSnapshots(snapDir),
    sound: fs.existsSync(soundLog) ? fs.readFileSync(soundLog, 'utf8') : '',
    files: folderFiles(ctx.gameDir),
  };
}

// ---- the browser side -----------------------------------------------------

const findChromium = chromiumPath;

function loadPlaywright() {
  try {
    return createRequire(import.meta.url)('playwright-core');
  } catch (e) {
    throw new Error(`playwright-core cannot be loaded (${e.code ?? e.message}): run tools/web/npm-deps.sh`);
  }
}

// Everything the page's automation holds, carried out as base64 (a
// Uint8Array does not survive the trip as one).
async function collect(page) {
  return page.evaluate(async () => {
    const a = window.kxAutomation;
    const b64 = (u8) => {
      if (!(u8 instanceof Uint8Array)) return null;
      let s = '';
      for (let i = 0; i < u8.length; i += 0x8000) s += String.fromCharCode.apply(null, u8.subarray(i, i + 0x8000));
      return btoa(s);
    };
    const snaps = {};
    for (const [n, s] of Object.entries((await a.snapshots()) ?? {})) {
      snaps[n] = { txt: typeof s.txt === 'string' ? s.txt : null, page0: b64(s.page0), page1: b64(s.page1) };
    }
    const files = {};
    for (const [n, d] of Object.entries((await a.files()) ?? {})) files[n] = b64(d);
    const stats = typeof a.stats === 'function' ? await a.stats() : a.stats;
    return { snaps, files, sound: await a.soundLog(), stats: stats ?? null };
  });
}

// The canvas as 640 x 350 RGB: the centre of each block of the whole-number
// scale it is drawn at. {error} when there is no such canvas.
async function canvasPicture(page) {
  const got = await page.evaluate(() => {
    const c = document.getElementById('screen');
    if (!c || !c.getContext) return { error: 'the page has no canvas #screen' };
    const sx = c.width / 640;
    const sy = c.height / 350;
    if (!Number.isInteger(sx) || !Number.isInteger(sy) || sx < 1 || sy < 1) {
      return { error: `the canvas is ${c.width} x ${c.height}, no whole multiple of 640 x 350` };
    }
    const data = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
    const rgb = new Uint8Array(640 * 350 * 3);
    for (let y = 0; y < 350; y++) {
      for (let x = 0; x < 640; x++) {
        const at = ((y * sy + (sy >> 1)) * c.width + x * sx + (sx >> 1)) * 4;
        rgb.set(data.subarray(at, at + 3), (y * 640 + x) * 3);
      }
    }
    let s = '';
    for (let i = 0; i < rgb.length; i += 0x8000) s += String.fromCharCode.apply(null, rgb.subarray(i, i + 0x8000));
    return { rgb: btoa(s), scale: `${sx} x ${sy}` };
  });
  return got.error ? got : { rgb: Buffer.from(got.rgb, 'base64'), scale: got.scale };
}

// The RGB of EGA colour c, as the snapshots' palettes give it.
function egaRgb(c) {
  const bit = (b) => (c >> b) & 1;
  return [85 * (2 * bit(2) + bit(5)), 85 * (2 * bit(1) + bit(4)), 85 * (2 * bit(0) + bit(3))];
}

// The canvas against a snapshot's visible page in its palette's colours.
function compareCanvas(canvas, snap) {
  if (!canvas) return ['no picture read from the canvas'];
  if (canvas.error) return [canvas.error];
  const lines = String(snap?.txt ?? '').split('\n');
  const visible = Number(/^visible (\d)/.exec(lines[0])?.[1]);
  const palette = (lines[1] ?? '').split(' ').slice(1).map(Number);
  if (!(visible === 0 || visible === 1) || palette.length !== 16) return ['no final snapshot to hold the canvas against'];
  const page = visible === 0 ? snap.page0 : snap.page1;
  const rows = [];
  let count = 0;
  for (let y = 0; y < 350; y++) {
    let differs = false;
    for (let x = 0; x < 640; x++) {
      const want = egaRgb(palette[page[y * 640 + x]]);
      const at = (y * 640 + x) * 3;
      if (want[0] !== canvas.rgb[at] || want[1] !== canvas.rgb[at + 1] || want[2] !== canvas.rgb[at + 2]) {
        count++;
        differs = true;
      }
    }
    if (differs) rows.push(y);
  }
  return count ? [`the canvas differs from page ${visible} of the final snapshot in ${count} pixels, rows ${rowRanges(rows)}`] : [];
}

function fromBase64(s) {
  return s === null ? null : new Uint8Array(Buffer.from(s, 'base64'));
}

function unpack(raw) {
  const snaps = {};
  for (const [n, s] of Object.entries(raw.snaps)) {
    snaps[n] = { txt: s.txt === null ? null : Buffer.from(s.txt, 'utf8'), page0: fromBase64(s.page0), page1: fromBase64(s.page1) };
  }
  const files = {};
  for (const [n, d] of Object.entries(raw.files)) {
    if (!kPrograms.includes(n)) files[n] = d === null ? null : Buffer.from(d, 'base64');
  }
  return { snaps, files, sound: typeof raw.sound === 'string' ? raw.sound : null, stats: raw.stats };
}

function timeLimit(ms, what) {
  let timer;
  const p = new Promise((_, reject) => {
    timer = setTimeout(() => reject(new Error(`${what} took over ${ms / 1000} s`)), ms);
  });
  return { p, clear: () => clearTimeout(timer) };
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// The page's frame count, when its stats tell it.
function pageFrames(page) {
  return page.evaluate(() => {
    const a = window.kxAutomation;
    const s = typeof a.stats === 'function' ? a.stats() : a.stats;
    return typeof s?.frames === 'number' ? s.frames : null;
  });
}

// The exit status once the top-level program ends. A page whose frames stand
// still for kStallMs has hung (an error thrown inside it, a child that never
// returns): said at once rather than after the whole time limit.
async function untilDone(page) {
  const done = page.evaluate(() => window.kxAutomation.done);
  let ended = false;
  done.then(() => { ended = true; }, () => { ended = true; });
  let last = null;
  let since = Date.now();
  while (!ended) {
    await Promise.race([done, sleep(1000)]);
    if (ended) break;
    const frames = await pageFrames(page);
    if (frames === null || frames !== last) {
      last = frames;
      since = Date.now();
    } else if (Date.now() - since > kStallMs) {
      throw new Error(`the page stood still at frame ${frames} for ${kStallMs / 1000} s`);
    }
  }
  return done;
}

async function runBrowser(ctx, run, keysUrl) {
  const q = new URLSearchParams({ clock: 'virtual', seed: String(run.seed ?? 1), keys: keysUrl });
  if (!run.drawn) q.set('video', 'none');
  if (run.fresh) q.set('fresh', '1');
  if (run.program) q.set('program', run.program);
  ctx.consoleLines.length = 0;
  const limit = timeLimit(kPageLimitMs, `the page (${run.name})`);
  try {
    await Promise.race([ctx.page.goto(`${ctx.base}/index.html?${q}`), limit.p]);
    await Promise.race([ctx.page.waitForFunction(() => window.kxAutomation !== undefined, null, { timeout: 0 }), limit.p]);
    const status = await Promise.race([untilDone(ctx.page), limit.p]);
    const canvas = run.drawn ? await canvasPicture(ctx.page) : null;
    return { status, canvas, ...unpack(await collect(ctx.page)) };
  } catch (e) {
    return { status: `no end: ${e.message}`, snaps: {}, files: {}, sound: '', stats: null, broken: true };
  } finally {
    limit.clear();
  }
}

// ---- comparing ----------------------------------------------------------

function compareRun(run, linux, web) {
  const p = [];
  need(p, linux.status === 0, `the Linux run ended with status ${linux.status}\n${linux.stderr.trim()}`);
  need(p, web.status === linux.status, `exit status ${JSON.stringify(web.status)} in the browser, ${linux.status} on Linux`);
  if (web.broken) return p;
  const names = [...new Set([...Object.keys(linux.snaps), ...Object.keys(web.snaps)])].sort();
  for (const n of names) {
    const a = linux.snaps[n];
    const b = web.snaps[n];
    if (!a || !b) {
      p.push(`snapshot ${n} is ${a ? 'missing in the browser' : 'only in the browser'}`);
      continue;
    }
    if (b.txt === null) p.push(`snapshot ${n}: the browser's txt is no string`);
    else p.push(...compareText(`snapshot ${n}.txt`, a.txt, b.txt));
    p.push(...comparePixels(`snapshot ${n}.0.png`, a.page0, b.page0));
    p.push(...comparePixels(`snapshot ${n}.1.png`, a.page1, b.page1));
  }
  need(p, names.includes('final'), 'no snapshot "final" at the end of the run');
  if (web.sound === null) p.push("the browser's soundLog() is no string");
  else p.push(...compareSoundLogs('sound log', linux.sound, web.sound));
  const nulls = Object.keys(web.files).filter((n) => web.files[n] === null);
  for (const n of nulls) p.push(`files()['${n}'] is no Uint8Array`);
  p.push(...compareFiles('game folder', linux.files, Object.fromEntries(Object.entries(web.files).filter(([, d]) => d))));
  return p;
}

function expectations(run, side, label, ctx) {
  const p = [];
  run.expect(side, p, ctx);
  return p.map((m) => `${label}: ${m}`);
}

function summary(run, linux, web) {
  const snaps = Object.keys(linux.snaps).sort().join(', ');
  const lines = linux.sound ? linux.sound.split('\n').length - 1 : 0;
  return `${run.name}: status ${linux.status} / ${JSON.stringify(web.status)}; snapshots ${snaps} (txt, page 0, page 1); ` +
    `sound log ${lines} lines; ${Object.keys(linux.files).length} files of the game folder`;
}

async function playRun(ctx, run) {
  const keysName = `${run.name}.txt`;
  fs.writeFileSync(path.join(ctx.keysDir, keysName), run.script);
  const linux = runNative(ctx, run, path.join(ctx.keysDir, keysName));
  const web = await runBrowser(ctx, run, `${ctx.keysUrl}/${keysName}`);
  const problems = compareRun(run, linux, web);
  problems.push(...expectations(run, linux, 'linux', ctx));
  if (!web.broken) problems.push(...expectations(run, web, 'browser', ctx));
  if (run.drawn && !web.broken) problems.push(...compareCanvas(web.canvas, web.snaps.final).map((m) => `browser: ${m}`));
  console.log(summary(run, linux, web));
  if (web.canvas?.scale) console.log(`  the canvas, drawn at ${web.canvas.scale}, read back against the final snapshot`);
  if (web.stats !== null && web.stats !== undefined) console.log(`  the page's kxAutomation.stats(): ${JSON.stringify(web.stats)}`);
  if (problems.length) {
    for (const m of problems) console.log(`  FAIL ${m}`);
    if (ctx.consoleLines.length) console.log(`  the page's console:\n    ${ctx.consoleLines.slice(-60).join('\n    ')}`);
  }
  return problems.map((m) => `${run.name}: ${m}`);
}

// ---- set-up -----------------------------------------------------------------

function parseArgs(argv) {
  const a = {};
  for (let i = 2; i < argv.length; i++) {
    if (['--web', '--dist', '--runs'].includes(argv[i])) a[argv[i].slice(2)] = argv[++i];
    else throw new Error(`unknown argument ${argv[i]}`);
  }
  if (!a.web || !a.dist) throw new Error('usage: web_edition_test.mjs --web BUILD/web --dist BUILD/dist [--runs a,b]');
  const runs = a.runs ? a.runs.split(',') : kRuns.map((r) => r.name);
  for (const r of runs) if (!kRuns.some((k) => k.name === r)) throw new Error(`no run named ${r}`);
  return { web: path.resolve(a.web), dist: path.resolve(a.dist), runs };
}

function checkInputs(args) {
  if (!fs.existsSync(path.join(args.web, 'index.html'))) {
    throw new Error(`${args.web}/index.html is missing: build the page first (tools/web/build.sh BUILD)`);
  }
  for (const f of ['kxbowls', 'KXMENU.CFG']) {
    if (!fs.existsSync(path.join(args.dist, f))) throw new Error(`${args.dist}/${f} is missing: build the native programs first`);
  }
  const chromium = findChromium();
  if (!chromium) throw new Error('no chromium on PATH (and KX_CHROMIUM unset): install Debian\'s chromium');
  return chromium;
}

// What a first visit loads at most: every file of the page's folder.
function folderBytes(dir, skip) {
  let n = 0;
  for (const e of fs.readdirSync(dir, { withFileTypes: true })) {
    const p = path.join(dir, e.name);
    if (p === skip || skip.startsWith(p + path.sep)) continue;
    if (e.isDirectory()) n += folderBytes(p, skip);
    else if (e.isFile() && !/\.(gz|br)$/.test(e.name)) n += fs.statSync(p).size;  // not the compressed copies
  }
  return n;
}

function processAlive(pid) {
  try {
    process.kill(pid, 0);
    return true;
  } catch (e) {
    return e.code === 'EPERM';
  }
}

// The key scripts are served from a folder of this run inside the page's
// folder, gone again afterwards; one that a killed run left is removed.
function makeKeysDir(web) {
  const testsDir = path.join(web, 'tests');
  const madeTests = !fs.existsSync(testsDir);
  for (const old of madeTests ? [] : fs.readdirSync(testsDir)) {
    const pid = Number(/^webtest-(\d+)$/.exec(old)?.[1]);
    if (pid && !processAlive(pid)) fs.rmSync(path.join(testsDir, old), { recursive: true, force: true });
  }
  const name = `webtest-${process.pid}`;
  fs.mkdirSync(path.join(testsDir, name), { recursive: true });
  return {
    dir: path.join(testsDir, name),
    url: `tests/${name}`,
    remove() {
      fs.rmSync(path.join(testsDir, name), { recursive: true, force: true });
      if (madeTests) fs.rmSync(testsDir, { recursive: true, force: true });
    },
  };
}

async function main() {
  const args = parseArgs(process.argv);
  const chromium = checkInputs(args);
  const { chromium: driver } = loadPlaywright();
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'kx-webtest-'));
  const keys = makeKeysDir(args.web);
  // The page's own server: the big files go compressed, as "./play web" sends them.
  const server = await servePage(args.web);
  let browser = null;
  const failures = [];
  try {
    browser = await launchChromium(driver, chromium, kChromiumFlags);
    const page = await browser.newPage();
    const ctx = {
      work, dist: args.dist, page, base: server.url.replace(/\/$/, ''), keysDir: keys.dir, keysUrl: keys.url,
      consoleLines: [], shippedCfg: fs.readFileSync(path.join(args.dist, 'KXMENU.CFG')), gameDir: null,
    };
    page.on('console', (m) => ctx.consoleLines.push(`${m.type()}: ${m.text()}`));
    page.on('pageerror', (e) => ctx.consoleLines.push(`page error: ${(e.stack || `${e.name}: ${e.message}`).split('\n').slice(0, 4).join('\n      ')}`));
    console.log(`chromium ${browser.version()} (${chromium}); page served from ${args.web} at ${ctx.base}`);
    console.log(`the page's folder holds ${Math.round(folderBytes(args.web, keys.dir) / 1024)} KiB`);
    for (const run of kRuns.filter((r) => args.runs.includes(r.name))) failures.push(...(await playRun(ctx, run)));
  } finally {
    if (browser) await browser.close();
    await server.close();
    keys.remove();
    if (failures.length === 0) fs.rmSync(work, { recursive: true, force: true });
    else console.log(`the Linux runs are kept in ${work}`);
  }
  if (failures.length) {
    console.log(`\n${failures.length} difference(s) or failed check(s):`);
    for (const f of failures) console.log(`  ${f.split('\n')[0]}`);
    return 1;
  }
  console.log('\nthe browser edition and the Linux build agree on every run');
  return 0;
}

export { kRuns, runNative };

if (import.meta.url === pathToFileURL(process.argv[1]).href) {
  main().then(
    (code) => process.exit(code),
    (e) => {
      console.error(`web_edition: ${e.message}`);
      process.exit(2);
    },
  );
}
