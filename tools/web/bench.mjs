// The browser edition's figures: what the page loads by the first screen,
// the main-thread time of a frame on the real clock while the game waits
// for the player and while bowls roll (with a help round trip), and the
// CPU that the whole browser (every Chromium process, from /proc) takes in
// each of those phases.
//
//   node tools/web/bench.mjs BUILD/web [SECONDS]
//
// The pages run with sw=0: the service worker's one-off filling of its
// cache at a first visit is no part of a phase.
import fs from 'node:fs';
import path from 'node:path';
import { execFileSync } from 'node:child_process';
import { chromium } from 'playwright-core';
import { CHROMIUM_ARGS, chromiumPath, launchChromium, servePage } from './pageserver.mjs';

const folder = process.argv[2];
const seconds = Number(process.argv[3] || 20);
if (!folder || !fs.existsSync(path.join(folder, 'index.html'))) {
  console.error('usage: node tools/web/bench.mjs BUILD/web [SECONDS]');
  process.exit(2);
}
const exe = chromiumPath();
if (!exe) {
  console.error('bench: no chromium on PATH (or KX_CHROMIUM)');
  process.exit(2);
}

// Two runs on the real clock: the game waiting for the player, and bowls
// bowled one after another with a help round trip at the end. The snaps
// mark where each run's measured phase starts and ends.
const start = 'wait 5\nkey space\nwaitfor Press [ F1 ]\nwait 70\n';
const bowls = Math.max(1, Math.round(seconds / 7));
let rolling = `${start}snap phase-start\n`;
for (let i = 0; i < bowls; ++i) rolling += 'key up\nwait 56\nkey up\nwait 420\n';
rolling += 'snap phase-end\nkey f1\nwait 140\nkey esc\nwait 140\n';
const runs = { idle: `${start}snap phase-start\nwait ${seconds * 70}\nsnap phase-end\n`, rolling };
const scripts = fs.mkdtempSync(path.join(folder, 'bench-'));
for (const [name, text] of Object.entries(runs)) fs.writeFileSync(path.join(scripts, `${name}.keys`), text);

const f = (v) => v.toFixed(3);
const TICKS = Number(execFileSync('getconf', ['CLK_TCK']).toString()) || 100;

// Every process under `root` (the browser) with its kind and CPU ticks so
// far (its own, and its reaped children's).
function processTree(root) {
  const procs = new Map();
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^[0-9]+$/.test(entry)) continue;
    try {
      const stat = fs.readFileSync(`/proc/${entry}/stat`, 'utf8');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      const ticks = Number(fields[11]) + Number(fields[12]) + Number(fields[13]) + Number(fields[14]);
      procs.set(Number(entry), { ppid: Number(fields[1]), ticks });
    } catch (e) { /* gone meanwhile */ }
  }
  const out = new Map();
  const walk = (pid) => {
    const p = procs.get(pid);
    if (!p || out.has(pid)) return;
    let kind = 'browser';
    try {
      const cmd = fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8');
      const m = /--type=([a-z-]+)/.exec(cmd);
      if (m) kind = m[1] === 'utility' && /NetworkService/.test(cmd) ? 'network' : m[1];
      if (m && m[1] === 'utility' && /AudioService/.test(cmd)) kind = 'audio';
    } catch (e) { /* gone meanwhile */ }
    out.set(pid, { kind, ticks: p.ticks });
    for (const [child, q] of procs) if (q.ppid === pid) walk(child);
  };
  walk(root);
  return out;
}

// The share of one core each kind of process took between two readings.
function cpuShares(before, after, ms) {
  const byKind = {};
  let total = 0;
  for (const [pid, p] of after) {
    const was = before.get(pid);
    const used = p.ticks - (was ? was.ticks : 0);
    byKind[p.kind] = (byKind[p.kind] || 0) + used;
    total += used;
  }
  const share = (t) => (t / TICKS) / (ms / 1000) * 100;
  return { total: share(total), kinds: Object.entries(byKind).map(([k, t]) => [k, share(t)]).sort((a, b) => b[1] - a[1]) };
}

