/*
 * Paints a scene and proves or records its header block. prepareLoadScreen leaves page 0 active
 * behind a loading notice; paintScene then draws there and finishScenePicture copies the block to
 * the place where checkSceneBlock and writeCheckData read it. Both of those walk the block in the
 * same order with the same key sequence, so they must change together.
 */
#include "loader/scene.h"

#include <algorithm>
#include <cmath>

#include "loader/picture.h"
#include "platform/files.h"
#include "platform/numform.h"
#include "platform/platform.h"

namespace {

// A file value as an attribute: the low four bits, as drawing takes them.
int attrOf(float v) {
  if (!std::isfinite(v)) return 0;
  // 65536 is a multiple of 16, so the remainder keeps the low four bits while huge values shrink
  // to a range that converts safely: 65553 becomes 17, then 1.
  double r = kx::cint(static_cast<float>(std::fmod(static_cast<double>(v), 65536.0)));
  return static_cast<int>(static_cast<long long>(r) & 15);
}

}  // namespace

int nextCheckKey(int k) { return k + 1 > kCheckKeyTop ? 1 : k + 1; }

std::string prepareLoadScreen(float n) {
  kx::screen(1, 1);
  kx::palette(3, 0);
  kx::color(2);
  kx::cls();
  kx::color(8);
  kx::locate(12, 30);
  kx::printUsing("##", n);
  std::string name = "KX-SCN";
  // Scene 5 prints as " 5"; the blank (32) is raised to 48, '0', giving KX-SCN05.BMP.
  for (int col = 30; col <= 31; ++col) name += static_cast<char>(std::max(48, kx::screenChar(12, col)));
  name += ".BMP";

  kx::palette(2, 16);
  kx::color(2);
  kx::cls();
  if (n > 0) {
    kx::box(0, 0, 639, 339, 2);
    kx::locate(12, 27);
    kx::print(" LOADING SCENE ");
    kx::printNumber(n);
  }
  kx::screen(0, 1);
  return name;
}

bool paintScene(float n, const std::string& fileName) {
  if (n < 1) {
    drawBuiltInScene();
  } else if (!drawBitmapScene(fileName)) {
    return false;
  }
  finishScenePicture();
  return true;
}

void drawRun(float x, float y, float colour, float length) {
  if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(length)) return;
  // Outside data may hold anything: keep every value within reach of the
  // screen, which clips the rest.
  if (y < -1 || y > kx::kScreenH) return;
  length = std::clamp(length, -static_cast<float>(kx::kScreenW), static_cast<float>(kx::kScreenW));
  const float lo = -2, hi = kx::kScreenW + 2;
  const float x1 = std::clamp(x, lo, hi);
  // The end is worked out from the unclamped x, so a run starting off screen keeps its true end: x
  // = -100 with length 150 draws from -2 to 50.
  const float x2 = std::clamp(x + length, lo, hi);
  const int attr = colour == 0 ? 3 : attrOf(colour);
  kx::line(x1, y, x2, y, attr);
}

void drawBuiltInScene() {
  kx::box(0, 11, 474, 140, 3);
  kx::TextIn in("KXSWAD.KXB");
  in.readString();
  float head[5] = {};
  for (float& v : head) v = in.readNumber();
  kx::box(1, 12, 473, 139, 14);
  // The second of the five leading numbers is the background; all five must be read to reach the
  // first run.
  kx::fillBox(2, 13, 472, 138, attrOf(head[1]));
  while (!in.eof()) {
    const float x = in.readNumber();
    const float y = in.readNumber();
    const float c = in.readNumber();
    const float len = in.readNumber();
    if (in.pastEnd()) break;  // an unfinished last group draws nothing
    drawRun(x, y, c, len);
  }
}

bool drawBitmapScene(const std::string& fileName) {
  const long length = kx::fileLength(fileName);
  if (length < 8) {
    kx::deleteFile(fileName);
    return false;
  }
  kx::fillBox(2, 13, 472, 138, 2);
  const std::vector<uint8_t> data = readFileStart(fileName, size_t{kBitmapRecords} * kRecordBytes);
  PictureRows rows{.left = 2, .firstY = 138, .rows = kBitmapRows};
  uint8_t record[kRecordBytes];
  for (int r = 0; r < kBitmapRecords && !rows.complete(); ++r) {
    recordAt(data, r, record);
    rows.drawRecord(record);
  }
  return true;
}

void finishScenePicture() {
  // A bitmap scene paints y 13 to 138, so for it this block comes from what page 0 already holds
  // lower down.
  kx::Block header;
  kx::getBlock(307, 164, 461, 179, header);
  kx::putBlock(kCheckLeft, 0, header, kx::Put::Pset);
  kx::box(0, 0, 474, 349, 7);
  kx::box(1, 1, 473, 348, 13);
}

bool checkSceneBlock() {
  kx::TextIn in;
  if (!in.open("KXloader.dat", true)) return false;
  bool same = true;
  int k = kCheckKeyStart;
  for (int line = 0; line < kCheckLines; ++line) {
    const int c = line / kCheckRows;
    const int r = line % kCheckRows;
    const float first = in.readNumber();
    const float colour = in.readNumber();
    const float third = in.readNumber();
    if (in.pastEnd()) return false;
    if (first - static_cast<float>(kCheckKeyFactor) * k != r || third - k != c ||
        colour - k != kx::point(kCheckLeft + c, r)) {
      same = false;
    }
    k = nextCheckKey(k);
  }
  return same;
}

bool writeCheckData(const std::string& name) {
  kx::TextOut out;
  if (!out.create(name)) return false;
  int k = kCheckKeyStart;
  for (int line = 0; line < kCheckLines; ++line) {
    const int c = line / kCheckRows;
    const int r = line % kCheckRows;
    const int p = kx::point(kCheckLeft + c, r);
    // The order row, colour, column is the order checkSceneBlock reads them in.
    out.writeLine(kx::writeForm(static_cast<float>(r + kCheckKeyFactor * k)) + "," +
                  kx::writeForm(static_cast<float>(p + k)) + "," +
                  kx::writeForm(static_cast<float>(c + k)));
    k = nextCheckKey(k);
  }
  return out.close();
}
