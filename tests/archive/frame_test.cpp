// The archive pass: the helpers the readers share, the title line, opening,
// the member table and its limits, and whole passes through the renderer.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdint>
#include <string>

#include "archive_bench.h"
#include "lister/archive/archive_io.h"
#include "lister/textout.h"

namespace archivetest {
namespace {

TEST(ArchiveHelpers, SplitMemberPath) {
  struct Case {
    std::string stored, dir, name;
  };
  const Case cases[] = {
      {"docs/read.me", "docs\\", "read.me"},
      {"VeryLongFileName.Text", "", "VeryLong.Tex"},
      {"data.tar.gz", "", "data.tar"},
      {"README", "", "README"},
      {"a\\b/c.txt", "a\\b\\", "c.txt"},
      {"C:name.ext", "C:", "name.ext"},
      {"docs/", "docs\\", ""},
      {".profile", "", ".pro"},
      {std::string(70, 'd') + "/x.y", std::string(67, 'd'), "x.y"},
  };
  for (const Case& c : cases) {
    SplitPath p = SplitMemberPath(c.stored);
    EXPECT_EQ(p.memberDir.view(), c.dir) << c.stored;
    EXPECT_EQ(p.name.view(), c.name) << c.stored;
    MemberValues v;
    SetMemberPath(v, c.stored);
    EXPECT_EQ(v.memberDir.view(), c.dir) << c.stored;
    EXPECT_EQ(v.name.view(), c.name) << c.stored;
  }
  // Straight into a member, control characters are shown as '?' and the
  // path is split where its printable form splits.
  MemberValues v;
  SetMemberPath(v, "d\x01r/sub\x1b\\n\x7fme.t\tx");
  EXPECT_EQ(v.memberDir.view(), "d?r\\sub?\\");
  EXPECT_EQ(v.name.view(), "n?me.t?x");
  EXPECT_EQ(SlashesToBackslashes("a/b//c\\d"), "a\\b\\\\c\\d");
}

// Straight into a member, the path is cut where SplitMemberPath cuts it
// and shown as PrintableText shows it, for paths of every length up to 40
// made of the bytes that matter: the separators, the dot, a letter, a
// control character, 127 and a byte above 127, at every place of the
// 8-byte groups the cut looks at.
TEST(ArchiveHelpers, SetMemberPathCutsAsSplitMemberPathDoes) {
  constexpr char kBytes[] = {'a', '.', '/', '\\', ':', '\x01', '\x7f', '\xe9'};
  std::uint64_t state = 0x2545F4914F6CDD1Du;
  for (std::size_t length = 0; length <= 40; ++length) {
    for (int round = 0; round < 400; ++round) {
      std::string stored;
      for (std::size_t i = 0; i < length; ++i) {
        state = state * 6364136223846793005u + 1442695040888963407u;
        // Mostly letters, so that names and folders of some length occur.
        const auto pick = static_cast<std::size_t>(state >> 61);
        stored += (state >> 40) % 3 == 0 ? kBytes[pick] : 'a';
      }
      const SplitPath expected = SplitMemberPath(stored);
      MemberValues v;
      SetMemberPath(v, stored);
      ASSERT_EQ(v.memberDir.view(), PrintableText(expected.memberDir.view())) << stored;
      ASSERT_EQ(v.name.view(), PrintableText(expected.name.view())) << stored;
    }
  }
}

// The readers jump about a file (its end first, then the directory before
// it, then forward header by header): every read gives the file's bytes
// wherever it falls, across the edges of what was read before, and zeros
// past the end.
TEST(ArchiveHelpers, ReadsGiveTheFileBytesWhereverTheyFall) {
  std::string data(150000, '\0');
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
  const auto size = static_cast<std::int64_t>(data.size());
  MemoryDos dos;
  dos.AddDrive('C');
  dos.AddFile("C:\\", "DATA.BIN", data);
  const int handle = dos.Open("C:\\DATA.BIN", OpenMode::ReadOnly);
  ASSERT_GE(handle, 0);
  archive_io::ArchiveFile file(dos, handle);
  ASSERT_EQ(file.size(), size);
  const struct {
    std::int64_t position;
    std::size_t count;
  } reads[] = {
      {size - 22, 22},     {size - 70000, 46},  {size - 65536 - 10, 46}, {size - 65536 + 5, 46},
      {size - 10, 46},     {0, 4},              {65536 - 20, 46},        {65536 + 3, 46},
      {131072 - 1, 2},     {100, 40000},        {size - 3, 40000},       {50, 46},
      {size, 4},           {-1, 4},             {size - 1, 1},           {0, 0},
  };
  for (const auto& r : reads) {
    std::string got(r.count, '\x55');
    const std::size_t n = file.ReadAt(r.position, got.data(), got.size());
    std::string expected;
    if (r.position >= 0 && r.position < size) expected = data.substr(static_cast<std::size_t>(r.position), r.count);
    EXPECT_EQ(n, expected.size()) << r.position << " +" << r.count;
    // A view of the same bytes, taken where they were read to (cut short
    // by the end of the file, nothing past it).
    const auto view = file.View(r.position, r.count);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(view.data()), view.size()), expected)
        << r.position << " +" << r.count;
    expected.resize(r.count, '\0');
    EXPECT_EQ(got, expected) << r.position << " +" << r.count;
  }
}

