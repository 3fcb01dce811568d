// The renderer's layouts, colours, name forms, sizes, dates and the member
// columns of archive listings, on a virtual screen.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "lister/descriptions.h"
#include "lister/render.h"
#include "lister/scan.h"
#include "output_fixture.h"

using outputtest::Count;
using outputtest::ListerBench;

namespace {

// The separator that follows a cell which does not end its row. In every layout case a cell that
// fills the row is followed by the line end instead, and a cell that leaves its row open keeps the
// separator, so the last entry shows whether its row was full.
const std::string kBar = "\xB3";
// The line end written after a row's last cell, CR before LF. Counting it in a transcript gives
// the number of finished rows.
const std::string kCrLf = "\r\n";

// Four entries that show every part of a cell: a directory, a program, a
// read-only README without extension and a hidden system file dated 0.
void AddSample(ListerBench& b) {
  // The four entries are chosen for their edge cases. SUB at 0:30 shows "12:30a" on the
  // twelve-hour clock and "0:30" on the twenty-four-hour one. README has no extension. A.TXT has
  // the all-zero time, which must show as blanks rather than a date.
  b.Add("SUB.", 0, attr::Directory, PackDosTime(1994, 1, 5, 0, 30, 0));
  b.Add("PELM.EXE", 12345, attr::Archive, PackDosTime(2023, 12, 31, 23, 59, 0));
  b.Add("README.", 1500000, attr::ReadOnly | attr::Archive, PackDosTime(2001, 7, 4, 12, 5, 0));
  b.Add("A.TXT", 0, attr::Hidden | attr::System | attr::Archive, 0);
}

// One sample run: the column count, whether /T attribute letters are on, and the whole transcript
// the four sample entries must produce.
struct LayoutCase {
  int columns;
  bool attributes;
  std::string expected;
};

// A run of `n` blanks. It keeps padded fields in the expected strings countable.
std::string Blanks(std::size_t n) { return std::string(n, ' '); }

std::vector<LayoutCase> LayoutCases() {
  // Each name field is 13 wide: the name part padded to 8, a blank, a 3-character extension and a
  // trailing blank. "pelm" + 5 blanks + "exe" + blank = 13. The directory keeps its capitals while
  // files go to small letters.
  const std::string n1 = "SUB          ", n2 = "pelm     exe ", n3 = "readme       ", n4 = "a        txt ";
  // The blank run that stands for the zero date. It is 19 wide in every dated layout: 11 for the
  // date plus 8 for the twelve-hour time in one column. In two columns the same 19 blanks stand
  // for 18 characters (a 7-wide time), and under /T for only the 11 of the date.
  const std::string d19 = Blanks(19);
  return {
      {1, false,
       n1 + "<DIR>   " + "   5-Jan-94" + "  12:30a" + kCrLf + n2 + "   12345" + "  31-Dec-23" + "  11:59p" +
           kCrLf + n3 + " 1500000" + "   4-Jul-01" + "  12:05p" + kCrLf + n4 + "       0" + d19 + kCrLf},
      {1, true,
       n1 + "<DIR>   " + "   5-Jan-94" + "  12:30a" + "  ...." + kCrLf + n2 + "   12345" + "  31-Dec-23" +
           "  11:59p" + "  ...a" + kCrLf + n3 + " 1500000" + "   4-Jul-01" + "  12:05p" + "  r..a" + kCrLf +
           n4 + "       0" + d19 + "  .sha" + kCrLf},
      {2, false,
       n1 + "<DIR>   " + "   5-Jan-94" + "   0:30" + kBar + n2 + "   12345" + "  31-Dec-23" + "  23:59" + kCrLf +
           n3 + " 1500000" + "   4-Jul-01" + "  12:05" + kBar + n4 + "       0" + d19 + kCrLf},
      {2, true,
       n1 + "<DIR>   " + "   5-Jan-94" + "  ...." + " " + kBar + " " + n2 + "   12345" + "  31-Dec-23" + "  ...a" +
           kCrLf + n3 + " 1500000" + "   4-Jul-01" + "  r..a" + " " + kBar + " " + n4 + "       0" + d19 +
           "  .sha" + kCrLf},
      {3, false,
       n1 + "<DIR>   " + "  " + kBar + "  " + n2 + "   12345" + "  " + kBar + "  " + n3 + " 1500000" + kCrLf + n4 +
           "       0" + "  " + kBar + "  "},
      {3, true,
       n1 + "<DIR>  " + " ...." + kBar + " " + n2 + "  12345" + " ...a" + kBar + " " + n3 + "1500000" + " r..a" +
           kCrLf + n4 + "      0" + " .sha" + kBar + " "},
      {4, false,
       n1 + "<DIR>" + kBar + " " + n2 + " 13k " + kBar + " " + n3 + "1.4M " + kBar + " " + n4 + "  0k " + kCrLf},
      {4, true,
       n1 + "<DIR>" + " ...." + "  " + kBar + " " + n2 + " 13k " + " ...a" + "  " + kBar + " " + n3 + "1.4M " +
           " r..a" + kCrLf + n4 + "  0k " + " .sha" + "  " + kBar + " "},
      {5, false, n1 + " " + kBar + " " + n2 + " " + kBar + " " + n3 + " " + kBar + " " + n4 + " " + kBar + " "},
      {5, true, n1 + " " + kBar + " " + n2 + " " + kBar + " " + n3 + " " + kBar + " " + n4 + " " + kBar + " "},
      {6, false, "SUB         " + kBar + "pelm     exe" + kBar + "readme      " + kBar + "a        txt" + kBar},
      {6, true, "SUB         " + kBar + "pelm     exe" + kBar + "readme      " + kBar + "a        txt" + kBar},
      {7, false,
       n1 + "<D> " + kBar + n2 + " 13k" + kBar + n3 + "1.4M" + kBar + n4 + "  0k" + kBar},
      {7, true,
       n1 + "<D> " + "...." + kBar + n2 + " 13k" + "...a" + kBar + n3 + "1.4M" + "r..a" + kBar + n4 + "  0k" +
           ".sha" + kBar},
      {8, false, n1 + kBar + "  " + n2 + kBar + "  " + n3 + kBar + "  " + n4 + kBar + "  "},
      {8, true, n1 + kBar + "  " + n2 + kBar + "  " + n3 + kBar + "  " + n4 + kBar + "  "},
      {9, false, n1 + kBar + n2 + kBar + n3 + kBar + n4 + kBar},
      {9, true, n1 + kBar + n2 + kBar + n3 + kBar + n4 + kBar},
  };
}

// Compares the whole transcript, so any extra or missing blank in a field shows up. The counter
// must reach 4 whichever layout ran, because every entry is counted once.
TEST(RenderLayout, EveryColumnCountWithAndWithoutAttributes) {
  for (const LayoutCase& c : LayoutCases()) {
    SCOPED_TRACE("columns " + std::to_string(c.columns) + (c.attributes ? " with /T" : ""));
    ListerBench b(132, 25);
    AddSample(b);
    b.lister.settings.columns = static_cast<std::uint8_t>(c.columns);
    b.lister.settings.showAttributes = c.attributes;
    RenderListing(b.Laid());
    EXPECT_EQ(b.Text(), c.expected);
    EXPECT_EQ(b.lister.state.entryCounter, 4u);
  }
}

// The width is the offset of the first line end, so each layout must fill at least one row. Twelve
// entries cover the six per row of the widest layout here. For two columns, a cell is 13 + 8 + 11
// + 7 = 39; one cell, the separator and a second cell give 79.
TEST(RenderLayout, RowWidthsOnAnEightyColumnScreen) {
  // Full rows of the layouts meant for 80 columns, as the screen shows them.
  struct Width {
    int columns;
    bool attributes;
    std::size_t width;
  };
  // Checked widths: three columns give 3 × 21 + 2 × 5 = 73, and four columns with /T, three cells
  // to a row, give 3 × 23 + 2 × 4 = 77.
  const Width widths[] = {{2, false, 79}, {2, true, 79}, {3, false, 73}, {3, true, 79},
                          {4, false, 78}, {4, true, 77}, {5, false, 77}, {6, false, 77}};
  for (const Width& w : widths) {
    SCOPED_TRACE("columns " + std::to_string(w.columns) + (w.attributes ? " with /T" : ""));
    ListerBench b;
    for (int i = 0; i < 12; ++i) b.Add("FILE" + std::to_string(i) + ".DAT", 100 * i, attr::Archive,
                                       PackDosTime(1999, 3, 9, 8, 7, 0));
    b.lister.settings.columns = static_cast<std::uint8_t>(w.columns);
    b.lister.settings.showAttributes = w.attributes;
    RenderListing(b.Laid());
    const std::string& text = b.Text();
    const std::size_t firstEnd = text.find(kCrLf);
    ASSERT_NE(firstEnd, std::string::npos);
    EXPECT_EQ(firstEnd, w.width);
  }
}

// 5368709120 has 10 digits, more than the 8-wide size field. Reading them whole from offset 13,
// just past the name field, shows the field grew and nothing was cut or wrapped.
TEST(RenderLayout, WideSizesPushTheRowInsteadOfBeingCut) {
  ListerBench b;
  b.Add("BIG.DAT", 5368709120LL);  // 5 GB: the true size, not a wrapped one
  b.lister.settings.columns = 1;
  RenderListing(b.Laid());
  EXPECT_EQ(b.Text().substr(13, 10), "5368709120");
}

// The short form works on K, the size in kilobytes rounded up: 1024 → 1k, 1025 → 2k. Below K =
// 1000 it prints "Kk". From there it prints K / 1024 megabytes, with one decimal below 100. For
// example 1500000 gives K = 1465, and 1465 / 1024 ≈ 1.43, shown as "1.4M".
TEST(RenderSizes, ShortFormsInFourAndSevenColumns) {
  struct SizeCase {
    std::int64_t size;
    const char* four;
    const char* seven;
  };
  const SizeCase cases[] = {
      {0, "  0k ", "  0k"},
      {1, "  1k ", "  1k"},
      {1024, "  1k ", "  1k"},
      {1025, "  2k ", "  2k"},
      {5000, "  5k ", "  5k"},
      {1022976, "999k ", "999k"},        // K = 999
      {1023000, "1.0M ", "1.0M"},        // K = 1000
      {1500000, "1.4M ", "1.4M"},
      {10485760, "10.0M", "10.0M"},      // no blank once M reaches 10
      {104857600, "100M ", "100M"},      // whole megabytes from 100 on
      // Halves round to the even digit, as printf rounds them.
      {10747904, "10.2M", "10.2M"},   // K = 10496: 10.25
      {11272192, "10.8M", "10.8M"},   // K = 11008: 10.75
      {105381888, "100M ", "100M"},   // K = 102912: 100.5
      {106430464, "102M ", "102M"},   // K = 103936: 101.5
      {5368709120LL, "5120M", "5120M"},  // 64-bit sizes keep their value
      {std::numeric_limits<std::int64_t>::max(), "8796093022208M", "8796093022208M"},
      {-1, "  0k ", "  0k"},  // never produced by a reader; must not wrap
  };
  // Every size is rendered in both short layouts on a wide screen. The first short field starts at
  // offset 13.
  for (const SizeCase& c : cases) {
    for (int columns : {4, 7}) {
      SCOPED_TRACE(std::to_string(c.size) + " in " + std::to_string(columns));
      ListerBench b(132, 25);
      b.Add("X.DAT", c.size);
      b.lister.settings.columns = static_cast<std::uint8_t>(columns);
      RenderListing(b.Laid());
      const std::string expected = columns == 4 ? c.four : c.seven;
      // The separator must come right after the field, which proves the field width. That width is
      // 5 in four columns, with a trailing blank when the value is short, and 4 in seven columns,
      // widening only for values that need it.
      EXPECT_EQ(b.Text().substr(13, expected.size()), expected);
      EXPECT_EQ(b.Text().substr(13 + expected.size(), 1), kBar);
    }
  }
}

// One column uses the twelve-hour clock with an a/p suffix: hour 0 shows as 12 with "a", and hours
// 12–23 take "p" with 12 subtracted from 13 on. Two columns print the hour as is.
TEST(RenderDates, TwelveAndTwentyFourHourClocks) {
  struct TimeCase {
    int hour, minute;
    const char* oneColumn;
    const char* twoColumns;
  };
  const TimeCase cases[] = {
      {0, 30, "  12:30a", "   0:30"},  {1, 0, "   1:00a", "   1:00"},  {11, 59, "  11:59a", "  11:59"},
      {12, 0, "  12:00p", "  12:00"},  {12, 5, "  12:05p", "  12:05"},  {13, 1, "   1:01p", "  13:01"},
      {23, 59, "  11:59p", "  23:59"},
  };
  for (const TimeCase& c : cases) {
    for (int columns : {1, 2}) {
      SCOPED_TRACE(std::to_string(c.hour) + ":" + std::to_string(c.minute) + " in " + std::to_string(columns));
      ListerBench b;
      b.Add("X.DAT", 1, attr::Archive, PackDosTime(2010, 10, 20, c.hour, c.minute, 0));
      b.lister.settings.columns = static_cast<std::uint8_t>(columns);
      RenderListing(b.Laid());
      // The date starts at offset 21, after the 13-wide name and the 8-wide size. The time follows
      // it directly.
      const std::string expected = std::string("  20-Oct-10") + (columns == 1 ? c.oneColumn : c.twoColumns);
      EXPECT_EQ(b.Text().substr(21, expected.size()), expected);
    }
  }
}

// The masks show where the packed date sits: the day in 5 bits from bit 16 and the month in 4 bits
// from bit 21. Clearing either, or writing month 13, makes the date impossible.
TEST(RenderDates, ImpossibleDatesShowNineteenBlanks) {
  const std::uint32_t valid = PackDosTime(2010, 10, 20, 9, 0, 0);
  const std::uint32_t noDay = valid & ~(0x1Fu << 16);
  const std::uint32_t noMonth = valid & ~(0x0Fu << 21);
  const std::uint32_t month13 = noMonth | (13u << 21);
  for (std::uint32_t time : {0u, noDay, noMonth, month13}) {
    for (int columns : {1, 2}) {
      ListerBench b;
      b.Add("X.DAT", 7, attr::Archive, time);
      b.lister.settings.columns = static_cast<std::uint8_t>(columns);
      RenderListing(b.Laid());
      // A lone entry ends with the line end in one column. In two columns it leaves its row open,
      // so the separator follows the 19 blanks.
      EXPECT_EQ(b.Text(), "x        dat " + std::string("       7") + Blanks(19) + (columns == 1 ? kCrLf : kBar))
          << time;
    }
  }
  // Years wrap into two digits with a leading zero.
  ListerBench b;
  // 2005 becomes "05", and the single-digit day is padded with blanks rather than a zero.
  b.Add("X.DAT", 7, attr::Archive, PackDosTime(2005, 2, 1, 9, 0, 0));
  b.lister.settings.columns = 2;
  RenderListing(b.Laid());
  EXPECT_NE(b.Text().find("   1-Feb-05   9:00"), std::string::npos);
}

// Directories keep their capitals even with small letters on. A justified name drops the trailing
// dot of an empty extension. A joined name keeps it, so ".." becomes "..." because a leading dot
// is no split.
TEST(RenderNames, LetterCaseJustifyAndLinks) {
  struct NameCase {
    bool lowerCase, justify;
    int columns;
    std::string expected;
  };
  // "..", a directory, a file without extension, an 8.3 name filling 12.
  const std::string k = "  1k ";
  // In four columns a directory's short size field is "<DIR>", with the separator and a blank
  // right after it.
  const std::string d = "<DIR>" + kBar + " ";
  const NameCase cases[] = {
      {true, true, 4, ".." + Blanks(11) + d + "DOCS" + Blanks(9) + d + "readme" + Blanks(7) + k + kBar + " " +
                          "longname txt " + k + kCrLf},
      {false, true, 4, ".." + Blanks(11) + d + "DOCS" + Blanks(9) + d + "README" + Blanks(7) + k + kBar + " " +
                           "LONGNAME TXT " + k + kCrLf},
      {true, false, 4, "..." + Blanks(10) + d + "DOCS." + Blanks(8) + d + "readme." + Blanks(6) + k + kBar + " " +
                           "longname.txt " + k + kCrLf},
      {true, false, 6, "..." + Blanks(9) + kBar + "DOCS." + Blanks(7) + kBar + "readme." + Blanks(5) + kBar +
                           "longname.txt" + kBar},
      {true, true, 6, ".." + Blanks(10) + kBar + "DOCS" + Blanks(8) + kBar + "readme" + Blanks(6) + kBar +
                          "longname txt" + kBar},
  };
  for (const NameCase& c : cases) {
    SCOPED_TRACE(c.expected);
    ListerBench b(132, 25);
    // The four entries fill a four-column row exactly, so the expected text ends with the line end
    // there. In six columns it ends with a separator.
    b.Add("..", 0, attr::Directory);
    b.Add("DOCS.", 0, attr::Directory);
    b.Add("README.", 10);
    b.Add("LONGNAME.TXT", 10);
    b.lister.settings.lowerCase = c.lowerCase;
    b.lister.settings.justify = c.justify;
    b.lister.settings.columns = static_cast<std::uint8_t>(c.columns);
    RenderListing(b.Laid());
    EXPECT_EQ(b.Text(), c.expected);
  }
}

// Where a name splits, wherever its first '.' stands (or a stale one past
// its end), and how its bytes show: control characters as '?', capitals of
// the code page in small letters.
TEST(RenderNames, SplitAtTheFirstDotAndShownByteByByte) {
  // Nine cases in a nine-column layout fill exactly one row. Only the last cell is followed by the
  // line end, which the comparison with `cases.back()` builds.
  struct SplitCase {
    std::string name;
    std::size_t keep;  // the name cut to this many characters after it is set
    std::string justified, joined;
  };
  const std::vector<SplitCase> cases = {
      {"@AZ[`AZ{", 8, "@az[`az{     ", "@az[`az{.    "},  // the letters' neighbours stay
      {"ABCDEFGHIJKL", 12, "abcdefgh     ", "abcdefgh.    "},  // no dot: the first 8
      {"A.B.C", 5, "a        b.c ", "a.b.c        "},
      {".X", 2, ".x           ", ".x.          "},                 // a leading dot is no split
      {"ABCDEFGH.TXT", 12, "abcdefgh txt ", "abcdefgh.txt "},    // the dot past the first 8 bytes
      {"AB.CDEFG", 8, "ab       cde ", "ab.cde       "},
      {"AB.DEFGH", 2, "ab           ", "ab.          "},          // the '.' past the end is stale
      {std::string("A\x01.\x7F", 4), 4, "a?       ?   ", "a?.?         "},
      {"\x8E.X", 3, "\x84        x   ", "\x84.x          "},
  };
  for (const bool justify : {true, false}) {
    ListerBench b(132, 25);
    b.lister.settings.columns = 9;
    b.lister.settings.lowerCase = true;
    b.lister.settings.justify = justify;
    std::string expected;
    for (const SplitCase& c : cases) {
      // `Add` returns the stored entry, so the cut changes the name the renderer reads. For
      // "AB.DEFGH" cut to 2, the '.' left beyond the length must not split the name.
      b.Add(c.name).name.truncate(c.keep);
      expected += (justify ? c.justified : c.joined) + (&c == &cases.back() ? kCrLf : kBar);
    }
    RenderListing(b.Laid());
    EXPECT_EQ(b.Text(), expected) << (justify ? "justified" : "joined");
  }
}

// In line lists every entry becomes one line. The "." and ".." links are skipped in the text but
// still counted. Full paths are the listing folder plus the name without its trailing dot, and /S
// turns bare names into full paths too.
TEST(RenderLineWalk, BareAndFullPathLists) {
  struct LineCase {
    bool bare, fullPaths, justify;
    const char* expected;
    bool subdirs = false;
  };
  const LineCase cases[] = {
      {true, false, true, "README       \r\nTEST     BAT \r\nSUB          \r\n"},
      {true, false, false, "README\r\nTEST.BAT \r\nSUB\r\n"},
      {false, true, true, "C:\\DOS\\README\r\nC:\\DOS\\TEST.BAT\r\nC:\\DOS\\SUB\r\n"},
      {true, true, true, "C:\\DOS\\README\r\nC:\\DOS\\TEST.BAT\r\nC:\\DOS\\SUB\r\n"},
      // Bare names from several folders (/S) carry their folder.
      {true, false, false, "C:\\DOS\\README\r\nC:\\DOS\\TEST.BAT\r\nC:\\DOS\\SUB\r\n", true},
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.expected);
    ListerBench b;
    // Setting the path must leave `listingDir` as the folder part with its closing backslash.
    // Every case checks this after the render.
    SetListingPath(b.lister, "C:\\DOS\\*.*");
    b.lister.settings.bare = c.bare;
    b.lister.settings.subdirs = c.subdirs;
    b.lister.settings.fullPaths = c.fullPaths;
    b.lister.settings.justify = c.justify;
    b.lister.settings.lowerCase = true;  // does not apply to these lists
    b.Add(".", 0, attr::Directory);
    b.Add("..", 0, attr::Directory);
    b.Add("README.", 100);
    b.Add("TEST.BAT", 20);
    b.Add("SUB.", 0, attr::Directory);
    RenderListing(b.Laid());
    EXPECT_EQ(b.Text(), c.expected);
    EXPECT_EQ(b.lister.listingDir, "C:\\DOS\\");
    // The links write nothing but are counted like the rest.
    EXPECT_EQ(b.lister.state.entryCounter, 5u);
    // Line lists write in the plain attribute 7, not in any colour picked by extension.
    EXPECT_EQ(b.AttrOf("TEST"), 7);
  }
}

