// The SDL window of the top-level program.
//
// Presentation is done on the CPU, into the window's own surface, with no
// renderer: SDL hands the surface to X through shared memory, so no OpenGL
// is loaded, and on a machine without a GPU nothing runs through a software
// GL either. The visible page is compared with the page last shown, row by
// row; only the window rows that show changed source rows are scaled
// (scaler.cpp: the largest 4:3 picture, sharp or nearest) and sent, and an
// unchanged page costs one comparison a frame.
//
// Window keys: Alt+Enter and F11 switch full screen, F12 switches between
// sharp and nearest scaling; neither reaches the program. Size, full screen
// and scaling are kept between runs (window_settings.cpp); the size kept is
// the windowed one, whatever full screen does.
//
// Full screen is asked of the window manager (_NET_WM_STATE_FULLSCREEN),
// which is the only one that honours it. On an X server with no manager
// that takes it, SDL would still take the window for the desktop's size
// and draw a picture larger than the window, cropped; there the window
// makes itself full screen instead: borderless, at the display's corner,
// the display's size, which bare X does as asked.
//
// Keys: ordinary characters come from SDL_TEXTINPUT (layout, Shift and Caps
// Lock as the system gives them); enter, esc, tab, backspace and the
// extended keys from SDL_KEYDOWN. The shift byte follows each key event's
// modifier state. A key SDL marks as a repeat goes in as an auto-repeat; the
// text of a key comes after its SDL_KEYDOWN, which tells whether it repeats.
#include <SDL.h>
#include <SDL_syswm.h>
#if KX_HAVE_X11 && defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xatom.h>
#define KX_ASK_X11 1
#endif

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/console/console_runtime.h"
#include "platform/files.h"
#include "platform/console_state.h"
#include "platform/keys.h"
#include "platform/platform.h"
#include "platform/linux/scaler.h"
#include "platform/linux/window_device.h"
#include "platform/linux/window_settings.h"