// The browser's own process: the child of this one that Playwright started.
function browserPid() {
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^[0-9]+$/.test(entry)) continue;
    try {
      const stat = fs.readFileSync(`/proc/${entry}/stat`, 'utf8');
      const ppid = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      if (ppid === process.pid && /chrom/i.test(fs.readFileSync(`/proc/${entry}/cmdline`, 'utf8'))) return Number(entry);
    } catch (e) { /* gone meanwhile */ }
  }
  throw new Error('bench: the browser\'s process is not among this one\'s children');
}

// Waits for the snapshot `name` of the run, looking four times a second.
async function reached(page, name) {
  await page.waitForFunction((n) => n in window.kxAutomation.snapshots(), name, { polling: 250, timeout: 0 });
}
const server = await servePage(folder);
const browser = await launchChromium(chromium, exe, CHROMIUM_ARGS);
const pid = browserPid();
try {
  for (const name of Object.keys(runs)) {
    const page = await browser.newPage({ viewport: { width: 1280, height: 1000 } });
    server.served.bytes = server.served.plain = server.served.files = 0;
    await page.goto(`${server.url}index.html?fresh=1&seed=7&sw=0&keys=${path.basename(scripts)}/${name}.keys`);
    await page.waitForFunction(() => window.kxAutomation && window.kxAutomation.stats().presents > 0, null,
                               { timeout: 60000 });
    const loaded = { ...server.served };
    await page.evaluate(() => window.kxAutomation.resetStats());
    await reached(page, 'phase-start');
    const cpu0 = processTree(pid);
    const t0 = performance.now();
    await reached(page, 'phase-end');
    const ms = performance.now() - t0;
    const cpu = cpuShares(cpu0, processTree(pid), ms);
    const status = await page.evaluate(() => window.kxAutomation.done);
    const s = await page.evaluate(() => window.kxAutomation.stats());
    const hands = await page.evaluate(() => window.kxAutomation.handOffs());
    if (name === 'idle') {
      console.log(`loaded by the first screen: ${(loaded.bytes / 1048576).toFixed(2)} MiB sent ` +
                  `(${(loaded.plain / 1048576).toFixed(2)} MiB uncompressed) in ${loaded.files} files`);
    }
    console.log(`${name}: ${s.frames} frames (exit status ${status}); main-thread ms per frame: mean ` +
                `${f(s.msPerFrame)}, p50 ${f(s.p50)}, p95 ${f(s.p95)}, p99 ${f(s.p99)}, worst ${f(s.recentWorst)}; ` +
                `${f(s.busyMs / (s.frames / 70) / 10)} % of the main thread`);
    if (s.slow.length) console.log(`${name}: frames over 20 ms: ` + s.slow.map((x) => `${x.program} ${x.ms.toFixed(1)}`).join(", "));
    console.log(`${name}: drawing the canvas ${s.presents} times, ${f(s.msPerPresent)} ms each, ` +
                `${(s.presents ? s.rowsDrawn / s.presents : 0).toFixed(1)} of 350 rows on average`);
    console.log(`${name}: the whole browser's CPU, ${(ms / 1000).toFixed(1)} s measured: ` +
                `${cpu.total.toFixed(1)} % of a core (` + cpu.kinds.map(([k, v]) => `${k} ${v.toFixed(1)} %`).join(', ') + ')');
    const later = hands.filter((h, i) => hands.findIndex((g) => g.name === h.name) !== i);
    if (later.length) {
      console.log(`${name}: a companion's start to its main(), once loaded: ` +
                  later.map((h) => `${h.name} ${h.startMs.toFixed(1)} ms`).join(', '));
    }
    await page.close();
  }
} finally {
  await browser.close();
  server.close();
  fs.rmSync(scripts, { recursive: true, force: true });
}
