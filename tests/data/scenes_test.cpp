// The generated pictures as the loader, the game and the pre-game check read
// them: exact bitmap layout, no undrawn pixel, the backdrop pixel, bank
// strips that agree within a pair and blend with the game's green, and a
// panel file whose runs hold the blocks the game cuts out.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/files.h"

namespace {

constexpr int kRow = 472, kHeader = 1078;

std::string dist(const std::string& name) { return std::string(KX_DIST) + "/" + name; }

std::string sceneName(int n) {
  char s[16];
  std::snprintf(s, sizeof s, "KX-SCN%02d.BMP", n);
  return s;
}

uint32_t le32(const std::vector<uint8_t>& b, size_t at) {
  return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

struct Picture {
  std::vector<uint8_t> bytes;
  int rows = 0;
  int bottomY = 0;  // screen row of the first file row
  // Attribute the loader draws at screen row y, picture column c (x - left).
  int at(int c, int y) const { return bytes[size_t(kHeader + (bottomY - y) * kRow + c)]; }
};

Picture load(const std::string& name, int rows, int bottomY) {
  Picture p;
  p.rows = rows;
  p.bottomY = bottomY;
  EXPECT_TRUE(kx::readBytes(dist(name), p.bytes)) << name;
  return p;
}

const std::vector<int>& allScenes() {
  static const std::vector<int> n = {1, 2, 3, 4, 5, 6, 7, 8, 80, 81, 82, 83, 84, 85, 86, 87};
  return n;
}

TEST(ScenePictures, ExactBitmapLayoutWithEveryPixelDrawn) {
  struct Case {
    std::string name;
    int rows;
  };
  std::vector<Case> cases = {{"KXentr.kxb", 214}};
  for (int n : allScenes()) cases.push_back({sceneName(n), 126});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Picture p = load(c.name, c.rows, 0);
    ASSERT_EQ(p.bytes.size(), size_t(kHeader + kRow * c.rows));
    EXPECT_EQ(p.bytes[0], 'B');
    EXPECT_EQ(p.bytes[1], 'M');
    EXPECT_EQ(le32(p.bytes, 2), p.bytes.size());
    EXPECT_EQ(le32(p.bytes, 10), uint32_t(kHeader));
    EXPECT_EQ(le32(p.bytes, 14), 40u);
    EXPECT_EQ(le32(p.bytes, 18), uint32_t(kRow));
    EXPECT_EQ(le32(p.bytes, 22), uint32_t(c.rows));
    EXPECT_EQ(p.bytes[28], 8);
    int bad = 0;
    for (int r = 0; r < c.rows; ++r)
      for (int x = 0; x < kRow - 1; ++x) {
        uint8_t v = p.bytes[size_t(kHeader + r * kRow + x)];
        bad += v == 0 || v > 15;
      }
    EXPECT_EQ(bad, 0) << "pixels that are 0 (drawn as white) or not an attribute";
  }
}

TEST(ScenePictures, RunsOfScenesAreContiguousSoTheGameWrapsAround) {
  for (int n : allScenes()) EXPECT_TRUE(kx::fileExists(dist(sceneName(n)))) << n;
  for (int n : {0, 9, 79, 88}) EXPECT_FALSE(kx::fileExists(dist(sceneName(n)))) << n;
}

TEST(ScenePictures, FarBankFitsTheGreenTheGamePaints) {
  for (int n : allScenes()) {
    SCOPED_TRACE(n);
    Picture p = load(sceneName(n), 126, 138);
    ASSERT_EQ(p.bytes.size(), size_t(kHeader + kRow * 126));
    EXPECT_EQ(p.at(77 - 2, 102), 13) << "backdrop colour of the zoom views";
    int green = 0, strip = 0;
    for (int y = 104; y <= 131; ++y)
      for (int c = 0; c < kRow - 1; ++c, ++strip) green += p.at(c, y) == 2;
    EXPECT_GT(green * 100, strip * 93) << "the bank strip is mostly the green itself";
    for (int y = 132; y <= 138; ++y)
      for (int c = 0; c < kRow - 1; ++c) ASSERT_EQ(p.at(c, y), 2) << "row " << y << " column " << c;
  }
}

TEST(ScenePictures, BothEndsOfAGreenShareTheirBankAndDitch) {
  // The game pastes rows 99-131 over its own green: a pair is one club, and
  // every lesson lies on the same practice green.
  auto strip = [](int n) {
    Picture p = load(sceneName(n), 126, 138);
    std::vector<uint8_t> s;
    for (int y = 92; y <= 131; ++y)
      for (int c = 0; c < kRow - 1; ++c) s.push_back(uint8_t(p.at(c, y)));
    return s;
  };
  for (auto [a, b] : {std::pair{1, 2}, {3, 4}, {5, 6}, {7, 8}, {80, 81}, {80, 84}, {80, 87}}) EXPECT_EQ(strip(a), strip(b)) << a << "/" << b;
  EXPECT_NE(strip(1), strip(3)) << "clubs differ";
  EXPECT_NE(strip(3), strip(5)) << "clubs differ";
  EXPECT_NE(strip(5), strip(7)) << "clubs differ";
}

// The screen as the loader leaves it after scene 0.
struct Screen {
  std::array<std::array<int, 640>, 350> px{};
  int at(int x, int y) const { return px[size_t(y)][size_t(x)]; }
  int coloursIn(int x1, int y1, int x2, int y2, int background, int* others) const {
    std::array<bool, 16> seen{};
    int n = 0, count = 0;
    for (int y = y1; y <= y2; ++y)
      for (int x = x1; x <= x2; ++x) {
        int v = at(x, y);
        if (!seen[size_t(v)]) seen[size_t(v)] = true, ++n;
        count += v != background;
      }
    *others = count;
    return n;
  }
};

TEST(PanelPicture, ParsesAsTitleFiveNumbersAndRuns) {
  std::vector<uint8_t> raw;
  ASSERT_TRUE(kx::readBytes(dist("KXSWAD.KXB"), raw));
  std::string text(raw.begin(), raw.end());
  size_t lf = 0, crlf = 0;
  for (size_t i = 0; i < text.size(); ++i)
    if (text[i] == '\n') ++lf, crlf += i > 0 && text[i - 1] == '\r';
  EXPECT_EQ(lf, crlf) << "DOS line ends";

  kx::TextIn in;
  in.openText(text);
  EXPECT_FALSE(in.readString().empty());
  float numbers[5];
  for (float& v : numbers) v = in.readNumber();
  int frame = int(numbers[1]);
  EXPECT_GE(frame, 1);
  EXPECT_LE(frame, 15);

  Screen s;
  auto boxAt = [&](int x1, int y1, int x2, int y2, int a) {
    for (int x = x1; x <= x2; ++x) s.px[size_t(y1)][size_t(x)] = s.px[size_t(y2)][size_t(x)] = a;
    for (int y = y1; y <= y2; ++y) s.px[size_t(y)][size_t(x1)] = s.px[size_t(y)][size_t(x2)] = a;
  };
  boxAt(0, 11, 474, 140, 3);
  boxAt(1, 12, 473, 139, 14);
  for (int y = 13; y <= 138; ++y)
    for (int x = 2; x <= 472; ++x) s.px[size_t(y)][size_t(x)] = frame;
  int runs = 0;
  while (!in.eof()) {
    int x = int(in.readNumber()), y = int(in.readNumber()), c = int(in.readNumber()), len = int(in.readNumber());
    ASSERT_FALSE(in.pastEnd()) << "a group of four numbers is cut short after run " << runs;
    ASSERT_TRUE(x >= 0 && y >= 0 && y < 350 && len >= 0 && x + len < 640) << x << "," << y << "," << len;
    ASSERT_TRUE(c >= 1 && c <= 15) << "colour " << c;
    for (int i = 0; i <= len; ++i) s.px[size_t(y)][size_t(x + i)] = c;
    ++runs;
  }
  EXPECT_GT(runs, 100);

  int others = 0;
  // Plan heading: framed lettering on black, several colours.
  EXPECT_GE(s.coloursIn(307, 164, 461, 179, 3, &others), 4);
  EXPECT_GT(others, 155 * 16 / 10);
  EXPECT_LT(others, 155 * 16 * 7 / 10) << "mostly black behind the lettering";
  // The two player-mode icons: figures on black, and not the same picture.
  EXPECT_GE(s.coloursIn(283, 162, 299, 170, 3, &others), 3);
  EXPECT_GT(others, 12);
  EXPECT_GE(s.coloursIn(283, 172, 299, 179, 3, &others), 3);
  EXPECT_GT(others, 12);
  // The plan map: black where the marks move, framed at both sides.
  for (int y = 17; y <= 346; ++y)
    for (int x = 490; x <= 630; ++x) ASSERT_EQ(s.at(x, y), 3) << x << "," << y;
  for (int y = 0; y < 350; ++y) {
    EXPECT_NE(s.at(477, y), 0);
    EXPECT_NE(s.at(639, y), 0);
  }
}

}  // namespace