TEST(ArchiveHelpers, CenterText) {
  EXPECT_EQ(CenterText("A.ZIP", 12), "   A.ZIP    ");
  EXPECT_EQ(CenterText("ABCDEFGH.ZIP", 12), "ABCDEFGH.ZIP");
  EXPECT_EQ(CenterText("", 4), "    ");
  EXPECT_EQ(CenterText("TOO LONG TEXT", 4), "TOO LONG TEXT");
}

TEST(ArchiveHelpers, MemberRatio) {
  struct Case {
    std::int64_t packed, size;
    double saved, packedShare;
  };
  const Case cases[] = {
      {300, 1000, 70.0, 30.0},
      {1100, 1000, -10.0, 110.0},
      {2048, 10000, 79.52, 20.48},
      {0, 1000, 100.0, 0.0},
      {4294967295, 1, 100.0 - 429496729500.0, 429496729500.0},
      // An empty member has no ratio: 0 either way, never a division by 0.
      {0, 0, 0.0, 0.0},
      {10, 0, 0.0, 0.0},
  };
  Settings saved;
  Settings share;
  share.packedRatio = true;
  for (const Case& c : cases) {
    double a = MemberRatio(saved, c.packed, c.size);
    double b = MemberRatio(share, c.packed, c.size);
    EXPECT_TRUE(std::isfinite(a) && std::isfinite(b)) << c.packed << "/" << c.size;
    EXPECT_NEAR(a, c.saved, 1e-9) << c.packed << "/" << c.size;
    EXPECT_NEAR(b, c.packedShare, 1e-9) << c.packed << "/" << c.size;
  }
}

TEST(ArchiveTitle, FormsByLayout) {
  struct Case {
    int columns;
    int screen;
    bool comments, attributes, bare, summary, full;
    std::string line;
  };
  const std::string title = "------    A.ZIP     ------";
  const std::string one = "      " + title + "         ";
  const Case cases[] = {
      {4, 80, false, false, false, false, false, std::string(27, ' ') + title},
      {2, 80, true, true, false, false, false, std::string(27, ' ') + title},
      {1, 80, false, false, false, false, false, one + "  Method      Size    Ratio    CRC32  "},
      {1, 80, false, true, false, false, false, one + " Attr     Method      Size    Ratio  "},
      {1, 132, false, true, false, false, false, one + " Attr     Method      Size    Ratio    CRC32   "},
      {1, 80, true, true, false, false, false, one + "  Zip File comment:                   "},
      {1, 80, false, false, true, false, false, one},
      {1, 80, false, false, false, true, false, one},
      {1, 80, false, false, false, false, true, one},
  };
  for (const Case& c : cases) {
    Bench b(c.screen);
    Settings& s = b.lister.settings;
    s.columns = static_cast<std::uint8_t>(c.columns);
    s.archiveComments = c.comments;
    s.showAttributes = c.attributes;
    s.bare = c.bare;
    s.summaryOnly = c.summary;
    s.fullPaths = c.full;
    PrintArchiveHeader(b.Laid(), "A.ZIP", "  Zip File comment:                   ");
    EXPECT_EQ(b.Text(), c.line + "\r\n") << c.columns << " columns";
    // Only the dashes, the name and the column titles carry the title colour.
    std::size_t dashes = b.Text().find("------");
    EXPECT_EQ(b.con.TranscriptAttributes()[dashes], b.lister.colors->zips);
    EXPECT_EQ(b.con.TranscriptAttributes()[0], 7);
    EXPECT_EQ(b.con.CurrentAttribute(), 7);
  }
  Bench mono;
  mono.lister.settings.mono = true;
  PrintArchiveHeader(mono.Laid(), "A.ZIP", "");
  EXPECT_EQ(mono.con.TranscriptAttributes()[mono.Text().find("------")], 0x70);
}

