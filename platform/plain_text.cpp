#include "platform/plain_text.h"

#include <cstdint>

#include "platform/cp437.h"

void PlainText::Append(std::string_view bytes, std::string& out) {
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    auto b = static_cast<std::uint8_t>(c);
    if (b >= 32 && b < 127 && !heldCr_) {
      // A run of printable ASCII is its own glyphs: copied as it stands.
      std::size_t end = i + 1;
      while (end < bytes.size() && static_cast<std::uint8_t>(bytes[end]) >= 32 &&
             static_cast<std::uint8_t>(bytes[end]) < 127)
        ++end;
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
      out += Cp437Glyph(b);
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
