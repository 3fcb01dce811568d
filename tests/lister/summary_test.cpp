// The volume header, the running totals and the closing summary.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "lister/summary.h"
#include "output_fixture.h"

using outputtest::ListerBench;

namespace {

// The largest signed 64-bit figure: the summary must print it in full, and AccountEntry must stop
// there instead of wrapping.
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();

// One row of kSummaryCases: Prepare copies the figures and flags into the lister, and
// FiguresAsWritten compares the printed text with expected.
struct SummaryCase {
  const char* what;
  std::int64_t total, allocated, free;
  std::int32_t count;
  int columns;
  bool summaryOnly;
  std::string expected;  // as written, without the move to column 45
};

// Totals round up to whole K (12345 bytes is 13k, 10 bytes is 1k), while free space is cut down
// (1049599 is 1024k). Past 1024k a figure turns into M with one decimal (1234567 is 1.2M). With 5
// entries in 4 columns the last row is only partly filled, so the first case starts with a line
// break. The -2 free case expects the "Unknown bytes free" line.
const SummaryCase kSummaryCases[] = {
    {"figures in K and M", 12345, 16384, 1234567, 5, 4, false,
     "\r\n     12,345 bytes (  13k) in 5 files,16,384 bytes allocated.\r\n  1,234,567 bytes ( 1.2M) free \r\n"},
    {"exactly 1024 K", 1048576, 1048576, 0, 4, 4, false,
     "  1,048,576 bytes (1024k) in 4 files,1,048,576 bytes allocated.\r\n          0 bytes (   0k) free \r\n"},
    {"one byte over 1024 K", 1048577, 1050624, 0, 4, 4, false,
     "  1,048,577 bytes ( 1.0M) in 4 files,1,050,624 bytes allocated.\r\n          0 bytes (   0k) free \r\n"},
    {"one file", 10, 512, 0, 1, 1, false,
     "         10 bytes (   1k) in 1 file,512 bytes allocated.\r\n          0 bytes (   0k) free \r\n"},
    {"no files", 0, 0, 0, 0, 4, false,
     "          0 bytes (   0k) in 0 files,0 bytes allocated.\r\n          0 bytes (   0k) free \r\n"},
    {"free space cut down to whole K", 0, 0, 1048576 + 1023, 0, 4, false,
     "          0 bytes (   0k) in 0 files,0 bytes allocated.\r\n  1,049,599 bytes (1024k) free \r\n"},
    {"free space over 1024 K", 0, 0, 1049600, 0, 4, false,
     "          0 bytes (   0k) in 0 files,0 bytes allocated.\r\n  1,049,600 bytes ( 1.0M) free \r\n"},
    {"free space unknown", 0, 0, -2, 0, 4, false,
     "          0 bytes (   0k) in 0 files,0 bytes allocated.\r\nUnknown bytes free\r\n"},
    {"summary only starts on a new line", 5, 512, 0, 8, 4, true,
     "\r\n          5 bytes (   1k) in 8 files,512 bytes allocated.\r\n          0 bytes (   0k) free \r\n"},
    {"five gigabytes", 5368709120LL, 5368709120LL, 5368709120LL, 3, 1, false,
     " 5,368,709,120 bytes (5120.0M) in 3 files,5,368,709,120 bytes allocated.\r\n"
     " 5,368,709,120 bytes (5120.0M) free \r\n"},
    {"the largest total", kMax, kMax, kMax, 2, 1, false,
     " 9,223,372,036,854,775,807 bytes (8796093022208.0M) in 2 files,9,223,372,036,854,775,807 bytes "
     "allocated.\r\n 9,223,372,036,854,775,807 bytes (8796093022208.0M) free \r\n"},
    {"the table's cap", 0, 0, 0, 10000, 4, false,
     "                 Too many files to display !! (max=10000)\r\n\r\n"
     "          0 bytes (   0k) in 10000 files,0 bytes allocated.\r\n          0 bytes (   0k) free \r\n"},
};

// Both entry counters get the same count, so the last listing is also the only one. tableFull
// follows from the count reaching FileTable::kCapacity, and b.Laid() runs only after all state is
// set.
void Prepare(ListerBench& b, const SummaryCase& c) {
  b.lister.state.totalBytes = c.total;
  b.lister.state.allocatedBytes = c.allocated;
  b.lister.state.freeBytes = c.free;
  b.lister.state.listedTotal = b.lister.state.listingEntries = c.count;
  b.lister.state.tableFull = c.count >= FileTable::kCapacity;
  b.lister.settings.columns = static_cast<std::uint8_t>(c.columns);
  b.lister.settings.summaryOnly = c.summaryOnly;
  b.Laid();
}

TEST(Summary, FiguresAsWritten) {
  for (const SummaryCase& c : kSummaryCases) {
    SCOPED_TRACE(c.what);
    // A fresh 132-column bench for each case, wider than the longest expected line, so nothing
    // written by an earlier case is left in Text().
    ListerBench b(132, 25);
    Prepare(b, c);
    PrintSummary(b.lister);
    EXPECT_EQ(b.Text(), c.expected);
  }
}

// The cap warning speaks of the folder's own entries: archive members, or
// folders listed before, that take the count past the table's size leave
// nothing out.
TEST(Summary, CapWarningOnlyWhenTheFolderFilledTheTable) {
  struct Case {
    const char* what;
    bool tableFull;
    std::int32_t count;
    bool warned;
  };
  // The warning follows tableFull, not the count: 12000 entries with the flag clear print nothing.
  const Case cases[] = {
      {"members or folders past the cap", false, 12000, false},
      {"a full folder and more", true, 12000, true},
      {"a full folder alone", true, 10000, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ListerBench b(132, 25);
    // Prepare already derived tableFull from the base case's count, so the case's own values
    // overwrite it afterwards.
    Prepare(b, kSummaryCases[0]);
    b.lister.state.listedTotal = c.count;
    b.lister.state.tableFull = c.tableFull;
    PrintSummary(b.lister);
    EXPECT_EQ(b.Text().find("Too many files") != std::string::npos, c.warned);
  }
}

// Byte and size figures are 14 in colour and 15 in monochrome. The file count and the allocated
// figure stay 15, and label text stays 7, in both modes.
TEST(Summary, ColoursInColourAndMonochrome) {
  for (bool mono : {false, true}) {
    ListerBench b;
    Prepare(b, kSummaryCases[0]);
    b.lister.settings.mono = mono;
    PrintSummary(b.lister);
    const int figure = mono ? 15 : 14;
    EXPECT_EQ(b.AttrOf(" " + std::string("    12,345")), figure);
    EXPECT_EQ(b.AttrOf(" bytes ("), 7);
    EXPECT_EQ(b.AttrOf("  13"), figure);
    EXPECT_EQ(b.AttrOf("k) in "), 7);
    // The attribute of the last digit of the file count, found by its position just before "
    // files,".
    EXPECT_EQ(b.AttrAt(b.Text().find(" files,") - 1), 15);
    EXPECT_EQ(b.AttrOf(" files,"), 7);
    EXPECT_EQ(b.AttrOf("16,384"), 15);
    EXPECT_EQ(b.AttrOf(" bytes allocated."), 7);
    EXPECT_EQ(b.AttrOf(" 1.2"), figure);
    EXPECT_EQ(b.AttrOf("M) free "), 7);
  }
}

TEST(Summary, AllocatedFigureAtColumn45OnTheScreenOnly) {
  ListerBench b;
  Prepare(b, kSummaryCases[0]);
  PrintSummary(b.lister);
  // Case 0 opens with a line break, so its summary line sits one row lower than the line of case
  // 10, which does not.
  const std::string row = b.con.RowText(2);
  EXPECT_EQ(row.substr(0, 37), "     12,345 bytes (  13k) in 5 files,");
  // The first part ends at index 36, so indexes 37 to 43 stay blank and the allocated figure
  // starts at index 44, which is column 45.
  EXPECT_EQ(row.substr(37, 7), "       ");
  EXPECT_EQ(row.substr(44, 23), "16,384 bytes allocated.");

  // A first part longer than 44 columns is overwritten from column 45.
  ListerBench wide;
  Prepare(wide, kSummaryCases[10]);
  PrintSummary(wide.lister);
  // With the kMax figures the first part runs past index 44, and the allocated figure is written
  // over it from there.
  EXPECT_EQ(wide.con.RowText(1).substr(44, 10), "9,223,372,");

  // Redirected, the move does not reach the output.
  ListerBench r;
  Prepare(r, kSummaryCases[0]);
  r.con.UseStandardOutput();
  PrintSummary(r.lister);
  // The redirected text equals the table's expected string exactly, so the move adds no padding.
  EXPECT_EQ(r.con.StandardOutput(), kSummaryCases[0].expected);
}

// A line break comes first only when listingEntries leaves the last row part-filled: 9 in 4 and 6
// in 4 do, while 8 in 4, 3 in 3 and 7 in 1 fill their rows.
TEST(Summary, LineEndBeforeItClosesAPartRow) {
  struct RowCase {
    std::int32_t count;
    int columns;
    bool newLine;
  };
  const RowCase cases[] = {{8, 4, false}, {9, 4, true}, {3, 3, false}, {7, 1, false}, {6, 4, true}};
  for (const RowCase& c : cases) {
    ListerBench b;
    // Listings before the last one do not count here.
    b.lister.state.listedTotal = 1001;
    b.lister.state.listingEntries = c.count;
    b.lister.settings.columns = static_cast<std::uint8_t>(c.columns);
    PrintSummary(b.Laid());
    // rfind with start position 0 only checks whether the text begins with "\r\n".
    EXPECT_EQ(b.Text().rfind("\r\n", 0) == 0, c.newLine) << c.count << " in " << c.columns;
  }
  // In bare mode the summary writes nothing at all.
  ListerBench bare;
  bare.lister.settings.bare = true;
  bare.lister.state.listedTotal = bare.lister.state.listingEntries = 3;
  PrintSummary(bare.lister);
  EXPECT_EQ(bare.Text(), "");
}

// Allocation rounds each size up to whole clusters: 40000 in 32768-byte clusters takes 65536, and
// 5368709121 in 65536-byte clusters takes 81921 clusters, 5368774656 bytes. Each entry is added
// twice to check that the totals accumulate.
TEST(AccountEntry, TotalsAndWholeClusters) {
  struct AccountCase {
    std::int64_t size;
    std::uint32_t cluster;
    bool member;
    std::int64_t allocated;
  };
  const AccountCase cases[] = {
      {40000, 32768, false, 65536},
      {65536, 32768, false, 65536},
      {65537, 65536, false, 131072},
      {1, 512, false, 512},
      {0, 32768, false, 0},
      {1000, 4096, true, 0},  // members add to the bytes only
      {1000, 0, false, 1000}, // no cluster size known: the size itself
      {5368709121LL, 65536, false, 5368774656LL},
  };
  for (const AccountCase& c : cases) {
    ListerBench b;
    b.lister.state.clusterSize = c.cluster;
    b.lister.state.archiveMode = c.member;
    FileEntry e;
    e.size = c.size;
    AccountEntry(b.lister, e);
    AccountEntry(b.lister, e);
    EXPECT_EQ(b.lister.state.totalBytes, 2 * c.size) << c.size;
    EXPECT_EQ(b.lister.state.allocatedBytes, 2 * c.allocated) << c.size;
  }
  // Totals stop at the largest figure instead of wrapping.
  ListerBench b;
  b.lister.state.clusterSize = 65536;
  FileEntry huge;
  huge.size = kMax - 10;
  // Three adds of kMax-10 would overflow on the second one, so both totals must be held at kMax.
  for (int i = 0; i < 3; ++i) AccountEntry(b.lister, huge);
  EXPECT_EQ(b.lister.state.totalBytes, kMax);
  EXPECT_EQ(b.lister.state.allocatedBytes, kMax);
}

// An archive's members taken at once add up as when each is taken alone:
// empty ones and those of unknown size add nothing, and the total stops at
// the largest figure.
TEST(AccountEntry, MembersOfAnArchiveAtOnce) {
  // The cases cover kUnknownSize and zero among the members, sums past kMax, an empty archive and
  // a single member.
  const std::vector<std::vector<std::int64_t>> archives = {
      {5, 0, kUnknownSize, 7}, {kMax - 10, 3, 20, kMax}, {}, {1}};
  for (const auto& sizes : archives) {
    std::vector<FileEntry> members(sizes.size());
    for (std::size_t i = 0; i < sizes.size(); ++i) members[i].size = sizes[i];
    ListerBench one, all;
    for (ListerBench* b : {&one, &all}) {
      b->lister.state.archiveMode = true;
      b->lister.state.clusterSize = 4096;
      // Both benches start at 100 bytes, so AccountMembers must add to an existing total rather
      // than replace it.
      b->lister.state.totalBytes = 100;
    }
    for (const FileEntry& m : members) AccountEntry(one.lister, m);
    AccountMembers(all.lister, members);
    EXPECT_EQ(all.lister.state.totalBytes, one.lister.state.totalBytes) << sizes.size();
    // In archive mode no member adds to the allocated figure.
    EXPECT_EQ(all.lister.state.allocatedBytes, 0);
  }
}

struct HeaderCase {
  const char* what;
  const char* label;
  std::int64_t diskSize;
  bool noDiskSize, summaryOnly;
  std::string expected;
};

TEST(Header, VolumeAndDirectoryLines) {
  const HeaderCase cases[] = {
      {"label and size", "SYSTEM", 42070016, false, false,
       "\r\n Volume (C:): SYSTEM     Size: 40.12 MB\r\n Directory of C:\\DOS\\*.*\r\n\r\n"},
      {"no label", "", 42070016, false, false,
       "\r\n Volume (C:): <none>     Size: 40.12 MB\r\n Directory of C:\\DOS\\*.*\r\n\r\n"},
      {"size unknown", "SYSTEM", -1, false, false,
       "\r\n Volume (C:): SYSTEM     Size: <unkown>\r\n Directory of C:\\DOS\\*.*\r\n\r\n"},
      {"no size asked", "SYSTEM", 42070016, true, false,
       "\r\n Volume (C:): SYSTEM\r\n Directory of C:\\DOS\\*.*\r\n\r\n"},
      {"summary only", "SYSTEM", 42070016, false, true,
       "\r\n Volume (C:): SYSTEM     Size: 40.12 MB\r\n Directory of C:\\DOS\\*.*\r\n"},
      {"terabytes", "BIG", 4398046511104LL, false, false,
       "\r\n Volume (C:): BIG     Size: 4194304.00 MB\r\n Directory of C:\\DOS\\*.*\r\n\r\n"},
  };
  for (const HeaderCase& c : cases) {
    SCOPED_TRACE(c.what);
    ListerBench b;
    b.dos.SetDiskSize('C', c.diskSize);
    b.lister.volumeLabel = c.label;
    b.lister.settings.path = "C:\\DOS\\*.*";
    b.lister.settings.noDiskSize = c.noDiskSize;
    b.lister.settings.summaryOnly = c.summaryOnly;
    PrintHeader(b.lister);
    EXPECT_EQ(b.Text(), c.expected);
    EXPECT_FALSE(b.con.UsingStandardOutput());
    EXPECT_EQ(b.AttrOf(" Volume ("), 7);
    EXPECT_EQ(b.AttrOf("C:"), 15);
    EXPECT_EQ(b.AttrOf("): "), 7);
    EXPECT_EQ(b.AttrOf(" Directory of "), 7);
    EXPECT_EQ(b.AttrOf("C:\\DOS\\*.*"), 15);
  }
}

// redirect switches the console to standard output even in bare mode, where nothing is written.
// With the path unset the header shows C:\*.*. Bare mode without redirect writes nothing and
// leaves the console as it was.
TEST(Header, RedirectionAlsoUnderBare) {
  for (bool bare : {false, true}) {
    ListerBench b;
    b.dos.SetDiskSize('C', 1048576);
    b.lister.settings.redirect = true;
    b.lister.settings.bare = bare;
    PrintHeader(b.lister);
    EXPECT_TRUE(b.con.UsingStandardOutput());
    EXPECT_EQ(b.con.StandardOutput(),
              bare ? "" : "\r\n Volume (C:): <none>     Size: 1.00 MB\r\n Directory of C:\\*.*\r\n\r\n");
  }
  ListerBench plain;
  plain.lister.settings.bare = true;
  PrintHeader(plain.lister);
  EXPECT_EQ(plain.Text(), "");
  EXPECT_FALSE(plain.con.UsingStandardOutput());
}

}  // namespace
