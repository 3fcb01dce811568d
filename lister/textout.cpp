#include "lister/textout.h"

#include <charconv>
#include <cmath>
#include <system_error>

std::string RightAligned(std::string_view text, std::size_t width) {
  std::string out;
  if (text.size() < width) out.assign(width - text.size(), ' ');
  out.append(text);
  return out;
}

std::string PaddedText(std::string_view text, std::size_t width) {
  std::string out(text);
  out.append(text.size() < width ? width - text.size() : 1, ' ');
  return out;
}

std::string FilledText(std::string_view text, std::size_t width) {
  std::string out(text);
  if (text.size() < width) out.append(width - text.size(), ' ');
  return out;
}

std::string FixedText(double value, int decimals) {
  constexpr double kCap = 1e18;
  if (!std::isfinite(value)) value = 0.0;
  if (value > kCap) value = kCap;
  if (value < -kCap) value = -kCap;
  // Rounded as printf rounds, from the exact binary value (a tie to the
  // even digit), without printf's cost.
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed,
                                    decimals < 0 ? 0 : decimals);
  if (result.ec != std::errc()) return "0";
  std::string out(buffer, static_cast<std::size_t>(result.ptr - buffer));
  // A small negative value rounded to zero shows as zero, without a sign.
  if (!out.empty() && out[0] == '-' && out.find_first_not_of("-0.") == std::string::npos) out.erase(0, 1);
  return out;
}

std::string PrintableText(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    auto u = static_cast<unsigned char>(c);
    if (u < 32 || u == 127) c = '?';
  }
  return out;
}
