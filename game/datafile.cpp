// The data file KXBOWLS.INI: the game's tuning tables, read once at start-up,
// and the FM sound effects it defines.
#include <cmath>
#include <string>

#include "contract/contract.h"
#include "game/game.h"
#include "platform/files.h"
#include "platform/numform.h"

namespace {

// Run-time error numbers of the platform's message.
constexpr int kErrPastEnd = 62;

}  // namespace

void readDataFile() {
  kx::TextIn in(kDataFile);
  g.imageBufferCapacity = in.readNumber();
  in.readString();
  for (auto& e : g.fmEffects) e = in.readString();
  for (auto& r : g.fmRegisterLists) r = in.readString();
  in.readString();
  for (auto& a : g.ringAspectTable) a = in.readNumber();
  in.readString();
  for (auto& r : g.rinkTable) r = in.readNumber();
  in.readString();
  in.readNumber();
  g.stepDivisor = in.readNumber();
  g.biasBase = in.readNumber();
  g.grassRamp = in.readNumber();
  g.fixedDeceleration = in.readNumber();
  g.speedScale = in.readNumber();
  for (auto& r : g.pcRemarks) r = in.readString();
  for (auto& s : g.stepTable) s = in.readNumber();
  if (in.pastEnd()) kx::runtimeError(kErrPastEnd, "readDataFile");
  in.close();
  // The window copy must hold the whole 3-D view whatever the file says.
  const float kWholeView = (kViewRight - kViewLeft + 1) * (kViewBottom - kViewTop + 1);
  float capacity = std::fmin(std::fmax(g.imageBufferCapacity, kWholeView), 4.0f * kWholeView);
  g.windowBuffer.px.reserve(static_cast<size_t>(capacity));
}

void playFmEffect(int n) {
  if (n < 0 || n >= static_cast<int>(g.fmEffects.size())) return;
  const std::string& effect = g.fmEffects[n];
  auto field = [](const std::string& text, size_t pos, float& v) {
    if (text.size() < pos) return false;
    v = kx::textToNum(std::string_view(text).substr(pos - 1, 4));
    return true;
  };
  float list = 0;
  if (!field(effect, 61, list)) return;
  int r = idx(list);
  if (r < 0 || r >= static_cast<int>(g.fmRegisterLists.size())) return;
  const std::string& regs = g.fmRegisterLists[r];
  for (size_t i = 1; i <= 57; i += 4) {
    float reg = 0, value = 0;
    if (!field(regs, i, reg) || !field(effect, i, value)) continue;
    kx::fmWrite(idx(reg), idx(value));
  }
}
