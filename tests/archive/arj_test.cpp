// The ARJ reader against archives made by arj (UNIX and DOS hosts, 46-byte
// first headers) and hand-made ones with the 30-byte headers of older
// archivers.
#include <gtest/gtest.h>

#include "archive_bench.h"

namespace archivetest {
namespace {

TEST(ArjReader, UnixHostArchive) {
  Bench b;
  auto m = b.Members("real/unix.arj");
  ASSERT_EQ(Names(m), (std::vector<std::string>{"M0.TXT", "M1.TXT", "M2.TXT", "M3.TXT", "M4.TXT", "MAIN.C",
                                                "RO.TXT"}));
  const char* methods[] = {" Stored  ", " Most    ", " Medium  ", " Fast    ",
                           " Fastest ", "*Fastest ", " Stored  "};
  for (std::size_t i = 0; i < m.size(); ++i) {
    SCOPED_TRACE(m[i].name);
    EXPECT_EQ(m[i].method, methods[i]);
    // Unix time and permission bits turned into DOS ones.
    EXPECT_EQ(m[i].time, FixtureTime());
    EXPECT_EQ(m[i].attr, m[i].name == "RO.TXT" ? attr::ReadOnly : 0);
  }
  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(m[i].size, static_cast<std::int64_t>(kFox.size()));
    EXPECT_EQ(m[i].crc, Crc32(kFox));
    EXPECT_EQ(m[i].dir, "");
  }
  EXPECT_EQ(m[0].packed, m[0].size);
  EXPECT_LT(m[1].packed, m[1].size);
  EXPECT_EQ(m[5].dir, "SRC\\");
  EXPECT_EQ(m[5].size, static_cast<std::int64_t>(kMainC.size()));
  EXPECT_EQ(m[5].crc, Crc32(kMainC));
  EXPECT_EQ(m[6].crc, Crc32(kReadOnly));
}

TEST(ArjReader, DosHostArchive) {
  Bench b;
  auto m = b.Members("real/dos.arj");
  ASSERT_EQ(Names(m), (std::vector<std::string>{"README.TXT", "MAIN.C", "RO.TXT"}));
  EXPECT_EQ(m[0].method, " Stored  ");
  EXPECT_EQ(m[0].attr, attr::Archive);
  EXPECT_EQ(m[0].size, static_cast<std::int64_t>(kReadme.size()));
  EXPECT_EQ(m[0].crc, Crc32(kReadme));
  EXPECT_EQ(m[1].method, "*Fastest ");
  EXPECT_EQ(m[1].dir, "SRC\\");
  EXPECT_EQ(m[2].attr, attr::Archive | attr::ReadOnly);
  for (const Member& member : m) EXPECT_EQ(member.time, FixtureTime()) << member.name;
}

TEST(ArjReader, OlderThirtyByteHeaders) {
  Bench b;
  auto m = b.Members("hand/old30.arj");
  // GHOST.TXT stands behind the end-of-archive header and is not listed.
  ASSERT_EQ(Names(m), (std::vector<std::string>{"README.TXT", "MAIN.C", "M7.BIN", "LF40.TXT", "LAST.TXT"}));
  EXPECT_EQ(m[0].method, " Most    ");
  EXPECT_EQ(m[0].size, 500);
  EXPECT_EQ(m[0].packed, 100);
  EXPECT_EQ(m[0].crc, 0x11223344u);
  EXPECT_EQ(m[0].attr, attr::Archive);
  EXPECT_EQ(m[1].method, "*Fastest ");
  EXPECT_EQ(m[1].dir, "SRC\\");
  EXPECT_EQ(m[2].method, " Unknown ");
  EXPECT_EQ(m[2].attr, attr::Archive | attr::ReadOnly);
  EXPECT_EQ(m[4].method, " Medium  ");
  EXPECT_EQ(m[4].size, 0);
  for (const Member& member : m) EXPECT_EQ(member.time, FixtureTime()) << member.name;
}

TEST(ArjReader, CommentsAsDescriptions) {
  struct Case {
    const char* fixture;
    const char* member;
    std::string description;
  };
  const Case cases[] = {
      {"real/unix.arj", "M1.TXT", "first line \xFEsecond line"},
      {"real/unix.arj", "M2.TXT", ""},
      {"real/dos.arj", "README.TXT", "first line \xFEsecond line"},
      {"real/dos.arj", "MAIN.C", "the program"},
      {"hand/old30.arj", "README.TXT", "first line \xFEsecond line"},
      // 50 characters: the first 40.
      {"hand/old30.arj", "M7.BIN", std::string(40, 'c')},
      // A line feed as the 40th character is dropped, not marked.
      {"hand/old30.arj", "LF40.TXT", std::string(39, 'x')},
  };
  for (const Case& c : cases) {
    Bench b;
    b.lister.settings.archiveComments = true;
    b.Members(c.fixture);
    EXPECT_EQ(b.Description(c.member), c.description) << c.fixture << " " << c.member;
  }
  for (const char* fixture : {"real/unix.arj", "real/dos.arj", "hand/old30.arj"}) {
    Bench b;
    b.Members(fixture);
    EXPECT_EQ(b.lister.descriptions.count(), 0) << fixture;
  }
}

TEST(ArjReader, WalksThatMustEnd) {
  struct Case {
    const char* fixture;
    std::vector<std::string> names;
  };
  const Case cases[] = {
      {"hand/empty.arj", {}},
      // TWO.TXT's compressed size cancels its header in 32 bits.
      {"hand/backward.arj", {"ONE.TXT", "TWO.TXT"}},
      // Not an ARJ archive: 34 bytes at a time, nothing found.
      {"hand/noindex.zip", {}},
      {"real/mixed.zip", {}},
  };
  for (const Case& c : cases) {
    Bench b;
    std::string name = b.Load(c.fixture, "TEST.ARJ");
    EXPECT_TRUE(b.Read(name)) << c.fixture;
    EXPECT_EQ(Names(b.TableMembers()), c.names) << c.fixture;
  }
}

}  // namespace
}  // namespace archivetest
