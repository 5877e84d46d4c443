// Turning what was drawn on page 0 into the shipped files, and into PNG
// previews in the four season palettes.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "data/scenegen/scenes.h"

namespace scenegen {

struct Run {
  int x, y, colour, length;  // length = pixels - 1
};

// Rows 1078 bytes in: `rows` rows of 472 bytes, bottom row first, read from
// the screen box with its top-left corner at (x1, bottomRow - rows + 1).
std::vector<uint8_t> bitmapFromPage(int x1, int bottomRow, int rows);
// False (and a message) when a drawn pixel is attribute 0.
bool checkNoZero(const std::vector<uint8_t>& bmp, int rows, const std::string& name);

std::vector<Run> encodeRuns(const std::vector<Region>& regions);
std::string panelFile(const std::vector<Run>& runs);

using Palette = std::array<int, 16>;  // EGA colour numbers per attribute
extern const std::array<Palette, 4> kSeasonPalettes;
extern const std::array<const char*, 4> kSeasonNames;
extern const Palette kEntryPalette;

// The page as attributes, 640 x 350.
std::vector<uint8_t> pageAttributes();
// One PNG with one 640x480 tile per palette (side by side, two per row).
bool writePreview(const std::string& path, const std::vector<uint8_t>& attrs, const std::vector<Palette>& palettes);
// A close-up of one box of the screen, 2x across and 3x down, one tile per
// palette stacked downwards.
bool writeCloseUp(const std::string& path, const std::vector<uint8_t>& attrs, int x1, int y1, int x2, int y2,
                  const std::vector<Palette>& palettes);

// Picture areas of several scenes in one palette, two to a row.
bool writeContactSheet(const std::string& path, const std::vector<std::vector<uint8_t>>& pages, int x1, int y1, int x2,
                       int y2, const Palette& palette);

}  // namespace scenegen