// Both passes run with summary only on, so the grouped path is also covered. Neither may write
// text or advance the entry counter.
TEST(RenderSummaryOnly, WritesAndCountsNothing) {
  ListerBench b;
  b.lister.settings.summaryOnly = true;
  b.lister.settings.groupDirs = true;
  b.Add("SUB.", 0, attr::Directory);
  b.Add("A.TXT", 100);
  b.Add("B.TXT", 1000);
  for (int pass : {1, 2}) {
    b.lister.state.pass = static_cast<std::uint8_t>(pass);
    RenderListing(b.Laid());
  }
  EXPECT_EQ(b.Text(), "");
  EXPECT_EQ(b.lister.state.entryCounter, 0u);
}

// Pass 1 writes only directories and pass 2 only files, in one grid. D1, D2 and D3 take three
// cells, so a.txt becomes the fourth and closes the row. The next pass does not start a new row.
TEST(RenderPasses, GroupedListingFlowsOnInOneGrid) {
  ListerBench b;
  b.Add("A.TXT", 1);
  b.Add("D1.", 0, attr::Directory);
  b.Add("B.TXT", 1);
  b.Add("D2.", 0, attr::Directory);
  b.Add("D3.", 0, attr::Directory);
  b.Add("C.TXT", 1);
  b.lister.state.pass = 1;
  RenderListing(b.Laid());
  b.lister.state.pass = 2;
  RenderListing(b.Laid());
  const std::string dir = "<DIR>" + kBar + " ";
  const std::string file = "  1k ";
  EXPECT_EQ(b.Text(), "D1           " + dir + "D2           " + dir + "D3           " + dir + "a        txt " +
                          file + kCrLf + "b        txt " + file + kBar + " " + "c        txt " + file + kBar + " ");
}

