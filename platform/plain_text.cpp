#include "platform/plain_text.h"

#include <bit>
#include <cstdint>
#include <cstring>

#include "platform/cp437.h"

namespace {

// The high bit of every one of the 8 bytes at `p` that is not printable
// ASCII (below 32, or 127 and above). A borrow or carry may also mark a
// byte after a marked one, never one before: the lowest mark is exact.
std::uint64_t OtherByteMarks(const char* p) {
  constexpr std::uint64_t kOnes = 0x0101010101010101u, kHigh = 0x8080808080808080u;
  std::uint64_t w;
  std::memcpy(&w, p, sizeof w);
  return (((w - 32 * kOnes) & ~w) | w | (w + kOnes)) & kHigh;
}

bool Printable(std::uint8_t b) { return b >= 32 && b < 127; }

// How many bytes from `at` are printable ASCII, looked at 8 at a time (the
// last 8 overlapping the ones before, all printable up to the overlap);
// the first mark in memory order is the lowest on a little-endian machine.
std::size_t PrintableRun(std::string_view text, std::size_t at) {
  const std::size_t size = text.size();
  std::size_t n = at;
  if constexpr (std::endian::native == std::endian::little) {
    if (size - at >= 8) {
      for (; n + 8 <= size; n += 8) {
        if (const std::uint64_t marks = OtherByteMarks(text.data() + n); marks != 0)
          return n - at + (static_cast<std::size_t>(std::countr_zero(marks)) >> 3);
      }
      if (n == size) return size - at;
      const std::uint64_t marks = OtherByteMarks(text.data() + size - 8);
      if (marks == 0) return size - at;
      return size - 8 - at + (static_cast<std::size_t>(std::countr_zero(marks)) >> 3);
    }
  }
  while (n < size && Printable(static_cast<std::uint8_t>(text[n]))) ++n;
  return n - at;
}

}  // namespace

void PlainText::Append(std::string_view bytes, std::string& out) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    if (!heldCr_) {
      // A run of printable ASCII is its own glyphs: copied as it stands.
      const std::size_t run = PrintableRun(bytes, i);
      if (run > 0) {
        out.append(bytes.data() + i, run);
        i += run;
        if (i == bytes.size()) break;
      }
    }
    const char c = bytes[i++];
    const auto b = static_cast<std::uint8_t>(c);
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
    if (b == 7 || b == 8 || Printable(b)) {
      out += c;
    } else {
      // A glyph of one byte is ASCII already, its own stand-in.
      const std::string_view glyph = Cp437Glyph(b);
      out += glyph.size() == 1 || !AsciiOnly() ? glyph : Cp437Ascii(b);
    }
  }
}

bool PlainText::AsciiOnly() {
  if (decideAsciiOnly_) {
    asciiOnly_ = decideAsciiOnly_();
    decideAsciiOnly_ = nullptr;
  }
  return asciiOnly_;
}

void PlainText::Finish(std::string& out) {
  if (heldCr_) out += '\r';
  heldCr_ = false;
}

void PlainText::AppendHost(std::string_view text, std::string& out) {
  Finish(out);
  out += text;
}
