// Archives as today's tools write them: ZIP with UTF-8 names, UTC times
// and ZIP64, the formats built on ZIP, and every other common format read
// through libarchive, checked against the archivers' own listings.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "archive_bench.h"
#include "platform/cp437.h"

namespace archivetest {
namespace {

// One row of an archiver's listing: the member's path with any link target cut off, its size, and
// its date as digits. For ZIP the date also carries the time after a dot.
struct OracleRow {
  std::string path;
  std::int64_t size;
  std::string date;  // "20210304" (ZIP: and ".050608")
};

// Month names as bsdtar prints them. Index plus one is the month number, so a name that is not
// found leaves month 0.
const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                               "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

/// The committed listing of `unzip -Z -T` or `bsdtar -tv` for a fixture.
std::vector<OracleRow> Oracle(const std::string& fixture) {
  // The oracle file is the fixture's file name plus ".txt" in the oracle folder. If it cannot be
  // opened, getline fails at once and no rows come back.
  std::ifstream in(FixtureDir() / "oracle" / (std::filesystem::path(fixture).filename().string() + ".txt"));
  std::vector<OracleRow> rows;
  std::string line;
  // The format is chosen by extension. unzip lines put seven fields before the name, bsdtar lines
  // put eight.
  const bool zip = fixture.ends_with(".zip");
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string f[8];
    OracleRow row;
    if (zip) {  // mode version os size type method yyyymmdd.hhmmss name
      for (int i = 0; i < 7; ++i) fields >> f[i];
      row.size = std::stoll(f[3]);
      row.date = f[6];
    } else {  // mode links owner group size month day year name
      // bsdtar's date is rebuilt from month, day and year. For example, "Mar 4 2021" gives
      // f[5]="Mar", f[6]="4", f[7]="2021", which makes "20210304".
      for (int i = 0; i < 8; ++i) fields >> f[i];
      row.size = std::stoll(f[4]);
      int month = 0;
      for (int m = 0; m < 12; ++m) {
        if (f[5] == kMonths[m]) month = m + 1;
      }
      char date[16];
      std::snprintf(date, sizeof date, "%s%02d%02d", f[7].c_str(), month, std::stoi(f[6]));
      row.date = date;
    }
    // The rest of the line after the fields, with leading blanks skipped, is the path, so names
    // with spaces stay whole.
    std::getline(fields >> std::ws, row.path);
    // The text after " link to " or " -> " names the link's target, not the member, so the path is
    // cut there.
    for (const char* cut : {" link to ", " -> "}) {
      if (auto at = row.path.find(cut); at != std::string::npos) row.path.resize(at);
    }
    rows.push_back(row);
  }
  return rows;
}

// Decodes a packed DOS date and time. Year is 1980 plus bits 25 and up, month is bits 21–24, day
// is bits 16–20. Hours are bits 11–15, minutes bits 5–10, and seconds are stored in 2-second
// steps. FixtureTime() gives "20210304.050608", with 4 stored for 8 seconds.
std::string DateText(std::uint32_t dos, bool withTime) {
  char text[24];
  std::snprintf(text, sizeof text, "%04u%02u%02u", 1980 + (dos >> 25), (dos >> 21) & 15,
                (dos >> 16) & 31);
  std::string out = text;
  if (withTime) {
    std::snprintf(text, sizeof text, ".%02u%02u%02u", (dos >> 11) & 31, (dos >> 5) & 63,
                  (dos & 31) * 2);
    out += text;
  }
  return out;
}

TEST(ArchiveFormats, MembersAgreeWithTheArchiversOwnListings) {
  for (const std::string& fixture : FormatFixtures()) {
    // unzip reads no NTFS times: the time fields are checked on their own.
    if (fixture.ends_with("times.zip") || !ReadInThisBuild(fixture)) continue;
    const std::vector<OracleRow> oracle = Oracle(fixture);
    if (oracle.empty()) continue;  // single compressed files
    SCOPED_TRACE(fixture);
    Bench b;
    // Members and oracle rows are compared by index, so the reader must list members in the
    // archiver's order.
    const std::vector<Member> members = b.Members(fixture);
    ASSERT_EQ(members.size(), oracle.size());
    for (std::size_t i = 0; i < members.size(); ++i) {
      // libarchive's tar reader lists a directory as "docs/", bsdtar too;
      // ISO 9660 and cpio list it without the slash, as both do.
      SplitPath expected = SplitMemberPath(Utf8ToCp437(oracle[i].path, false));
      EXPECT_EQ(members[i].name, expected.name.str()) << oracle[i].path;
      EXPECT_EQ(members[i].dir, expected.memberDir.str()) << oracle[i].path;
      EXPECT_EQ(members[i].size, oracle[i].size) << oracle[i].path;
      // Only oracle dates longer than 8 characters (the ZIP ones) carry a time. So tar-like
      // formats are checked to the day, ZIP to the second.
      EXPECT_EQ(DateText(members[i].time, oracle[i].date.size() > 8), oracle[i].date)
          << oracle[i].path;
    }
  }
}

#if PELMORA_LIBARCHIVE
// For each libarchive format, every member shows the format's method text and a CRC of 0. The
// packed size equals the size only where packedKnown is set, and is kUnknownPacked otherwise. Only
// secret.7z's method starts with '*' instead of a blank.
TEST(ArchiveFormats, MethodPackedSizeAndMarker) {
  struct Case {
    const char* fixture;
    std::string method;
    bool packedKnown;
  };
  const Case cases[] = {
      {"formats/plain.tar", " Tar     ", true},     {"formats/tgz.tgz", " Tar.gz  ", false},
      {"formats/tbz.tbz", " Tar.bz2 ", false},      {"formats/txz.txz", " Tar.xz  ", false},
      {"formats/tzs.tzs", " Tar.zst ", false},      {"formats/tarlz.lz", " Tar.lz  ", false},
      {"formats/tarlz4.lz4", " Tar.lz4 ", false},   {"formats/solid.7z", " 7z      ", false},
      {"formats/secret.7z", "*7z      ", false},    {"formats/rar4.rar", " Rar4    ", false},
      {"formats/rar5.rar", " Rar5    ", false},     {"formats/cab.cab", " Cab     ", false},
      {"formats/image.iso", " Iso9660 ", true},     {"formats/newc.cpi", " Cpio    ", true},
      {"formats/package.deb", " Ar      ", true},   {"formats/package.rpm", " Rpm.gz  ", false},
      {"formats/fox.gz", " Gzip    ", false},       {"formats/fox.xz", " Xz      ", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fixture);
    Bench b;
    const std::vector<Member> members = b.Members(c.fixture);
    ASSERT_FALSE(members.empty());
    for (const Member& m : members) {
      EXPECT_EQ(m.method, c.method);
      EXPECT_EQ(m.packed, c.packedKnown ? m.size : kUnknownPacked);
      EXPECT_EQ(m.crc, 0u);
    }
  }
}

TEST(ArchiveFormats, SingleCompressedFileIsOneMember) {
  Bench b;
  // A .gz file lists as one member named after the file without its ".gz", with the full unpacked
  // size and attribute byte 0xFF.
  const std::vector<Member> members = b.Members("formats/fox.gz");
  ASSERT_EQ(members.size(), 1u);
  EXPECT_EQ(members[0].name, "FOX");
  EXPECT_EQ(members[0].size, static_cast<std::int64_t>(kFox.size()));
  EXPECT_EQ(members[0].attr, 0xFF);
}

TEST(ArchiveFormats, WhatLibarchiveCannotReadEndsItsOwnListing) {
  const std::string tar = Fixture("formats/plain.tar");
  struct Case {
    std::string name, data;
    bool membersShown;
  };
  // Each case puts an unreadable file before MIXED.ZIP in the table. The pass must print the
  // "Can't read" line for it and then go on to MIXED.ZIP. CUT.TAR is the first 4000 bytes of
  // plain.tar.
  const Case cases[] = {
      {"TEXT.GZ", "plain text, not compressed", false},
      {"JUNK.7Z", std::string(300, 'x'), false},
      // Cut inside a member: what was read, then the line.
      {"CUT.TAR", tar.substr(0, 4000), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bench b;
    b.lister.settings.columns = 1;
    b.dos.AddFile("C:\\", c.name, c.data);
    b.AddEntry(c.name, static_cast<std::int64_t>(c.data.size()));
    b.AddEntry("MIXED.ZIP", 1);
    b.Load("real/mixed.zip");
    ListArchives(b.Laid());
    const std::vector<std::string> lines = Lines(b.Text());
    auto message = std::find_if(lines.begin(), lines.end(), [&](const std::string& l) {
      return l.starts_with("  Can't read C:\\" + c.name + " !  ( ");
    });
    ASSERT_NE(message, lines.end()) << b.Text();
    // The line just above the message is a member row of fox.txt only when some members were read
    // before the failure.
    EXPECT_EQ(message[-1].starts_with("fox      txt"), c.membersShown) << b.Text();
    // The run goes on with the next archive.
    EXPECT_NE(b.Text().find("MIXED.ZIP"), std::string::npos);
    EXPECT_EQ(FirstControlByte(b.Text()), std::string::npos);
  }
}

// tgz members have no known packed size. Both the one-column layout and the four-column layout
// with attributes must show dashes in its place.
TEST(ArchiveFormats, UnknownPackedSizeShowsDashes) {
  struct Case {
    int columns;
    bool attributes;
    std::string text;
  };
  const Case cases[] = {
      {1, false, "  Tar.gz           -      -      <none> "},
      {4, true, "fox      txt   3k     -"},
  };
  for (const Case& c : cases) {
    Bench b;
    b.lister.settings.columns = static_cast<std::uint8_t>(c.columns);
    b.lister.settings.showAttributes = c.attributes;
    b.AddEntry("TGZ.TGZ", 1);
    b.Load("formats/tgz.tgz");
    ListArchives(b.Laid());
    EXPECT_NE(b.Text().find(c.text), std::string::npos) << b.Text();
  }
}

#endif  // PELMORA_LIBARCHIVE

// times.zip is read under UTC and under CET-1, a POSIX zone one hour east of UTC. Members with a
// time extra field move by one hour, for example ut.txt goes from 03:03:04 to 04:03:04. Members
// without one keep the stored DOS time.
TEST(ZipToday, TimesFromExtraFieldsInLocalTime) {
  struct Case {
    const char* name;
    std::uint32_t utc, centralEurope;
  };
  // Extended time stamp over NTFS over the old Unix field; without one (or
  // with one cut short) the DOS time stands as stored, in any zone.
  const Case cases[] = {
      {"ut.txt", PackDosTime(2003, 3, 3, 3, 3, 4), PackDosTime(2003, 3, 3, 4, 3, 4)},
      {"ntfs.txt", PackDosTime(2002, 2, 2, 2, 2, 2), PackDosTime(2002, 2, 2, 3, 2, 2)},
      {"old.txt", PackDosTime(2001, 1, 1, 1, 1, 2), PackDosTime(2001, 1, 1, 2, 1, 2)},
      {"none.txt", FixtureTime(), FixtureTime()},
      {"cut.txt", FixtureTime(), FixtureTime()},
  };
  for (const char* zone : {"UTC", "CET-1"}) {
    Bench b;
    // The Bench constructor sets UTC, so the zone is set after it. It is reset to UTC right after
    // reading, so later code runs in UTC again.
    UseZone(zone);
    const std::vector<Member> members = b.Members("formats/times.zip");
    UseUtc();
    ASSERT_EQ(members.size(), std::size(cases));
    for (std::size_t i = 0; i < members.size(); ++i) {
      EXPECT_EQ(members[i].name, cases[i].name);
      EXPECT_EQ(members[i].time, zone[0] == 'U' ? cases[i].utc : cases[i].centralEurope)
          << zone << " " << cases[i].name;
    }
  }
}

TEST(ZipToday, Utf8NamesInCodePage437KeepTheirCase) {
  // With zipSequential off and on, both ways of reading the ZIP must give the same names.
  for (bool sequential : {false, true}) {
    Bench b;
    b.lister.settings.zipSequential = sequential;
    const std::vector<Member> m = b.Members("formats/utf8.zip");
    ASSERT_EQ(m.size(), 4u);
    // UTF-8 letters become their code page 437 bytes, keeping lower case. The last name's
    // characters have no code page 437 byte, and each shows as '_'.
    EXPECT_EQ(m[0].name, "caf\x82.txt");
    EXPECT_EQ(m[1].dir, "na\x8Bve\\");
    EXPECT_EQ(m[2].name, "\x9A" "ber.txt");
    EXPECT_EQ(m[3].name, "__.txt");  // no such characters in code page 437
  }
}

TEST(ZipToday, Zip64SizesAndEndRecords) {
  for (bool sequential : {false, true}) {
    Bench b;
    b.lister.settings.zipSequential = sequential;
    const std::vector<Member> m = b.Members("formats/zip64.zip");
    ASSERT_EQ(Names(m), (std::vector<std::string>{"README.TXT", "FOX.TXT", "read.me"}));
    EXPECT_EQ(m[1].size, static_cast<std::int64_t>(kFox.size()));
    EXPECT_EQ(m[1].crc, Crc32(kFox));
  }
  Bench b;
  const std::vector<Member> big = b.Members("formats/big64.zip");
  ASSERT_EQ(big.size(), 1u);
  // Both sizes exceed 32 bits, so they can only come from ZIP64 fields.
  EXPECT_EQ(big[0].size, 5000000000);
  EXPECT_EQ(big[0].packed, 4300000000);
}

TEST(ZipToday, ZipFamilyByExtensionAndSignature) {
  const std::string zip = Fixture("real/secret.zip");
  struct Case {
    const char* name;
    std::string data;
    bool listed;
  };
  // secret.zip's bytes under ZIP-family extensions are listed. OLD.DOC, with other leading bytes,
  // and the empty OLD.XLS are not, and neither is NOTES.TXT, whose extension names no archive
  // kind.
  const Case cases[] = {
      {"APP.JAR", zip, true},  {"BOOK.EPU", zip, true},     {"PKG.WHL", zip, true},
      {"SHEET.ODS", zip, true}, {"REPORT.DOC", zip, true},  {"OLD.DOC", "\xD0\xCF\x11\xE0old", false},
      {"OLD.XLS", "", false},  {"NOTES.TXT", zip, false},
  };
  Bench b;
  b.lister.settings.columns = 1;
  for (const Case& c : cases) {
    b.dos.AddFile("C:\\", c.name, c.data);
    b.AddEntry(c.name, static_cast<std::int64_t>(c.data.size()));
  }
  ListArchives(b.Laid());
  for (const Case& c : cases) {
    EXPECT_EQ(b.Text().find(CenterText(c.name, 12)) != std::string::npos, c.listed) << c.name;
  }
  // The five archives listed hold two members each; the entries themselves
  // are the scan's to count.
  EXPECT_EQ(b.lister.state.listedTotal, 5 * 2);
}

}  // namespace
}  // namespace archivetest
