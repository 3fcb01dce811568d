// FCB wildcard matching, path expansion, packed times and the line reader.
#include <gtest/gtest.h>

#include <string>

#include "platform/dos.h"
#include "platform/dospath.h"
#include "platform/memory_dos.h"

namespace {

// An FCB form is 8 name bytes followed by 3 extension bytes, padded with blanks and without a dot.
std::string Fcb(const std::array<char, 11>& a) { return std::string(a.begin(), a.end()); }

// In a pattern, '*' becomes '?' up to the end of its part. In a name, '*' is kept literally and
// the rest of the part is blank. Parts are cut to 8 and 3 characters, so "LONGFILENAME.TEXT"
// becomes "LONGFILE" + "TEX". Anything after a second dot is dropped, and "." and ".." stay as
// names.
TEST(FcbForm, PatternsAndNames) {
  struct Case {
    const char* text;
    const char* pattern;
    const char* name;
  } cases[] = {
      {"*.*", "???????????", "*       *  "},
      {"*", "????????   ", "*          "},
      {"*.", "????????   ", "*          "},
      {"FOO*", "FOO?????   ", "FOO*       "},
      {"A*B.C*D", "A???????C??", "A*B     C*D"},
      {"readme", "README     ", "README     "},
      {"LONGFILENAME.TEXT", "LONGFILETEX", "LONGFILETEX"},
      {"A.B.C", "A       B  ", "A       B  "},
      {".", ".          ", ".          "},
      {"..", "..         ", "..         "},
      {"", "           ", "           "},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Fcb(ToFcbPattern(c.text)), c.pattern) << c.text;
    EXPECT_EQ(Fcb(ToFcbName(c.text)), c.name) << c.text;
  }
}

// "*." leaves the extension blank, so it matches only names without one. '?' also matches a
// padding blank, which is why "FOO?" matches "FOO" and "*.T?" matches "A.T".
TEST(FcbMatch, DosWildcardRules) {
  struct Case {
    const char* pattern;
    const char* name;
    bool match;
  } cases[] = {
      {"*.*", "README", true},      {"*.*", "A.TXT", true},      {"*.*", ".", true},
      {"*.*", "..", true},          {"*.", "README", true},      {"*.", "A.TXT", false},
      {"*.", "..", true},           {"FOO*", "FOO", true},       {"FOO*", "FOOBAR", true},
      {"FOO*", "FOO.C", false},     {"FOO?", "FOO", true},       {"FOO?", "FOOD", true},
      {"FOO?", "FOODS", false},     {"*.TXT", "A.TXT", true},    {"*.TXT", "A.TX", false},
      {"*.T?", "A.TX", true},       {"*.T?", "A.T", true},       {"*.T?", "A.TXT", false},
      {"*.pas", "PROG.PAS", true},  {"?", "A", true},            {"?", "AB", false},
      {"A*.*", "B.TXT", false},     {"MYVOLUME.XYZ", "MYVOLUME.XYZ", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FcbMatches(ToFcbPattern(c.pattern), ToFcbName(c.name)), c.match)
        << c.pattern << " vs " << c.name;
  }
}

