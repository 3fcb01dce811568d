// Plain text for files and pipes: glyphs in UTF-8 or as ASCII stand-ins,
// the DOS line end as one line feed, and the code set asked for only when
// a glyph outside ASCII is written.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/cp437.h"
#include "platform/plain_text.h"

namespace {

TEST(PlainText, CodeSetIsAskedOnceAndOnlyForAGlyphOutsideAscii) {
  for (const bool asciiOnly : {false, true}) {
    PlainText plain;
    int asked = 0;
    plain.DecideAsciiOnly([&] {
      ++asked;
      return asciiOnly;
    });
    std::string out;
    // Printable ASCII, the controls that stay as they are, a line end, and
    // byte 0 (whose glyph is a blank): nothing outside ASCII.
    plain.Append(std::string("name.txt\a\b\r\nx\0y\r", 16), out);
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(out, std::string("name.txt\a\b\nx y", 14));
    plain.Append("\xB3\x01", out);
    plain.Append("\xDB", out);
    plain.Finish(out);
    EXPECT_EQ(asked, 1);
    const std::string glyphs = "\xB3\x01\xDB";
    std::string expected;
    for (const char c : glyphs) {
      const auto b = static_cast<std::uint8_t>(c);
      expected += asciiOnly ? Cp437Ascii(b) : Cp437Glyph(b);
    }
    EXPECT_EQ(out, std::string("name.txt\a\b\nx y", 14) + "\r" + expected);  // the 13 held, then let go
  }
}

TEST(PlainText, AFixedChoiceNeedsNoAnswer) {
  PlainText plain;
  plain.DecideAsciiOnly([] {
    ADD_FAILURE() << "asked although the choice was made";
    return false;
  });
  plain.SetAsciiOnly(true);
  std::string out;
  plain.Append("\xC4\xC4", out);
  EXPECT_EQ(out, std::string(Cp437Ascii(0xC4)) + std::string(Cp437Ascii(0xC4)));
}

}  // namespace
