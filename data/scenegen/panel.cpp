// The panel picture (scene 0). The game keeps only a few parts of it: the
// right-hand column around the plan map, which stays on the screen for the
// whole game, and three small blocks that it cuts out at start-up: the plan
// heading (copied by the loader to the top of the plan map) and the two
// player-mode icons shown in the PC-skill dial.
#include <tuple>

#include "data/scenegen/paint.h"
#include "data/scenegen/scenes.h"
#include "platform/platform.h"

namespace scenegen {

namespace {

void planColumn() {
  // A bevelled bar between the 3-D view and the plan map.
  const int bar[] = {kBlack, kDarkGrey, kLightGrey, kWhite, kLightGrey, kDarkGrey, kBlack};
  for (int i = 0; i < 7; ++i) rect(475 + i, 0, 475 + i, 349, bar[i]);
  rect(638, 0, 638, 349, kDarkGrey);
  rect(639, 0, 639, 349, kLightGrey);
  // The plan map: black, where the marks move, with a dim outline of the
  // rink just outside its side strings.
  rect(482, 0, 637, 349, kBlack);
  for (int y = 17; y <= 347; y += 2) {
    dot(489, y, kDarkGrey);
    dot(631, y, kDarkGrey);
  }
  for (int x = 489; x <= 631; x += 2) dot(x, 347, kDarkGrey);
}

void planHeading() {
  rect(307, 164, 461, 179, kBlack);
  kx::box(307, 164, 461, 179, kDarkGrey);
  hspan(308, 460, 165, kSideBlue);
  // A bowl of each side either side of the words.
  for (auto [x, body, rim] : {std::tuple{323, kDeepBlue, kSky}, std::tuple{445, kRed, kYellow}}) {
    disc(float(x), 172, 5, 4, body);
    ring(float(x), 172, 5, 4, rim);
    dot(x - 2, 170, kWhite);
  }
  disc(334, 174, 1.6f, 1.4f, kWhite);
  disc(434, 174, 1.6f, 1.4f, kWhite);
  text(348, 165, "RINK PLAN", kYellow);
}

void little(int cx, int top, int shirt) {
  hspan(cx - 1, cx + 1, top, kField);
  hspan(cx - 1, cx + 1, top + 1, kField);
  rect(cx - 2, top + 2, cx + 2, top + 5, shirt);
  dot(cx - 1, top + 6, kLightGrey);
  dot(cx + 1, top + 6, kLightGrey);
  dot(cx - 1, top + 7, kLightGrey);
  dot(cx + 1, top + 7, kLightGrey);
}

void modeIcons() {
  rect(283, 162, 299, 179, kBlack);
  // Two players: rows 162-170 (row 171 is shared with the next icon).
  little(287, 162, kSky);
  little(295, 162, kYellow);
  dot(287, 170, kLightGrey);
  dot(295, 170, kLightGrey);
  // A player against the PC: rows 172-179.
  little(286, 172, kSky);
  kx::box(291, 172, 298, 177, kLightGrey);
  rect(292, 173, 297, 176, kDeepBlue);
  hspan(293, 295, 174, kSky);
  dot(294, 178, kLightGrey);
  dot(295, 178, kLightGrey);
  hspan(290, 298, 179, kDarkGrey);
}

}  // namespace

std::vector<Region> drawPanel() {
  // What the loader lays down before the runs.
  kx::box(0, 11, 474, 140, kBlack);
  kx::box(1, 12, 473, 139, kYellow);
  rect(2, 13, 472, 138, kPanelFrameColour);
  planColumn();
  planHeading();
  modeIcons();
  return {{475, 0, 639, 349}, {283, 162, 461, 179}};
}

}  // namespace scenegen
