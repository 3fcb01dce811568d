// shellfix's file routines on the in-memory platform: the search across
// blocks, the one-byte patch, the attributes, and the lister's new name.
#include "shellpatch/shellfix.h"

#include <gtest/gtest.h>

#include "tools/tool_test_support.h"

using namespace tooltest;

namespace {

// The shellfix tests place these four-byte strings in synthetic files. They match the patterns
// they are named after only through the expected results below, where the byte at offset + 2
// becomes 'O'.
const std::string kDir = "\x03" "DIR";
const std::string kDor = "\x03" "DOR";

/// A synthetic command file: filler bytes with the given patterns placed.
std::string CommandFile(std::size_t size, const std::vector<std::pair<std::size_t, std::string>>& at) {
  // The '\x90' fill is overwritten by the next line, so the filler is only the repeating letters.
  std::string data(size, '\x90');
  // Filler cycles through the lowercase letters 'a' to 'w' every 23 bytes, so no filler byte can
  // be an uppercase pattern byte.
  for (std::size_t i = 0; i < size; ++i) data[i] = static_cast<char>('a' + i % 23);
  // replace overwrites exactly bytes.size() bytes, so the file keeps its size as long as offset +
  // size <= size. For example, 49996 + 4 = 50000 ends the file exactly.
  for (const auto& [offset, bytes] : at) data.replace(offset, bytes.size(), bytes);
  return data;
}

TEST(PatchCommandFileTest, ChangesOneByteOfTheFirstOccurrence) {
  struct Case {
    const char* name;
    std::string data;
    std::optional<std::size_t> patched;  // offset of the pattern changed
  };
  // The offsets put the first block boundary at 32768. At 32764 the four bytes end at 32767, and
  // at 32766 they straddle the boundary. The "near miss" entries differ from the pattern in one
  // byte each and must be passed over.
  const Case cases[] = {
      {"at offset 1,000", CommandFile(40000, {{1000, kDir}}), 1000},
      {"at the start", CommandFile(100, {{0, kDir}}), 0},
      {"ending the file", CommandFile(50000, {{49996, kDir}}), 49996},
      {"last whole in the first block", CommandFile(40000, {{32764, kDir}}), 32764},
      {"2 bytes before the end of the first block", CommandFile(40000, {{32766, kDir}}), 32766},
      {"across the second block boundary", CommandFile(70000, {{65518, kDir}}), 65518},
      {"twice: the first wins", CommandFile(40000, {{1000, kDir}, {2000, kDir}}), 1000},
      {"twice in different blocks", CommandFile(90000, {{32767, kDir}, {80000, kDir}}), 32767},
      {"a near miss first", CommandFile(5000, {{10, "\x03" "DIX"}, {20, "\x04" "DIR"}, {30, kDir}}),
       30},
      {"absent", CommandFile(40000, {{1000, kDor}}), std::nullopt},
      {"empty file", "", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bench b;
    b.dos.AddFile("C:\\", "COMMAND.COM", c.data);
    bool result = false;
    // No exit code even when the pattern is absent or the file is empty: a failed search returns
    // false instead of ending the program.
    ASSERT_EQ(ExitCodeOf([&] {
                // The lowercase path still finds the file added in upper case.
                result = PatchCommandFile(b.t, "c:\\command.com", kDirPattern, &kDorPattern);
              }),
              std::nullopt);
    EXPECT_EQ(result, c.patched.has_value());
    std::string expected = c.data;
    // Only one byte changes, two past the start of the first match. For example, a match at 1000
    // rewrites byte 1002.
    if (c.patched) expected[*c.patched + 2] = 'O';
    EXPECT_EQ(b.dos.FileData("C:\\COMMAND.COM"), expected);
  }
}

// A null replacement only searches: the result says whether the pattern is there, and the file
// stays byte for byte the same.
TEST(PatchCommandFileTest, SearchOnlyWritesNothing) {
  Bench b;
  const std::string data = CommandFile(40000, {{32766, kDor}});
  b.dos.AddFile("C:\\", "COMMAND.COM", data);
  EXPECT_TRUE(PatchCommandFile(b.t, "C:\\COMMAND.COM", kDorPattern, nullptr));
  EXPECT_FALSE(PatchCommandFile(b.t, "C:\\COMMAND.COM", kDirPattern, nullptr));
  EXPECT_EQ(b.dos.FileData("C:\\COMMAND.COM"), data);
}

TEST(PatchCommandFileTest, AttributesComeBack) {
  // The sets include ReadOnly, so the patch must get past a read-only file and still leave the
  // original attributes in place afterwards.
  for (std::uint8_t a : {std::uint8_t{attr::Archive},
                         std::uint8_t{attr::ReadOnly | attr::Hidden | attr::System},
                         std::uint8_t{attr::ReadOnly | attr::Archive}}) {
    SCOPED_TRACE(static_cast<int>(a));
    Bench b;
    b.dos.AddFile("C:\\", "COMMAND.COM", CommandFile(3000, {{1000, kDir}}), 0, a);
    EXPECT_TRUE(PatchCommandFile(b.t, "C:\\COMMAND.COM", kDirPattern, &kDorPattern));
    std::uint8_t after = 0;
    ASSERT_EQ(b.dos.GetAttributes("C:\\COMMAND.COM", after), 0);
    EXPECT_EQ(after, a);
  }
}

TEST(PatchCommandFileTest, FailuresBeforeTheSearchAreFatal) {
  struct Case {
    const char* name;
    const char* file;
    std::string message;
  };
  const Case cases[] = {
      {"a folder", "c:\\sub", "Error:  Can't change directory C:\\SUB\r\n\r\n"},
      {"a missing file", "c:\\none.com", "Error:  Can't find C:\\NONE.COM\r\n\r\n"},
      {"a missing folder", "c:\\no\\command.com", "Error:  Can't find C:\\NO\\COMMAND.COM\r\n\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bench b;
    b.dos.MakeDir("C:\\", "SUB");
    // Each failure exits with code 1 before any search. The message shows the path upper-cased,
    // followed by an empty line.
    EXPECT_EQ(ExitCodeOf([&] { PatchCommandFile(b.t, c.file, kDirPattern, &kDorPattern); }), 1);
    EXPECT_EQ(b.con.Transcript(), c.message);
  }
}

// The lister's name becomes DIR and its extension is kept. The folder part is kept exactly as
// given, case included, and a dot in a folder name is not taken for an extension.
TEST(RenameListerTest, BecomesDirWithItsOwnExtension) {
  struct Case {
    const char* name;
    const char* path;
    const char* result;     // empty: the rename failed
    const char* existing;   // a file already there, in C:\UTIL
  };
  const Case cases[] = {
      {"with extension", "C:\\UTIL\\PELM.EXE", "C:\\UTIL\\DIR.EXE", nullptr},
      {"without extension", "c:\\util\\pelm", "c:\\util\\DIR", nullptr},
      {"a dot in the folder name", "C:\\UTIL\\OLD.D\\PELM", "C:\\UTIL\\OLD.D\\DIR", nullptr},
      {"drive and name only", "C:PELM.EXE", "C:DIR.EXE", nullptr},
      {"the target exists", "C:\\UTIL\\PELM.EXE", "", "DIR.EXE"},
      {"the lister is missing", "C:\\UTIL\\GONE.EXE", "", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bench b;
    b.dos.MakeDir("C:\\", "UTIL");
    b.dos.MakeDir("C:\\UTIL\\", "OLD.D");
    b.dos.AddFile("C:\\UTIL\\", "PELM.EXE", "lister");
    b.dos.AddFile("C:\\UTIL\\", "PELM", "lister");
    b.dos.AddFile("C:\\UTIL\\OLD.D\\", "PELM", "lister");
    b.dos.AddFile("C:\\", "PELM.EXE", "lister");
    // The clashing file is added before the rename, so the rename must fail rather than replace
    // it.
    if (c.existing) b.dos.AddFile("C:\\UTIL\\", c.existing, "other");
    EXPECT_EQ(RenameLister(b.t, c.path).str(), c.result);
    // A non-empty result means the file moved: the new path holds the lister's data and the old
    // path is gone.
    if (*c.result) {
      EXPECT_EQ(b.dos.FileData(c.result), "lister");
      EXPECT_EQ(b.dos.FileData(c.path), std::nullopt);
    } else if (c.existing) {
      EXPECT_EQ(b.dos.FileData("C:\\UTIL\\DIR.EXE"), "other");
      EXPECT_EQ(b.dos.FileData(c.path), "lister");
    }
  }
}

}  // namespace
