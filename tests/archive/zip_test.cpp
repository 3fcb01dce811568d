// The ZIP reader: the central directory and the /& walk over local headers,
// against archives made by zip and hand-made ones.
#include <gtest/gtest.h>

#include "archive_bench.h"

namespace archivetest {
namespace {

TEST(ZipReader, CentralDirectoryGivesEveryField) {
  Bench b;
  auto m = b.Members("real/mixed.zip");
  ASSERT_EQ(Names(m), (std::vector<std::string>{"README.TXT", "FOX.TXT", "", "read.me", "main.c", "RO.TXT"}));
  struct Expected {
    std::string dir;
    std::uint8_t attr;
    const std::string& contents;
    std::string method;
  };
  const std::string none;
  const Expected expected[] = {
      {"", 0x00, kReadme, " Stored  "},     {"", 0x00, kFox, " DeflateX"},
      {"docs\\", 0x10, none, " Stored  "},  {"docs\\", 0x00, kReadMe, " DeflateF"},
      {"src\\", 0x00, kMainC, " DeflateN"}, {"", attr::ReadOnly, kReadOnly, " Stored  "},
  };
  for (std::size_t i = 0; i < m.size(); ++i) {
    SCOPED_TRACE(m[i].dir + m[i].name);
    EXPECT_EQ(m[i].dir, expected[i].dir);
    EXPECT_EQ(m[i].attr, expected[i].attr);
    EXPECT_EQ(m[i].time, FixtureTime());
    EXPECT_EQ(m[i].size, static_cast<std::int64_t>(expected[i].contents.size()));
    EXPECT_EQ(m[i].crc, expected[i].contents.empty() ? 0u : Crc32(expected[i].contents));
    EXPECT_EQ(m[i].method, expected[i].method);
    if (m[i].method == " Stored  ") {
      EXPECT_EQ(m[i].packed, m[i].size);
    } else {
      EXPECT_GT(m[i].packed, 0);
      EXPECT_LT(m[i].packed, m[i].size);
    }
  }
  // The archive comment after the end record is not a member and not shown.
  EXPECT_EQ(b.Text().find("ccccc"), std::string::npos);
}

TEST(ZipReader, MemberCommentsBecomeDescriptionsOnlyWhenAsked) {
  Bench b;
  b.lister.settings.archiveComments = true;
  b.Members("real/mixed.zip");
  EXPECT_EQ(b.lister.descriptions.count(), 2);
  EXPECT_EQ(b.Description("README.TXT"), "first file");
  EXPECT_EQ(b.Description("main.c"), "the program");
  EXPECT_EQ(b.Description("FOX.TXT"), "");

  Bench plain;
  plain.Members("real/mixed.zip");
  EXPECT_EQ(plain.lister.descriptions.count(), 0);
}

TEST(ZipReader, EncryptedMembersAreMarked) {
  Bench b;
  auto m = b.Members("real/secret.zip");
  ASSERT_EQ(Names(m), (std::vector<std::string>{"README.TXT", "FOX.TXT"}));
  EXPECT_EQ(m[0].method, "*Stored  ");
  EXPECT_EQ(m[0].packed, m[0].size + 12);  // the encryption header
  EXPECT_EQ(m[1].method, "*DeflateN");
}

TEST(ZipReader, HandMadeHeaders) {
  Bench b;
  auto m = b.Members("hand/flags.zip");
  struct Row {
    std::string name, dir, method;
  };
  const Row rows[] = {
      {"main.c", "src\\", " DeflateX"},  // method 8, flags 2
      {"enc.c", "", "*DeflateX"},        // flags 3: encrypted as well
      {"bit3.c", "", " DeflateX"},       // flags 10: bit 3 does not change the name
      {"fast.c", "", " DeflateF"},       {"super.c", "", " DeflateS"},
      {"reduce.c", "", " Unknown "},     {"shrunk.c", "", " Shrunk  "},
      {"implode.c", "", " Imploded"},    {"nocrc.txt", "", " Stored  "},
      {"ro.txt", "", " Stored  "},       {"VeryLong.Tex", "", " Stored  "},
      {"data.tar", "", " Stored  "},     {"", "docs\\", " Stored  "},
      {"aaaaaaaa", "", " Stored  "},     {"a.txt", "", " Stored  "},
  };
  ASSERT_EQ(m.size(), std::size(rows));
  for (std::size_t i = 0; i < m.size(); ++i) {
    EXPECT_EQ(m[i].name, rows[i].name) << i;
    EXPECT_EQ(m[i].dir, rows[i].dir) << i;
    EXPECT_EQ(m[i].method, rows[i].method) << i;
  }
  EXPECT_EQ(m[8].crc, 0u);
  EXPECT_EQ(m[9].attr, attr::ReadOnly | attr::Archive);
  EXPECT_EQ(m[11].crc, 0x1234ABCDu);
  EXPECT_EQ(m[11].size, 10000);
  EXPECT_EQ(m[11].packed, 2048);
  EXPECT_EQ(m[12].attr, attr::Directory);
}

TEST(ZipReader, WalkGoesPastNamesLongerThanTheField) {
  Bench b;
  b.lister.settings.archiveComments = true;
  auto m = b.Members("hand/flags.zip");
  ASSERT_GE(m.size(), 2u);
  // A 304-character name keeps its first 255 characters (no dot among
  // them); its comment and the member after it are still read.
  EXPECT_EQ(m[m.size() - 2].name, "aaaaaaaa");
  EXPECT_EQ(b.Description("aaaaaaaa"), "behind a long name");
  EXPECT_EQ(m.back().name, "a.txt");
  EXPECT_EQ(b.Description("a.txt"), "first file");
}

TEST(ZipReader, EndRecordSearch) {
  // Without an archive comment the end record is the last 22 bytes; with
  // one, the first end-record signature from the front of the search
  // window wins, here a decoy inside a stored member's data.
  struct Case {
    const char* fixture;
    std::vector<std::string> names;
  };
  const Case cases[] = {
      {"hand/decoy22.zip", {"real.txt"}},
      {"hand/decoy.zip", {"decoy.txt"}},
      {"real/mixed.zip", {"README.TXT", "FOX.TXT", "", "read.me", "main.c", "RO.TXT"}},
  };
  for (const Case& c : cases) {
    Bench b;
    EXPECT_EQ(Names(b.Members(c.fixture)), c.names) << c.fixture;
  }
}

TEST(ZipReader, NoIndexPrintsTheHintAndListsNothing) {
  for (const char* fixture : {"hand/noindex.zip", "hand/overlap.zip", "hand/split.zip"}) {
    for (bool mono : {false, true}) {
      Bench b;
      b.lister.settings.mono = mono;
      std::string name = b.Load(fixture);
      EXPECT_FALSE(b.Read(name)) << fixture;
      const std::string hint = "  Can't find index !  ( Multi-volume?  Use /Z& )";
      auto at = b.Text().find(hint + "\r\n");
      ASSERT_NE(at, std::string::npos) << fixture;
      EXPECT_EQ(b.con.TranscriptAttributes()[at], mono ? 15 : 14);
    }
  }
}

TEST(ZipReader, CentralDirectoryOffsetPastTheEndListsNothing) {
  Bench b;
  EXPECT_TRUE(b.Members("hand/cdpast.zip").empty());
}

TEST(ZipReader, SequentialWalk) {
  struct Case {
    const char* fixture;
    std::vector<std::string> names;
  };
  const Case cases[] = {
      // Ends at the central directory.
      {"real/mixed.zip", {"README.TXT", "FOX.TXT", "", "read.me", "main.c", "RO.TXT"}},
      // Data descriptors behind data whose sizes the local headers hold too.
      {"real/secret.zip", {"README.TXT", "FOX.TXT"}},
      // Zero sizes in the local header: the data cannot be skipped.
      {"real/stream.zip", {"README.TXT"}},
      {"hand/zerosize.zip", {"first.txt"}},
      // 50 4B 07 08 in front: the walk starts at offset 4.
      {"hand/split.zip", {"one.txt", "two.txt"}},
      // The signature crosses the first search window's end.
      {"hand/overlap.zip", {"found.txt"}},
      {"hand/noindex.zip", {}},
      // A compressed size that would lead back to offset 0 in 32 bits.
      {"hand/backward.zip", {"loop.txt"}},
  };
  for (const Case& c : cases) {
    Bench b;
    b.lister.settings.zipSequential = true;
    b.lister.settings.archiveComments = true;
    auto m = b.Members(c.fixture);
    EXPECT_EQ(Names(m), c.names) << c.fixture;
    for (const Member& member : m) EXPECT_EQ(member.attr, 0xFF) << c.fixture;
    EXPECT_EQ(b.lister.descriptions.count(), 0) << c.fixture;
  }
}

TEST(ZipReader, SequentialFieldsComeFromTheLocalHeader) {
  Bench b;
  b.lister.settings.zipSequential = true;
  auto m = b.Members("hand/flags.zip");
  ASSERT_EQ(m.size(), 15u);
  EXPECT_EQ(m[0].dir, "src\\");
  EXPECT_EQ(m[1].method, "*DeflateX");
  EXPECT_EQ(m[11].name, "data.tar");
  EXPECT_EQ(m[11].crc, 0x1234ABCDu);
  EXPECT_EQ(m[11].size, 10000);
  EXPECT_EQ(m[11].packed, 2048);
  EXPECT_EQ(m[11].time, FixtureTime());
}

}  // namespace
}  // namespace archivetest
