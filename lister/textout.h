// Small text helpers shared by the lister's output phases: alignment,
// padding, fixed decimals and the filter that keeps data from files from
// acting as control characters on the console.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

/// "00" to "99", two characters each.
inline constexpr std::array<char, 200> kDigitPairs = [] {
  std::array<char, 200> pairs{};
  for (std::size_t i = 0; i < 100; ++i) {
    pairs[2 * i] = static_cast<char>('0' + i / 10);
    pairs[2 * i + 1] = static_cast<char>('0' + i % 10);
  }
  return pairs;
}();

/// Writes the decimal digits of `value` so that they end just before `end`,
/// two at a time; returns where they start.
inline char* DigitsBefore(char* end, std::uint64_t value) {
  char* p = end;
  for (; value >= 100; value /= 100) {
    p -= 2;
    std::memcpy(p, &kDigitPairs[2 * (value % 100)], 2);
  }
  if (value >= 10) {
    p -= 2;
    std::memcpy(p, &kDigitPairs[2 * value], 2);
  } else {
    *--p = static_cast<char>('0' + value);
  }
  return p;
}

/// Blanks in front up to `width` characters; a longer text is never cut.
std::string RightAligned(std::string_view text, std::size_t width);
/// The value with a fixed count of decimals, at its natural width. Never
/// "nan" or "inf": a value that is not finite shows as 0, and magnitudes
/// are capped far beyond any figure the lister can meet.
std::string FixedText(double value, int decimals);
/// FixedText written to `out`, which has room for kFixedRoom characters;
/// returns how many were written.
inline constexpr std::size_t kFixedRoom = 64;
std::size_t FixedChars(double value, int decimals, char* out);

/// FixedChars with one decimal, right-aligned in a field of 7 at `to`
/// (room for 8), for the usual value: below 9999.9 either way and not
/// within a millionth of a tie between two figures. There the value times
/// 10 in doubles is off the exact product by far less than that, so its
/// whole and its fraction round as the exact value does; near a tie only
/// the exact way (FixedChars) can tell. False, with nothing written that
/// counts, for any other value (NaN included).
inline bool PutTenthsField7(char* to, double value) {
  const double scaled = (value < 0 ? -value : value) * 10.0;
  if (!(scaled < 99999.0)) return false;
  auto tenths = static_cast<std::uint32_t>(scaled);
  const double rest = scaled - static_cast<double>(tenths);  // exact
  if (rest > 0.5 - 1e-6 && rest < 0.5 + 1e-6) return false;
  if (rest > 0.5) ++tenths;
  std::memset(to, ' ', 8);
  char* p = to + 7;
  *--p = static_cast<char>('0' + tenths % 10);
  *--p = '.';
  p = DigitsBefore(p, tenths / 10);
  // A value rounded to zero shows no sign.
  if (value < 0 && tenths != 0) *--p = '-';
  return true;
}
/// A copy in which every control character (below 32, and 127) is '?', so
/// that names and comments taken from files reach the screen as text only.
std::string PrintableText(std::string_view text);
