// Fixed-width text: cutting on assignment and append, and texts taken from
// the string itself.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "platform/shortstr.h"

namespace {

TEST(ShortString, AssignAndAppendCutAtTheWidth) {
  struct Case {
    std::string_view first;
    std::string_view appended;
    std::string_view expected;
  } cases[] = {
      {"", "", ""},
      {"", "ABC", "ABC"},
      {"ABC", "", "ABC"},
      {"ABCDE", "F", "ABCDE"},
      {"ABCDEFGH", "", "ABCDE"},
      {"AB", "CDEFGH", "ABCDE"},
      {std::string_view(), std::string_view(), ""},  // no text at all
  };
  for (const auto& c : cases) {
    ShortString<5> s(c.first);
    s += c.appended;
    EXPECT_EQ(s.view(), c.expected) << c.first << " + " << c.appended;
  }
}

TEST(ShortString, TextsFromTheStringItself) {
  ShortString<8> s("ABCDEF");
  s = s.view().substr(2);  // overlapping, moving down
  EXPECT_EQ(s.view(), "CDEF");
  s += s.view();  // appends what it held before
  EXPECT_EQ(s.view(), "CDEFCDEF");
  s += s.view();  // full: nothing more
  EXPECT_EQ(s.view(), "CDEFCDEF");
  ShortString<8> t("XY");
  t = t.view();
  EXPECT_EQ(t.view(), "XY");
}

}  // namespace
