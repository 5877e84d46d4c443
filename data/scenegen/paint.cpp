/*
 * Draws shapes, dither textures and text on the active page. Filled shapes work out spans row by
 * row and paint them with hspan, while rings, textures and text set single pixels. Text first
 * becomes a grid of booleans built from cached glyphs; large titles enlarge and thicken that grid
 * before painting it, so the picture shows through the unset cells. startCanvas must run first, as
 * it starts the console.
 */
#include "data/scenegen/paint.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "platform/platform.h"

namespace scenegen {

namespace {

// Holds 0 to 15 once each, so comparing with level picks exactly level pixels in each 4x4 cell:
// level 4 takes the places holding 0 to 3, a quarter of the area.
constexpr int kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

using Glyph = std::array<std::array<bool, 8>, 14>;
std::array<Glyph, 256> glyphs{};
std::array<bool, 256> captured{};

// The platform prints whole cells; a glyph is read back from page 1 once and
// kept as a mask, so text can be laid over a picture without its cell.
const Glyph& glyph(unsigned char c) {
  if (!captured[c]) {
    int page = kx::activePage();
    kx::screen(1, 0);
    kx::cls();
    kx::color(15);
    kx::locate(1, 1);
    kx::print(std::string(1, char(c)));
    for (int y = 0; y < 14; ++y)
      for (int x = 0; x < 8; ++x) glyphs[c][y][x] = kx::point(x, y) == 15;
    kx::cls();
    kx::screen(page, 0);
    captured[c] = true;
  }
  return glyphs[c];
}

using Mask = std::vector<std::vector<bool>>;

Mask textMask(std::string_view s) {
  Mask m(14, std::vector<bool>(s.size() * 8, false));
  for (size_t i = 0; i < s.size(); ++i) {
    const Glyph& g = glyph(static_cast<unsigned char>(s[i]));
    for (int y = 0; y < 14; ++y)
      for (int x = 0; x < 8; ++x) m[y][i * 8 + x] = g[y][x];
  }
  return m;
}

// Doubling with the corner rule of the classic pixel-art scalers: diagonal
// steps become smooth edges instead of staircases.
Mask scale2x(const Mask& m) {
  int h = int(m.size()), w = h ? int(m[0].size()) : 0;
  auto at = [&](int x, int y) {
    return x >= 0 && y >= 0 && x < w && y < h ? bool(m[y][x]) : false;
  };
  Mask out(h * 2, std::vector<bool>(w * 2, false));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      bool p = at(x, y), a = at(x, y - 1), b = at(x + 1, y), c = at(x - 1, y), d = at(x, y + 1);
      // A quarter takes its two neighbours' value when they agree and differ from the opposite
      // ones. With the pixels above and to the left set and the others unset, the top-left quarter
      // alone is filled, which bevels the inner corner.
      out[2 * y][2 * x] = (c == a && c != d && a != b) ? a : p;
      out[2 * y][2 * x + 1] = (a == b && a != c && b != d) ? b : p;
      out[2 * y + 1][2 * x] = (d == c && d != b && c != a) ? c : p;
      out[2 * y + 1][2 * x + 1] = (b == d && b != a && d != c) ? d : p;
    }
  return out;
}

void drawMask(int x0, int y0, const Mask& m, int a) {
  for (size_t y = 0; y < m.size(); ++y)
    for (size_t x = 0; x < m[y].size(); ++x)
      if (m[y][x]) kx::pset(float(x0 + int(x)), float(y0 + int(y)), a);
}

// The grid grows by r on each side, so the result must be drawn r pixels further up and left to
// line up. With r = 2 the limit is 6: offset (2, 1) gives 5 and is in, (2, 2) gives 8 and is out,
// which rounds the corners.
Mask dilate(const Mask& m, int r) {
  int h = int(m.size()), w = h ? int(m[0].size()) : 0;
  Mask out(h + 2 * r, std::vector<bool>(w + 2 * r, false));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (m[y][x])
        for (int dy = -r; dy <= r; ++dy)
          for (int dx = -r; dx <= r; ++dx)
            if (dx * dx + dy * dy <= r * r + r) out[y + r + dy][x + r + dx] = true;
  return out;
}

constexpr uint16_t kTinyDigits[10] = {
    // 3x5 bit patterns, rows top to bottom, 3 bits each
    0b111101101101111, 0b010110010010111, 0b111001111100111, 0b111001111001111,
    0b101101111001001, 0b111100111001111, 0b111100111101111, 0b111001010010010,
    0b111101111101111, 0b111101111001111};

}  // namespace

void rect(int x1, int y1, int x2, int y2, int a) {
  kx::fillBox(float(x1), float(y1), float(x2), float(y2), a);
}

void hspan(int x1, int x2, int y, int a) {
  if (x1 > x2) std::swap(x1, x2);
  kx::fillBox(float(x1), float(y), float(x2), float(y), a);
}

void dot(int x, int y, int a) { kx::pset(float(x), float(y), a); }

void dither(int x1, int y1, int x2, int y2, int a, int b, int level) {
  for (int y = y1; y <= y2; ++y)
    for (int x = x1; x <= x2; ++x) dot(x, y, kBayer[y & 3][x & 3] < level ? b : a);
}

