// kxmenu's reader of KXPLAYER.ID on any file: the name and country it gives
// fit the editor's fields and the ranking files; written back and read again
// they stay as they are after one save.
#include <string>

#include "menu/menu.h"
#include "platform/files.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

void checkText(const std::string& s, size_t maxLen) {
  FUZZ_CHECK(s.size() <= maxLen);
  for (char c : s) {
    const unsigned char u = static_cast<unsigned char>(c);
    FUZZ_CHECK(u >= 32 && u != 127 && c != '"');
  }
}

// The plain lines of the file keep no blanks at either end.
std::string trimmed(const std::string& s) {
  const size_t a = s.find_first_not_of(' ');
  if (a == std::string::npos) return "";
  return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kxfuzz::enterPrivateFolder();
  kxfuzz::writeFile("KXPLAYER.ID", data, size);
  std::string name, country;
  if (!readPlayerFile(name, country)) return 0;
  checkText(name, kNameMax);
  checkText(country, kCountryMax);

  // A save and a read settle the texts (a comma cuts a name, as documented,
  // and blanks at the ends may go); from then on they travel unchanged.
  std::string name1, country1, name2, country2;
  FUZZ_CHECK(writePlayerFile(name, country));
  FUZZ_CHECK(readPlayerFile(name1, country1));
  FUZZ_CHECK(writePlayerFile(name1, country1));
  FUZZ_CHECK(readPlayerFile(name2, country2));
  FUZZ_CHECK(name2 == name1 || name2 == trimmed(name1));
  FUZZ_CHECK(country2 == country1 || country2 == trimmed(country1));
  return 0;
}
