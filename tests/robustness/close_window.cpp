// Closes the game's window as a window manager's close button does: a
// WM_DELETE_WINDOW message to every top-level window of $DISPLAY whose name
// starts with "K-X Lawn Bowls", sent as many times as the first argument
// says (once without one). Status 1 when there is no such window.
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

bool isGameWindow(Display* d, Window w) {
  char* name = nullptr;
  if (!XFetchName(d, w, &name) || !name) return false;
  const bool ours = std::strncmp(name, "K-X Lawn Bowls", 14) == 0;
  XFree(name);
  return ours;
}

void askToClose(Display* d, Window w) {
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = w;
  e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = long(XInternAtom(d, "WM_DELETE_WINDOW", False));
  e.xclient.data.l[1] = CurrentTime;
  XSendEvent(d, w, False, NoEventMask, &e);
}

}  // namespace

int main(int argc, char** argv) {
  const int times = argc > 1 ? std::atoi(argv[1]) : 1;
  Display* d = XOpenDisplay(nullptr);
  if (!d) {
    std::fprintf(stderr, "close_window: cannot open the display\n");
    return 2;
  }
  Window root = DefaultRootWindow(d), parent = 0;
  Window* windows = nullptr;
  unsigned count = 0;
  int found = 0;
  if (XQueryTree(d, root, &root, &parent, &windows, &count)) {
    for (unsigned i = 0; i < count; ++i) {
      if (!isGameWindow(d, windows[i])) continue;
      ++found;
      for (int t = 0; t < times; ++t) askToClose(d, windows[i]);
    }
    if (windows) XFree(windows);
  }
  XSync(d, False);
  XCloseDisplay(d);
  if (!found) std::fprintf(stderr, "close_window: no window of the game\n");
  return found ? 0 : 1;
}