// An empty table gives one line, coloured 12, or 15 in monochrome. In file mode it names the path
// from the settings. In archive mode it names `archives.names[currentArchive]`, so index 1 picks
// EMPTY.ZIP.
TEST(RenderEmpty, NoEntriesGiveOneLineInRedOrWhite) {
  struct EmptyCase {
    bool archiveMode, mono;
    const char* expected;
    std::uint8_t colour;
  };
  const EmptyCase cases[] = {
      {false, false, "No files matching C:\\TMP\\*.Q\r\n", 12},
      {false, true, "No files matching C:\\TMP\\*.Q\r\n", 15},
      {true, false, "No matching files in EMPTY.ZIP\r\n", 12},
      {true, true, "No matching files in EMPTY.ZIP\r\n", 15},
  };
  for (const EmptyCase& c : cases) {
    ListerBench b;
    b.lister.settings.path = "C:\\TMP\\*.Q";
    b.lister.settings.mono = c.mono;
    b.lister.state.archiveMode = c.archiveMode;
    b.lister.archives.names = {"OTHER.ARJ", "EMPTY.ZIP"};
    b.lister.currentArchive = 1;
    RenderListing(b.Laid());
    EXPECT_EQ(b.Text(), c.expected);
    EXPECT_EQ(b.AttrAt(0), c.colour);
    EXPECT_EQ(b.lister.state.entryCounter, 0u);
  }
}

