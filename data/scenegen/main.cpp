// kxscenes OUTDIR [--preview DIR]
//
// Draws every scene picture with the platform's drawing calls on a headless
// console and writes the files the loader and the pre-game check read:
// KXSWAD.KXB (the panel, as runs), KX-SCN01.BMP.. (play scenes, in pairs),
// KX-SCN80.BMP.. (learning scenes) and KXentr.kxb (the entry picture).
// With --preview it also writes PNGs of each picture as the game shows it,
// in all four season palettes, and close-ups of the picture area.
#include <cstdio>
#include <filesystem>
#include <string>

#include "data/scenegen/output.h"
#include "data/scenegen/paint.h"
#include "data/scenegen/scenes.h"
#include "platform/files.h"
#include "platform/platform.h"

namespace {

using namespace scenegen;

std::string sceneName(int n) {
  char name[32];  // room for any int, so the name is never cut
  std::snprintf(name, sizeof name, "KX-SCN%02d.BMP", n);
  return name;
}

void drawRuns(const std::vector<Run>& runs) {
  for (const Run& r : runs) kx::line(float(r.x), float(r.y), float(r.x + r.length), float(r.y), r.colour);
}

// The screen as the loader leaves it after the panel picture.
void loadPanel(const std::vector<Run>& runs) {
  clearPage();
  kx::box(0, 11, 474, 140, kBlack);
  kx::box(1, 12, 473, 139, kYellow);
  kx::fillBox(2, 13, 472, 138, kPanelFrameColour);
  drawRuns(runs);
  kx::Block heading;
  kx::getBlock(307, 164, 461, 179, heading);
  kx::putBlock(483, 0, heading);
}

// Roughly what a player sees in the mat view with this picture loaded: the
// panel's plan column, the picture above the green, the game's own plain
// green below the bank strip, the gauges and a jack at its usual place.
void composeGameScreen(const kx::Block& picture, const std::vector<Run>& runs) {
  loadPanel(runs);
  kx::Block heading, vsPc;
  kx::getBlock(483, 0, 637, 15, heading);
  kx::getBlock(283, 171, 299, 179, vsPc);
  kx::putBlock(2, 13, picture);
  kx::box(0, 0, 474, 349, kLightGrey);
  kx::box(1, 1, 473, 348, kFoliage);
  kx::fillBox(2, 132, 472, 347, kGreen);
  kx::fillBox(0, 0, 473, 13, 0);
  kx::line(0, 0, 474, 0, kLightGrey);
  kx::line(1, 13, 473, 13, kFoliage);
  kx::color(8);
  kx::locate(1, 3);
  kx::print("Player-1 to bowl...");
  // Plan map.
  kx::putBlock(483, 0, heading);
  kx::line(484, 16, 637, 16, kDarkGrey);
  kx::line(560, 37, 560, 64, kDarkGrey, 0x6666);
  kx::fillBox(554, 310, 566, 326, kLightGrey);
  kx::box(554, 310, 566, 326, kDarkGrey);
  kx::fillBox(559, 51, 561, 53, kWhite);
  for (int i = 1; i <= 8; ++i) {
    int x = 515 + 10 * i, y = 344, side = i % 2 ? 1 : 4;
    kx::fillBox(float(x - 1), float(y - 2), float(x + 1), float(y + 2), side);
    kx::fillBox(float(x - 2), float(y - 1), float(x + 2), float(y + 1), side);
    kx::fillBox(float(x - 1), float(y - 1), float(x + 1), float(y + 1), 8 + side);
    kx::pset(float(x), float(y), side);
  }
  // Gauges.
  kx::fillBox(456, 146, 468, 341, kGreen);
  kx::box(457, 341, 467, 341 - 2.8f * 11, kLightGrey);
  kx::line(457, 341 - 2.8f * 22, 467, 341 - 2.8f * 22, kYellow);
  kx::fillBox(601, 325, 645, 349, kBlack);
  for (float r : {14.0f, 13.0f}) kx::arc(620, 338, r, kDarkGrey, 0, 3);
  for (float r : {14.0f, 13.0f}) kx::arc(620, 338, r, kLightGrey, 0, 1.2f);
  kx::circle(620, 338, 3, kDarkGrey);
  kx::line(614, 333, 620, 338, 0);
  kx::fillBox(481, 325, 519, 349, kBlack);
  for (float r : {14.0f, 13.0f}) kx::arc(500, 338, r, 9, 0, 3);
  for (float r : {14.0f, 13.0f}) kx::arc(500, 338, r, 1, 0, 1.7f);
  kx::putBlock(492, 333, vsPc);
  // The jack at the far end of the mat view.
  kx::fillBox(234, 114, 241, 115, kFoliage);
  kx::fillBox(235, 111, 239, 114, kWhite);
}

std::vector<Palette> seasons() { return {kSeasonPalettes.begin(), kSeasonPalettes.end()}; }

bool writeFile(const std::string& name, const std::vector<uint8_t>& bytes) {
  if (kx::writeBytes(name, bytes)) return true;
  std::fprintf(stderr, "kxscenes: cannot write %s\n", name.c_str());
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  std::string outDir, previewDir;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--preview" && i + 1 < argc) previewDir = std::filesystem::absolute(argv[++i]).string();
    else outDir = a;
  }
  if (outDir.empty() && previewDir.empty()) {
    std::fprintf(stderr, "usage: kxscenes OUTDIR [--preview DIR]\n");
    return 2;
  }
  if (!previewDir.empty()) std::filesystem::create_directories(previewDir);
  if (outDir.empty()) outDir = previewDir;
  std::filesystem::create_directories(outDir);
  std::filesystem::current_path(outDir);

