// The learning edition's lesson between runs, in a small file of its own:
// the play edition's saved settings carry the play edition's scenery, not
// the lesson. The file is outside input (a crash or a player may have left
// anything in it): only a whole number of a lesson that exists is taken.
#include <cstdint>
#include <string>
#include <vector>

#include "contract/contract.h"
#include "game/game.h"
#include "platform/files.h"

namespace {

// "4", "4\r\n" or "4\n"; nothing else, no sign, no blanks, no leading zero.
int lessonFromText(const std::string& text) {
  std::string t = text;
  while (!t.empty() && (t.back() == '\n' || t.back() == '\r')) t.pop_back();
  if (t.empty() || t.size() > 2 || t[0] == '0') return 0;
  int n = 0;
  for (char c : t) {
    if (c < '0' || c > '9') return 0;
    n = n * 10 + (c - '0');
  }
  return n >= 1 && n <= kLessons ? n : 0;
}

}  // namespace

float keptLesson() {
  if constexpr (!kLearn) return 1;
  // There but unreadable (a folder, a link to a file not ours): it is the
  // player's, never saved over; the course starts at its first lesson.
  if (!kx::readFailure(kLessonFile).empty()) {
    g.savedLesson = -1;
    return 1;
  }
  std::vector<uint8_t> bytes;
  // larger than any lesson line: damaged, and not worth reading whole
  if (kx::fileLength(kLessonFile) > 16 || !kx::readBytes(kLessonFile, bytes)) return 1;
  const int n = lessonFromText(std::string(bytes.begin(), bytes.end()));
  if (n == 0) return 1;
  g.savedLesson = static_cast<float>(n);
  return g.savedLesson;
}

void keepLesson() {
  if constexpr (!kLearn) return;
  // the panel, no lesson yet; or a file of the player's we could not read
  if (g.learnSceneBase == 0 || g.savedLesson < 0) return;
  const float lesson = g.set.scene_offset;
  if (lesson == g.savedLesson || lesson < 1 || lesson > kLessons) return;
  const std::string line = std::to_string(static_cast<int>(lesson)) + "\r\n";
  // A lesson that could not be kept costs only the place in the course.
  if (kx::saveFile(kx::findFile(kLessonFile), line)) g.savedLesson = lesson;
}