// Attribute of the first character of a lone entry's cell.
std::uint8_t ColourOf(std::string_view name, std::uint8_t attributes, bool mono = false, bool members = false,
                      const ColorBlock* block = nullptr) {
  // The bench points the lister's colours at its own `block`, so copying a table into it before
  // the render is all it takes to use that table. Offset 0 is the first character of the name.
  ListerBench b;
  if (block) b.block = *block;
  b.Add(name, 1, attributes);
  b.lister.settings.mono = mono;
  b.lister.state.archiveMode = members;
  RenderListing(b.Laid());
  return b.AttrAt(0);
}

// Hidden beats the extension in colour mode. A directory gets 0x70, or 0x71 when it is also
// hidden. For archive members only the extension counts. Monochrome gives 15 to EXE and COM,
// hidden or not, and 7 to other files.
TEST(RenderColours, DeliveredTableByExtensionAndKind) {
  ColorBlock marked = DeliveredColorBlock();
  marked.norm = 9;  // tells `norm` apart from entry 38's light grey
  struct ColourCase {
    const char* name;
    std::uint8_t attributes;
    bool mono, members;
    std::uint8_t expected;
  };
  const ColourCase cases[] = {
      {"PELM.EXE", attr::Archive, false, false, 12},
      {"X.SYS", attr::Archive, false, false, 14},
      {"X.C", attr::Archive, false, false, 2},
      {"README.", attr::Archive, false, false, 3},      // the ME entry
      {"READ.", attr::Archive, false, false, 3},
      {"README.EXE", attr::Archive, false, false, 12},  // an earlier entry fits first
      {"README.BAT", attr::Archive, false, false, 13},
      {"README.ZOO", attr::Archive, false, false, 3},   // the ME entry fits before ZOO's
      {"NOTES.", attr::Archive, false, false, 7},       // empty entry 38, not norm
      {"X.QQQ", attr::Archive, false, false, 9},        // nothing fits: norm
      {"X.EXE", attr::Hidden, false, false, 1},         // hidden beats the extension
      {"SUB.", attr::Directory, false, false, 0x70},
      {"SUB.EXE", attr::Directory, false, false, 0x70},
      {"SUB.", attr::Directory | attr::Hidden, false, false, 0x71},
      {"SUB.", attr::Directory | attr::Hidden, false, true, 7},  // members: by extension only
      {"X.EXE", attr::Hidden, false, true, 12},
      {"X.EXE", attr::Archive, true, false, 15},
      {"X.COM", attr::Archive, true, false, 15},
      {"X.TXT", attr::Archive, true, false, 7},
      {"X.EXE", attr::Hidden, true, false, 15},
      {"SUB.", attr::Directory, true, false, 0x70},
      {"SUB.", attr::Directory, true, true, 7},
  };
  for (const ColourCase& c : cases) {
    SCOPED_TRACE(std::string(c.name) + (c.mono ? " mono" : "") + (c.members ? " member" : ""));
    EXPECT_EQ(ColourOf(c.name, c.attributes, c.mono, c.members, &marked), c.expected);
  }
}

