// Extended wildcards: compiling, matching, and the filtered search.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "lister/wildcard.h"
#include "platform/memory_console.h"
#include "platform/memory_dos.h"

namespace {

struct MatchCase {
  const char* pattern;
  const char* name;  // as the search hands it on: with a dot
  bool matches;
};

std::ostream& operator<<(std::ostream& os, const MatchCase& c) {
  return os << "'" << c.pattern << "' vs '" << c.name << "'";
}

class MatchTest : public ::testing::TestWithParam<MatchCase> {};

TEST_P(MatchTest, Matches) {
  const MatchCase& c = GetParam();
  CompiledPattern pattern;
  CompilePattern(pattern, c.pattern);
  EXPECT_EQ(MatchName(pattern, c.name), c.matches);
}

const MatchCase kMatchCases[] = {
    // Every name carries a dot, so "*" and "*.*" both take everything.
    {"*", "A.TXT", true},
    {"*", "README.", true},
    {"*.*", "README.", true},
    {"*.*", ".", true},
    // ... as long as every character is one a pattern can stand for.
    {"*", "A\x01.", false},
    {"*.*", "A[B.C", false},
    {"*", "ABCDEFGHIJKL\x01", true},  // past the 12 characters looked at
    // A name without a dot (looked up, not searched) only fits "*".
    {"*", "AB", true},
    {"*.*", "AB", false},
    {"*.*", "ABCDEFGHIJKL.X", false},
    // "*." : names without extension, and the two directory links.
    {"*.", "README.", true},
    {"*.", "A.TXT", false},
    {"*.", ".", true},
    {"*.", "..", true},
    // Case does not count, on either side.
    {"*.TXT", "A.TXT", true},
    {"*.TXT", "a.txt", true},
    {"*.txt", "A.TXT", true},
    {"*.TXT", "A.TX", false},
    {"*.TXT", "A.TXTX", false},
    // '?' takes exactly one character, the appended dot included.
    {"FOO?", "FOO.", true},
    {"FOO?", "FOOD.", false},
    {"FOO?", "FO.", false},
    {"?.C", "A.C", true},
    {"?.C", ".C", false},
    // Ranges fold case and are never reversed.
    {"[A-C]*.*", "APPLE.TXT", true},
    {"[A-C]*.*", "banana.", true},
    {"[A-C]*.*", "CAT.C", true},
    {"[A-C]*.*", "DOG.C", false},
    {"[a-c]*.*", "BOB.", true},
    {"[a-c]*.*", "DOG.", false},
    {"[^A-C]*.*", "DOG.C", true},
    {"[^A-C]*.*", "APPLE.TXT", false},
    {"[^A-C]*.*", "cat.c", false},
    {"[z-a]*.*", "ZED.", true},
    {"[z-a]*.*", "ALE.", true},
    {"[z-a]*.*", "MOO.", false},
    {"[0-9]*.*", "7UP.", true},
    {"[0-9]*.*", "UP7.", false},
    // Mixed case: the order test sees the characters as typed, the range
    // runs over the upper-cased ones ('Z'+1 .. 'A' is empty).
    {"[Z-a]*", "ZA.", true},
    {"[Z-a]*", "A.", false},
    {"[A-c]*", "C.", true},
    // Escapes, a leading ']' and a '-' with nothing before it.
    {"[\\]]*.*", "]X.", true},
    {"[\\]]*.*", "X.", false},
    {"[]A]*", "A.", true},
    {"[]A]*", "].", false},
    {"[-A]*.*", "-X.", true},
    {"[-A]*.*", "AX.", true},
    {"[-A]*.*", "BX.", false},
    {"[^\\-]*", "-A.", false},
    {"[^\\-]*", "BA.", true},
    {"[\\^]*", "^A.", true},
    {"[\\^]*", "A.", false},
    // An escape sets no previous character, so the '-' after it is literal.
    {"[\\A-C]*", "-.", true},
    {"[\\A-C]*", "C.", true},
    {"[\\A-C]*", "B.", false},
    // After a range the previous character is still its start: A-C-E is A..E.
    {"[A-C-E]*", "D.", true},
    {"[A-C-E]*", "F.", false},
    // Stars back off from their longest run.
    {"*A*.C", "BANANA.C", true},
    {"*X*", "ABC.", false},
    {"A*B*C.*", "AXXBYYC.Z", true},
    {"A*B*C.*", "AXXBYY.Z", false},
    {"*.*.*", "A.B", false},
    // Bytes above 127 are ordinary characters.
    {"*", "\x80X.", true},
    {"?X.", "\xE9X.", true},
    // A pattern cut off inside a bracket expression: the set swallows the
    // rest and the pattern is one position long.
    {"[ABCDEFG.*", "A.", false},
    {"[ABCDEFG.*", "ABC.TXT", false},
    // A character that cannot stand in a pattern ends it.
    {"A]*.*", "A.", false},
    {"A]*.*", "AB.C", false},
    {"", "A.", false},
    // Only the first 12 characters of a name are looked at.
    {"ABCDEFGH.TXT", "ABCDEFGH.TXTX", true},
};

INSTANTIATE_TEST_SUITE_P(Patterns, MatchTest, ::testing::ValuesIn(kMatchCases));

TEST(CompilePattern, ElementsAndEndMarker) {
  struct Case {
    const char* text;
    int count;
    std::vector<ElementKind> kinds;
  };
  const Case cases[] = {
      {"*.*", 3, {ElementKind::Star, ElementKind::Single, ElementKind::Star}},
      {"A?[BC]", 3, {ElementKind::Single, ElementKind::Single, ElementKind::Set}},
      {"A]*.*", 1, {ElementKind::Single}},
      {"[ABCDEFG.*", 1, {ElementKind::Set}},
      {"", 0, {}},
      // Text past 12 characters is not looked at.
      {"ABCDEFGHIJKLMN", 12, std::vector<ElementKind>(12, ElementKind::Single)},
  };
  CompiledPattern pattern;
  CompilePattern(pattern, "[^X]*?*?*?*?*?*");  // leave non-empty elements behind
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    CompilePattern(pattern, c.text);
    ASSERT_EQ(pattern.count, c.count);
    for (int k = 0; k < c.count; ++k) EXPECT_EQ(pattern.elements[k].kind, c.kinds[k]) << k;
    for (int k = c.count; k < 13; ++k) {
      EXPECT_EQ(pattern.elements[k].kind, ElementKind::End) << k;
      EXPECT_TRUE(pattern.elements[k].set.none()) << k;
    }
  }
}

