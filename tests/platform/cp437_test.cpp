// The conversion of UTF-8 names into code page 437.
#include <gtest/gtest.h>

#include "platform/cp437.h"

namespace {

TEST(Utf8ToCp437, EachCodePointOneByte) {
  struct Case {
    std::string utf8;
    bool upper;
    std::string cp437;
  };
  const Case cases[] = {
      {"plain.TXT", false, "plain.TXT"},
      {"caf\xC3\xA9", false, "caf\x82"},
      {"caf\xC3\xA9", true, "CAF\x90"},                  // É exists in the code page
      {"\xC3\xA0", true, "\x85"},                        // À does not: à is kept
      {"\xE6\x97\xA5\xE6\x9C\xAC.txt", false, "__.txt"}, // one '_' per character
      {"\xF0\x9D\x92\xBB", false, "_"},                  // beyond U+FFFF
      {"\xE2\x96\xA0", false, "\xFE"},                   // a box-drawing glyph
      {"a\xC3", false, "a_"},                            // cut off by the end
      {"\xC3\x28", false, "_("},                         // a bad continuation byte
      {"\xC0\xAF", false, "__"},                         // overlong
      {"\xED\xA0\x80", false, "___"},                    // a surrogate
      {"\xFF", true, "_"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Utf8ToCp437(c.utf8, c.upper), c.cp437) << c.utf8;
  }
}

}  // namespace
