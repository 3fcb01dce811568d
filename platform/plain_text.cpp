#include "platform/plain_text.h"

#include <cstdint>
#include <cstring>

#include "platform/cp437.h"

namespace {

// How many bytes at the start of `text` are printable ASCII (32 to 126),
// looked at 8 at a time.
std::size_t PrintableRun(std::string_view text) {
  constexpr std::uint64_t kOnes = 0x0101010101010101u, kHigh = 0x8080808080808080u;
  std::size_t n = 0;
  for (; n + 8 <= text.size(); n += 8) {
    std::uint64_t w;
    std::memcpy(&w, text.data() + n, sizeof w);
    // Some byte below 32, or some byte of 127 or more: looked at one by one.
    if (((w - 32 * kOnes) & ~w & kHigh) != 0 || ((w | (w + kOnes)) & kHigh) != 0) break;
  }
  while (n < text.size() && static_cast<std::uint8_t>(text[n]) >= 32 && static_cast<std::uint8_t>(text[n]) < 127)
    ++n;
  return n;
}

}  // namespace

void PlainText::Append(std::string_view bytes, std::string& out) {
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    auto b = static_cast<std::uint8_t>(c);
    if (b >= 32 && b < 127 && !heldCr_) {
      // A run of printable ASCII is its own glyphs: copied as it stands.
      const std::size_t end = i + 1 + PrintableRun(bytes.substr(i + 1));
      out.append(bytes.data() + i, end - i);
      i = end - 1;
      continue;
    }
    if (b == 13) {
      if (heldCr_) out += '\r';
      heldCr_ = true;
      continue;
    }
    if (b == 10) {
      heldCr_ = false;
      out += '\n';
      continue;
    }
    if (heldCr_) {
      out += '\r';
      heldCr_ = false;
    }
    if (b == 7 || b == 8)
      out += c;
    else
      out += asciiOnly_ ? Cp437Ascii(b) : Cp437Glyph(b);
  }
}

void PlainText::Finish(std::string& out) {
  if (heldCr_) out += '\r';
  heldCr_ = false;
}

void PlainText::AppendHost(std::string_view text, std::string& out) {
  Finish(out);
  out += text;
}
