// kx::TextIn on any text: numbers, strings and lines in an order taken from
// the input's first bytes. Every read must move on (or report the end),
// items never hold a line end, numbers are finite; and items written back in
// write form read back as they were.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/numform.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

enum class Read { Number, String, Line };

struct Item {
  Read kind = Read::Number;
  float number = 0;
  std::string text;
};

bool sameFloat(float a, float b) { return a == b || (std::isnan(a) && std::isnan(b)); }

// What quoted() makes of a text, as the reader gives it back.
std::string asWritten(const std::string& s) {
  std::string out;
  for (char c : s) out += c == '"' ? '\'' : (c == '\r' || c == '\n') ? ' ' : c;
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Byte 0: how many order bytes follow (0..15); the text is the rest.
  size_t nOrder = size > 0 ? data[0] % 16 : 0;
  if (1 + nOrder > size) nOrder = size > 0 ? size - 1 : 0;
  const uint8_t* order = data + (size > 0 ? 1 : 0);
  const size_t skip = size > 0 ? 1 + nOrder : 0;
  std::string text(reinterpret_cast<const char*>(data) + skip, size - skip);

  kx::TextIn in;
  in.openText(text);
  std::vector<Item> items;
  size_t reads = 0;
  while (!in.eof()) {
    // Each read takes at least one byte, so the text bounds the count.
    FUZZ_CHECK(reads <= text.size());
    const Read kind = nOrder ? static_cast<Read>(order[reads % nOrder] % 3) : Read::Number;
    ++reads;
    Item it;
    it.kind = kind;
    switch (kind) {
      case Read::Number:
        it.number = in.readNumber();
        FUZZ_CHECK(std::isfinite(it.number));
        break;
      case Read::String:
        it.text = in.readString();
        FUZZ_CHECK(it.text.find_first_of("\r\n") == std::string::npos);
        break;
      case Read::Line:
        it.text = in.readLine();
        FUZZ_CHECK(it.text.find('\n') == std::string::npos);
        break;
    }
    if (in.pastEnd()) {
      FUZZ_CHECK(in.eof());
      break;
    }
    items.push_back(it);
  }
  // Past the end every read gives nothing.
  FUZZ_CHECK(in.readNumber() == 0 && in.pastEnd());
  FUZZ_CHECK(in.readString().empty() && in.readLine().empty());

  // The items read, written back as one item line, read back the same.
  std::string line;
  for (const Item& it : items) {
    if (!line.empty()) line += ',';
    line += it.kind == Read::Number ? kx::writeForm(it.number) : kx::quoted(it.text);
  }
  line += "\r\n";
  kx::TextIn back;
  back.openText(line);
  for (const Item& it : items) {
    if (it.kind == Read::Number) {
      const float v = back.readNumber();
      FUZZ_CHECK(sameFloat(v, it.number));
    } else {
      const std::string s = back.readString();
      FUZZ_CHECK(s == asWritten(it.text));
    }
    FUZZ_CHECK(!back.pastEnd());
  }
  back.readString();
  FUZZ_CHECK(back.eof());
  return 0;
}
