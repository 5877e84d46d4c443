// Drawing on the active page of the console's screen.
//
// All primitives work on whole pixels: coordinates are rounded halves to
// even and clamped to the 16-bit range the drawing statements always had,
// so a wild value costs a short loop, never a crash. Everything is clipped
// at the screen edge pixel by pixel; where a whole shape is on the screen the
// inner loops write the page directly without checks.
//
// Ellipses are the integer rasteriser that steps one quadrant and mirrors
// it, so every ellipse is closed and symmetric about both axes. Arcs keep the
// pixels of that same ellipse whose parametric angle t, with the point at
// (rx cos t, -ry sin t) from the centre, lies between start and end.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/console_state.h"
#include "platform/platform.h"

namespace kx {

namespace {

constexpr int kCoordLimit = 32767;
constexpr double kTwoPi = 6.283185307179586;
// Angles come as floats: pi as a float lies a little beyond pi.
constexpr double kAngleSlack = 1e-6;

int toPixel(float v) {
  if (!(v == v)) return -kCoordLimit;  // NaN: off the screen
  float r = std::nearbyint(v);
  if (r > kCoordLimit) return kCoordLimit;
  if (r < -kCoordLimit) return -kCoordLimit;
  return int(r);
}

inline bool onScreen(int x, int y) {
  return unsigned(x) < unsigned(kScreenW) && unsigned(y) < unsigned(kScreenH);
}

inline uint8_t (&page())[kScreenH][kScreenW] { return con().pixels[con().activePage & 1]; }

inline void plot(uint8_t (&px)[kScreenH][kScreenW], int x, int y, uint8_t a) {
  if (onScreen(x, y)) px[y][x] = a;
}

uint8_t attrOf(int attr) { return uint8_t(attr & 15); }

void hline(uint8_t (&px)[kScreenH][kScreenW], int x1, int x2, int y, uint8_t a) {
  if (unsigned(y) >= unsigned(kScreenH)) return;
  if (x1 > x2) std::swap(x1, x2);
  x1 = std::max(x1, 0);
  x2 = std::min(x2, kScreenW - 1);
  if (x1 <= x2) std::memset(&px[y][x1], a, size_t(x2 - x1 + 1));
}

void vline(uint8_t (&px)[kScreenH][kScreenW], int x, int y1, int y2, uint8_t a) {
  if (unsigned(x) >= unsigned(kScreenW)) return;
  if (y1 > y2) std::swap(y1, y2);
  y1 = std::max(y1, 0);
  y2 = std::min(y2, kScreenH - 1);
  for (int y = y1; y <= y2; ++y) px[y][x] = a;
}

// A line pen with a 16-bit dash pattern: bit 15 for the first pixel, one bit
// further for every pixel of the line, on the screen or not, so the dashes
// of an outline run on round its corners.
struct Pen {
  uint8_t (&px)[kScreenH][kScreenW];
  uint8_t attr;
  uint16_t style;
  unsigned bit = 0;  // pattern position of the next pixel
};

// Bresenham from (x1,y1) to (x2,y2), both ends included; `skipFirst` leaves
// out the first pixel (for joined outlines). A line and its reverse cover the
// same pixels: the raster is always stepped from the end with the smaller
// major coordinate, only the pattern follows the given direction.
void penLine(Pen& pen, int x1, int y1, int x2, int y2, bool skipFirst = false) {
  int dx = std::abs(x2 - x1), dy = std::abs(y2 - y1);
  bool xMajor = dx >= dy;
  bool reversed = xMajor ? x1 > x2 : y1 > y2;
  if (reversed) std::swap(x1, x2), std::swap(y1, y2);
  int major = xMajor ? dx : dy, minor = xMajor ? dy : dx;
  int minorStep = xMajor ? (y2 >= y1 ? 1 : -1) : (x2 >= x1 ? 1 : -1);
  int skip = skipFirst ? 1 : 0;
  int d = 2 * minor - major, x = x1, y = y1;
  for (int k = 0; k <= major; ++k) {
    int idx = (reversed ? major - k : k) - skip;
    if (idx >= 0 && (pen.style & (0x8000u >> ((pen.bit + unsigned(idx)) & 15)))) plot(pen.px, x, y, pen.attr);
    if (d > 0) {
      (xMajor ? y : x) += minorStep;
      d -= 2 * major;
    }
    d += 2 * minor;
    ++(xMajor ? x : y);
  }
  pen.bit += unsigned(major + 1 - skip);
}

// The four mirrored pixels of each step of one quadrant of the ellipse with
// whole radii rx, ry about (cx, cy); `emit(dx, dy)` gets offsets from the
// centre (dy down the screen). Integer error terms: exact and symmetric.
template <class Emit>
void ellipseOffsets(int rx, int ry, Emit emit) {
  int64_t x = -rx, y = 0;
  int64_t a2 = int64_t(rx) * rx, b2 = int64_t(ry) * ry;
  int64_t err = x * (2 * b2 + x) + b2;
  do {
    emit(int(-x), int(y));
    emit(int(x), int(y));
    emit(int(x), int(-y));
    emit(int(-x), int(-y));
    int64_t e2 = 2 * err;
    if (e2 >= (x * 2 + 1) * b2) err += (++x * 2 + 1) * b2;
    if (e2 <= (y * 2 + 1) * a2) err += (++y * 2 + 1) * a2;
  } while (x <= 0);
  while (y++ < ry) {  // flat ellipses stop early: finish the tips
    emit(0, int(y));
    emit(0, int(-y));
  }
}

void radii(float r, float aspect, int& rx, int& ry) {
  if (!(aspect == aspect)) aspect = kDefaultAspect;
  aspect = std::fabs(aspect);
  r = std::fabs(r);
  if (aspect < 1) {
    rx = toPixel(r);
    ry = toPixel(r * aspect);
  } else {
    ry = toPixel(r);
    rx = toPixel(r / aspect);
  }
  rx = std::max(rx, 0);
  ry = std::max(ry, 0);
}

// Angle of an ellipse offset in [0, 2pi), measured as the start and end of
// an arc are.
double offsetAngle(int dx, int dy, int rx, int ry) {
  double t = std::atan2(-double(dy) * std::max(rx, 1), double(dx) * std::max(ry, 1));
  return t < 0 ? t + kTwoPi : t;
}

double wrapAngle(double t) {
  t = std::fmod(t, kTwoPi);
  return t < 0 ? t + kTwoPi : t;
}

}  // namespace

// ------------------------------------------------------------- modes, palette

void resetPalette() {
  std::memcpy(con().palette, kDefaultPalette, sizeof kDefaultPalette);
}

void palette(int attribute, int egaColour) {
  if (attribute < 0 || attribute > 15) return;
  con().palette[attribute] = uint8_t(egaColour & 63);
}

int paletteColour(int attribute) { return con().palette[attribute & 15]; }

static void clearAll() {
  ConsoleState& c = con();
  std::memset(c.pixels, 0, sizeof c.pixels);
  std::memset(c.cells, 0, sizeof c.cells);
  c.cursorRow = 1;
  c.cursorCol = 1;
  resetPalette();
}

void screen(int active, int visible) {
  ConsoleState& c = con();
  if (c.textMode) {
    clearAll();
    c.textMode = 0;
  }
  c.activePage = std::clamp(active, 0, kPages - 1);
  c.visiblePage = std::clamp(visible, 0, kPages - 1);
}

void textMode() {
  ConsoleState& c = con();
  clearAll();
  c.textMode = 1;
  c.activePage = 0;
  c.visiblePage = 0;
}

int activePage() { return con().activePage; }
int visiblePage() { return con().visiblePage; }

void cls() {
  ConsoleState& c = con();
  int p = c.activePage & 1;
  std::memset(c.pixels[p], 0, sizeof c.pixels[p]);
  std::memset(c.cells[p], 0, sizeof c.cells[p]);
  c.cursorRow = 1;
  c.cursorCol = 1;
}

// ------------------------------------------------------------------ drawing

void pset(float x, float y, int attr) { plot(page(), toPixel(x), toPixel(y), attrOf(attr)); }

int point(float x, float y) {
  int px = toPixel(x), py = toPixel(y);
  return onScreen(px, py) ? page()[py][px] : -1;
}

void line(float x1, float y1, float x2, float y2, int attr, uint16_t style) {
  int ax = toPixel(x1), ay = toPixel(y1), bx = toPixel(x2), by = toPixel(y2);
  uint8_t a = attrOf(attr);
  if (style == 0xFFFF && ay == by) return hline(page(), ax, bx, ay, a);
  if (style == 0xFFFF && ax == bx) return vline(page(), ax, ay, by, a);
  Pen pen{page(), a, style};
  penLine(pen, ax, ay, bx, by);
}

void box(float x1, float y1, float x2, float y2, int attr, uint16_t style) {
  int ax = toPixel(x1), ay = toPixel(y1), bx = toPixel(x2), by = toPixel(y2);
  uint8_t a = attrOf(attr);
  auto& px = page();
  if (style == 0xFFFF) {
    hline(px, ax, bx, ay, a);
    hline(px, ax, bx, by, a);
    vline(px, ax, ay, by, a);
    vline(px, bx, ay, by, a);
    return;
  }
  // One walk round the outline so the dashes run on across the corners.
  Pen pen{px, a, style};
  penLine(pen, ax, ay, bx, ay);
  if (ay == by) return;
  penLine(pen, bx, ay, bx, by, true);
  if (ax == bx) return;
  penLine(pen, bx, by, ax, by, true);
  int back = ay < by ? ay + 1 : ay - 1;
  if (back != by) penLine(pen, ax, by, ax, back, true);
}

void fillBox(float x1, float y1, float x2, float y2, int attr) {
  int ax = toPixel(x1), ay = toPixel(y1), bx = toPixel(x2), by = toPixel(y2);
  if (ax > bx) std::swap(ax, bx);
  if (ay > by) std::swap(ay, by);
  ax = std::max(ax, 0);
  ay = std::max(ay, 0);
  bx = std::min(bx, kScreenW - 1);
  by = std::min(by, kScreenH - 1);
  if (ax > bx || ay > by) return;
  auto& px = page();
  uint8_t a = attrOf(attr);
  for (int y = ay; y <= by; ++y) std::memset(&px[y][ax], a, size_t(bx - ax + 1));
}

void circle(float x, float y, float r, int attr, float aspect) {
  int cx = toPixel(x), cy = toPixel(y), rx, ry;
  radii(r, aspect, rx, ry);
  if (cx + rx < 0 || cx - rx >= kScreenW || cy + ry < 0 || cy - ry >= kScreenH) return;
  auto& px = page();
  uint8_t a = attrOf(attr);
  if (cx - rx >= 0 && cx + rx < kScreenW && cy - ry >= 0 && cy + ry < kScreenH) {
    uint8_t* c = &px[cy][cx];
    ellipseOffsets(rx, ry, [&](int dx, int dy) { c[dy * kScreenW + dx] = a; });
  } else {
    ellipseOffsets(rx, ry, [&](int dx, int dy) { plot(px, cx + dx, cy + dy, a); });
  }
}

void arc(float x, float y, float r, int attr, float start, float end, float aspect) {
  int cx = toPixel(x), cy = toPixel(y), rx, ry;
  radii(r, aspect, rx, ry);
  auto& px = page();
  uint8_t a = attrOf(attr);
  double s = double(start), e = double(end);
  if (!(s == s) || !(e == e)) return;
  bool full = e - s >= kTwoPi;
  double span = full ? kTwoPi : wrapAngle(e - s);
  s = wrapAngle(s);

  // An arc too short to hold a pixel of its own (start == end among them)
  // is the ellipse pixel nearest to its start.
  int sx = 0, sy = 0, drawn = 0;
  double sBest = 1e9;
  ellipseOffsets(rx, ry, [&](int dx, int dy) {
    double t = offsetAngle(dx, dy, rx, ry);
    double gap = std::fabs(t - s);
    gap = std::min(gap, kTwoPi - gap);
    if (gap < sBest) sBest = gap, sx = dx, sy = dy;
    if (span > 0 && (wrapAngle(t - s + kAngleSlack) <= span + 2 * kAngleSlack)) plot(px, cx + dx, cy + dy, a), ++drawn;
  });
  if (drawn == 0) plot(px, cx + sx, cy + sy, a);
}

// ------------------------------------------------------------------- blocks

void getBlock(float x1, float y1, float x2, float y2, Block& out) {
  // A block reaches at most one screen beyond each edge.
  auto limit = [](int v, int size) { return std::clamp(v, -size, 2 * size - 1); };
  int ax = limit(toPixel(x1), kScreenW), bx = limit(toPixel(x2), kScreenW);
  int ay = limit(toPixel(y1), kScreenH), by = limit(toPixel(y2), kScreenH);
  if (ax > bx) std::swap(ax, bx);
  if (ay > by) std::swap(ay, by);
  out.w = bx - ax + 1;
  out.h = by - ay + 1;
  out.px.assign(size_t(out.w) * size_t(out.h), 0);
  auto& px = page();
  int x0 = std::max(ax, 0), x1c = std::min(bx, kScreenW - 1);
  if (x0 > x1c) return;
  for (int y = std::max(ay, 0); y <= std::min(by, kScreenH - 1); ++y)
    std::memcpy(&out.px[size_t(y - ay) * size_t(out.w) + size_t(x0 - ax)], &px[y][x0], size_t(x1c - x0 + 1));
}

void putBlock(float x, float y, const Block& b, Put action) {
  if (b.w <= 0 || b.h <= 0) return;
  int h = int(std::min<size_t>(size_t(b.h), b.px.size() / size_t(b.w)));
  int ax = toPixel(x), ay = toPixel(y);
  int x0 = std::max(ax, 0), x1 = std::min(ax + b.w - 1, kScreenW - 1);
  int y0 = std::max(ay, 0), y1 = std::min(ay + h - 1, kScreenH - 1);
  if (x0 > x1 || y0 > y1) return;
  auto& px = page();
  int n = x1 - x0 + 1;
  for (int yy = y0; yy <= y1; ++yy) {
    const uint8_t* s = &b.px[size_t(yy - ay) * size_t(b.w) + size_t(x0 - ax)];
    uint8_t* d = &px[yy][x0];
    switch (action) {
      case Put::Xor: for (int i = 0; i < n; ++i) d[i] = uint8_t((d[i] ^ s[i]) & 15); break;
      case Put::Or: for (int i = 0; i < n; ++i) d[i] = uint8_t((d[i] | s[i]) & 15); break;
      case Put::And: for (int i = 0; i < n; ++i) d[i] = uint8_t(d[i] & s[i] & 15); break;
      case Put::Pset: for (int i = 0; i < n; ++i) d[i] = uint8_t(s[i] & 15); break;
      case Put::Preset: for (int i = 0; i < n; ++i) d[i] = uint8_t(~s[i] & 15); break;
    }
  }
}

}  // namespace kx
