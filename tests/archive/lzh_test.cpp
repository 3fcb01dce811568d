// The LZH reader: header levels 0, 1 and 2 as jlha writes them, and
// hand-made level-0 archives for methods, names, checksums and sizes.
#include <gtest/gtest.h>

#include "archive_bench.h"

namespace archivetest {
namespace {

TEST(LzhReader, ArchiverMadeLevels) {
  for (const char* fixture : {"real/level0.lzh", "real/level1.lzh", "real/level2.lzh"}) {
    SCOPED_TRACE(fixture);
    Bench b;
    auto m = b.Members(fixture);
    ASSERT_EQ(m.size(), 2u);
    EXPECT_EQ(m[0].name, "FOX.TXT");
    EXPECT_EQ(m[0].method, " Frozen 5");
    EXPECT_EQ(m[0].size, static_cast<std::int64_t>(kFox.size()));
    EXPECT_GT(m[0].packed, 0);
    EXPECT_LT(m[0].packed, m[0].size);
    for (const Member& member : m) {
      EXPECT_EQ(member.attr, 0xFF);
      EXPECT_EQ(member.crc, 0u);
      EXPECT_EQ(member.dir, "");
      EXPECT_EQ(member.time, FixtureTime());
    }
  }
  Bench b;
  auto m = b.Members("real/level0.lzh");
  EXPECT_EQ(m[1].name, "README.TXT");
  EXPECT_EQ(m[1].method, " Stored  ");
  EXPECT_EQ(m[1].packed, m[1].size);
  // Level 2 keeps the name from its extended header, without the folder.
  Bench level2;
  EXPECT_EQ(level2.Members("real/level2.lzh")[1].name, "main.c");
}

TEST(LzhReader, MethodsAndNames) {
  Bench b;
  auto m = b.Members("hand/methods.lzh");
  struct Row {
    std::string name, method;
    std::int64_t size, packed;
  };
  // The archive has no closing 0 byte: the last member's data runs to the end.
  const Row rows[] = {
      {"FIVE.TXT", " Frozen 5", 50, 20},     {"ZERO.TXT", " Stored  ", 7, 7},
      {"SIX.TXT", " Unknown ", 9, 4},        {"LZ5.TXT", " Frozen 5", 9, 4},
      {"SRC\\MAIN.C", " Frozen 1", 3, 3},    {"PROJECT\\SOUR", " Frozen 4", 3, 3},
      {"EMPTY.TXT", " Stored  ", 0, 0},      {"LAST.TXT", " Frozen 2", 2, 2},
  };
  ASSERT_EQ(m.size(), std::size(rows));
  for (std::size_t i = 0; i < m.size(); ++i) {
    EXPECT_EQ(m[i].name, rows[i].name);
    EXPECT_EQ(m[i].method, rows[i].method) << rows[i].name;
    EXPECT_EQ(m[i].size, rows[i].size) << rows[i].name;
    EXPECT_EQ(m[i].packed, rows[i].packed) << rows[i].name;
    EXPECT_EQ(m[i].dir, "") << rows[i].name;
  }
}

TEST(LzhReader, ChecksumErrorListsNothing) {
  for (bool mono : {false, true}) {
    Bench b;
    b.lister.settings.mono = mono;
    std::string name = b.Load("hand/badsum.lzh");
    EXPECT_FALSE(b.Read(name));
    const std::string line = "  Chekcsum error in header of C:\\BADSUM.LZH\r\n";
    auto at = b.Text().find(line);
    ASSERT_NE(at, std::string::npos) << b.Text();
    EXPECT_EQ(b.con.TranscriptAttributes()[at], mono ? 15 : 14);
    EXPECT_EQ(b.con.CurrentAttribute(), 7);
  }
}

TEST(LzhReader, LongHeadersAndBackwardSizes) {
  struct Case {
    const char* fixture;
    std::vector<std::string> names;
  };
  const Case cases[] = {
      // A header of 129 bytes: its checksum covers bytes past the first 114.
      {"hand/longname.lzh", {"LLLLLLLLLLLL", "AFTER.TXT"}},
      // TWO.TXT's compressed size cancels its header in 32 bits.
      {"hand/backward.lzh", {"ONE.TXT", "TWO.TXT"}},
  };
  for (const Case& c : cases) {
    Bench b;
    EXPECT_EQ(Names(b.Members(c.fixture)), c.names) << c.fixture;
  }
}

}  // namespace
}  // namespace archivetest
