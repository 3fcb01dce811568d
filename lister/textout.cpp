#include "lister/textout.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <limits>

std::string RightAligned(std::string_view text, std::size_t width) {
  std::string out;
  if (text.size() < width) out.assign(width - text.size(), ' ');
  out.append(text);
  return out;
}

namespace {

// FixedText for 0 to 2 decimals where the scaled value fits 62 bits,
// rounded as printf rounds the exact binary value (a tie to the even
// digit) without printf's cost: the value times 1, 10 or 100 is exact in
// the extended type (53 + 7 bits), so its fraction says exactly which way
// to round. False where that type is not wide enough or the value too
// large.
// The text goes to `out` (kFixedRoom bytes); its length is returned, 0
// when not handled here.
std::size_t SmallFixed(double value, int decimals, char* out) {
  if constexpr (std::numeric_limits<long double>::digits < 64) {
    return 0;
  } else {
    if (decimals < 0 || decimals > 2) return 0;
    const int scale = decimals == 0 ? 1 : decimals == 1 ? 10 : 100;
    const long double scaled = static_cast<long double>(value) * scale;
    if (!(std::fabs(scaled) < 0x1p62L)) return 0;
    const long double below = std::floor(scaled);
    const long double fraction = scaled - below;
    auto n = static_cast<std::int64_t>(below);
    if (fraction > 0.5L || (fraction == 0.5L && (n & 1) != 0)) ++n;
    const bool negative = n < 0;  // a value rounded to zero shows no sign
    const auto magnitude = static_cast<std::uint64_t>(negative ? -n : n);
    std::uint64_t whole = magnitude, part = 0;  // before and after the point
    if (decimals == 1) whole = magnitude / 10, part = magnitude % 10;
    if (decimals == 2) whole = magnitude / 100, part = magnitude % 100;
    // Written straight to `out`, front to back, once the whole part's
    // digits are counted.
    std::size_t wholeDigits = 1;
    for (std::uint64_t rest = whole; rest >= 10; rest /= 10) ++wholeDigits;
    char* p = out;
    if (negative) *p++ = '-';
    p += wholeDigits;
    DigitsBefore(p, whole);
    if (decimals > 0) *p++ = '.';
    if (decimals == 1) *p++ = static_cast<char>('0' + part);
    if (decimals == 2) {
      std::memcpy(p, &kDigitPairs[2 * part], 2);
      p += 2;
    }
    return static_cast<std::size_t>(p - out);
  }
}

}  // namespace

std::size_t FixedChars(double value, int decimals, char* out) {
  constexpr double kCap = 1e18;
  if (!std::isfinite(value)) value = 0.0;
  if (value > kCap) value = kCap;
  if (value < -kCap) value = -kCap;
  if (const std::size_t n = SmallFixed(value, decimals, out); n != 0) return n;
  const int n = std::snprintf(out, kFixedRoom, "%.*f", decimals, value);
  if (n < 0) {
    out[0] = '0';
    return 1;
  }
  const std::size_t length = static_cast<std::size_t>(n) < kFixedRoom ? static_cast<std::size_t>(n) : kFixedRoom - 1;
  // A small negative value rounded to zero shows as zero, without a sign.
  if (length > 0 && out[0] == '-' &&
      std::string_view(out, length).find_first_not_of("-0.") == std::string_view::npos) {
    std::memmove(out, out + 1, length - 1);
    return length - 1;
  }
  return length;
}

std::string FixedText(double value, int decimals) {
  char text[kFixedRoom];
  return std::string(text, FixedChars(value, decimals, text));
}

std::string PrintableText(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    auto u = static_cast<unsigned char>(c);
    if (u < 32 || u == 127) c = '?';
  }
  return out;
}
