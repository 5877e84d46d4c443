// Drawing helpers of the scene generator, all on top of the platform's
// primitives on the active page. Everything is deterministic: texture comes
// from Rng with fixed seeds, never from the clock.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace scenegen {

// Attributes by what they show; the season palettes recolour them.
enum Attr : int {
  kSideBlue = 1,   // dark grey in every season
  kGreen = 2,      // the green itself
  kBlack = 3,
  kSideRed = 4,    // maroon: timber, bricks
  kOlive = 5,      // brown-olive: trunks, posts, benches
  kGrass = 6,      // bright grass; khaki in winter
  kLightGrey = 7,
  kDarkGrey = 8,
  kDeepBlue = 9,
  kField = 10,     // khaki fields; snow in winter, orange in autumn
  kSky = 11,
  kRed = 12,
  kFoliage = 13,   // dark foliage and shadows
  kYellow = 14,
  kWhite = 15,
};

// The picture area of a scene and of the entry picture on the screen.
constexpr int kSceneX1 = 2, kSceneX2 = 472, kSceneY1 = 13, kSceneY2 = 138;
constexpr int kEntryX1 = 78, kEntryX2 = 548, kEntryY1 = 63, kEntryY2 = 276;
constexpr int kCentreX = 237;  // the rink's centre line in the mat view

struct Rng {
  uint32_t state;
  explicit Rng(uint32_t seed) : state(seed * 2654435761u + 0x9E3779B9u) {}
  uint32_t next() {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
  }
  int range(int lo, int hi) { return lo + int(next() % uint32_t(hi - lo + 1)); }
  bool chance(int percent) { return range(0, 99) < percent; }
};

struct Pt {
  float x, y;
};

void rect(int x1, int y1, int x2, int y2, int a);
void hspan(int x1, int x2, int y, int a);
void dot(int x, int y, int a);
// Ordered 4x4 mix: `level` 0 gives all a, 16 all b.
void dither(int x1, int y1, int x2, int y2, int a, int b, int level);
// Vertical blend from a at the top row to b at the bottom row.
void blend(int x1, int y1, int x2, int y2, int a, int b);
void disc(float cx, float cy, float rx, float ry, int a);
void ring(float cx, float cy, float rx, float ry, int a);
void polygon(const std::vector<Pt>& pts, int a);
void triangle(Pt p, Pt q, Pt r, int a);
void thickLine(float x1, float y1, float x2, float y2, int a, int width);
// Pixels of colour `from` inside the box become `to`.
void recolour(int x1, int y1, int x2, int y2, int from, int to);

// Text in the platform's 8x14 glyphs, drawn transparently at any pixel.
void text(int x, int y, std::string_view s, int a);
void textShadowed(int x, int y, std::string_view s, int a, int shadow);
int textWidth(std::string_view s);
// Glyphs scaled 2x or 4x with corner smoothing (for titles).
void bigText(int x, int y, std::string_view s, int scale, int fill, int outline, int shadow);
int bigTextWidth(std::string_view s, int scale);
// A 3x5 digit, for rink number plates.
void tinyDigit(int x, int y, int digit, int a);

// Page handling: glyphs are captured on page 1, pictures drawn on page 0.
void startCanvas();
void clearPage();

}  // namespace scenegen
