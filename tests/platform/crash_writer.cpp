// crash_writer FILE LINES: saves LINES lines into FILE with TextOut, for the
// crash-safety test (run with KX_CRASH_AFTER_WRITES to die mid-save).
#include <cstdlib>
#include <string>

#include "platform/files.h"

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  kx::TextOut out(argv[1]);
  int lines = std::atoi(argv[2]);
  for (int i = 1; i <= lines; ++i) out.writeLine("new line " + std::to_string(i));
  return out.close() ? 0 : 1;
}