TEST(ArchiveTitle, EndsAnOpenRowFirst) {
  struct Case {
    std::uint32_t counter;
    bool newLine;
  };
  const Case cases[] = {{0, false}, {2, true}, {4, false}, {7, true}};
  for (const Case& c : cases) {
    Bench b;
    b.lister.settings.columns = 4;
    b.lister.state.entryCounter = c.counter;
    PrintArchiveHeader(b.Laid(), "A.ZIP", "");
    EXPECT_EQ(b.Text().rfind("\r\n", 0) == 0, c.newLine) << c.counter;
  }
}

TEST(ArchiveOpen, CountsTheTitleLineForPageStops) {
  struct Case {
    int columns;
    bool attributes;
    std::uint32_t before, after;
    int screen = 132;  // wide enough for every layout's rows
  };
  const Case cases[] = {
      {4, false, 0, 4}, {4, false, 6, 8}, {4, false, 8, 12}, {4, true, 4, 6},
      {1, false, 5, 6}, {7, true, 1, 6},
      // On 80 columns a row of the 7-column layout with /T holds 3.
      {7, true, 1, 3, 80},
  };
  for (const Case& c : cases) {
    Bench b(c.screen);
    b.Load("real/mixed.zip");
    b.lister.settings.columns = static_cast<std::uint8_t>(c.columns);
    b.lister.settings.showAttributes = c.attributes;
    b.lister.state.entryCounter = c.before;
    int handle = OpenArchive(b.Laid(), "MIXED.ZIP");
    ASSERT_GE(handle, 0);
    b.dos.Close(handle);
    EXPECT_EQ(b.lister.state.entryCounter, c.after) << c.columns << " columns from " << c.before;
  }
}

TEST(ArchiveOpen, FolderOrMissingFileCannotBeOpened) {
  for (const char* name : {"OLD.ZIP", "GONE.ARJ", "NONE.LZH"}) {
    Bench b;
    b.dos.MakeDir("C:\\", "OLD.ZIP");
    b.lister.state.entryCounter = 3;
    EXPECT_FALSE(b.Read(name));
    auto lines = Lines(b.Text());
    ASSERT_EQ(lines.size(), 2u) << b.Text();
    EXPECT_NE(lines[0].find("------"), std::string::npos);
    EXPECT_EQ(lines[1], std::string("  Unable to open C:\\") + name + " ! (Read-Only ?)");
    EXPECT_EQ(b.con.TranscriptAttributes()[b.Text().find("Unable")], 14);
    EXPECT_EQ(b.con.CurrentAttribute(), 7);
    EXPECT_EQ(b.lister.state.entryCounter, 3u);
  }
}

/// A ZIP archive of nothing but a central directory of `count` members.
std::string CentralOnlyZip(int count) {
  std::string cd;
  auto put16 = [](std::string& s, unsigned v) {
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>((v >> 8) & 0xFF);
  };
  auto put32 = [&](std::string& s, std::uint32_t v) {
    put16(s, v & 0xFFFF);
    put16(s, v >> 16);
  };
  for (int i = 0; i < count; ++i) {
    std::string name = "F" + std::to_string(10000 + i) + ".TXT";
    cd += "PK\x01\x02";
    cd += std::string(20, '\0');
    put32(cd, 1);  // uncompressed size, offset 24
    put16(cd, static_cast<unsigned>(name.size()));
    cd += std::string(16, '\0');
    cd += name;
  }
  std::string end = "PK\x05\x06" + std::string(12, '\0');
  put32(end, 0);
  put16(end, 0);
  return cd + end;
}

