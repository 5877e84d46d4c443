// The world list in memory: reading kx-world.txt and the other players'
// kx-world.inf, the merge, the insertion, and the confirmation values an
// organiser uses to recompute a rating.
//
// Both files come from outside, so every read is bounded and every text is
// cleaned: whatever they hold, the list writes back readable.
#include <cmath>

#include "menu/menu.h"
#include "platform/numform.h"

namespace {

// A rating from a file: garbage becomes 0, and it stays within what the
// ranking screen's columns can show.
float sanitizedRating(float v) {
  if (!std::isfinite(v) || v < 0) return 0;
  return v > 999999 ? 999999 : v;
}

// One record of four items; false when the text ran out before its end.
bool readRecord(kx::TextIn& in, WorldEntry& e) {
  in.readNumber();  // the position number is not used
  std::string name = in.readString();
  std::string country = in.readString();
  float rating = in.readNumber();
  if (in.pastEnd()) return false;
  e.name = cleanText(name, kNameMax);
  e.country = cleanText(country, kCountryMax);
  e.rating = sanitizedRating(rating);
  return true;
}

// The secret part of the confirmation: the same in every copy of kxmenu.
constexpr float kSum2Start = 13.0f;
constexpr float kSum2Factor = 1.37f;
constexpr float kSum2Addend = 0.29f;
constexpr float kCheckC0 = 7919;
constexpr float kCheckC1 = 3.17f;
constexpr float kCheckC2 = 41.5f;
constexpr float kCheckC3 = 0.618f;

}  // namespace

void parseWorldText(kx::TextIn& in, WorldList& list) {
  for (int i = 0; i < 10; ++i) in.readLine();
  for (int pos = 1; pos <= kListShown; ++pos) {
    WorldEntry e;
    if (!readRecord(in, e)) break;
    list[pos] = e;
  }
}

std::vector<WorldEntry> parseWorldInf(kx::TextIn& in) {
  std::vector<WorldEntry> records;
  in.readString();  // header
  if (in.pastEnd()) return records;
  for (int i = 0; i < kListShown; ++i) {
    WorldEntry e;
    if (!readRecord(in, e)) break;
    records.push_back(e);
  }
  return records;
}

bool ratingListed(const WorldList& list, float rating, int upTo) {
  for (int k = 1; k <= upTo; ++k)
    if (list[k].rating == rating) return true;
  return false;
}

namespace {

void tryMerge(WorldList& list, const WorldEntry& e) {
  if (ratingListed(list, e.rating, 11)) return;
  for (int p = 1; p <= 11; ++p) {
    if (list[p].rating < e.rating) {
      for (int k = 11; k >= p; --k) list[k + 1] = list[k];
      list[p] = e;
      return;
    }
  }
}

}  // namespace

void mergeWorldInf(WorldList& list, const std::vector<WorldEntry>& inf) {
  for (const WorldEntry& e : inf) {
    for (int pos = 1; pos <= kListShown; ++pos) {
      if (list[pos].rating < e.rating) {
        tryMerge(list, e);
        break;
      }
    }
  }
}

void insertEntryAt(WorldList& list, int p, const WorldEntry& e) {
  for (int k = 12; k >= p; --k) list[k + 1] = list[k];
  list[p] = e;
}

ConfirmationSums confirmationSums(kx::TextIn& in) {
  ConfirmationSums s;
  s.sum2 = kSum2Start;
  for (int i = 0; i < 45; ++i) in.readLine();
  for (int i = 0; i < 40; ++i) {
    float x = in.readNumber();
    if (in.pastEnd()) break;  // a short file: the sums use what is there
    s.sum1 = s.sum1 + x;
    s.sum2 = s.sum2 + (x * kSum2Factor + kSum2Addend);
  }
  return s;
}

ConfirmationSums readConfirmationSums() {
  kx::TextIn in;
  if (!in.open(kDataFile, true)) {
    kx::TextIn none;
    none.openText("");
    return confirmationSums(none);
  }
  return confirmationSums(in);
}

float checkValue(float r) {
  return (kCheckC0 + r) / kCheckC1 + (r - kCheckC2) + kCheckC3 * r;
}
