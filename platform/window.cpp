// The SDL window of the top-level program.
//
// The visible page goes through the palette into a 640x350 ARGB streaming
// texture (SDL refuses 8-bit indexed textures), is scaled by nearest
// neighbour to 1280x1050 (2x across, 3x down: 4:3 with whole pixels, so the
// glyphs stay sharp) in a target texture, and that is scaled linearly into
// the largest 4:3 rectangle of the window, letterboxed. Nothing is redrawn
// while the page, palette and window stay the same, so an idle game costs
// almost no CPU.
//
// Keys: ordinary characters come from SDL_TEXTINPUT (layout, Shift and Caps
// Lock as the system gives them); enter, esc, tab, backspace and the
// extended keys from SDL_KEYDOWN. The shift byte follows each key event's
// modifier state. A key SDL marks as a repeat goes in as an auto-repeat; the
// text of a key comes after its SDL_KEYDOWN, which tells whether it repeats.
#include <SDL.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "console_runtime.h"
#include "console_state.h"
#include "platform.h"

namespace kx::rt {
namespace {

constexpr int kScaledW = kScreenW * 2;
constexpr int kScaledH = kScreenH * 3;

struct Window {
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* page = nullptr;    // 640x350 ARGB, streaming
  SDL_Texture* scaled = nullptr;  // 1280x1050 render target (nearest)
  uint32_t* argb = nullptr;
  uint8_t* shown = nullptr;       // the page last presented
  uint8_t shownPalette[16] = {};
  bool dirty = true;
  bool insertOn = false;
  bool lastDownRepeat = false;  // the SDL_KEYDOWN before a text input event
  int64_t lastPresentNs = 0;
};
Window w;

bool makeTextures() {
  if (w.page) SDL_DestroyTexture(w.page);
  if (w.scaled) SDL_DestroyTexture(w.scaled);
  w.page = SDL_CreateTexture(w.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                             kScreenW, kScreenH);
  if (!w.page) return false;
  SDL_SetTextureScaleMode(w.page, SDL_ScaleModeNearest);
  w.scaled = SDL_CreateTexture(w.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                               kScaledW, kScaledH);
  if (w.scaled) SDL_SetTextureScaleMode(w.scaled, SDL_ScaleModeLinear);
  else SDL_SetTextureScaleMode(w.page, SDL_ScaleModeLinear);  // plain linear scaling then
  w.dirty = true;
  return true;
}

void render() {
  ConsoleState& s = con();
  int page = (s.visiblePage >= 0 && s.visiblePage < kPages) ? s.visiblePage : 0;
  pageToArgb(&s.pixels[page][0][0], s.palette, w.argb);
  SDL_UpdateTexture(w.page, nullptr, w.argb, kScreenW * int(sizeof(uint32_t)));
  SDL_Texture* src = w.page;
  if (w.scaled && SDL_SetRenderTarget(w.renderer, w.scaled) == 0) {
    SDL_RenderCopy(w.renderer, w.page, nullptr, nullptr);
    SDL_SetRenderTarget(w.renderer, nullptr);
    src = w.scaled;
  }
  int ow = 0, oh = 0;
  SDL_GetRendererOutputSize(w.renderer, &ow, &oh);
  SDL_Rect dst {0, 0, ow, oh};
  if (ow * 3 > oh * 4) {  // wider than 4:3: bars left and right
    dst.w = oh * 4 / 3;
    dst.x = (ow - dst.w) / 2;
  } else {
    dst.h = ow * 3 / 4;
    dst.y = (oh - dst.h) / 2;
  }
  SDL_SetRenderDrawColor(w.renderer, 0, 0, 0, 255);
  SDL_RenderClear(w.renderer);
  SDL_RenderCopy(w.renderer, src, nullptr, &dst);
  std::memcpy(w.shown, &s.pixels[page][0][0], size_t(kScreenW) * kScreenH);
  std::memcpy(w.shownPalette, s.palette, sizeof w.shownPalette);
  w.dirty = false;
}

void pushKeyOf(const SDL_Keysym& k, bool repeat) {
  const bool numLock = (k.mod & KMOD_NUM) != 0;
  auto ext = [repeat](int scan) { pushKey(std::string(1, '\0') + char(scan), repeat); };
  switch (k.sym) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER: pushKey("\r", repeat); return;
    case SDLK_ESCAPE: pushKey("\x1b", repeat); return;
    case SDLK_TAB: pushKey("\t", repeat); return;
    case SDLK_BACKSPACE: pushKey("\b", repeat); return;
    case SDLK_UP: ext(72); return;
    case SDLK_DOWN: ext(80); return;
    case SDLK_LEFT: ext(75); return;
    case SDLK_RIGHT: ext(77); return;
    case SDLK_HOME: ext(71); return;
    case SDLK_END: ext(79); return;
    case SDLK_PAGEUP: ext(73); return;
    case SDLK_PAGEDOWN: ext(81); return;
    case SDLK_INSERT: ext(82); return;
    case SDLK_DELETE: ext(83); return;
    case SDLK_F11: ext(133); return;
    case SDLK_F12: ext(134); return;
    default: break;
  }
  if (k.sym >= SDLK_F1 && k.sym <= SDLK_F10) {
    ext(59 + int(k.sym - SDLK_F1));
    return;
  }
  if (numLock) return;  // with Num Lock the keypad types digits (text input)
  switch (k.sym) {
    case SDLK_KP_8: ext(72); return;
    case SDLK_KP_2: ext(80); return;
    case SDLK_KP_4: ext(75); return;
    case SDLK_KP_6: ext(77); return;
    case SDLK_KP_7: ext(71); return;
    case SDLK_KP_1: ext(79); return;
    case SDLK_KP_9: ext(73); return;
    case SDLK_KP_3: ext(81); return;
    case SDLK_KP_0: ext(82); return;
    case SDLK_KP_PERIOD: ext(83); return;
    default: return;
  }
}

void takeShift(const SDL_Keysym& k) {
  int b = 0;
  if (k.mod & KMOD_RSHIFT) b |= 1;
  if (k.mod & KMOD_LSHIFT) b |= 2;
  if (k.mod & KMOD_CTRL) b |= 4;
  if (k.mod & KMOD_ALT) b |= 8;
  if (k.mod & KMOD_SCROLL) b |= 16;
  if (k.mod & KMOD_NUM) b |= 32;
  if (k.mod & KMOD_CAPS) b |= 64;
  if (w.insertOn) b |= 128;
  setShift(b);
}

void toggleFullScreen() {
  bool full = (SDL_GetWindowFlags(w.window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
  SDL_SetWindowFullscreen(w.window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  w.dirty = true;
}

}  // namespace

bool windowStart() {
  // SIGINT and SIGTERM are the console's own: they close the run as the
  // window's close button does.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "1");
  SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");  // frames are paced by the console clock
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "no window (%s); running without one\n", SDL_GetError());
    return false;
  }
  w.window = SDL_CreateWindow("K-X Lawn Bowls", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                              960, 720, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (w.window) {
    w.renderer = SDL_CreateRenderer(w.window, -1, SDL_RENDERER_TARGETTEXTURE);
    if (!w.renderer) w.renderer = SDL_CreateRenderer(w.window, -1, SDL_RENDERER_SOFTWARE);
  }
  if (!w.window || !w.renderer || !makeTextures()) {
    std::fprintf(stderr, "no window (%s); running without one\n", SDL_GetError());
    windowStop();
    return false;
  }
  SDL_SetWindowMinimumSize(w.window, 320, 240);
  w.argb = new uint32_t[size_t(kScreenW) * kScreenH];
  w.shown = new uint8_t[size_t(kScreenW) * kScreenH];
  SDL_StartTextInput();
  w.dirty = true;
  return true;
}

void windowStop() {
  if (w.page) SDL_DestroyTexture(w.page);
  if (w.scaled) SDL_DestroyTexture(w.scaled);
  if (w.renderer) SDL_DestroyRenderer(w.renderer);
  if (w.window) SDL_DestroyWindow(w.window);
  w.page = w.scaled = nullptr;
  w.renderer = nullptr;
  w.window = nullptr;
  if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void windowPump() {
  if (!w.window) return;
  const bool keys = !scripted();
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    switch (e.type) {
      case SDL_QUIT:
        storeShared(con().closeRequested, 1);
        break;
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_CLOSE) storeShared(con().closeRequested, 1);
        else w.dirty = true;  // exposed, resized, restored: draw again
        break;
      case SDL_RENDER_TARGETS_RESET:
        w.dirty = true;
        break;
      case SDL_RENDER_DEVICE_RESET:
        makeTextures();
        break;
      case SDL_KEYDOWN:
        if ((e.key.keysym.sym == SDLK_RETURN || e.key.keysym.sym == SDLK_KP_ENTER) &&
            (e.key.keysym.mod & KMOD_ALT)) {
          if (!e.key.repeat) toggleFullScreen();
          break;
        }
        if (!keys) break;
        if (e.key.keysym.sym == SDLK_INSERT && !e.key.repeat) w.insertOn = !w.insertOn;
        takeShift(e.key.keysym);
        w.lastDownRepeat = e.key.repeat != 0;
        if (!(e.key.keysym.mod & (KMOD_CTRL | KMOD_ALT | KMOD_GUI)))
          pushKeyOf(e.key.keysym, w.lastDownRepeat);
        break;
      case SDL_KEYUP:
        if (keys) takeShift(e.key.keysym);
        break;
      case SDL_TEXTINPUT:
        if (keys) {
          std::string bytes = cp437(e.text.text);
          for (char c : bytes)
            if (uint8_t(c) >= 32) pushKey(std::string(1, c), w.lastDownRepeat);
        }
        break;
      default:
        break;
    }
  }
}

void windowPresent(bool force) {
  if (!w.window) return;
  ConsoleState& s = con();
  int64_t now = monotonicNs();
  // A virtual clock runs frames faster than real time: show at most 70 a
  // second of them.
  if (!force && s.virtualClock && now - w.lastPresentNs < kFrameNs) return;
  int page = (s.visiblePage >= 0 && s.visiblePage < kPages) ? s.visiblePage : 0;
  bool changed = w.dirty || std::memcmp(w.shownPalette, s.palette, sizeof w.shownPalette) != 0 ||
                 std::memcmp(w.shown, &s.pixels[page][0][0], size_t(kScreenW) * kScreenH) != 0;
  if (!changed && !force) return;
  render();
  SDL_RenderPresent(w.renderer);
  w.lastPresentNs = now;
}

bool windowShot(const std::string& path) {
  if (!w.window) return false;
  render();
  int ow = 0, oh = 0;
  SDL_GetRendererOutputSize(w.renderer, &ow, &oh);
  std::vector<uint32_t> px(size_t(ow) * size_t(oh));
  bool ok = SDL_RenderReadPixels(w.renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, px.data(),
                                 ow * int(sizeof(uint32_t))) == 0;
  SDL_RenderPresent(w.renderer);
  w.lastPresentNs = monotonicNs();
  if (ok) ok = writeFileAtomic(path, rgbPng(px.data(), ow, oh, ow));
  if (!ok) std::fprintf(stderr, "cannot write the window shot %s: %s\n", path.c_str(), SDL_GetError());
  return ok;
}

}  // namespace kx::rt
