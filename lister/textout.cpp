#include "lister/textout.h"

#include <cmath>
#include <cstdio>

std::string RightAligned(std::string_view text, std::size_t width) {
  std::string out;
  if (text.size() < width) out.assign(width - text.size(), ' ');
  out.append(text);
  return out;
}

std::string FixedText(double value, int decimals) {
  constexpr double kCap = 1e18;
  if (!std::isfinite(value)) value = 0.0;
  if (value > kCap) value = kCap;
  if (value < -kCap) value = -kCap;
  char buffer[64];
  int n = std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
  if (n < 0) return "0";
  std::string out(buffer, static_cast<std::size_t>(n) < sizeof buffer ? static_cast<std::size_t>(n)
                                                                       : sizeof buffer - 1);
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
