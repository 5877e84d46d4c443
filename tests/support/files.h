// Files as the tests read and write them: whole, as bytes.
#pragma once

#include <string>
#include <vector>

namespace kxtest {

// The whole file; "" when there is none.
std::string readFile(const std::string& path);
// Puts `bytes` under `path` as a new file. Whatever had the name is removed
// first, so a write never goes through a link: a program linked from dist/
// stays as built. A failure fails the test.
void writeFile(const std::string& path, const std::string& bytes);
bool exists(const std::string& path);
// Lines of `text`, split at LF.
std::vector<std::string> lines(const std::string& text);

}  // namespace kxtest