TEST(PathExpansion, RelativeAbsoluteAndDots) {
  // D's folder is given with a trailing backslash, yet "d:" expands to "D:\DATA" without one.
  // Every other drive sits at its root.
  auto currentDir = [](char drive) -> std::string {
    if (drive == 'C') return "\\WORK\\SRC";
    if (drive == 'D') return "\\DATA\\";
    return "\\";
  };
  struct Case {
    const char* path;
    const char* full;
  } cases[] = {
      {"", "C:\\WORK\\SRC"},
      {"*.*", "C:\\WORK\\SRC\\*.*"},
      {"sub/file.txt", "C:\\WORK\\SRC\\SUB\\FILE.TXT"},
      {"..\\*.c", "C:\\WORK\\*.C"},
      {"../../../../x", "C:\\X"},
      {"./a/./b/../c", "C:\\WORK\\SRC\\A\\C"},
      {"\\", "C:\\"},
      {"/", "C:\\"},
      {"/tmp//x/", "C:\\TMP\\X\\"},
      {"sub\\", "C:\\WORK\\SRC\\SUB\\"},
      {"C:", "C:\\WORK\\SRC"},
      {"d:", "D:\\DATA"},
      {"d:x.y", "D:\\DATA\\X.Y"},
      {"d:\\x.y", "D:\\X.Y"},
      {"C:/home/me/*.[ch]*", "C:\\HOME\\ME\\*.[CH]*"},
      {"q:*.*", "Q:\\*.*"},
      {"..", "C:\\WORK"},
      {"Caf\xe9", "C:\\WORK\\SRC\\CAF\xe9"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(dospath::Expand(c.path, 'C', currentDir), c.full) << c.path;
  }
}

TEST(EightDotThree, Validity) {
  struct Case {
    const char* name;
    bool valid;
  } cases[] = {
      {"README", true},      {"A.TXT", true},        {"12345678.123", true}, {"{}~!#$%&.'()", true},
      {"123456789", false},  {"A.1234", false},      {"A.B.C", false},       {".BASHRC", false},
      {"A.", false},         {"", false},            {"X Y.TXT", false},     {"readme", false},
      {"A+B", false},        {"\x90T\xe9", true},    {".", false},           {"@^_`-.-", true},
      {"CAF\x90.TXT", true}, {"A\x01", false},      {"A\x7f", false},
  };
  for (const auto& c : cases) EXPECT_EQ(dospath::IsValid83(c.name), c.valid) << c.name;
  EXPECT_EQ(dospath::LabelName("DATA"), "DATA");
  EXPECT_EQ(dospath::LabelName("MYVOLUMEXYZ"), "MYVOLUME.XYZ");
}

TEST(PackDosTime, FieldsAndClamps) {
  // 2024-03-15 13:45:31: seconds are halved, rounded down.
  std::uint32_t t = PackDosTime(2024, 3, 15, 13, 45, 31);
  EXPECT_EQ(t >> 25, 44u);
  EXPECT_EQ((t >> 21) & 15, 3u);
  EXPECT_EQ((t >> 16) & 31, 15u);
  EXPECT_EQ((t >> 11) & 31, 13u);
  EXPECT_EQ((t >> 5) & 63, 45u);
  EXPECT_EQ(t & 31, 15u);

  const std::uint32_t first = (1u << 21) | (1u << 16);  // 1980-01-01 00:00:00
  const std::uint32_t last = (127u << 25) | (12u << 21) | (31u << 16) | (23u << 11) | (59u << 5) | 29u;
  EXPECT_EQ(PackDosTime(1980, 1, 1, 0, 0, 0), first);
  // Dates before 1980 clamp to the first value, and dates after 2107 clamp to the last. 23:59:56
  // packs to 28 seconds, which is just below the last value's 29.
  EXPECT_EQ(PackDosTime(1979, 12, 31, 23, 59, 59), first);
  EXPECT_EQ(PackDosTime(1970, 1, 1, 0, 0, 0), first);
  EXPECT_EQ(PackDosTime(2107, 12, 31, 23, 59, 58), last);
  EXPECT_EQ(PackDosTime(2107, 12, 31, 23, 59, 59), last);
  EXPECT_EQ(PackDosTime(2200, 6, 1, 12, 0, 0), last);
  EXPECT_LT(PackDosTime(2107, 12, 31, 23, 59, 56), last);
}

std::vector<std::string> ReadAll(MemoryDos& dos, const std::string& path) {
  TextFile f(dos, path);
  std::vector<std::string> lines;
  while (!f.AtEnd()) lines.push_back(f.ReadLine().str());
  return lines;
}

// Lines end at LF or CR-LF. A lone CR stays inside the line, including one just before CR-LF. A
// longer line keeps its first 255 characters and drops the rest up to its line end, so 'y' at
// index 254 is the last character kept.
TEST(TextFileLines, EndsWidthAndLoneCr) {
  MemoryDos dos;
  dos.AddDrive('C');
  std::string longLine(300, 'x');
  longLine[254] = 'y';
  longLine[255] = 'z';
  struct Case {
    const char* name;
    std::string data;
    std::vector<std::string> lines;
  } cases[] = {
      {"CRLF.TXT", "one\r\ntwo\r\n", {"one", "two"}},
      {"LF.TXT", "one\ntwo\nthree", {"one", "two", "three"}},
      {"MIXED.TXT", "a\r\n\nb\r\n\r\n", {"a", "", "b", ""}},
      {"LONECR.TXT", "a\rb\r\nc\r", {"a\rb", "c\r"}},
      {"CRCR.TXT", "a\r\r\nb", {"a\r", "b"}},
      {"LONG.TXT", longLine + "\r\nnext\n", {longLine.substr(0, 255), "next"}},
      {"LONGLF.TXT", longLine + "\nnext", {longLine.substr(0, 255), "next"}},
      {"EMPTY.TXT", "", {}},
  };
  for (const auto& c : cases) {
    dos.AddFile("C:\\", c.name, c.data);
    EXPECT_EQ(ReadAll(dos, std::string("C:\\") + c.name), c.lines) << c.name;
  }
  ASSERT_EQ(ReadAll(dos, "C:\\LONG.TXT")[0].back(), 'y');
}

TEST(TextFileLines, LinesAcrossBufferRefillsAndMissingFile) {
  MemoryDos dos;
  dos.AddDrive('C');
  std::string data;
  std::vector<std::string> expected;
  // 2000 lines with mixed endings force the reader to refill its buffer many times. The readCalls
  // bound shows that small reads are gathered into larger ones.
  for (int i = 0; i < 2000; ++i) {
    std::string line = "line " + std::to_string(i) + std::string(static_cast<std::size_t>(i % 7), '-');
    expected.push_back(line);
    data += line + (i % 3 ? "\r\n" : "\n");
  }
  dos.AddFile("C:\\", "BIG.TXT", data);
  EXPECT_EQ(ReadAll(dos, "C:\\BIG.TXT"), expected);
  // Small reads are not passed on one by one.
  EXPECT_LT(dos.readCalls, 20);

  // For a missing file, the reader reports itself as not open and at its end, and ReadLine gives
  // an empty line.
  TextFile missing(dos, "C:\\NONE.TXT");
  EXPECT_FALSE(missing.IsOpen());
  EXPECT_TRUE(missing.AtEnd());
  EXPECT_EQ(missing.ReadLine().size(), 0u);
}

}  // namespace