// Every ColourOf call builds a fresh bench from the current copy of `block`, so each edit takes
// effect at the next render. Filling every empty entry with "ZZZ" leaves nothing for a name
// without an extension except `norm`.
TEST(RenderColours, TableEditsDecideAtTheNextRender) {
  ColorBlock block = DeliveredColorBlock();
  // A full table leaves a file without extension to `norm`.
  for (ExtColor& e : block.entries)
    if (e.length == 0) e = ExtColor{3, {'Z', 'Z', 'Z'}, 4};
  block.norm = 11;
  EXPECT_EQ(ColourOf("NOTES.", attr::Archive, false, false, &block), 11);
  // Of two entries for one extension the lower-numbered decides.
  block.entries[40] = ExtColor{3, {'E', 'X', 'E'}, 9};
  EXPECT_EQ(ColourOf("X.EXE", attr::Archive, false, false, &block), 12);
  // Entry edited from EXE to C: the stale bytes are not part of it.
  block.entries[0] = ExtColor{1, {'C', 'X', 'E'}, 10};
  EXPECT_EQ(ColourOf("X.C", attr::Archive, false, false, &block), 10);
  EXPECT_EQ(ColourOf("X.CXE", attr::Archive, false, false, &block), 11);
  // A length byte beyond 3 from a damaged file is read as 3.
  block.entries[0] = ExtColor{200, {'Q', 'Q', 'Q'}, 13};
  EXPECT_EQ(ColourOf("X.QQQ", attr::Archive, false, false, &block), 13);
}

