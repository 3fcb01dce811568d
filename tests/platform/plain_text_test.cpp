// Plain text for files and pipes: glyphs in UTF-8 or as ASCII stand-ins,
// the DOS line end as one line feed, and the code set asked for only when
// a glyph outside ASCII is written.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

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

// Printable ASCII is copied in groups of bytes: a byte of another kind
// must be caught wherever it stands in a group, also in the last bytes
// and in an overlap with the group before, and a line end earlier in the
// text (which shortens what follows) must not be copied again.
TEST(PlainText, EveryOtherByteIsFoundWhereverItStands) {
  const std::string filler = "~ a~Z 0}";  // the printable bytes next to the borders, and others
  for (const int value : {0x01, 0x1F, 0x7F, 0x80, 0xB3, 0xFF}) {
    const auto odd = static_cast<std::uint8_t>(value);
    const std::string_view glyph = Cp437Glyph(odd);
    const std::string shown = glyph.size() == 1 ? std::string(glyph) : std::string(Cp437Ascii(odd));
    for (std::size_t length = 1; length <= 40; ++length) {
      for (std::size_t at = 0; at < length; ++at) {
        // A line end at every place up to the odd byte, then none.
        for (std::size_t k = 0; k <= at + 1; ++k) {
          const std::size_t lineEnd = k <= at ? k : length;
          std::string text, expected;
          for (std::size_t i = 0; i < length; ++i) {
            if (i == lineEnd) {
              text += "\r\n";
              expected += '\n';
            }
            const char c = i == at ? static_cast<char>(odd) : filler[i % filler.size()];
            text += c;
            expected += i == at ? shown : std::string(1, c);
          }
          PlainText plain;
          plain.SetAsciiOnly(true);
          std::string out;
          plain.Append(text, out);
          ASSERT_EQ(out, expected) << "byte " << value << " at " << at << " of " << length << ", line end at "
                                   << lineEnd;
        }
      }
    }
  }
}

}  // namespace
