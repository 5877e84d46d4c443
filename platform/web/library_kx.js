// The console's calls into the page (kxhost.js sets globalThis.kxHost before
// any program starts). The three that wait suspend the program (Asyncify)
// until the page resumes it.
mergeInto(LibraryManager.library, {
  kxweb_take_state: function (ptr, size) { return kxHost.takeState(Module, ptr, size); },
  kxweb_leave: function (ptr, size) { kxHost.leave(Module, ptr, size); },
  kxweb_canvas: function () { return kxHost.hasCanvas() ? 1 : 0; },
  kxweb_present: function (page, palette, first, last) { kxHost.present(Module, HEAPU8, page, palette, first, last); },
  kxweb_next_key: function (out) { return kxHost.nextKey(HEAPU8, out); },
  kxweb_shift: function () { return kxHost.shiftState(); },
  kxweb_sound: function (kind, hz, ticks, reg, value) { kxHost.sound(kind, hz, ticks, reg, value); },
  kxweb_snapshot: function (name, text, length, page0, page1) {
    kxHost.snapshot(UTF8ToString(name), HEAPU8.slice(text, text + length), HEAPU8, page0, page1);
  },
  kxweb_folder_changed: function () { kxHost.folderChanged(Module); },
  kxweb_should_yield: function () { return kxHost.shouldYield() ? 1 : 0; },
  kxweb_yield: function () { return Asyncify.handleAsync(function () { return kxHost.yieldTurn(); }); },
  kxweb_wait: function (ms) { return Asyncify.handleAsync(function () { return kxHost.wait(ms); }); },
  // The programs' monotonic clock: the page's, which stands still while the
  // page is hidden, so the frames a hidden page did not run are not run later.
  emscripten_get_now: function () { return kxHost.clockMs(); },
  kxweb_run_child: function (name, tail, ptr, size) {
    return Asyncify.handleAsync(function () {
      return kxHost.runChild(Module, UTF8ToString(name), UTF8ToString(tail), ptr, size);
    });
  },
});
