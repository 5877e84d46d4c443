// The page's sound in a real browser: the worklet, its mixer and the FM
// emulator load in Chromium's audio worklet scope (no DOM, modules only),
// render a speaker tone and an FM effect offline, and KxAudio starts on a
// key press and gets its worklet running. The page files are served as
// tools/web/build.sh lays them out (the emulator in vendor/), taken from
// the page it assembled.
//   node tests/web/audio_worklet_browser_test.mjs BUILD/web
// Chromium is KX_CHROMIUM or `chromium` on PATH.
import { mkdtempSync, copyFileSync, mkdirSync, writeFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { createRequire } from 'node:module';
import { fileURLToPath } from 'node:url';
import { serveFolder } from './static_server.mjs';
import { CHROMIUM_ARGS, chromiumPath, launchChromium } from '../../tools/web/pageserver.mjs';
import { pageFolder } from './harness.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const top = path.resolve(here, '../..');
const page = pageFolder(process.argv, 'audio_worklet', 'kx-facts.js');
const kFlags = ["--headless", ...CHROMIUM_ARGS];

const findChromium = chromiumPath;

// The ditch effect of the shipped KXBOWLS.INI, then a 440 Hz tone.
const kProbe = `
import { KxAudio } from './kxaudio.js';
const ditch = [[1, 32], [176, 10], [32, 1], [35, 1], [64, 20], [67, 0], [96, 244], [99, 245],
  [128, 246], [131, 246], [224, 0], [227, 0], [192, 6], [160, 68], [176, 42]];
function levels(data, rate) {
  const peak = (from, to) => { let p = 0; for (let i = from; i < to; ++i) p = Math.max(p, Math.abs(data[i])); return p; };
  return { fm: peak(0, rate / 4), tone: peak(rate / 2, rate / 2 + rate / 20), tail: peak(rate - rate / 20, rate) };
}
window.offline = async (withTone) => {
  const rate = 48000;
  const ctx = new OfflineAudioContext(1, rate, rate);
  await ctx.audioWorklet.addModule('./kx-audio-worklet.js');
  // The tone comes half a second in (after a rest), once the effect has
  // mostly decayed.
  const events = ditch.flatMap(([r, v]) => [3, 0, 0, r, v]);
  if (withTone) events.push(1, 0, 0.5 * 18.2, 0, 0, 1, 440, 1, 0, 0);
  const node = new AudioWorkletNode(ctx, 'kx-audio', { numberOfInputs: 0, outputChannelCount: [1], processorOptions: { events } });
  node.connect(ctx.destination);
  const buffer = await ctx.startRendering();
  return levels(buffer.getChannelData(0), rate);
};
window.audio = new KxAudio();
addEventListener('keydown', () => window.audio.start());
`;

async function main() {
  const chromium = findChromium();
  if (!chromium) throw new Error('no chromium on PATH (and KX_CHROMIUM unset)');
  const { chromium: driver } = createRequire(path.join(top, 'package.json'))('playwright-core');
  const dir = mkdtempSync(path.join(tmpdir(), 'kx-audio-page-'));
  let server = null;
  let browser = null;
  let failed = 0;
  let passed = 0;
  const check = (ok, what) => {
    if (ok) ++passed;
    else {
      ++failed;
      console.log(`FAIL: ${what}`);
    }
  };
  try {
    mkdirSync(path.join(dir, 'vendor'));
    for (const f of ['kxaudio.js', 'kx-audio-worklet.js', 'kx-audio-mixer.js', 'kx-facts.js', 'kx-opl.js', 'kx-opl-scope.js']) {
      copyFileSync(path.join(page, f), path.join(dir, f));
    }
    copyFileSync(path.join(page, 'vendor/opl3.js'), path.join(dir, 'vendor/opl3.js'));
    writeFileSync(path.join(dir, 'probe.js'), kProbe);
    writeFileSync(path.join(dir, 'index.html'), '<!doctype html><title>audio</title><link rel="icon" href="data:,"><script type="module" src="probe.js"></script>\n');
    server = await serveFolder(dir);
    browser = await launchChromium(driver, chromium, kFlags);
    const tab = await browser.newPage();
    const errors = [];
    tab.on('pageerror', (e) => errors.push(String(e)));
    tab.on('console', (m) => { if (m.type() === 'error') errors.push(m.text()); });
    await tab.goto(`http://127.0.0.1:${server.port}/index.html`);
    await tab.waitForFunction(() => window.audio !== undefined);

    const quiet = await tab.evaluate(() => window.offline(false));
    const levels = await tab.evaluate(() => window.offline(true));
    // On the native scale: the effect peaks near 8191, the speaker at 0.18.
    check(levels.fm > 0.2 && levels.fm < 0.3, `the FM effect sounds in the worklet (peak ${levels.fm})`);
    check(Math.abs(levels.tone - 0.18) < 0.03 && quiet.tone < 0.05, `the speaker's tone sounds in the worklet (peak ${levels.tone}, ${quiet.tone} without it)`);
    check(levels.tail < 0.02, `and both end (${levels.tail} at the end)`);

    await tab.keyboard.press('a');
    await tab.waitForFunction(() => window.audio.node !== null || window.audio.failed, null, { timeout: 10000 });
    const started = await tab.evaluate(() => ({ failed: window.audio.failed, state: window.audio.context && window.audio.context.state }));
    check(!started.failed && started.state === 'running', `KxAudio starts on a key (${JSON.stringify(started)})`);
    check(errors.length === 0, `no errors on the page (${errors.join('; ')})`);
  } finally {
    if (browser) await browser.close();
    if (server) await server.close();
    rmSync(dir, { recursive: true, force: true });
  }
  console.log(`${passed} passed, ${failed} failed`);
  return failed === 0;
}

main().then((ok) => process.exit(ok ? 0 : 1), (e) => {
  console.log(`FAIL: ${e && e.stack || e}`);
  console.log('0 passed, 1 failed');
  process.exit(1);
});
