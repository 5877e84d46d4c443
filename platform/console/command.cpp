// A command line as the programs pass it to runChild(): the program word,
// then the rest as the child's command tail.
#include <string>
#include <string_view>

#include "platform/console/console_runtime.h"

namespace kx::rt {

void splitCommandLine(std::string_view line, std::string& program, std::string& tail) {
  size_t start = line.find_first_not_of(' ');
  if (start == std::string_view::npos) {
    program.clear();
    tail.clear();
    return;
  }
  line.remove_prefix(start);
  size_t end = line.find(' ');
  program = std::string(line.substr(0, end));
  if (end == std::string_view::npos) {
    tail.clear();
    return;
  }
  std::string_view rest = line.substr(end);
  size_t first = rest.find_first_not_of(' ');
  tail = first == std::string_view::npos ? std::string() : std::string(rest.substr(first));
}

}  // namespace kx::rt