namespace kx::rt {
namespace {

struct Window {
  SDL_Window* window = nullptr;
  SDL_Surface* surface = nullptr;  // the window's; new after every resize
  Scaler scaler;
  WindowSettings settings;
  std::vector<uint32_t> frame;  // the picture when the surface is not 0RGB
  uint8_t shown[kScreenH][kScreenW] = {};  // the page last presented
  uint8_t shownPalette[16] = {};
  bool everything = true;  // the whole window must be drawn again
  bool insertOn = false;
  bool lastDownRepeat = false;  // the SDL_KEYDOWN before a text input event
  // Full screen made by the window itself, and where it was before.
  bool ownFullScreen = false;
  int windowedX = 0, windowedY = 0;
  int64_t lastPresentNs = 0;
  int eventFd = -1;
  // window.conf as last saved, and why it may not be saved over (it is
  // there but cannot be read) or why the last save failed, which has been
  // said already.
  std::string keptText;
  std::string refused;
};
Window* w = nullptr;

bool direct(const SDL_Surface* s) {
  return s->format->BytesPerPixel == 4 && (s->format->format == SDL_PIXELFORMAT_RGB888 ||
                                           s->format->format == SDL_PIXELFORMAT_ARGB8888);
}

// The surface for the present window size, and the scaler to match.
bool surfaceReady() {
  if (w->surface) return true;
  w->surface = SDL_GetWindowSurface(w->window);
  if (!w->surface) return false;
  scalerSetup(w->scaler, w->surface->w, w->surface->h, w->settings.scaling);
  if (!direct(w->surface)) w->frame.assign(size_t(w->surface->w) * size_t(w->surface->h), 0);
  w->everything = true;
  return true;
}

// Scales window rows [first, last] of the picture (and the bars, when
// everything is drawn) into the surface.
void draw(const uint8_t* page, const uint32_t rgb[16], int first, int last, bool bars) {
  SDL_Surface* s = w->surface;
  if (SDL_MUSTLOCK(s) && SDL_LockSurface(s) != 0) return;
  const bool here = direct(s);
  uint32_t* out = here ? static_cast<uint32_t*>(s->pixels) : w->frame.data();
  const int pitch = here ? s->pitch / 4 : s->w;
  if (bars) clearBars(w->scaler, out, pitch);
  scaleRows(w->scaler, page, rgb, out, pitch, first, last);
  if (!here) {
    int top = bars ? 0 : w->scaler.view.y + first;
    int rows = bars ? s->h : last - first + 1;
    SDL_ConvertPixels(s->w, rows, SDL_PIXELFORMAT_ARGB8888, out + size_t(top) * size_t(pitch),
                      pitch * 4, s->format->format,
                      static_cast<uint8_t*>(s->pixels) + size_t(top) * size_t(s->pitch), s->pitch);
  }
  if (SDL_MUSTLOCK(s)) SDL_UnlockSurface(s);
}

// Draws and sends what changed since the last present; false when nothing
// did.
bool present(bool force) {
  if (!surfaceReady()) return false;
  ConsoleState& s = con();
  const int page = (s.visiblePage >= 0 && s.visiblePage < kPages) ? s.visiblePage : 0;
  const uint8_t* px = &s.pixels[page][0][0];
  uint32_t rgb[16];
  for (int i = 0; i < 16; ++i) rgb[i] = 0xFF000000u | egaRgb(s.palette[i]);
  if (std::memcmp(w->shownPalette, s.palette, sizeof w->shownPalette) != 0) w->everything = true;
  if (w->everything || force) {
    draw(px, rgb, 0, w->scaler.view.h - 1, true);
    std::memcpy(w->shown, px, sizeof w->shown);
    std::memcpy(w->shownPalette, s.palette, sizeof w->shownPalette);
    w->everything = false;
    SDL_UpdateWindowSurface(w->window);
    return true;
  }
  // Runs of changed source rows, each sent as one rectangle.
  SDL_Rect rects[kScreenH / 2 + 1];
  int count = 0;
  for (int row = 0; row < kScreenH;) {
    if (std::memcmp(w->shown[row], px + size_t(row) * kScreenW, kScreenW) == 0) {
      ++row;
      continue;
    }
    int end = row;
    while (end + 1 < kScreenH &&
           std::memcmp(w->shown[end + 1], px + size_t(end + 1) * kScreenW, kScreenW) != 0)
      ++end;
    std::memcpy(w->shown[row], px + size_t(row) * kScreenW, size_t(end - row + 1) * kScreenW);
    int first = 0, last = 0;
    if (outputRows(w->scaler, row, end, first, last)) {
      draw(px, rgb, first, last, false);
      rects[count++] = SDL_Rect{w->scaler.view.x, w->scaler.view.y + first, w->scaler.view.w,
                                last - first + 1};
    }
    row = end + 1;
  }
  if (count == 0) return false;
  SDL_UpdateWindowSurfaceRects(w->window, rects, count);
  return true;
}

void pushKeyOf(const SDL_Keysym& k, bool repeat) {
  const bool numLock = (k.mod & KMOD_NUM) != 0;
  auto press = [repeat](std::string_view key) { kx::rt::windowKey(key, repeat); };
  switch (k.sym) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER: press(key::Enter); return;
    case SDLK_ESCAPE: press(key::Esc); return;
    case SDLK_TAB: press(key::Tab); return;
    case SDLK_BACKSPACE: press(key::Backspace); return;
    case SDLK_UP: press(key::Up); return;
    case SDLK_DOWN: press(key::Down); return;
    case SDLK_LEFT: press(key::Left); return;
    case SDLK_RIGHT: press(key::Right); return;
    case SDLK_HOME: press(key::Home); return;
    case SDLK_END: press(key::End); return;
    case SDLK_PAGEUP: press(key::PgUp); return;
    case SDLK_PAGEDOWN: press(key::PgDn); return;
    case SDLK_INSERT: press(key::Ins); return;
    case SDLK_DELETE: press(key::Del); return;
    default: break;
  }
  if (k.sym >= SDLK_F1 && k.sym <= SDLK_F10) {
    press(key::function(1 + int(k.sym - SDLK_F1)));
    return;
  }
  if (numLock) return;  // with Num Lock the keypad types digits (text input)
  switch (k.sym) {
    case SDLK_KP_8: press(key::Up); return;
    case SDLK_KP_2: press(key::Down); return;
    case SDLK_KP_4: press(key::Left); return;
    case SDLK_KP_6: press(key::Right); return;
    case SDLK_KP_7: press(key::Home); return;
    case SDLK_KP_1: press(key::End); return;
    case SDLK_KP_9: press(key::PgUp); return;
    case SDLK_KP_3: press(key::PgDn); return;
    case SDLK_KP_0: press(key::Ins); return;
    case SDLK_KP_PERIOD: press(key::Del); return;
    default: return;
  }
}

void takeShift(const SDL_Keysym& k) {
  int b = 0;
  if (k.mod & KMOD_RSHIFT) b |= shift::Right;
  if (k.mod & KMOD_LSHIFT) b |= shift::Left;
  if (k.mod & KMOD_CTRL) b |= shift::Ctrl;
  if (k.mod & KMOD_ALT) b |= shift::Alt;
  if (k.mod & KMOD_SCROLL) b |= shift::ScrollLock;
  if (k.mod & KMOD_NUM) b |= shift::NumLock;
  if (k.mod & KMOD_CAPS) b |= shift::CapsLock;
  if (w->insertOn) b |= shift::Insert;
  windowShift(b);
}

bool fullScreen() {
  return w->ownFullScreen || (SDL_GetWindowFlags(w->window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
}

#if KX_ASK_X11
int ignoreXError(Display*, XErrorEvent*) { return 0; }

// Up to `most` items of a 32-bit property; none when it is missing, of
// another type, or its window is gone.
std::vector<unsigned long> xProperty(Display* d, ::Window win, const char* name, Atom type,
                                     long most) {
  std::vector<unsigned long> items;
  Atom got = None;
  int format = 0;
  unsigned long n = 0, after = 0;
  unsigned char* data = nullptr;
  XSync(d, False);
  XErrorHandler before = XSetErrorHandler(ignoreXError);
  const int status = XGetWindowProperty(d, win, XInternAtom(d, name, False), 0, most, False, type,
                                        &got, &format, &n, &after, &data);
  XSync(d, False);
  XSetErrorHandler(before);
  if (status == Success && data && got == type && format == 32) {
    const auto* v = reinterpret_cast<const unsigned long*>(data);  // 32-bit items come as longs
    items.assign(v, v + n);
  }
  if (data) XFree(data);
  return items;
}

// An EWMH window manager runs (its check window names itself, so a
// manager that has gone leaves no stale answer) and says it supports
// full screen.
bool managerTakesFullScreen(Display* d) {
  const ::Window root = DefaultRootWindow(d);
  const auto check = xProperty(d, root, "_NET_SUPPORTING_WM_CHECK", XA_WINDOW, 1);
  if (check.size() != 1) return false;
  const auto self = xProperty(d, ::Window(check[0]), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW, 1);
  if (self.size() != 1 || self[0] != check[0]) return false;
  const Atom wanted = XInternAtom(d, "_NET_WM_STATE_FULLSCREEN", False);
  for (unsigned long a : xProperty(d, root, "_NET_SUPPORTED", XA_ATOM, 4096))
    if (Atom(a) == wanted) return true;
  return false;
}
#endif

// Whether full screen may be left to the desktop: anywhere but an X server
// with no window manager that takes it.
bool desktopTakesFullScreen() {
#if KX_ASK_X11
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(w->window, &info) && info.subsystem == SDL_SYSWM_X11)
    return managerTakesFullScreen(info.info.x11.display);
#endif
  return true;
}

// The window as the whole display it is on, or back to its windowed size
// and place. SDL sees the new size as any other.
void makeOwnFullScreen(bool on) {
  if (on) {
    SDL_Rect r;
    const int display = SDL_GetWindowDisplayIndex(w->window);
    if (display < 0 || SDL_GetDisplayBounds(display, &r) != 0) return;
    SDL_GetWindowPosition(w->window, &w->windowedX, &w->windowedY);
    w->ownFullScreen = true;
    SDL_SetWindowBordered(w->window, SDL_FALSE);
    SDL_SetWindowPosition(w->window, r.x, r.y);
    SDL_SetWindowSize(w->window, r.w, r.h);
  } else {
    w->ownFullScreen = false;
    SDL_SetWindowBordered(w->window, SDL_TRUE);
    SDL_SetWindowSize(w->window, w->settings.width, w->settings.height);
    SDL_SetWindowPosition(w->window, w->windowedX, w->windowedY);
  }
  w->settings.fullScreen = on;
}

void setFullScreen(bool on) {
  if (on == fullScreen()) return;
  if (w->ownFullScreen || (on && !desktopTakesFullScreen())) makeOwnFullScreen(on);
  else if (SDL_SetWindowFullscreen(w->window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) == 0)
    w->settings.fullScreen = on;
  w->surface = nullptr;
}

void switchScaling() {
  w->settings.scaling =
      w->settings.scaling == ScaleMode::Sharp ? ScaleMode::Nearest : ScaleMode::Sharp;
  w->surface = nullptr;
}

// Alt+Enter, F11 and F12 belong to the window, not to the program.
bool windowKey(const SDL_KeyboardEvent& k) {
  const bool enter = k.keysym.sym == SDLK_RETURN || k.keysym.sym == SDLK_KP_ENTER;
  if ((enter && (k.keysym.mod & KMOD_ALT)) || k.keysym.sym == SDLK_F11) {
    if (!k.repeat) setFullScreen(!fullScreen());
    return true;
  }
  if (k.keysym.sym == SDLK_F12) {
    if (!k.repeat) switchScaling();
    return true;
  }
  return false;
}

void windowEvent(const SDL_WindowEvent& e) {
  switch (e.event) {
    case SDL_WINDOWEVENT_CLOSE:
      windowClosed();
      break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
      if (!fullScreen()) {
        w->settings.width = e.data1;
        w->settings.height = e.data2;
      }
      w->surface = nullptr;  // SDL makes a new one at the new size
      break;
    default:
      w->everything = true;  // exposed, restored: draw again
      break;
  }
}

// The X connection, for waiting on window input; -1 elsewhere.
int connectionFd() {
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(w->window, &info) && info.subsystem == SDL_SYSWM_X11)
    return ConnectionNumber(info.info.x11.display);
#endif
  return -1;
}

// The drivers to try: the desktop's own. SDL would otherwise go on to its
// offscreen driver and show the game to nobody; a driver the user names in
// SDL_VIDEODRIVER (the tests name "dummy") is taken as asked.
bool chooseDriver(std::string& why) {
  const char* asked = std::getenv("SDL_VIDEODRIVER");
  if (asked && *asked) return true;
  const char* x = std::getenv("DISPLAY");
  const char* wl = std::getenv("WAYLAND_DISPLAY");
  std::string list;
  if (x && *x) list = "x11";
  if (wl && *wl) list += list.empty() ? "wayland" : ",wayland";
  if (list.empty()) {
    why = "neither DISPLAY nor WAYLAND_DISPLAY names a display";
    return false;
  }
  SDL_SetHint(SDL_HINT_VIDEODRIVER, list.c_str());
  return true;
}

bool start(std::string& why) {
  if (!chooseDriver(why)) return false;
  // SIGINT and SIGTERM are the console's own: they close the run as the
  // window's close button does.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  // The window's surface stays in plain memory: a GL texture behind it
  // would cost a software GL's frame time on machines without a GPU.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    why = SDL_GetError();
    return false;
  }
  w = new Window;
  w->settings = loadWindowSettings(w->refused);
  if (!w->refused.empty()) std::fprintf(stderr, "%s: the window's size will not be kept\n", w->refused.c_str());
  w->window = SDL_CreateWindow("K-X Lawn Bowls", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               w->settings.width, w->settings.height, SDL_WINDOW_RESIZABLE);
  if (w->window) {
    SDL_SetWindowMinimumSize(w->window, kWindowMinW, kWindowMinH);
    if (w->settings.fullScreen) setFullScreen(true);
  }
  if (!w->window || !surfaceReady()) {
    why = SDL_GetError();
    if (w->window) SDL_DestroyWindow(w->window);
    delete w;
    w = nullptr;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return false;
  }
  w->eventFd = connectionFd();
  SDL_StartTextInput();
  return true;
}