TEST(CompilePattern, SetsHoldWhatTheExpressionSays) {
  CompiledPattern pattern;
  // The cut-off set holds A..G and the dot; its last character is dropped.
  CompilePattern(pattern, "[ABCDEFG.*");
  const auto& cut = pattern.elements[0].set;
  for (char c : std::string("ABCDEFG.")) EXPECT_TRUE(cut.test(static_cast<unsigned char>(c))) << c;
  EXPECT_FALSE(cut.test('*'));
  EXPECT_EQ(cut.count(), 8u);

  // A star and '?' stand for every byte but controls and * / ? [ \ ].
  CompilePattern(pattern, "*");
  const std::bitset<256> any = pattern.elements[0].set;
  EXPECT_EQ(any.count(), 256u - 32u - 6u);
  for (char c : std::string("*/?[\\]")) EXPECT_FALSE(any.test(static_cast<unsigned char>(c))) << c;
  for (char c : std::string(". ^-")) EXPECT_TRUE(any.test(static_cast<unsigned char>(c))) << c;
  EXPECT_TRUE(any.test(255));
  EXPECT_FALSE(any.test(31));

  // Negation takes from that same set.
  CompilePattern(pattern, "[^A]");
  EXPECT_EQ(pattern.elements[0].set.count(), any.count() - 1);
}

// The match spelled out with no shortcuts: every run of a star is tried,
// longest first.
bool PlainMatch(const CompiledPattern& pattern, int e, const std::string& name, std::size_t p) {
  const PatternElement& el = pattern.elements[e];
  switch (el.kind) {
    case ElementKind::End:
      return p == name.size();
    case ElementKind::Single:
    case ElementKind::Set:
      return p < name.size() && el.set.test(static_cast<unsigned char>(name[p])) &&
             PlainMatch(pattern, e + 1, name, p + 1);
    case ElementKind::Star: {
      std::size_t q = p;
      while (q < name.size() && el.set.test(static_cast<unsigned char>(name[q]))) ++q;
      for (std::size_t k = q + 1; k-- > p;)
        if (PlainMatch(pattern, e + 1, name, k)) return true;
      return false;
    }
  }
  return false;
}

TEST(MatchName, AgreesWithThePlainMatchOnRandomPatterns) {
  const char* const pieces[] = {"A", "B", ".", "*", "*", "*", "?", "?", "[AB]", "[^A]", "[.B]"};
  std::mt19937 random(99);
  CompiledPattern pattern;
  int matches = 0;
  for (int round = 0; round < 20000; ++round) {
    std::string text;
    while (text.size() < 12 && random() % 6 != 0) text += pieces[random() % std::size(pieces)];
    std::string name;
    const std::size_t length = 1 + random() % (round % 2 ? 12 : 5);
    while (name.size() < length) name += "AB.\x01"[random() % 4];
    CompilePattern(pattern, text);
    const bool expected = PlainMatch(pattern, 0, name, 0);
    matches += expected;
    ASSERT_EQ(MatchName(pattern, name), expected) << "'" << text << "' vs '" << name << "'";
  }
  EXPECT_GT(matches, 500) << "too few matches to compare";
}

