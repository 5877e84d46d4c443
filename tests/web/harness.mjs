// What the browser tests share: the page folder and Chromium they need
// (exit status 2 without them), checks that print `ok   NAME` or
// `FAIL NAME: why` and count the failures, and the automation's answers.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';
import { CHROMIUM_ARGS, chromiumPath, launchChromium } from '../../tools/web/pageserver.mjs';

// The built page's folder from the command line, once `marker` is in it.
export function pageFolder(argv, testName, marker = 'index.html') {
  const folder = argv[2];
  if (!folder || !fs.existsSync(path.join(folder, marker))) {
    console.error(`${testName}: no page in ${folder} (tools/web/build.sh makes it)`);
    process.exit(2);
  }
  return folder;
}

// Chromium found, or the test ends here; launch() starts it headless.
export function chromiumOrExit(testName) {
  const exe = chromiumPath();
  if (!exe) {
    console.error(`${testName}: no chromium on PATH (or KX_CHROMIUM)`);
    process.exit(2);
  }
  const { chromium } = createRequire(import.meta.url)('playwright-core');
  return { launch: () => launchChromium(chromium, exe, CHROMIUM_ARGS) };
}

// Named checks, each in a browser profile of its own (contextOptions, and
// initScript run in each of its pages) that is closed after it; fn gets a
// page of it, or the profile itself with perPage false. Without a browser
// fn gets nothing. pageErrors fails a check whose page threw. failures()
// counts the checks that failed.
export function makeChecks(browser = null, { contextOptions, initScript, perPage = true, pageErrors = false } = {}) {
  let failed = 0;
  async function check(name, fn, options = contextOptions) {
    const context = browser && await browser.newContext(options);
    try {
      if (context && initScript) await context.addInitScript(initScript);
      const page = context && perPage ? await context.newPage() : null;
      const errors = [];
      if (page && pageErrors) page.on('pageerror', (e) => errors.push(String(e)));
      await fn(page || context || undefined);
      if (pageErrors) assert.deepEqual(errors, [], 'errors on the page');
      console.log(`ok   ${name}`);
    } catch (e) {
      failed += 1;
      console.log(`FAIL ${name}: ${e.message}`);
    } finally {
      if (context) await context.close();
    }
  }
  return { check, failures: () => failed };
}

// How the page's run ended (its exit status), or 'timeout' after ms.
export const done = (page, ms = 60000) => page.evaluate((limit) => Promise.race([window.kxAutomation.done,
  new Promise((resolve) => setTimeout(() => resolve('timeout'), limit))]), ms);

// The snapshots the key script has taken so far, by name.
export const snapshots = (page) => page.evaluate(() => window.kxAutomation.snapshots());

// A program on the page's console stack: the game has started.
export const running = (page, options) =>
  page.waitForFunction(() => window.kxHost && window.kxHost.stack.length > 0, null, options);

// A probe page's take(), for a page script with its Host in `host`: it
// drains what the host holds for the console, as the console's pump does.
export const takeKeys = `window.take = () => {
  const out = new Uint8Array(8);
  const keys = [];
  for (let n; (n = host.nextKey(out, 0)) > 0; out.fill(0)) {
    keys.push({ bytes: [...out.subarray(0, n)], text: out[6] === 1, repeat: out[7] === 1 });
  }
  return { keys, shift: host.shiftState() };
};`;