// Three entries in four columns never close the row, so each cell is followed by a separator:
// three in all. The separator and the blank after it take attribute 10. The name and short size
// share one attribute per cell: 0x70 for the directory, 12 for EXE and 1 for the hidden file.
TEST(RenderColours, CellPartsAndSeparatorsCellByCell) {
  ListerBench b;
  b.Add("SUB.", 0, attr::Directory);
  b.Add("PELM.EXE", 100);
  b.Add("NOTES.", 100, attr::Hidden);
  b.lister.settings.columns = 4;
  RenderListing(b.Laid());
  const std::string& t = b.Text();
  EXPECT_EQ(b.AttrOf("SUB          <DIR>"), 0x70);  // name and size in the directory colour
  EXPECT_EQ(b.AttrOf("pelm     exe   1k "), 12);
  EXPECT_EQ(b.AttrOf("notes" + Blanks(10) + "1k "), 1);
  const std::size_t bar = t.find(kBar);
  EXPECT_EQ(b.AttrAt(bar), 10);
  EXPECT_EQ(b.AttrAt(bar + 1), 10);
  EXPECT_EQ(Count(t, kBar), 3u);

  // Monochrome: white separators, the directory's size in the block's colour.
  ListerBench m;
  m.block.dirs = 0x4E;
  m.Add("SUB.", 0, attr::Directory);
  m.Add("PELM.EXE", 100);
  m.lister.settings.mono = true;
  RenderListing(m.Laid());
  EXPECT_EQ(m.AttrOf("SUB          "), 0x70);
  EXPECT_EQ(m.AttrOf("<DIR>"), 0x4E);
  EXPECT_EQ(m.AttrAt(m.Text().find(kBar)), 15);
  EXPECT_EQ(m.AttrOf("pelm     exe"), 15);
}

// Each form is rendered twice, once with attributes shown and once with them hidden on the
// console. The two runs must agree on the text and on the attribute the console is left in.
TEST(RenderColours, UnseenColoursLeaveTheSameTextAndFinalColour) {
  // Where no one sees the attributes the cells may skip them, but the text
  // is the same and the console is left in the colour the last cell leaves.
  struct Form {
    int columns;
    bool attributes;
    bool mono;
  };
  const Form forms[] = {{1, false, false}, {1, true, false}, {2, false, false}, {3, true, false},
                        {4, false, false}, {4, true, true},  {5, false, false}, {7, true, false},
                        {7, false, true},  {8, false, false}, {9, false, false}};
  // Last entries that end a row, leave one open, and are a hidden folder
  // (a colour above 7Fh, which the background reset does not clear).
  const std::uint8_t lastKinds[] = {attr::Archive, attr::Directory, attr::Directory | attr::Hidden};
  for (const Form& f : forms) {
    for (const std::uint8_t last : lastKinds) {
      // Three or four entries decide whether the last cell ends its row or leaves it open. That
      // changes what is written last and so the final attribute.
      for (int count = 3; count <= 4; ++count) {
        SCOPED_TRACE("columns " + std::to_string(f.columns) + (f.attributes ? " /T" : "") + (f.mono ? " mono" : "") +
                     ", " + std::to_string(count) + " entries, last attributes " + std::to_string(last));
        const auto render = [&](bool hidden) {
          ListerBench b(132, 25);
          b.block.hidd = 0x9C;
          if (hidden) b.con.HideAttributes();
          b.Add("SUB.", 0, attr::Directory, PackDosTime(1994, 1, 5, 0, 30, 0));
          b.Add("PELM.EXE", 12345, attr::Archive, PackDosTime(2023, 12, 31, 23, 59, 0));
          if (count == 4) b.Add("README.", 1500000, attr::ReadOnly);
          b.Add("LAST.TXT", 7, last, PackDosTime(2001, 7, 4, 12, 5, 0));
          b.lister.settings.columns = static_cast<std::uint8_t>(f.columns);
          b.lister.settings.showAttributes = f.attributes;
          b.lister.settings.mono = f.mono;
          RenderListing(b.Laid());
          return std::make_pair(b.Text(), b.con.CurrentAttribute());
        };
        const auto shown = render(false);
        const auto unseen = render(true);
        EXPECT_EQ(unseen.first, shown.first);
        EXPECT_EQ(unseen.second, shown.second);
      }
    }
  }
}

// The date and time are written in the same attribute as the size. With `dirs` set to 0x2E the
// whole directory span is 0x2E, while the EXE row keeps its extension colour 12 from name to time.
TEST(RenderColours, DateAndTimeKeepTheSizeFieldsColour) {
  ListerBench b;
  b.block.dirs = 0x2E;
  b.Add("SUB.", 0, attr::Directory, PackDosTime(2000, 1, 1, 10, 0, 0));
  b.Add("A.EXE", 5, attr::Archive, PackDosTime(2000, 1, 1, 10, 0, 0));
  b.lister.settings.columns = 2;
  RenderListing(b.Laid());
  EXPECT_EQ(b.AttrOf("SUB          <DIR>      1-Jan-00  10:00"), 0x2E);
  EXPECT_EQ(b.AttrOf("a        exe        5   1-Jan-00  10:00"), 12);
}

// In one column the description follows the time after one blank and is cut to the screen. With 80
// columns the row is 13 + 8 + 11 + 8 = 40, plus the blank gives 41, which leaves 38 characters. On
// 132 columns all 60 fit.
TEST(RenderDescriptions, TextAfterTheCellInOneColumn) {
  const std::string sixty(60, 'd');
  struct DescriptionCase {
    int screenColumns;
    bool attributes;
    std::string expectedTail;
  };
  const DescriptionCase cases[] = {
      {80, false, "  12:00p " + sixty.substr(0, 38) + kCrLf},
      {132, false, "  12:00p " + sixty + kCrLf},
      // /T with /D leaves out the time and the day half.
      {80, true, "  1-Mar-02  ...a " + sixty.substr(0, 38) + kCrLf},
  };
  for (const DescriptionCase& c : cases) {
    ListerBench b(c.screenColumns, 25);
    b.lister.settings.columns = 1;
    b.lister.settings.descriptions = true;
    b.lister.settings.showAttributes = c.attributes;
    // The records are sorted after they are added and before the render, as every description run
    // here does. The extra "OTHER" record means the lookup has more than one record to choose
    // from.
    AddDescription(b.lister.descriptions, "NOTES.TXT", sixty);
    AddDescription(b.lister.descriptions, "OTHER", "x");
    SortDescriptions(b.lister.descriptions);
    b.Add("NOTES.TXT", 3, attr::Archive, PackDosTime(2002, 3, 1, 12, 0, 0));
    RenderListing(b.Laid());
    const std::string& t = b.Text();
    ASSERT_GE(t.size(), c.expectedTail.size());
    EXPECT_EQ(t.substr(t.size() - c.expectedTail.size()), c.expectedTail);
  }
}