class SearchTest : public ::testing::Test {
 protected:
  SearchTest() : lister(dos, con) {
    dos.AddDrive('C');
    dos.AddFile("C:\\", "README", "r");
    dos.AddFile("C:\\", "A.TXT", "a");
    dos.AddFile("C:\\", "B.TX", "b");
    dos.AddFile("C:\\", "NOTES.TXT", "n");
    dos.MakeDir("C:\\", "SUB");
    dos.AddFile("C:\\SUB\\", "INNER.TXT", "i");
    dos.SetCurrent('C', "\\");
  }

  std::vector<std::string> Search(const std::string& path, std::uint8_t mask = 0x37) {
    std::vector<std::string> names;
    FindData fd;
    int result = FindFirstMatching(lister, path, mask, fd);
    while (result == 0) {
      names.push_back(fd.name.str());
      result = FindNextMatching(lister, fd);
    }
    lastResult = result;
    return names;
  }

  MemoryDos dos;
  MemoryConsole con;
  Lister lister;
  int lastResult = 0;
};

TEST_F(SearchTest, KeepsMatchingNamesInDirectoryOrderWithDots) {
  using V = std::vector<std::string>;
  EXPECT_EQ(Search("C:\\*.*"), (V{"README.", "A.TXT", "B.TX", "NOTES.TXT", "SUB."}));
  EXPECT_EQ(Search("C:\\*.TXT"), (V{"A.TXT", "NOTES.TXT"}));
  EXPECT_EQ(Search("C:\\*."), (V{"README.", "SUB."}));
  EXPECT_EQ(Search("C:\\[A-B]*.*"), (V{"A.TXT", "B.TX"}));
  // The extension part is cut to a dot and three characters.
  EXPECT_EQ(Search("C:\\*.TXTXX"), (V{"A.TXT", "NOTES.TXT"}));
  // No directory part: the current directory; "C:" alone: that drive's.
  EXPECT_EQ(Search("*.TX"), (V{"B.TX"}));
  EXPECT_EQ(Search("C:N*.*"), (V{"NOTES.TXT"}));
  EXPECT_EQ(lastResult, doserr::NoMoreFiles);
}

TEST_F(SearchTest, ExtendedExtensionsAreKeptWhole) {
  using V = std::vector<std::string>;
  dos.AddFile("C:\\", "M.C", "");
  dos.AddFile("C:\\", "M.H", "");
  dos.AddFile("C:\\", "M.CPP", "");
  dos.AddFile("C:\\", "M.HPP", "");
  dos.AddFile("C:\\", "M.Y", "");
  EXPECT_EQ(Search("C:\\*.[CH]*"), (V{"M.C", "M.H", "M.CPP", "M.HPP"}));
  EXPECT_EQ(Search("C:\\*.[CH]"), (V{"M.C", "M.H"}));
  EXPECT_EQ(Search("C:\\M.[^C]??"), (V{"M.HPP"}));
  // Only what fits in 12 characters: here the set loses its last letter.
  EXPECT_EQ(Search("C:\\[A-Z]*.[CTXYZ]"), (V{"M.C"}));
}

TEST_F(SearchTest, SubFolderLinksAndMask) {
  using V = std::vector<std::string>;
  EXPECT_EQ(Search("C:\\SUB\\*.*"), (V{".", "..", "INNER.TXT"}));
  EXPECT_EQ(Search("C:\\SUB\\*."), (V{".", ".."}));
  // Without the directory bit in the mask the search leaves folders out.
  EXPECT_EQ(Search("C:\\SUB\\*.*", 0x21), (V{"INNER.TXT"}));
}

TEST_F(SearchTest, FailedSearchesEndWithThePlatformResult) {
  EXPECT_TRUE(Search("C:\\NOWHERE\\*.*").empty());
  EXPECT_NE(lastResult, 0);
  EXPECT_TRUE(Search("Q:\\*.*").empty());
  EXPECT_EQ(lastResult, doserr::InvalidDrive);
  EXPECT_TRUE(Search("C:\\*.ZZZ").empty());
  EXPECT_EQ(lastResult, doserr::NoMoreFiles);
}

}  // namespace