// A window nobody sees (SDL's dummy and offscreen drivers, which tests
// name) has no size a player chose.
bool seen() {
  const char* d = SDL_GetCurrentVideoDriver();
  return d && std::strcmp(d, "dummy") != 0 && std::strcmp(d, "offscreen") != 0;
}

// Saves the settings unless they are as last saved. A window.conf that is
// there but could not be read is the player's and is never saved over.
bool keep(std::string& why) {
  if (!w || !seen()) return true;
  const std::string text = windowSettingsText(w->settings);
  if (text == w->keptText) return true;
  why = w->refused;
  if (why.empty() && saveWindowSettings(w->settings, why)) {
    w->keptText = text;
    return true;
  }
  w->refused = why;  // one try: the same failure would only repeat
  return false;
}

void stop() {
  if (!w) return;
  std::string why;
  if (w->refused.empty() && !keep(why)) std::fprintf(stderr, "The window's size was not kept: %s\n", why.c_str());
  SDL_DestroyWindow(w->window);
  delete w;
  w = nullptr;
  if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void pump() {
  if (!w) return;
  const bool keys = !scripted();
  // One look at the connection, then what it brought: SDL_PollEvent would
  // look again for every event and once more at the end.
  SDL_PumpEvents();
  SDL_Event e;
  while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
    switch (e.type) {
      case SDL_QUIT:  // comes along with the last window's close: not a second one
        storeShared(con().closeRequested, 1);
        break;
      case SDL_WINDOWEVENT:
        windowEvent(e.window);
        break;
      case SDL_KEYDOWN:
        if (windowKey(e.key) || !keys) break;
        if (e.key.keysym.sym == SDLK_INSERT && !e.key.repeat) w->insertOn = !w->insertOn;
        takeShift(e.key.keysym);
        w->lastDownRepeat = e.key.repeat != 0;
        if (!(e.key.keysym.mod & (KMOD_CTRL | KMOD_ALT | KMOD_GUI)))
          pushKeyOf(e.key.keysym, w->lastDownRepeat);
        break;
      case SDL_KEYUP:
        if (keys) takeShift(e.key.keysym);
        break;
      case SDL_TEXTINPUT:
        if (keys) {
          std::string bytes = cp437(e.text.text);
          for (char c : bytes)
            if (uint8_t(c) >= 32) kx::rt::windowKey(std::string(1, c), w->lastDownRepeat);
        }
        break;
      default:
        break;
    }
  }
}

