#include "lister/textout.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstring>

std::string RightAligned(std::string_view text, std::size_t width) {
  std::string out;
  if (text.size() < width) out.assign(width - text.size(), ' ');
  out.append(text);
  return out;
}

namespace {

// FixedText for 0 to 2 decimals where the scaled value is below 2^62,
// rounded as printf rounds the exact binary value (a tie to the even
// digit) without printf's cost, in integers alone: the value is a 53-bit
// whole number m times 2^e, so the value times 1, 10 or 100 is m * scale
// (below 2^60) times 2^e, and for a negative e the bits shifted out of it
// say exactly which way to round.
// The text goes to `out` (kFixedRoom bytes); its length is returned, 0
// when not handled here (the value too large).
template <int kDecimals>
std::size_t SmallFixed(double value, char* out) {
  constexpr std::uint64_t kScale = kDecimals == 0 ? 1 : kDecimals == 1 ? 10 : 100;
  const auto bits = std::bit_cast<std::uint64_t>(value);
  const auto biased = static_cast<int>((bits >> 52) & 0x7FF);
  const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
  // value = m * 2^exponent: a subnormal has no hidden bit and the least
  // exponent (infinities and NaNs never come here).
  const std::uint64_t m = biased == 0 ? fraction : fraction | (std::uint64_t{1} << 52);
  const int exponent = (biased == 0 ? 1 : biased) - 1075;
  const std::uint64_t scaled = m * kScale;  // below 2^53 * 100 < 2^60
  std::uint64_t magnitude = 0;              // the scaled value rounded
  if (exponent >= 0) {
    // A whole number: exact while it stays below 2^62.
    if (exponent > 62 || scaled >= (std::uint64_t{1} << (62 - exponent))) return 0;
    magnitude = scaled << exponent;
  } else if (exponent > -64) {
    const int shift = -exponent;
    magnitude = scaled >> shift;
    const std::uint64_t rest = scaled & ((std::uint64_t{1} << shift) - 1);
    const std::uint64_t half = std::uint64_t{1} << (shift - 1);
    if (rest > half || (rest == half && (magnitude & 1) != 0)) ++magnitude;
  }
  // (A shift of 64 or more leaves less than half: 0.)

  // Made from the back in a buffer whose last 32 bytes (more than the
  // longest text) are then copied at once.
  char text[64];
  char* const end = text + 32;
  char* p = end;
  std::uint64_t whole = magnitude;
  if constexpr (kDecimals > 0) {
    whole = magnitude / kScale;
    p = DigitsBefore(p, kScale + magnitude % kScale) + 1;  // leading zeros kept
    *--p = '.';
  }
  p = DigitsBefore(p, whole);
  // A value rounded to zero shows no sign.
  if ((bits >> 63) != 0 && magnitude != 0) *--p = '-';
  std::memcpy(out, p, 32);
  return static_cast<std::size_t>(end - p);
}

}  // namespace

std::size_t FixedChars(double value, int decimals, char* out) {
  constexpr double kCap = 1e18;
  if (!std::isfinite(value)) value = 0.0;
  if (value > kCap) value = kCap;
  if (value < -kCap) value = -kCap;
  std::size_t fast = 0;
  switch (decimals) {
    case 0: fast = SmallFixed<0>(value, out); break;
    case 1: fast = SmallFixed<1>(value, out); break;
    case 2: fast = SmallFixed<2>(value, out); break;
    default: break;
  }
  if (fast != 0) return fast;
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