TEST(ArchiveTable, StopsAtItsCapacityAndSaysSo) {
  Bench b;
  b.dos.AddFile("C:\\", "BIG.ZIP", CentralOnlyZip(MemberInfoTable::kCapacity + 5));
  b.dos.AddFile("C:\\", "SMALL.ZIP", CentralOnlyZip(3));
  b.lister.settings.columns = 4;
  b.AddEntry("BIG.ZIP", 1);
  b.AddEntry("SMALL.ZIP", 1);
  ListArchives(b.Laid());
  const std::string notice = "  Too many members to display !! (max=2001)";
  auto lines = Lines(b.Text());
  EXPECT_EQ(std::count(lines.begin(), lines.end(), notice), 1);
  // The first 2001 members are listed and counted; the next archive is
  // read whole.
  EXPECT_NE(b.Text().find("f12000   txt"), std::string::npos);
  EXPECT_EQ(b.Text().find("f12001   txt"), std::string::npos);
  EXPECT_EQ(b.lister.state.listedTotal, MemberInfoTable::kCapacity + 3);
  EXPECT_LT(std::find(lines.begin(), lines.end(), notice) - lines.begin(),
            std::find_if(lines.begin(), lines.end(),
                         [](const std::string& l) { return l.find("SMALL.ZIP") != std::string::npos; }) -
                lines.begin());
}

TEST(ArchiveTable, WholeStoredNamesAreKeptOnlyForLongNames) {
  struct Case {
    const char* fixture;
    std::vector<std::string> stored;
  };
  const Case cases[] = {
      {"real/mixed.zip", {"README.TXT", "FOX.TXT", "docs/", "docs/read.me", "src/main.c", "RO.TXT"}},
      {"real/dos.arj", {"README.TXT", "SRC/MAIN.C", "RO.TXT"}},
      {"real/level2.lzh", {"FOX.TXT", "main.c"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fixture);
    Bench b;
    b.lister.settings.longNames = true;
    b.Members(c.fixture);
    std::vector<std::string> stored;
    for (std::int32_t i = 0; i < b.lister.table.entryCount; ++i)
      stored.emplace_back(HostNameOf(b.lister.table, b.lister.table.entries[static_cast<std::size_t>(i)]));
    EXPECT_EQ(stored, c.stored);

    Bench plain;
    plain.Members(c.fixture);
    EXPECT_TRUE(plain.lister.table.hostNames.empty());
  }
}

TEST(ArchiveTable, ListHoldsAtMost1001Archives) {
  Bench b;
  b.lister.settings.columns = 4;
  for (int i = 0; i < 1003; ++i) b.AddEntry("A" + std::to_string(1000 + i) + ".ZIP");
  b.AddEntry("OTHER.TXT");
  CollectArchives(b.lister);
  EXPECT_EQ(b.lister.archives.names.size(), ArchiveList::kCapacity);
  EXPECT_TRUE(b.lister.archives.overflow);
  EXPECT_EQ(b.lister.archives.names.back().view(), "A2000.ZIP");

  ListArchives(b.Laid());
  auto lines = Lines(b.Text());
  EXPECT_EQ(lines.back(), "  Too many archives to display !! (max=1001)");
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& l) { return l.find("Unable to open") != std::string::npos; }),
            1001);
}

// Every extension of a kind picks its archive, in either case; a name one
// byte away from one (shorter, longer, another last byte) picks none.
TEST(ArchivePass, EveryKindsExtensionAndNoNearOne) {
  std::vector<std::string> extensions = {"ZIP", "JAR", "WAR", "EAR", "APK", "WHL", "XPI", "EPU", "ODT", "ODS",
                                         "ODP", "CBZ", "NUP", "VSI", "DOC", "XLS", "PPT", "ARJ", "LZH", "LHA"};
  if (PELMORA_LIBARCHIVE) {
    for (const char* e : {"TAR", "TGZ", "TBZ", "TXZ", "TZS", "7Z", "RAR", "CAB", "ISO", "CPI", "DEB", "RPM", "GZ",
                          "BZ2", "XZ", "ZST", "LZ", "LZ4"})
      extensions.emplace_back(e);
  }
  Bench b;
  std::vector<std::string> expected;
  for (std::size_t i = 0; i < extensions.size(); ++i) {
    const std::string& e = extensions[i];
    std::string lower = e;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const std::string& name : {"A" + std::to_string(i) + "." + e, "B" + std::to_string(i) + "." + lower}) {
      b.AddEntry(name);
      expected.push_back(name);
    }
  }
  for (const char* near : {"N.ZI", "N.Z", "N.ZIQ", "N.YIP", "N.7", "N.7Y", "N.LZ5", "N.ARK", "N.LH", "N.TA"})
    b.AddEntry(near);
  // A name cut short keeps the rest of the longer one in its room, past
  // its end: no part of a name.
  b.AddEntry("SHORTER1.ZIP");
  b.lister.table.entries.back().name.truncate(7);
  CollectArchives(b.lister);
  std::vector<std::string> names;
  for (const auto& n : b.lister.archives.names) names.push_back(n.str());
  EXPECT_EQ(names, expected);
}

