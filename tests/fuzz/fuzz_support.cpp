/*
 * Puts the fuzz process into a private folder, starts the headless console there, writes input
 * files and cuts one input into parts. The two setup steps are guarded by static flags, because a
 * target asks for them again on each input. Files are opened by relative name, so the folder must
 * be entered before the first write. Trouble with the folder or a file aborts the process rather
 * than letting a target go on.
 */
#include "tests/fuzz/fuzz_support.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <string>

#include "platform/platform.h"

namespace kxfuzz {

namespace {

std::string privateFolder;

void removePrivateFolder() {
  // The error code overload reports a filesystem failure without throwing; an exception leaving an
  // exit handler would end the program.
  std::error_code ignored;
  std::filesystem::remove_all(privateFolder, ignored);
}

}  // namespace

void enterPrivateFolder() {
  static bool entered = false;
  if (entered) return;
  // In memory where there is such a folder: the savers sync every file.
  std::string tmpl = access("/dev/shm", W_OK) == 0 ? "/dev/shm/kxfuzz-XXXXXX" : "/tmp/kxfuzz-XXXXXX";
  const char* dir = mkdtemp(tmpl.data());
  if (!dir || chdir(dir) != 0) {
    std::perror("kxfuzz: private folder");
    std::abort();
  }
  privateFolder = dir;
  // abort() skips exit handlers, so after a failed check the folder stays.
  std::atexit(removePrivateFolder);
  entered = true;
}

void writeFile(const std::string& name, const uint8_t* data, size_t size) {
  std::FILE* f = std::fopen(name.c_str(), "wb");
  if (!f) {
    std::perror(name.c_str());
    std::abort();
  }
  if (size > 0 && std::fwrite(data, 1, size, f) != size) std::abort();
  std::fclose(f);
}

void writeFile(const std::string& name, std::string_view text) {
  writeFile(name, reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

void startConsole() {
  static bool started = false;
  if (started) return;
  enterPrivateFolder();
  kx::consoleStartHeadless();
  started = true;
}

std::vector<std::string_view> splitInput(const uint8_t* data, size_t size, int parts) {
  std::vector<std::string_view> out;
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  for (int i = 0; i + 1 < parts; ++i) {
    size_t n = 0;
    if (rest.size() >= 2) {
      n = static_cast<unsigned char>(rest[0]) | (static_cast<unsigned char>(rest[1]) << 8);
      rest.remove_prefix(2);
    } else {
      rest = {};
    }
    // With two parts, the bytes 05 00 41 42 ask for 5, get 2: "AB", then an empty last part.
    if (n > rest.size()) n = rest.size();
    out.push_back(rest.substr(0, n));
    rest.remove_prefix(n);
  }
  out.push_back(rest);
  return out;
}

void fail(const char* what, const char* file, int line) {
  std::fprintf(stderr, "%s:%d: check failed: %s\n", file, line, what);
  std::fflush(stderr);
  std::abort();
}

}  // namespace kxfuzz
