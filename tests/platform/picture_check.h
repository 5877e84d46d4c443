// Checks a scaled window picture against the 640x350 page it shows, from
// the geometry alone: the picture is the largest 4:3 rectangle, centred;
// window column x of a picture vw wide covers source columns
// [x * 640 / vw, (x + 1) * 640 / vw), and rows likewise.
//
// Sharp: a window pixel whose cover lies inside one source pixel (on both
// axes) shows exactly that pixel's colour; any other one mixes the colours
// it covers, each channel between theirs. Nearest: every pixel is the
// colour of the source pixel under its centre. The bars are black.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <set>
#include <sstream>
#include <string>

namespace kxtest {

struct PictureCheck {
  int wrongSolid = 0;    // covered one source pixel, showed another colour
  int wrongMixed = 0;    // a mixed pixel outside its neighbours' colours
  int wrongBars = 0;
  int mixedPixels = 0;   // pixels not of the page's palette
  std::set<uint32_t> colours;
  std::string first;     // the first fault, for the message
  bool ok() const { return wrongSolid == 0 && wrongMixed == 0 && wrongBars == 0; }
};

struct Cover {
  int first = 0;  // first source pixel covered
  bool solid = true;
};

// Along one axis: window pixel i of `out` over `src` source pixels.
inline Cover coverOf(int i, int out, int src, bool nearest) {
  if (nearest || out < src) return {int((2 * int64_t(i) + 1) * src / (2 * int64_t(out))), true};
  const int64_t start = int64_t(i) * src, end = start + src;
  Cover c{int(start / out), true};
  c.solid = end <= (int64_t(c.first) + 1) * out;
  return c;
}

inline PictureCheck checkPicture(const std::function<uint32_t(int, int)>& at, int outW, int outH,
                                 const std::function<int(int, int)>& attr, const uint32_t rgb[16],
                                 bool nearest) {
  PictureCheck r;
  int vw = outW, vh = outH, ox = 0, oy = 0;
  if (int64_t(vw) * 3 > int64_t(vh) * 4) {
    vw = int(int64_t(vh) * 4 / 3);
    ox = (outW - vw) / 2;
  } else {
    vh = int(int64_t(vw) * 3 / 4);
    oy = (outH - vh) / 2;
  }
  std::set<uint32_t> palette;
  for (int i = 0; i < 16; ++i) palette.insert(rgb[i] & 0xFFFFFFu);
  auto note = [&](int x, int y, const char* what, uint32_t got) {
    if (!r.first.empty()) return;
    std::ostringstream s;
    s << what << " at " << x << "," << y << ": 0x" << std::hex << got;
    r.first = s.str();
  };
  for (int y = 0; y < outH; ++y)
    for (int x = 0; x < outW; ++x) {
      const uint32_t got = at(x, y) & 0xFFFFFFu;
      r.colours.insert(got);
      if (x < ox || x >= ox + vw || y < oy || y >= oy + vh) {
        if (got != 0) ++r.wrongBars, note(x, y, "bar not black", got);
        continue;
      }
      const Cover cx = coverOf(x - ox, vw, 640, nearest);
      const Cover cy = coverOf(y - oy, vh, 350, nearest);
      if (!palette.count(got)) ++r.mixedPixels;
      if (cx.solid && cy.solid) {
        if (got != (rgb[attr(cx.first, cy.first)] & 0xFFFFFFu))
          ++r.wrongSolid, note(x, y, "solid pixel of the wrong colour", got);
        continue;
      }
      for (int shift : {16, 8, 0}) {
        int low = 255, high = 0;
        for (int dy = 0; dy <= (cy.solid ? 0 : 1); ++dy)
          for (int dx = 0; dx <= (cx.solid ? 0 : 1); ++dx) {
            const int c = int(rgb[attr(cx.first + dx, cy.first + dy)] >> shift & 0xFF);
            low = std::min(low, c);
            high = std::max(high, c);
          }
        const int c = int(got >> shift & 0xFF);
        if (c < low || c > high) {
          ++r.wrongMixed;
          note(x, y, "mixed pixel outside its neighbours", got);
          break;
        }
      }
    }
  return r;
}

}  // namespace kxtest
