// kxwindow_measure DIST [SECONDS]: the game of DIST (a dist/ folder) in a
// real window, on a fresh Xvfb screen with software GL, in a copy of DIST.
//
// - CPU: three runs driven by key scripts (idle after the start; playing
//   against the computer, so that bowls roll most of the time; demo mode),
//   each measured over SECONDS (default 60) from /proc/PID/stat, the game's
//   own time and that of the companions it waited for; also the worst
//   second.
// - Round trips: F1 (help, then ESC), F2 (settings, then ESC) and F3 (the
//   next scenery) typed into the window as X key events; the time from the
//   key to the last change of the window before the companion's picture
//   stands still, and from ESC to the last change before the game's picture
//   stands still again (read back through MIT-SHM every half millisecond).
// - A companion's start and end: kxhelp run on its own, headless.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

double nowSec() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void sleepSec(double s) { std::this_thread::sleep_for(std::chrono::duration<double>(s)); }

struct Child {
  pid_t pid = -1;
};

pid_t spawn(const std::vector<std::string>& args, const std::map<std::string, std::string>& env,
            const std::string& dir, const std::string& log) {
  pid_t pid = fork();
  if (pid == 0) {
    if (!dir.empty() && chdir(dir.c_str()) != 0) _exit(126);
    for (const auto& [k, v] : env) setenv(k.c_str(), v.c_str(), 1);
    int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out >= 0) {
      dup2(out, 1);
      dup2(out, 2);
    }
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  return pid;
}

// utime + stime (+ the reaped companions' time) in seconds.
double cpuSeconds(pid_t pid, bool withChildren = true) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string s((std::istreambuf_iterator<char>(in)), {});
  size_t close = s.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream f(s.substr(close + 2));
  std::vector<std::string> field;
  for (std::string x; f >> x;) field.push_back(x);
  // field[0] is the state (stat field 3): utime is field 14.
  if (field.size() < 15) return -1;
  double ticks = std::stod(field[11]) + std::stod(field[12]);
  if (withChildren) ticks += std::stod(field[13]) + std::stod(field[14]);
  return ticks / double(sysconf(_SC_CLK_TCK));
}

long rssKb(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(in, line);)
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  return -1;
}