TEST(ArchivePass, CollectsByExtensionAndSkipsLowerCaseKinds) {
  Bench b;
  for (const char* name : {"A.ZIP", "B.TXT", "C.ARJ", "D.LZH", "E.LHA", "F.ZIPX", "G.", "h.zip", "OLD.ZIP"})
    b.AddEntry(name);
  b.lister.table.entries[8].attr = attr::Directory;
  CollectArchives(b.lister);
  std::vector<std::string> names;
  for (const auto& n : b.lister.archives.names) names.push_back(n.str());
  // The extension is taken from the first '.', at most 4 characters, upper
  // case; a folder is collected like a file.
  EXPECT_EQ(names, (std::vector<std::string>{"A.ZIP", "C.ARJ", "D.LZH", "E.LHA", "F.ZIPX", "h.zip", "OLD.ZIP"}));

  // "h.zip" and "F.ZIPX" are collected, but their kinds, compared whole and
  // case-sensitively, match no reader: no output at all.
  Bench passed;
  passed.Load("real/mixed.zip", "h.zip");
  passed.Load("real/mixed.zip", "F.ZIPX");
  passed.AddEntry("h.zip");
  passed.AddEntry("F.ZIPX");
  ListArchives(passed.Laid());
  EXPECT_EQ(passed.lister.archives.names.size(), 2u);
  EXPECT_EQ(passed.Text(), "");
  EXPECT_EQ(passed.lister.state.listedTotal, 0);
}

TEST(ArchivePass, MembersJoinTheCountsAndEmptyArchivesSaySo) {
  Bench b;
  b.Load("real/secret.zip");
  b.Load("hand/empty.arj");
  b.Load("hand/badsum.lzh");
  b.Load("real/level0.lzh", "LEVEL0.LHA");
  b.dos.MakeDir("C:\\", "OLD.ZIP");
  for (const char* name : {"SECRET.ZIP", "EMPTY.ARJ", "NOTES.TXT", "BADSUM.LZH", "OLD.ZIP", "LEVEL0.LHA"})
    b.AddEntry(name, 100);
  // As the scan leaves them: the folder's entries counted and added up.
  b.lister.state.totalBytes = 600;
  b.lister.state.listedTotal = b.lister.state.listingEntries = 6;
  ListArchives(b.Laid());
  const std::string& t = b.Text();
  EXPECT_NE(t.find("No matching files in EMPTY.ARJ"), std::string::npos) << t;
  EXPECT_NE(t.find("Chekcsum error in header of C:\\BADSUM.LZH"), std::string::npos);
  EXPECT_NE(t.find("Unable to open C:\\OLD.ZIP ! (Read-Only ?)"), std::string::npos);
  EXPECT_TRUE(b.lister.state.archiveMode);
  // 6 entries, 2 + 2 members, in the run's count and the listing's.
  EXPECT_EQ(b.lister.state.listedTotal, 10);
  EXPECT_EQ(b.lister.state.listingEntries, 10);
  // Members add their unpacked sizes to the total, nothing to the
  // allocated bytes.
  EXPECT_EQ(b.lister.state.totalBytes, 600 + 12 + 2200 + 2200 + 12);
  EXPECT_EQ(b.lister.state.allocatedBytes, 0);
}

