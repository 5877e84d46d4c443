// The FM emulator of the page: the opl3 package's chip, which tools/web/build.sh
// copies into vendor/. Its file is CommonJS; kx-opl-scope.js gives it what it
// needs to run as an ES module here.
import './kx-opl-scope.js';
import './vendor/opl3.js';

export const OPL3 = globalThis.module.exports;
delete globalThis.module;
delete globalThis.require;
if (typeof OPL3 !== 'function') throw new Error('the FM emulator did not load');
