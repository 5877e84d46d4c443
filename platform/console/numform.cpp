// Number forms. Every form starts from the same decimal digits: the fewest
// significant digits (at most 9) that read back as the same float, so the
// screen, the files and the formatted print never disagree.
#include "platform/numform.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace kx {

namespace {

// |v| as significant digits (no trailing zeros, "0" for zero) and the
// power of ten of the first digit: value = d.ddd x 10^exp10.
struct Decimal {
  std::string digits;
  int exp10 = 0;
};

float finiteOrClamped(float v) {
  if (std::isnan(v)) return 0.0f;
  if (std::isinf(v)) return v < 0 ? -FLT_MAX : FLT_MAX;
  return v;
}

// Digits and exponent of printf's "d.ddddde[+-]xx", trailing zeros dropped.
Decimal fromExponentForm(const char* buf) {
  Decimal d;
  const char* e = buf;
  while (*e && *e != 'e') ++e;
  for (const char* p = buf; p < e; ++p)
    if (*p != '.') d.digits += *p;
  d.exp10 = std::atoi(e + 1);
  while (d.digits.size() > 1 && d.digits.back() == '0') d.digits.pop_back();
  return d;
}

// The fewest digits of |v| that read back as the same float.
Decimal shortestDecimal(float v) {
  float a = std::fabs(v);
  if (a == 0.0f) return Decimal{"0", 0};
  char buf[64];
  for (int prec = 1; prec <= 9; ++prec) {
    std::snprintf(buf, sizeof buf, "%.*e", prec - 1, double(a));
    if (std::strtof(buf, nullptr) == a || prec == 9) break;
  }
  return fromExponentForm(buf);
}

// Every digit of |v|: a float's binary value has a finite decimal expansion
// (at most about 110 significant digits), and %e prints it exactly.
Decimal exactDecimal(float v) {
  float a = std::fabs(v);
  if (a == 0.0f) return Decimal{"0", 0};
  char buf[160];
  std::snprintf(buf, sizeof buf, "%.120e", double(a));
  return fromExponentForm(buf);
}

// Unsigned digits of |v| as the print form shows them.
std::string magnitudeText(float v) {
  Decimal d = shortestDecimal(v);
  const std::string& s = d.digits;
  int n = int(s.size());
  std::string out;
  if (d.exp10 >= -7 && d.exp10 <= 6) {
    if (d.exp10 < 0) {  // ".000ddd"
      out = ".";
      out.append(size_t(-d.exp10 - 1), '0');
      out += s;
    } else if (n <= d.exp10 + 1) {  // integral
      out = s;
      out.append(size_t(d.exp10 + 1 - n), '0');
    } else {
      out = s.substr(0, size_t(d.exp10 + 1));
      out.append(".").append(s, size_t(d.exp10 + 1));
    }
    return out;
  }
  out = s.substr(0, 1);
  if (n > 1) out.append(".").append(s, 1);
  char e[16];
  std::snprintf(e, sizeof e, "E%c%02d", d.exp10 < 0 ? '-' : '+', std::abs(d.exp10));
  return out + e;
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

// Signs are appended, never inserted in front: gcc 12 misreads an insert at
// the front of a temporary as an overlapping copy (-Wrestrict).
std::string numToText(float v) {
  v = finiteOrClamped(v);
  std::string out(1, v < 0 ? '-' : ' ');
  return out.append(magnitudeText(v));
}

std::string printForm(float v) { return numToText(v) + " "; }

std::string writeForm(float v) {
  v = finiteOrClamped(v);
  std::string out(v < 0 ? 1 : 0, '-');
  return out.append(magnitudeText(v));
}

float textToNum(std::string_view s) {
  size_t i = 0, n = s.size();
  while (i < n && isBlank(s[i])) ++i;
  std::string num;
  if (i < n && (s[i] == '+' || s[i] == '-')) num += s[i++];
  size_t mantissaDigits = 0;
  while (i < n && isDigit(s[i])) num += s[i++], ++mantissaDigits;
  if (i < n && s[i] == '.') {
    num += s[i++];
    while (i < n && isDigit(s[i])) num += s[i++], ++mantissaDigits;
  }
  if (mantissaDigits == 0) return 0.0f;
  if (i < n && (s[i] == 'E' || s[i] == 'e' || s[i] == 'D' || s[i] == 'd')) {
    size_t j = i + 1;
    std::string exp = "e";
    if (j < n && (s[j] == '+' || s[j] == '-')) exp += s[j++];
    if (j < n && isDigit(s[j])) {
      while (j < n && isDigit(s[j])) exp += s[j++];
      num += exp;
    }
  }
  float v = std::strtof(num.c_str(), nullptr);
  if (std::isinf(v)) v = v < 0 ? -FLT_MAX : FLT_MAX;
  return v;
}

std::string usingForm(std::string_view mask, float v) {
  size_t start = mask.find_first_of("#.");
  if (start == std::string_view::npos) return std::string(mask) + numToText(v);
  size_t end = start;
  int intPlaces = 0, decimals = 0;
  bool point = false;
  for (; end < mask.size(); ++end) {
    if (mask[end] == '#') {
      ++(point ? decimals : intPlaces);
    } else if (mask[end] == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }

  // Round the value itself (its exact binary value) at the mask's decimals,
  // an exact half away from zero.
  v = finiteOrClamped(v);
  Decimal d = exactDecimal(v);
  auto digitAt = [&](int power) {  // digit of 10^power
    int k = d.exp10 - power;
    return k >= 0 && k < int(d.digits.size()) ? d.digits[size_t(k)] : '0';
  };
  std::string all;  // integer digits, then exactly `decimals` digits
  for (int p = std::max(d.exp10, 0); p >= -decimals; --p) all += digitAt(p);
  if (digitAt(-decimals - 1) >= '5') {
    size_t k = all.size();
    while (k > 0 && all[k - 1] == '9') all[--k] = '0';
    if (k > 0) ++all[k - 1];
    else all.insert(all.begin(), '1');
  }
  std::string intDigits = all.substr(0, all.size() - size_t(decimals));
  std::string fracDigits = all.substr(all.size() - size_t(decimals));
  size_t firstNonZero = intDigits.find_first_not_of('0');
  intDigits = firstNonZero == std::string::npos ? "" : intDigits.substr(firstNonZero);
  bool negative = v < 0 && (!intDigits.empty() || fracDigits.find_first_not_of('0') != std::string::npos);

  std::string field(negative ? 1 : 0, '-');
  field += intDigits;
  if (intDigits.empty() && int(field.size()) < intPlaces) field += '0';
  if (intDigits.empty() && !point && field.empty()) field += '0';
  std::string out(mask.substr(0, start));
  if (int(field.size()) < intPlaces) out.append(size_t(intPlaces) - field.size(), ' ');
  out += field;
  if (point) out.append(".").append(fracDigits);
  return out.append(mask.substr(end));
}

float cint(float v) { return std::nearbyint(v); }
float qint(float v) { return std::floor(v); }

}  // namespace kx