// Directory "SUB." is found under "SUB", without the dot. A name with no record still gets the
// blank and an empty text. Only a table with no records at all leaves the row ending right after
// the time.
TEST(RenderDescriptions, LookupByNameAndVisibleOnDirectories) {
  ListerBench b;
  b.lister.settings.columns = 1;
  b.lister.settings.descriptions = true;
  AddDescription(b.lister.descriptions, "SUB", "a folder");
  AddDescription(b.lister.descriptions, "README", "read me");
  SortDescriptions(b.lister.descriptions);
  b.Add("SUB.", 0, attr::Directory, PackDosTime(2002, 3, 1, 12, 0, 0));
  b.Add("README.", 1, attr::Archive, PackDosTime(2002, 3, 1, 12, 0, 0));
  b.Add("NONE.TXT", 1, attr::Archive, PackDosTime(2002, 3, 1, 12, 0, 0));
  RenderListing(b.Laid());
  const std::string& t = b.Text();
  EXPECT_NE(t.find("  12:00p a folder\r\n"), std::string::npos);
  EXPECT_NE(t.find("  12:00p read me\r\n"), std::string::npos);
  EXPECT_NE(t.find("  12:00p \r\n"), std::string::npos);  // not found: the empty text
  // A directory in black on grey would leave its description black on
  // black: it is written in light grey instead.
  const int folder = b.AttrOf("a folder");
  ASSERT_NE(folder, -1);
  EXPECT_EQ(folder & 0x70, 0);
  EXPECT_NE(folder & 0x0F, 0);
  EXPECT_EQ(b.AttrOf("read me"), 3);

  // With no records at all nothing follows the cell.
  ListerBench e;
  e.lister.settings.columns = 1;
  e.lister.settings.descriptions = true;
  e.Add("README.", 1, attr::Archive, PackDosTime(2002, 3, 1, 12, 0, 0));
  RenderListing(e.Laid());
  EXPECT_EQ(e.Text().substr(e.Text().size() - 10), "  12:00p\r\n");
}

// One member row of the one-column layout, after the name, size and date.
TEST(RenderMembers, OneColumnArchiveColumns) {
  struct MemberCase {
    int screenColumns;
    bool attributes;
    std::uint32_t crc;
    double ratio;
    std::string tail;
  };
  const MemberCase cases[] = {
      {80, false, 0x1234ABCD, 79.52, " *Deflated     2,048   79.5%   1234abcd\r\n"},
      {80, false, 0, 79.52, " *Deflated     2,048   79.5%     <none> \r\n"},
      {80, true, 0x1234ABCD, 79.52, "  ...a   *Deflated     2,048   79.5%\r\n"},
      {132, true, 0x1234ABCD, 79.52, "  ...a   *Deflated     2,048   79.5%   1234abcd\r\n"},
      {80, false, 1, -10.0, " *Deflated     2,048  -10.0%   00000001\r\n"},
      // Whatever value a reader leaves, the screen gets a number.
      {80, false, 1, std::nan(""), " *Deflated     2,048    0.0%   00000001\r\n"},
      {80, false, 1, -std::numeric_limits<double>::infinity(), " *Deflated     2,048    0.0%   00000001\r\n"},
  };
  for (const MemberCase& c : cases) {
    SCOPED_TRACE(c.tail);
    ListerBench b(c.screenColumns, 25);
    b.lister.settings.columns = 1;
    b.lister.settings.showAttributes = c.attributes;
    b.lister.state.archiveMode = true;
    MemberInfo& m = b.AddMember("DOC.TXT", 10000, attr::Archive, PackDosTime(2020, 6, 7, 8, 9, 0));
    m.packedSize = 2048;
    m.methodText = "*Deflated";
    m.crc = c.crc;
    m.ratio = c.ratio;
    RenderListing(b.Laid());
    const std::string head = "doc      txt " + std::string("   10000") + "   7-Jun-20   8:09a";
    EXPECT_EQ(b.Text(), head + c.tail);
    EXPECT_EQ(b.AttrOf("*Deflated"), 3);
  }
  // A method text read from an archive shows its control characters as
  // '?', in either of its words, and nothing from past its end.
  for (const std::string& method : {std::string("De\x1B\a"), std::string("Shrunk\x7F\rX", 9), std::string("\x01")}) {
    ListerBench b(80, 25);
    b.lister.settings.columns = 1;
    b.lister.state.archiveMode = true;
    MemberInfo& m = b.AddMember("DOC.TXT", 10000, attr::Archive, PackDosTime(2020, 6, 7, 8, 9, 0));
    // The longer text set first leaves bytes beyond the real method text. The render must stop at
    // the text's own length.
    m.methodText = "ZZZZZZZZZ";
    m.methodText = method;
    m.packedSize = 2048;
    RenderListing(b.Laid());
    // The expected form replaces each byte below 32 and byte 127 with '?', as the renderer must.
    std::string shown = method;
    for (char& ch : shown)
      if (static_cast<unsigned char>(ch) < 32 || ch == 127) ch = '?';
    EXPECT_NE(b.Text().find("8:09a " + shown + "     2,048"), std::string::npos) << b.Text();
  }
}

// In archive mode the directory and hidden bits change nothing. "docs" is written in small letters
// with a "0k" size and attribute 7, and the hidden EXE still gets its extension colour 12.
TEST(RenderMembers, NoDirectoryTreatmentAndLowerCaseForAll) {
  ListerBench b;
  b.lister.state.archiveMode = true;
  b.AddMember("DOCS", 0, attr::Directory | attr::Hidden);
  b.AddMember("GAME.EXE", 3000, attr::Hidden);
  RenderListing(b.Laid());
  EXPECT_EQ(b.Text(), "docs" + Blanks(11) + "0k " + kBar + " " + "game     exe   3k " + kBar + " ");
  EXPECT_EQ(b.AttrOf("docs"), 7);
  EXPECT_EQ(b.AttrOf("game     exe"), 12);
}

