// kxmenu's world files on any content: kx-world.txt and the other players'
// kx-world.inf (the input in two parts, see splitInput) read and merged as at
// start, then the ranking screen drawn. Every entry must be one the files
// and the screen can carry, the merge keeps a list in order, and the list
// written back as the world file reads back the same.
#include <cmath>
#include <string>
#include <vector>

#include "menu/menu.h"
#include "platform/files.h"
#include "platform/platform.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

void checkText(const std::string& s, size_t maxLen) {
  FUZZ_CHECK(s.size() <= maxLen);
  for (char c : s) {
    const unsigned char u = static_cast<unsigned char>(c);
    FUZZ_CHECK(u >= 32 && u != 127 && c != '"');
  }
}

bool inOrder(const WorldList& list, int upTo) {
  for (int k = 2; k <= upTo; ++k)
    if (list[k].rating > list[k - 1].rating) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kxfuzz::startConsole();
  const std::vector<std::string_view> parts = kxfuzz::splitInput(data, size, 2);
  kxfuzz::writeFile("kx-world.txt", parts[0]);
  kxfuzz::writeFile("kx-world.inf", parts[1]);

  menu = MenuState{};
  WorldList fromText{};
  kx::TextIn txt;
  txt.openText(std::string(parts[0]));
  parseWorldText(txt, fromText);
  readWorldFiles();

  for (int k = 1; k <= kListSize; ++k) {
    const WorldEntry& e = menu.world[k];
    checkText(e.name, kNameMax);
    checkText(e.country, kCountryMax);
    FUZZ_CHECK(std::isfinite(e.rating) && e.rating >= 0 && e.rating <= 999999);
  }
  if (inOrder(fromText, kListSize)) FUZZ_CHECK(inOrder(menu.world, kListSize));

  drawRankingScreen();

  // Lines 11..19 of the world file are the list as the next start reads it.
  const std::vector<std::string> head = worldFileHead();
  std::string text;
  for (const std::string& line : head) text += line + "\r\n";
  kx::TextIn back;
  back.openText(text);
  WorldList reread{};
  parseWorldText(back, reread);
  for (int k = 1; k <= kListShown; ++k) {
    FUZZ_CHECK(reread[k].name == menu.world[k].name);
    FUZZ_CHECK(reread[k].country == menu.world[k].country);
    FUZZ_CHECK(reread[k].rating == menu.world[k].rating);
  }
  return 0;
}