TEST(ArchivePass, OneColumnMemberRows) {
  Bench b;
  b.Load("hand/flags.zip");
  b.AddEntry("FLAGS.ZIP");
  b.lister.settings.lowerCase = false;
  ListArchives(b.Laid());
  auto lines = Lines(b.Text());
  auto row = [&](const std::string& name) {
    for (const std::string& l : lines)
      if (l.rfind(name, 0) == 0) return l;
    return std::string();
  };
  EXPECT_NE(row("data     tar").find("  Stored       2,048   79.5%   1234abcd"), std::string::npos)
      << row("data     tar");
  EXPECT_NE(row("nocrc    txt").find("     <none> "), std::string::npos);
  EXPECT_NE(row("enc      c").find(" *DeflateX"), std::string::npos);
  EXPECT_NE(row("VeryLong Tex").find("  -10.0%"), std::string::npos);
}

TEST(ArchivePass, SortMovesMemberDetailsWithTheirNames) {
  Bench b;
  b.Load("real/mixed.zip");
  b.AddEntry("MIXED.ZIP");
  b.lister.settings.sortOrder = SortOrder::SizeDescending;
  b.lister.settings.fullPaths = true;
  ListArchives(b.Laid());
  // The members join the run's count; the table holds the last archive's.
  EXPECT_EQ(b.lister.state.listedTotal, 6);
  EXPECT_EQ(b.lister.table.entryCount, 6);
  auto m = b.LastArchiveMembers();
  ASSERT_EQ(m.size(), 6u);
  EXPECT_EQ(m[0].name, "FOX.TXT");
  EXPECT_EQ(m[0].method, " DeflateX");
  EXPECT_EQ(m[0].crc, Crc32(kFox));
  for (const Member& member : m) {
    if (member.name == "main.c") {
      EXPECT_EQ(member.dir, "src\\");
    }
    if (member.name == "RO.TXT") {
      EXPECT_EQ(member.attr, attr::ReadOnly);
    }
  }
  EXPECT_NE(b.Text().find("src\\main.c\r\n"), std::string::npos);
  EXPECT_NE(b.Text().find("docs\\read.me\r\n"), std::string::npos);
}

TEST(ArchivePass, OnlyMemberCommentsDescribeMembers) {
  Bench b;
  b.Load("real/mixed.zip");
  b.AddEntry("MIXED.ZIP");
  b.lister.settings.descriptions = true;
  b.lister.settings.archiveComments = true;
  b.lister.descriptions.created = true;
  AddDescription(b.lister.descriptions, "FOX.TXT", "from the folder's own file");
  AddDescription(b.lister.descriptions, "MIXED.ZIP", "the archive");
  ListArchives(b.Laid());
  const std::string& t = b.Text();
  EXPECT_NE(t.find("  Zip File comment:"), std::string::npos);
  EXPECT_EQ(t.find("from the folder's own file"), std::string::npos);
  EXPECT_NE(t.find("first file"), std::string::npos);
  EXPECT_NE(t.find("the program"), std::string::npos);
}

TEST(ArchivePass, NothingFromAnArchiveReachesTheScreenAsAControlCharacter) {
  for (const char* fixture : {"hand/escape.zip", "hand/escape.arj", "hand/escape.lzh"}) {
    for (bool comments : {false, true}) {
      for (bool full : {false, true}) {
        Bench b;
        std::string name = b.Load(fixture);
        b.AddEntry(name);
        b.lister.settings.descriptions = comments;
        b.lister.settings.archiveComments = comments;
        b.lister.settings.fullPaths = full;
        b.lister.settings.lowerCase = false;
        ListArchives(b.Laid());
        const std::string& t = b.Text();
        ASSERT_GT(b.lister.state.listedTotal, 0) << fixture;
        EXPECT_EQ(FirstControlByte(t), std::string::npos) << fixture << ": " << t;
        // The printable rest of the names is still there.
        EXPECT_NE(t.find("[2J"), std::string::npos) << fixture;
        // What the readers keep is clean already, whoever prints it.
        for (const Member& m : b.LastArchiveMembers()) {
          EXPECT_EQ(FirstControlByte(m.name + m.dir), std::string::npos) << fixture;
        }
        for (const DescriptionRecord& r : b.lister.descriptions.records) {
          EXPECT_EQ(FirstControlByte(r.name.str() + r.text.str()), std::string::npos) << fixture;
        }
      }
    }
  }
}

}  // namespace
}  // namespace archivetest
