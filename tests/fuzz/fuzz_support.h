// Shared by the fuzz targets: a private working folder, files written into
// it, an input cut into parts, and a check that stops the run loudly.
//
// Every target is one LLVMFuzzerTestOneInput. Under clang it links with
// libFuzzer; under GCC replay_main.cpp feeds it the corpus, so every seed and
// every input that once crashed runs as an ordinary test.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kxfuzz {

// A fresh folder (in /dev/shm, else /tmp) made once per process and removed
// at a normal exit; the process works in it from the first call on, so files
// of the same name never meet another run's.
void enterPrivateFolder();
// The whole file, replaced.
void writeFile(const std::string& name, const uint8_t* data, size_t size);
void writeFile(const std::string& name, std::string_view text);
// Headless console on the virtual clock, started once.
void startConsole();

// The input as parts: each part is preceded by a 16-bit little-endian length
// (clamped to what is left); the last part takes the rest. Seeds are made the
// same way (make_seeds.sh).
std::vector<std::string_view> splitInput(const uint8_t* data, size_t size, int parts);

[[noreturn]] void fail(const char* what, const char* file, int line);

}  // namespace kxfuzz

// A broken promise of the reader: report and abort, which both libFuzzer and
// the replay test count as a failure.
#define FUZZ_CHECK(cond) \
  do {                   \
    if (!(cond)) ::kxfuzz::fail(#cond, __FILE__, __LINE__); \
  } while (0)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
