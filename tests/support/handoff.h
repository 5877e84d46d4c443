// Hand-off records for tests, made through the contract: the shipped
// settings with a few fields set by their names, and the bytes of KXMENU.TMP
// as the programs write them. A test that needs a valid record builds it
// here, so a change to the record's layout changes every test with it.
// (Header only: a test program that includes it links kxcontract.)
#pragma once

#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <string_view>

#include "contract/contract.h"

namespace kxtest {

struct FieldValue {
  std::string_view name;  // the field's name in the contract's table
  float value;
};

// The position (1..33) of the field called `name`; a name the record lacks
// is a mistake in the test and stops it at once.
inline int fieldPosition(std::string_view name) {
  const int position = handOffPosition(name);
  if (position == 0) {
    std::fprintf(stderr, "no hand-off field is called %.*s\n", int(name.size()), name.data());
    std::abort();
  }
  return position;
}

// `base` with the named fields set.
inline HandOffRecord handOffRecord(std::initializer_list<FieldValue> set, HandOffRecord base = shippedSettings()) {
  for (const FieldValue& f : set) handOffField(base, fieldPosition(f.name)) = f.value;
  return base;
}

// KXMENU.TMP as writeHandOffFile writes it: both lines, each ended by CR LF.
inline std::string handOffText(const HandOffRecord& r) {
  std::string text;
  for (const std::string& line : handOffLines(r)) text += line + "\r\n";
  return text;
}
inline std::string handOffText(std::initializer_list<FieldValue> set = {}) {
  return handOffText(handOffRecord(set));
}

// kxhelp's command tails: "/ " and the code.
inline std::string packTail() { return codecTail(kPackCode); }
inline std::string unpackTail() { return codecTail(kUnpackCode); }

}  // namespace kxtest
