// The replay reader on any text. What it takes must hold together (inputs
// in frame order, files only of the player's, within their sizes), and
// what it takes, written out again, must read back as the same replay:
// writing a replay read from a file is a fixed point.
#include <string>
#include <string_view>

#include "platform/console/console_runtime.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  kx::rt::ReplayFile r;
  std::string why;
  if (!kx::rt::parseReplay(text, r, why)) {
    FUZZ_CHECK(!why.empty() && why.size() < 300);
    FUZZ_CHECK(why.find('\n') == std::string::npos);
    return 0;
  }
  FUZZ_CHECK(r.edition == "kxbowls" || r.edition == "kxlearn");
  for (const auto& [name, bytes] : r.files) {
    FUZZ_CHECK(kx::rt::replayFileNameAllowed(name));
    FUZZ_CHECK(name.find('/') == std::string::npos);
    FUZZ_CHECK(bytes.size() <= size);
  }
  int64_t earliest = 0;
  for (const kx::ReplayEvent& e : r.events) {
    FUZZ_CHECK(e.frame >= earliest);
    earliest = e.kind == kx::ReplayKind::Skip ? e.value : e.frame;
    FUZZ_CHECK(e.kind != kx::ReplayKind::Skip || e.value > e.frame + 1);
    FUZZ_CHECK(e.kind != kx::ReplayKind::Key || e.len == 1 || e.len == 2);
    FUZZ_CHECK(e.kind != kx::ReplayKind::Key || e.len == 2 || e.b0 != 0);
    FUZZ_CHECK(e.kind != kx::ReplayKind::Flags || (e.value >= 0 && e.value <= 255));
  }
  FUZZ_CHECK(!r.ended || r.endFrame >= earliest);

  const std::string once = kx::rt::replayText(r);
  kx::rt::ReplayFile back;
  FUZZ_CHECK(kx::rt::parseReplay(once, back, why));
  FUZZ_CHECK(kx::rt::replayText(back) == once);
  FUZZ_CHECK(back.events.size() == r.events.size() && back.files == r.files && back.notes == r.notes);
  return 0;
}
