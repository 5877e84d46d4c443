// The browser edition's figures: what the page loads before the first
// screen, and the main-thread time of a frame on the real clock while the
// game runs (the first screen, bowls rolling, a help round trip).
//
//   node tools/web/bench.mjs BUILD/web [SECONDS]
import fs from 'node:fs';
import path from 'node:path';
import { chromium } from 'playwright-core';
import { CHROMIUM_ARGS, chromiumPath, servePage } from './pageserver.mjs';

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

// Bowls bowled one after another for the whole time.
const bowls = Math.max(1, Math.round(seconds / 7));
let script = 'wait 5\nkey space\nwaitfor Press [ F1 ]\nwait 70\n';
for (let i = 0; i < bowls; ++i) script += 'key up\nwait 56\nkey up\nwait 420\n';
script += 'key f1\nwait 140\nkey esc\nwait 140\n';
const scripts = fs.mkdtempSync(path.join(folder, 'bench-'));
fs.writeFileSync(path.join(scripts, 'bowls.keys'), script);

const server = await servePage(folder);
const browser = await chromium.launch({ executablePath: exe, args: CHROMIUM_ARGS });
try {
  const page = await browser.newPage({ viewport: { width: 1280, height: 1000 } });
  const start = `${server.url}index.html?fresh=1&seed=7&keys=${path.basename(scripts)}/bowls.keys`;
  await page.goto(start);
  await page.waitForFunction(() => window.kxAutomation && window.kxAutomation.stats().presents > 0, null,
                             { timeout: 60000 });
  const loaded = { ...server.served };
  await page.evaluate(() => window.kxAutomation.resetStats());
  const status = await page.evaluate(() => window.kxAutomation.done);
  const s = await page.evaluate(() => window.kxAutomation.stats());
  const f = (v) => v.toFixed(3);
  console.log(`loaded before the first screen: ${(loaded.bytes / 1048576).toFixed(2)} MiB in ${loaded.files} files`);
  console.log(`frames ${s.frames} (exit status ${status}); main-thread ms per frame: mean ${f(s.msPerFrame)}, ` +
              `p50 ${f(s.p50)}, p95 ${f(s.p95)}, p99 ${f(s.p99)}, worst ${f(s.recentWorst)}`);
  console.log(`drawing the canvas: ${s.presents} pictures, ${f(s.msPerPresent)} ms each`);
} finally {
  await browser.close();
  server.close();
  fs.rmSync(scripts, { recursive: true, force: true });
}
