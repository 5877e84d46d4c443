// What the page (kxhost.js, through library_kx.js) does for the console in
// the browser. Each program is a module of its own; the page runs them one
// inside another, keeps the game folder, draws the canvas and takes keys.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" {

// A child's start: the parent's console copied into `state` (1), or 0 for
// the program the page started.
int kxweb_take_state(void* state, size_t size);
// At the end: the console handed back to the parent, the files kept.
void kxweb_leave(const void* state, size_t size);
// 1 when the page has a canvas to draw on (video=window).
int kxweb_canvas();
// Draws rows first..last (inclusive) of the page; the page may draw more.
void kxweb_present(const uint8_t* page, const uint8_t* palette, int first, int last);
// The next key the page took: its length (0: none) into `out`, whose byte 7
// is 1 for a held key's repeat and byte 6 is 1 for text (UTF-8) rather than
// key bytes.
int kxweb_next_key(uint8_t* out);
int kxweb_shift();
void kxweb_sound(int kind, float hz, float ticks, int reg, int value);
void kxweb_snapshot(const char* name, const char* text, size_t length,
                    const uint8_t* page0, const uint8_t* page1);
// A save landed or a file went: the page takes the folder and stores the
// player's files.
void kxweb_folder_changed();
// True once the page has run long enough without giving the browser a turn.
int kxweb_should_yield();
// Asynchronous (the program is suspended meanwhile):
void kxweb_yield();
// Sleeps `ms`, or until the page takes a key; 1 for a key.
int kxweb_wait(double ms);
// Runs the child program `name` with `tail` on a copy of `state`, which it
// gets back; the exit status, or -1 when the module cannot be loaded.
int kxweb_run_child(const char* name, const char* tail, void* state, size_t size);
}
