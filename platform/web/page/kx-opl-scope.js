// What the FM emulator's file (a CommonJS module of the opl3 package) needs
// of its surroundings when a worklet runs it as an ES module: `module` to
// leave its constructor in, and `require` for the two helpers it asks for.
// kx-opl.js imports this first, then the emulator, then clears both.
function inherits(ctor, base) {
  ctor.super_ = base;
  ctor.prototype = Object.create(base.prototype, {
    constructor: { value: ctor, writable: true, configurable: true },
  });
}

globalThis.module = { exports: {} };
globalThis.require = (name) => {
  if (name === 'util') return { inherits };
  if (name === 'extend') return Object.assign;
  throw new Error(`the FM emulator asked for ${name}`);
};
