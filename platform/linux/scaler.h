// The console's 640x350 page scaled into a window of any size, on the CPU.
//
// The picture keeps the 4:3 shape of the monitor it was drawn for (each
// pixel 1.37 times as tall as wide), as the largest 4:3 rectangle that fits,
// centred, with black bars. Two ways to scale:
// - Sharp: every source pixel is a solid block of its colour; where a block
//   edge falls inside a window pixel, that one pixel (one column, one row)
//   mixes the two colours by how much of it each covers. At a whole-number
//   scale nothing is mixed.
// - Nearest: each window pixel takes the colour of the source pixel under
//   its centre; only the 16 colours of the palette appear.
// Internal to platform/.
#pragma once

#include <cstdint>
#include <vector>

namespace kx::rt {

enum class ScaleMode : uint8_t { Sharp, Nearest };

struct Viewport {
  int x = 0;
  int y = 0;
  int w = 0;
  int h = 0;
};

// The largest 4:3 rectangle in a window of outW x outH pixels, centred.
Viewport fitAspect(int outW, int outH);

// Per window column (or row) of the picture: the source pixel it starts in
// and the share (0..256) that the next source pixel covers; 0 is solid.
struct ScaleAxis {
  std::vector<uint16_t> first;
  std::vector<uint16_t> share;
};
ScaleAxis scaleAxis(int sourceSize, int outSize, ScaleMode mode);

struct Scaler {
  Viewport view;
  int outW = 0;
  int outH = 0;
  ScaleMode mode = ScaleMode::Sharp;
  ScaleAxis xs;
  ScaleAxis ys;
  std::vector<uint16_t> xShareLanes;  // each column's share four times, one a channel
  std::vector<uint32_t> rowA;  // a source row scaled across, and its neighbour below
  std::vector<uint32_t> rowB;
  int rowAIs = -1;
  int rowBIs = -1;
};
void scalerSetup(Scaler& s, int outW, int outH, ScaleMode mode);

// Window rows [first, last] of the picture that show source rows
// [srcFirst, srcLast]; false when none does.
bool outputRows(const Scaler& s, int srcFirst, int srcLast, int& first, int& last);

// Draws window rows [first, last] of the picture from a 640x350 page of
// attributes through `rgb` (0xRRGGBB of the 16 attributes) into `out`
// (0x00RRGGBB pixels of the whole window, `pitch` pixels a row).
void scaleRows(Scaler& s, const uint8_t* page, const uint32_t rgb[16], uint32_t* out, int pitch,
               int first, int last);
// The bars around the picture, black.
void clearBars(const Scaler& s, uint32_t* out, int pitch);

}  // namespace kx::rt