  startCanvas();
  bool ok = true;

  clearPage();
  std::vector<Run> runs = encodeRuns(drawPanel());
  std::string panel = panelFile(runs);
  ok &= writeFile("KXSWAD.KXB", std::vector<uint8_t>(panel.begin(), panel.end()));
  if (!previewDir.empty()) {
    loadPanel(runs);
    std::vector<uint8_t> attrs = pageAttributes();
    writePreview(previewDir + "/panel.png", attrs, {kSeasonPalettes[0], kSeasonPalettes[3]});
    writeCloseUp(previewDir + "/panel-close.png", attrs, 283, 162, 637, 179, seasons());
  }

  std::vector<std::vector<uint8_t>> shown;
  auto scene = [&](int n, void (*draw)(int)) {
    clearPage();
    kx::fillBox(kSceneX1, kSceneY1, kSceneX2, kSceneY2, kGreen);
    draw(n);
    std::vector<uint8_t> bmp = bitmapFromPage(kSceneX1, kSceneY2, 126);
    std::string name = sceneName(n);
    ok &= checkNoZero(bmp, 126, name) && writeFile(name, bmp);
    if (previewDir.empty()) return;
    kx::Block picture;
    kx::getBlock(kSceneX1, kSceneY1, kSceneX2, kSceneY2, picture);
    composeGameScreen(picture, runs);
    std::vector<uint8_t> attrs = pageAttributes();
    shown.push_back(attrs);
    char base[64];
    std::snprintf(base, sizeof base, "/scene-%02d", n);
    writePreview(previewDir + base + ".png", attrs, seasons());
    writeCloseUp(previewDir + base + "-close.png", attrs, kSceneX1, kSceneY1, kSceneX2, kSceneY2 - 7, seasons());
  };
  for (int n = kFirstPlayScene; n <= kLastPlayScene; ++n) scene(n, drawPlayScene);
  for (int n = kFirstLesson; n <= kLastLesson; ++n) scene(n, drawLesson);

  for (size_t p = 0; p < kSeasonPalettes.size() && !previewDir.empty(); ++p)
    writeContactSheet(previewDir + "/all-" + kSeasonNames[p] + ".png", shown, kSceneX1, kSceneY1, kSceneX2, kSceneY2,
                      kSeasonPalettes[p]);

  clearPage();
  drawEntryPicture();
  std::vector<uint8_t> entry = bitmapFromPage(kEntryX1, kEntryY2, 214);
  ok &= checkNoZero(entry, 214, "KXentr.kxb") && writeFile("KXentr.kxb", entry);
  if (!previewDir.empty()) {
    kx::Block picture;
    kx::getBlock(kEntryX1, kEntryY1, kEntryX2, kEntryY2, picture);
    clearPage();
    kx::putBlock(kEntryX1, kEntryY1, picture);
    std::vector<uint8_t> attrs = pageAttributes();
    writePreview(previewDir + "/entry.png", attrs, {kEntryPalette});
    writeCloseUp(previewDir + "/entry-close.png", attrs, kEntryX1, kEntryY1, kEntryX2, kEntryY2, {kEntryPalette});
  }
  return ok ? 0 : 1;
}