std::string startXvfb(pid_t& server) {
  int fds[2];
  if (pipe(fds) != 0) return {};
  server = fork();
  if (server == 0) {
    close(fds[0]);
    int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    std::string fd = std::to_string(fds[1]);
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-screen", "0",
           "1280x1024x24", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  std::string display;
  char c = 0;
  while (read(fds[0], &c, 1) == 1 && c != '\n') display += c;
  close(fds[0]);
  return display.empty() ? display : ":" + display;
}

std::string freshCopy(const std::string& dist, const std::string& tmp) {
  std::string game = tmp + "/game";
  fs::copy(dist, game, fs::copy_options::recursive);
  return game;
}

std::map<std::string, std::string> gameEnv(const std::string& display, const std::string& tmp) {
  return {{"DISPLAY", display},           {"LIBGL_ALWAYS_SOFTWARE", "1"},
          {"XDG_CONFIG_HOME", tmp + "/config"}, {"SDL_AUDIODRIVER", "dummy"},
          {"KX_VIDEO", "window"}};
}

void stopGame(pid_t pid) {
  kill(pid, SIGTERM);
  for (int i = 0; i < 400; ++i) {
    if (waitpid(pid, nullptr, WNOHANG) == pid) return;
    sleepSec(0.01);
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

// ------------------------------------------------------------------- CPU

struct CpuFigure {
  double mean = 0;   // % of a core over the run
  double worst = 0;  // % in the worst second
  long rss = 0;
};

CpuFigure measureCpu(const std::string& name, const std::string& script, const std::string& dist,
                     const std::string& display, double seconds, double settle) {
  std::string tmp = fs::temp_directory_path() / ("kxwin-" + name + "-" + std::to_string(getpid()));
  fs::remove_all(tmp);
  fs::create_directories(tmp);
  std::string game = freshCopy(dist, tmp);
  std::ofstream(tmp + "/keys") << script;
  auto env = gameEnv(display, tmp);
  env["KX_KEYS"] = tmp + "/keys";
  pid_t pid = spawn({game + "/kxbowls"}, env, game, tmp + "/log");
  sleepSec(settle);
  CpuFigure f;
  double start = cpuSeconds(pid), last = start;
  for (int s = 0; s < int(seconds); ++s) {
    sleepSec(1.0);
    double now = cpuSeconds(pid);
    f.worst = std::max(f.worst, (now - last) * 100.0);
    last = now;
  }
  f.mean = (last - start) * 100.0 / seconds;
  f.rss = rssKb(pid);
  stopGame(pid);
  std::ifstream log(tmp + "/log");
  std::string text((std::istreambuf_iterator<char>(log)), {});
  if (!text.empty()) std::printf("  (%s said: %s)\n", name.c_str(), text.c_str());
  fs::remove_all(tmp);
  return f;
}

std::string repeat(const std::string& lines, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += lines;
  return s;
}

// ----------------------------------------------------------- round trips

struct Screen {
  Display* dpy = nullptr;
  Window win = 0;
  int w = 0, h = 0;
  XImage* img = nullptr;
  XShmSegmentInfo shm {};
  std::vector<uint32_t> last;
};

Window findWindow(Display* dpy, const char* title) {
  Window root = DefaultRootWindow(dpy), parent = 0, *kids = nullptr;
  unsigned n = 0;
  Window found = 0;
  if (!XQueryTree(dpy, root, &root, &parent, &kids, &n)) return 0;
  for (unsigned i = 0; i < n && !found; ++i) {
    char* name = nullptr;
    if (XFetchName(dpy, kids[i], &name) && name) {
      if (std::strcmp(name, title) == 0) found = kids[i];
      XFree(name);
    }
  }
  if (kids) XFree(kids);
  return found;
}

bool attach(Screen& s, const std::string& display) {
  s.dpy = XOpenDisplay(display.c_str());
  if (!s.dpy) return false;
  for (int i = 0; i < 500 && !s.win; ++i) {
    s.win = findWindow(s.dpy, "K-X Lawn Bowls");
    if (!s.win) sleepSec(0.02);
  }
  if (!s.win) return false;
  XWindowAttributes a;
  XGetWindowAttributes(s.dpy, s.win, &a);
  s.w = a.width;
  s.h = a.height;
  s.img = XShmCreateImage(s.dpy, a.visual, unsigned(a.depth), ZPixmap, nullptr, &s.shm,
                          unsigned(s.w), unsigned(s.h));
  if (!s.img) return false;
  s.shm.shmid = shmget(IPC_PRIVATE, size_t(s.img->bytes_per_line) * size_t(s.h), IPC_CREAT | 0600);
  s.shm.shmaddr = s.img->data = static_cast<char*>(shmat(s.shm.shmid, nullptr, 0));
  s.shm.readOnly = False;
  XShmAttach(s.dpy, &s.shm);
  shmctl(s.shm.shmid, IPC_RMID, nullptr);
  XSync(s.dpy, False);
  return true;
}

// Share of pixels that changed since the last grab.
double grab(Screen& s) {
  XShmGetImage(s.dpy, s.win, s.img, 0, 0, AllPlanes);
  const size_t n = size_t(s.w) * size_t(s.h);
  std::vector<uint32_t> px(n);
  for (int y = 0; y < s.h; ++y)
    std::memcpy(&px[size_t(y) * size_t(s.w)], s.img->data + size_t(y) * size_t(s.img->bytes_per_line),
                size_t(s.w) * 4);
  size_t diff = 0;
  if (s.last.size() == n)
    for (size_t i = 0; i < n; ++i) diff += (px[i] & 0xFFFFFF) != (s.last[i] & 0xFFFFFF);
  else
    diff = n;
  s.last.swap(px);
  return double(diff) / double(n);
}

void sendKey(Screen& s, KeySym sym) {
  XKeyEvent e {};
  e.display = s.dpy;
  e.window = s.win;
  e.root = DefaultRootWindow(s.dpy);
  e.same_screen = True;
  e.keycode = XKeysymToKeycode(s.dpy, sym);
  static Time t = 1000;
  e.time = t += 50;
  e.type = KeyPress;
  XSendEvent(s.dpy, s.win, True, KeyPressMask, reinterpret_cast<XEvent*>(&e));
  e.time = t += 50;
  e.type = KeyRelease;
  XSendEvent(s.dpy, s.win, True, KeyReleaseMask, reinterpret_cast<XEvent*>(&e));
  XFlush(s.dpy);
}

// Changes smaller than this (the clock, a gauge) are no new picture.
constexpr double kChange = 0.01;


// Seconds from `t0` to the last change before the picture stood still for
// `still` seconds.
double lastChange(Screen& s, double t0, double still = 0.4, double limit = 10.0) {
  double last = -1;
  while (nowSec() - t0 < limit) {
    if (grab(s) > kChange) last = nowSec() - t0;
    if (last >= 0 && nowSec() - t0 - last > still) return last;
    sleepSec(0.0005);
  }
  return last;
}

void waitStill(Screen& s, double still = 0.6) {
  double t0 = nowSec(), calm = nowSec();
  while (nowSec() - t0 < 20) {
    if (grab(s) > kChange) calm = nowSec();
    if (nowSec() - calm > still) return;
    sleepSec(0.002);
  }
}

double median(std::vector<double> v) {
  if (v.empty()) return -1;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

void roundTrips(const std::string& dist, const std::string& display, int tries) {
  std::string tmp = fs::temp_directory_path() / ("kxwin-keys-" + std::to_string(getpid()));
  fs::remove_all(tmp);
  fs::create_directories(tmp);
  std::string game = freshCopy(dist, tmp);
  pid_t pid = spawn({game + "/kxbowls"}, gameEnv(display, tmp), game, tmp + "/log");
  Screen s;
  if (!attach(s, display)) {
    std::printf("round trips: no game window\n");
    stopGame(pid);
    return;
  }
  sleepSec(1.0);
  sendKey(s, XK_space);  // past the entry picture
  sleepSec(2.0);
  waitStill(s);
  struct Trip {
    const char* name;
    KeySym key;
    bool back;  // ESC brings the game's picture back
  } trips[] = {{"F1 help and back", XK_F1, true},
               {"F2 settings and back", XK_F2, true},
               {"F3 next scenery", XK_F3, false}};
  for (const Trip& t : trips) {
    std::vector<double> total, there, back;
    for (int i = 0; i < tries; ++i) {
      waitStill(s);
      grab(s);
      double t0 = nowSec();
      sendKey(s, t.key);
      // The companion's picture complete: its last change before it
      // stands still.
      double a = lastChange(s, t0, 0.3);
      if (a < 0) continue;
      double b = 0;
      if (t.back) {
        waitStill(s, 0.3);
        grab(s);
        double t1 = nowSec();
        sendKey(s, XK_Escape);
        b = lastChange(s, t1);
        if (b < 0) continue;
      }
      there.push_back(a * 1000);
      back.push_back(b * 1000);
      total.push_back((a + b) * 1000);
    }
    std::vector<double> sorted = total;
    std::sort(sorted.begin(), sorted.end());
    if (total.empty()) {
      std::printf("%-22s no change seen\n", t.name);
      continue;
    }
    std::printf("%-22s median %5.1f ms (key to its picture %4.1f, ESC to game %4.1f), worst %5.1f ms, %zu tries\n",
                t.name, median(total), median(there), median(back), sorted.back(), total.size());
  }
  stopGame(pid);
  XCloseDisplay(s.dpy);
  fs::remove_all(tmp);
}

// A companion's start and end, on its own and headless.
void companionStart(const std::string& dist) {
  std::string tmp = fs::temp_directory_path() / ("kxwin-start-" + std::to_string(getpid()));
  fs::remove_all(tmp);
  fs::create_directories(tmp);
  std::string game = freshCopy(dist, tmp);
  std::ofstream(tmp + "/keys") << "close\n";
  std::vector<double> t;
  for (int i = 0; i < 30; ++i) {
    double t0 = nowSec();
    pid_t pid = spawn({game + "/kxhelp"},
                      {{"KX_VIDEO", "none"}, {"KX_CLOCK", "virtual"}, {"KX_KEYS", tmp + "/keys"}},
                      game, tmp + "/log");
    int status = 0;
    waitpid(pid, &status, 0);
    t.push_back((nowSec() - t0) * 1000);
  }
  std::vector<double> sorted = t;
  std::sort(sorted.begin(), sorted.end());
  std::printf("%-22s median %5.2f ms, best %5.2f ms (kxhelp started, closed by its key script)\n",
              "companion start+end", median(t), sorted.front());
  fs::remove_all(tmp);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: kxwindow_measure DIST [SECONDS]\n");
    return 2;
  }
  std::string dist = fs::absolute(argv[1]);
  double seconds = argc > 2 ? std::atof(argv[2]) : 60.0;
  if (!fs::exists(dist + "/kxbowls")) {
    std::fprintf(stderr, "no kxbowls in %s\n", dist.c_str());
    return 2;
  }
  pid_t server = -1;
  std::string display = startXvfb(server);
  if (display.empty()) {
    std::fprintf(stderr, "Xvfb did not start\n");
    return 1;
  }
  std::printf("Xvfb %s, 1280x1024x24, window 960x720, %g s a run\n", display.c_str(), seconds);
  const int frames = int(seconds * 70) + 2000;
  const std::string start = "wait 30\nkey space\nwait 200\n";
  // Delivery: up starts the swing, the next key lets the bowl go; the
  // computer bowls after four quiet seconds.
  const std::string play = start + repeat("key up\nwait 25\nkey up\nwait 420\n", frames / 445 + 1);
  const std::string demo = start + "key d\nwait " + std::to_string(frames) + "\n";
  const std::string idle = start + "wait " + std::to_string(frames) + "\n";
  struct Run {
    const char* name;
    std::string script;
  } runs[] = {{"idle", idle}, {"bowls rolling", play}, {"demo mode", demo}};
  for (const Run& r : runs) {
    CpuFigure f = measureCpu(r.name, r.script, dist, display, seconds, 6.0);
    std::printf("%-22s %5.2f %% of a core (worst second %5.1f %%), RSS %ld MB\n", r.name, f.mean,
                f.worst, f.rss / 1024);
  }
  roundTrips(dist, display, 7);
  companionStart(dist);
  kill(server, SIGTERM);
  waitpid(server, nullptr, 0);
  return 0;
}