void presentNow(bool force) {
  if (!w) return;
  int64_t now = monotonicNs();
  // A virtual clock runs frames faster than real time: show at most 70 a
  // second of them.
  if (!force && con().virtualClock && now - w->lastPresentNs < kFrameNs) return;
  if (present(force)) w->lastPresentNs = now;
}

bool shot(const std::string& path) {
  if (!w) return false;
  presentNow(true);
  SDL_Surface* s = w->surface;
  bool ok = s != nullptr;
  std::vector<uint32_t> px;
  if (ok) {
    px.resize(size_t(s->w) * size_t(s->h));
    if (SDL_MUSTLOCK(s)) ok = SDL_LockSurface(s) == 0;
    ok = ok && SDL_ConvertPixels(s->w, s->h, s->format->format, s->pixels, s->pitch,
                                 SDL_PIXELFORMAT_ARGB8888, px.data(), s->w * 4) == 0;
    if (SDL_MUSTLOCK(s)) SDL_UnlockSurface(s);
  }
  if (ok) ok = saveFile(path, rgbPng(px.data(), s->w, s->h, s->w), false);
  if (!ok) std::fprintf(stderr, "cannot write the window shot %s: %s\n", path.c_str(), SDL_GetError());
  return ok;
}

int eventFd() { return w ? w->eventFd : -1; }

const Device kDevice{start, stop, pump, presentNow, shot, eventFd,
                     sdl::audioStart, sdl::audioStop, sdl::soundDrain, keep};
[[maybe_unused]] const bool kInstalled = installDevice(&kDevice);

}  // namespace
}  // namespace kx::rt