// Outside one column the ratio fills the attribute spot at offset 18, after the 13-wide name and
// the 5-wide size. It is rounded to whole percent, so 29.5 becomes 30. -123 takes all four places
// with no '%', and NaN shows as 0.
TEST(RenderMembers, RatioInTheAttributeColumnOutsideOneColumn) {
  struct RatioCase {
    double ratio;
    const char* shown;
  };
  const RatioCase cases[] = {{70.0, " 70%"}, {100.0, "100%"}, {-10.0, "-10%"}, {29.5, " 30%"},
                             {-123.0, "-123"}, {std::nan(""), "  0%"}};
  for (const RatioCase& c : cases) {
    ListerBench b;
    b.lister.state.archiveMode = true;
    b.lister.settings.showAttributes = true;
    b.AddMember("A.TXT", 1000).ratio = c.ratio;
    // The second member, with attributes 0xFF, must produce the same ratio column as the first.
    b.AddMember("B.TXT", 1000, 0xFF).ratio = c.ratio;
    RenderListing(b.Laid());
    EXPECT_EQ(b.Text().substr(18, 5), std::string(" ") + c.shown) << c.ratio;
  }
  // One column shows the attribute letters, or "????" when the format has none.
  ListerBench b;
  b.lister.state.archiveMode = true;
  b.lister.settings.showAttributes = true;
  b.lister.settings.columns = 1;
  b.lister.settings.archiveComments = true;  // with comments the member columns give way
  b.AddMember("A.TXT", 1, 0xFF);
  RenderListing(b.Laid());
  EXPECT_EQ(b.Text(), "a        txt        1" + Blanks(19) + "  ????\r\n");
}

// A member's full path is its `memberDir` plus its name, both in the case the archive gave. A
// member with no folder is written bare.
TEST(RenderMembers, FullPathsUseTheMemberDirectory) {
  ListerBench b;
  b.lister.state.archiveMode = true;
  b.lister.settings.fullPaths = true;
  b.AddMember("read.me", 5).memberDir = "docs\\";
  b.AddMember("TOP.TXT", 5);
  RenderListing(b.Laid());
  EXPECT_EQ(b.Text(), "docs\\read.me\r\nTOP.TXT\r\n");
}

// Control bytes in a member name and in its description both come out as '?'. The only CR and LF
// left in the transcript are those of the row's own line end.
TEST(RenderMembers, ControlCharactersFromArchivesAreNotPassedOn) {
  ListerBench b(132, 25);
  b.lister.state.archiveMode = true;
  b.lister.settings.columns = 1;
  b.lister.settings.archiveComments = true;
  MemberInfo& m = b.AddMember(std::string("A\x1B" "B.T\rT"), 1);
  (void)m;
  AddDescription(b.lister.descriptions, std::string("A\x1B" "B.T\rT"), "bell\a esc\x1B[2J back\b nl\n");
  SortDescriptions(b.lister.descriptions);
  RenderListing(b.Laid());
  const std::string& t = b.Text();
  for (char c : std::string("\x1B\a\b"))
    EXPECT_EQ(t.find(c), std::string::npos) << int(c);
  EXPECT_EQ(Count(t, "\r"), 1u);  // only the row's own line end
  EXPECT_EQ(Count(t, "\n"), 1u);
  EXPECT_NE(t.find("a?b      t?t"), std::string::npos);
  EXPECT_NE(t.find("bell? esc?[2J back? nl?"), std::string::npos);
}

// ThousandsText puts commas every three digits, keeps the minus sign, and must handle the smallest
// 64-bit value. HexText always gives eight small hex digits. LowerText changes only ASCII capitals
// and the code-page capitals listed.
TEST(RenderText, ThousandsHexAndLower) {
  struct Thousands {
    std::int64_t value;
    const char* text;
  };
  const Thousands cases[] = {{0, "0"},
                             {999, "999"},
                             {1000, "1,000"},
                             {1234567, "1,234,567"},
                             {100000, "100,000"},
                             {5368709120LL, "5,368,709,120"},
                             {-1234, "-1,234"},
                             {-123, "-123"},
                             {std::numeric_limits<std::int64_t>::min(), "-9,223,372,036,854,775,808"}};
  for (const Thousands& c : cases) EXPECT_EQ(ThousandsText(c.value), c.text);
  EXPECT_EQ(HexText(0x1234ABCD), "1234abcd");
  EXPECT_EQ(HexText(0), "00000000");
  EXPECT_EQ(HexText(0xFFFFFFFF), "ffffffff");
  EXPECT_EQ(LowerText("ReadMe.TXT [Z]\xC4"), "readme.txt [z]\xC4");
  // The code page's own capitals with a small letter: É Ä Ö Ü Å Æ Ç Ñ; the
  // rest of 80h-FFh (ï, Greek capitals, frames) stays.
  EXPECT_EQ(LowerText("CAF\x90 \x8E\x99\x9A\x8F\x92\x80\xA5 \x8B\xE2\xCD"),
            "caf\x82 \x84\x94\x81\x86\x91\x87\xA4 \x8B\xE2\xCD");
  // Each triple is columns, /T and the expected entries per row. /T takes one entry off four
  // columns (3) and seven columns (6) and leaves the other counts as they are.
  const int perRow[][3] = {{4, 0, 4}, {4, 1, 3}, {7, 1, 6}, {7, 0, 7}, {1, 1, 1}, {9, 1, 9}};
  for (const auto& p : perRow) {
    Settings s;
    s.columns = static_cast<std::uint8_t>(p[0]);
    s.showAttributes = p[1] != 0;
    EXPECT_EQ(EntriesPerRow(s), p[2]);
  }
}

}  // namespace
