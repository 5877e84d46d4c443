// Snapshots in the browser: the text and both pages go to the page, which
// offers them through window.kxAutomation.snapshots().
#include <string>

#include "platform/console/console_runtime.h"
#include "platform/console_state.h"
#include "platform/platform.h"
#include "platform/web/web.h"

namespace kx {

void snapshot(const std::string& name) {
  ConsoleState& s = con();
  std::string text = rt::snapshotText();
  kxweb_snapshot(name.c_str(), text.data(), text.size(), &s.pixels[0][0][0], &s.pixels[1][0][0]);
}

}  // namespace kx