void blend(int x1, int y1, int x2, int y2, int a, int b) {
  // At least 1, so a single row does not divide by zero; it comes out as all a. With 18 steps, row
  // 9 gets level (144 + 9) / 18 = 8, an even mix.
  int rows = std::max(1, y2 - y1);
  for (int y = y1; y <= y2; ++y) dither(x1, y, x2, y, a, b, ((y - y1) * 16 + rows / 2) / rows);
}

// A pixel is filled when its centre lies inside the ellipse. A radius of 2 around (10, 10) fills
// rows 8 to 11, four pixels wide in the middle.
void disc(float cx, float cy, float rx, float ry, int a) {
  if (rx <= 0 || ry <= 0) return;
  int top = int(std::ceil(cy - ry - 0.5f)), bottom = int(std::floor(cy + ry - 0.5f));
  for (int y = top; y <= bottom; ++y) {
    float dy = (float(y) + 0.5f - cy) / ry;
    if (dy * dy > 1) continue;
    float half = rx * std::sqrt(1 - dy * dy);
    int x1 = int(std::ceil(cx - half - 0.5f)), x2 = int(std::floor(cx + half - 0.5f));
    if (x1 <= x2) hspan(x1, x2, y, a);
  }
}

void ring(float cx, float cy, float rx, float ry, int a) {
  int steps = int(8 * (rx + ry)) + 16;
  for (int i = 0; i < steps; ++i) {
    float t = 6.2831853f * float(i) / float(steps);
    dot(int(std::lround(cx + rx * std::cos(t) - 0.5f)), int(std::lround(cy + ry * std::sin(t) - 0.5f)), a);
  }
}

void polygon(const std::vector<Pt>& pts, int a) {
  if (pts.size() < 3) return;
  float top = pts[0].y, bottom = pts[0].y;
  for (const Pt& p : pts) top = std::min(top, p.y), bottom = std::max(bottom, p.y);
  for (int y = int(std::floor(top)); y <= int(std::ceil(bottom)); ++y) {
    float sy = float(y) + 0.5f;
    std::vector<float> xs;
    for (size_t i = 0; i < pts.size(); ++i) {
      // An edge counts at its upper end but not at its lower one, so a side passing through a
      // corner is crossed once. Level edges drop out, which also avoids dividing by zero.
      Pt p = pts[i], q = pts[(i + 1) % pts.size()];
      if ((p.y <= sy && q.y > sy) || (q.y <= sy && p.y > sy))
        xs.push_back(p.x + (sy - p.y) * (q.x - p.x) / (q.y - p.y));
    }
    std::sort(xs.begin(), xs.end());
    for (size_t i = 0; i + 1 < xs.size(); i += 2) {
      int x1 = int(std::ceil(xs[i] - 0.5f)), x2 = int(std::floor(xs[i + 1] - 0.5f));
      if (x1 <= x2) hspan(x1, x2, y, a);
    }
  }
}

void triangle(Pt p, Pt q, Pt r, int a) { polygon({p, q, r}, a); }

void thickLine(float x1, float y1, float x2, float y2, int a, int width) {
  for (int i = 0; i < width; ++i)
    for (int j = 0; j < width; ++j)
      kx::line(x1 + float(i), y1 + float(j), x2 + float(i), y2 + float(j), a);
}

void recolour(int x1, int y1, int x2, int y2, int from, int to) {
  for (int y = y1; y <= y2; ++y)
    for (int x = x1; x <= x2; ++x)
      if (kx::point(float(x), float(y)) == from) dot(x, y, to);
}

void text(int x, int y, std::string_view s, int a) { drawMask(x, y, textMask(s), a); }

void textShadowed(int x, int y, std::string_view s, int a, int shadow) {
  text(x + 1, y + 1, s, shadow);
  text(x, y, s, a);
}

int textWidth(std::string_view s) { return int(s.size()) * 8; }

void bigText(int x, int y, std::string_view s, int scale, int fill, int outline, int shadow) {
  Mask m = textMask(s);
  // Each pass doubles, so scale should be a power of two: 4 takes two passes, 1 takes none. A
  // scale of 3 would give 2x letters while bigTextWidth reports 3x.
  for (int k = scale; k > 1; k /= 2) m = scale2x(m);
  Mask edge = dilate(m, 2);
  int drop = std::max(2, scale);
  // The order matters: shadow, outline, then the fill on top. The -2 undoes the margin added by
  // dilate.
  drawMask(x - 2 + drop, y - 2 + drop, edge, shadow);
  drawMask(x - 2, y - 2, edge, outline);
  drawMask(x, y, m, fill);
}

int bigTextWidth(std::string_view s, int scale) { return int(s.size()) * 8 * scale; }

void tinyDigit(int x, int y, int digit, int a) {
  // Bit 14 is the top-left dot and the rest follow in reading order; digit 1 starts with 010, so
  // its top row has just the middle dot. Digits out of range become 0 or 9.
  uint16_t bits = kTinyDigits[std::clamp(digit, 0, 9)];
  for (int r = 0; r < 5; ++r)
    for (int c = 0; c < 3; ++c)
      if (bits & (1u << (14 - (r * 3 + c)))) dot(x + c, y + r, a);
}

void startCanvas() {
  kx::consoleStartHeadless();
  kx::screen(0, 0);
  kx::cls();
}

void clearPage() {
  kx::screen(0, 0);
  kx::cls();
}

}  // namespace scenegen
