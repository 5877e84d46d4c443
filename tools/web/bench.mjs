// The browser edition's figures: what the page loads by the first screen,
// and the main-thread time of a frame on the real clock while the game
// waits for the player and while bowls roll (with a help round trip).
//
//   node tools/web/bench.mjs BUILD/web [SECONDS]
import fs from 'node:fs';
import path from 'node:path';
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
// bowled one after another with a help round trip at the end.
const start = 'wait 5\nkey space\nwaitfor Press [ F1 ]\nwait 70\n';
const bowls = Math.max(1, Math.round(seconds / 7));
let rolling = start;
for (let i = 0; i < bowls; ++i) rolling += 'key up\nwait 56\nkey up\nwait 420\n';
rolling += 'key f1\nwait 140\nkey esc\nwait 140\n';
const runs = { idle: `${start}wait ${seconds * 70}\n`, rolling };
const scripts = fs.mkdtempSync(path.join(folder, 'bench-'));
for (const [name, text] of Object.entries(runs)) fs.writeFileSync(path.join(scripts, `${name}.keys`), text);

const f = (v) => v.toFixed(3);
const server = await servePage(folder);
const browser = await launchChromium(chromium, exe, CHROMIUM_ARGS);
try {
  for (const name of Object.keys(runs)) {
    const page = await browser.newPage({ viewport: { width: 1280, height: 1000 } });
    server.served.bytes = server.served.plain = server.served.files = 0;
    await page.goto(`${server.url}index.html?fresh=1&seed=7&keys=${path.basename(scripts)}/${name}.keys`);
    await page.waitForFunction(() => window.kxAutomation && window.kxAutomation.stats().presents > 0, null,
                               { timeout: 60000 });
    const loaded = { ...server.served };
    await page.evaluate(() => window.kxAutomation.resetStats());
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
    console.log(`${name}: drawing the canvas ${s.presents} times, ${f(s.msPerPresent)} ms each`);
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
