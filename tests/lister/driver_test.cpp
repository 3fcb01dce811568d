// The lister's main program on the in-memory platform: the help request,
// the invalid switch, the video mode, the automatic column choice and the
// order of the listing passes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lister/driver.h"
#include "platform/memory_console.h"
#include "platform/memory_dos.h"
#include "support/help_text.h"

namespace {

using testsupport::kHelpBody;

// Splits text on CR LF pairs, and a trailing piece without CR LF becomes the last line. A text
// ending in CR LF gives no empty final line: "a\r\nb" gives {"a","b"}, and "a\r\n" gives {"a"}.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t at; (at = text.find("\r\n", start)) != std::string::npos; start = at + 2)
    lines.push_back(text.substr(start, at - start));
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

// Members are built in declaration order (dos, con, lister), so the Lister gets a DOS and a
// console that already exist. Declaring lister first would hand it unconstructed objects. The
// console is `columns` wide and 25 rows high.
struct DriverBench {
  explicit DriverBench(int columns = 80) : con(columns, 25), lister(dos, con) {
    dos.AddDrive('C', "DISK");
    dos.SetDiskFree('C', 1'000'000);
    dos.SetDiskSize('C', 2'000'000);
    dos.SetAllocation('C', 4, 512);
    dos.SetCurrent('C', "\\");
  }

  // Prepends the program path as argument zero and sets PELM only when env is non-empty. A
  // ProgramExit thrown by RunLister becomes its code, so an early exit reads like a normal return.
  int Run(const std::vector<std::string>& args, const std::string& env = {}) {
    std::vector<std::string> params{"C:\\PELM.EXE"};
    params.insert(params.end(), args.begin(), args.end());
    dos.SetParams(params);
    if (!env.empty()) dos.SetEnv("PELM", env);
    try {
      return RunLister(lister);
    } catch (const ProgramExit& e) {
      return e.code;
    }
  }

  MemoryDos dos;
  MemoryConsole con;
  Lister lister;
};

// Each command line puts a help request first, last or among other switches, with /K in PELM as
// well. Every case must give exit 0 and exactly the help screen.
TEST(Driver, HelpRequestAnywhereWins) {
  const std::vector<std::vector<std::string>> commandLines = {
      {"/?"}, {"-?"}, {"/W", "/?"}, {"/Q", "/?"}, {"/?", "/Q"}, {"*.TXT", "/R", "-?"},
      {"--help"}, {"/Q", "--version", "--help"},
  };
  for (const auto& args : commandLines) {
    SCOPED_TRACE(args.back());
    DriverBench b;
    b.dos.AddFile("C:\\", "A.TXT", "x");
    EXPECT_EQ(b.Run(args, "/K"), 0);
    const std::vector<std::string> lines = Lines(b.con.Transcript());
    // The help screen and one more line break; nothing else ran.
    const std::size_t helpLines = 4 + std::size(kHelpBody);
    ASSERT_EQ(lines.size(), helpLines + 1) << b.con.Transcript();
    EXPECT_EQ(lines[0], "");
    EXPECT_NE(lines[1].find("Pelmora 10.1"), std::string::npos);
    EXPECT_FALSE(lines[2].empty());
    EXPECT_EQ(lines[3], "");
    for (std::size_t k = 0; k < std::size(kHelpBody); ++k) EXPECT_EQ(lines[4 + k], kHelpBody[k]) << k;
    EXPECT_EQ(lines[helpLines], "");
    // The last body line's break plus the extra one. Lines drops nothing after a final CR LF, so
    // the extra break is what shows up as lines[helpLines].
    EXPECT_EQ(b.con.Transcript().substr(b.con.Transcript().size() - 4), "\r\n\r\n");
    // The help goes to the screen even with /R.
    EXPECT_TRUE(b.con.StandardOutput().empty());
  }
}

// 0x12 with the 0x08 bit set is 0x1A, so the title is the start attribute brightened. The credit
// and usage lines use the normal attribute instead.
TEST(Driver, HelpTitleIsHighlighted) {
  DriverBench b;
  b.con.SetAttribute(0x12);  // green on blue
  ASSERT_EQ(b.Run({"/?"}), 0);
  const std::string& t = b.con.Transcript();
  const auto& attrs = b.con.TranscriptAttributes();
  const std::size_t title = t.find("Pelmora");
  const std::size_t credit = t.find("\r\n", title) + 2;
  EXPECT_EQ(attrs[title], 0x1A);
  // Without this, a normal attribute equal to 0x12 would let the two checks below pass whether or
  // not the attribute was restored.
  ASSERT_NE(b.con.NormalAttribute(), 0x12);
  EXPECT_EQ(attrs[credit], b.con.NormalAttribute());
  EXPECT_EQ(attrs[t.find("Usage:")], b.con.NormalAttribute());
}

// --version writes the title line alone, highlighted, and nothing else
// runs; any other word beginning with two hyphens is read as switches.
TEST(Driver, VersionRequest) {
  DriverBench b;
  b.dos.AddFile("C:\\", "A.TXT", "x");
  EXPECT_EQ(b.Run({"/Q", "--version"}), 0);
  const std::string& t = b.con.Transcript();
  EXPECT_EQ(Lines(t), (std::vector<std::string>{
                          "Pelmora 10.1  Colour directory lister  Copyright (c) the Pelmora developers"}));
  // The title's attribute is the normal one with the 0x08 bit added.
  EXPECT_EQ(b.con.TranscriptAttributes()[0], b.con.NormalAttribute() | 0x08);

  DriverBench other;
  EXPECT_EQ(other.Run({"--helpme"}), 0);
  EXPECT_EQ(other.con.Transcript().find("Usage:"), std::string::npos);
  EXPECT_NE(other.con.Transcript().find(" Directory of C:\\*.*"), std::string::npos);
}

TEST(Driver, InvalidSwitchShowsHelpThenTheMessage) {
  DriverBench b;
  // /Q is rejected when it stands alone. With /? it is accepted, because the help request is
  // handled first.
  EXPECT_EQ(b.Run({"/Q"}), 1);
  const std::vector<std::string> lines = Lines(b.con.Transcript());
  const std::size_t helpLines = 4 + std::size(kHelpBody);
  ASSERT_EQ(lines.size(), helpLines + 2);
  EXPECT_EQ(lines[helpLines - 1], kHelpBody[std::size(kHelpBody) - 1]);
  EXPECT_EQ(lines[helpLines], "");
  EXPECT_EQ(lines[helpLines + 1], "  Invalid option: Q");
  const std::string& t = b.con.Transcript();
  // Only the low nibble (foreground) is checked: 14.
  EXPECT_EQ(b.con.TranscriptAttributes()[t.find("Invalid")] & 0x0F, 14);
  // Nothing after the options ran: no header, no summary.
  EXPECT_EQ(t.find("Volume"), std::string::npos);
}

TEST(Driver, AutoColumns) {
  struct Case {
    int entries;
    int plain;
    int wide;
  };
  // Plain columns step up at 18, 35 and 52 entries and stop at 4. Wide columns go on to 5 at 69
  // and 6 at 86. Zero entries still give one column.
  const Case cases[] = {{0, 1, 1},   {17, 1, 1},  {18, 2, 2},  {34, 2, 2},  {35, 3, 3},   {51, 3, 3},
                        {52, 4, 4},  {68, 4, 4},  {69, 4, 5},  {85, 4, 5},  {86, 4, 6},   {200, 4, 6},
                        {10000, 4, 6}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entries);
    DriverBench b;
    b.lister.table.entryCount = c.entries;
    // The value 9 is not in the table, so a call that left columns untouched would fail.
    b.lister.settings.columns = 9;
    AutoColumns(b.lister);
    EXPECT_EQ(b.lister.settings.columns, c.plain);
    // The second call runs on the same lister and must overwrite the first result.
    b.lister.settings.autoColumnsWide = true;
    AutoColumns(b.lister);
    EXPECT_EQ(b.lister.settings.columns, c.wide);
  }
}

TEST(Driver, AutoColumnsRunAfterTheScan) {
  // With /Y after /4, columns follow the file count after the scan: 17 gives 1, 18 gives 2, 40
  // gives 3.
  for (int files : {17, 18, 40}) {
    SCOPED_TRACE(files);
    DriverBench b;
    for (int k = 0; k < files; ++k) b.dos.AddFile("C:\\", "F" + std::to_string(k) + ".X", "");
    ASSERT_EQ(b.Run({"/4", "/Y", "/-P"}), 0);
    EXPECT_EQ(b.lister.settings.columns, files < 18 ? 1 : files < 35 ? 2 : 3);
  }
  DriverBench fixed;
  fixed.dos.AddFile("C:\\", "A.X", "");
  // With /4 after /Y, the fixed count wins even with one file.
  ASSERT_EQ(fixed.Run({"/Y", "/4", "/-P"}), 0);
  EXPECT_EQ(fixed.lister.settings.columns, 4);
}

TEST(Driver, VideoModeOnlyChangesWhenAsked) {
  struct Case {
    std::vector<std::string> args;
    std::uint8_t startMode;
    std::uint8_t endMode;
  };
  // From mode 7, /V03 and bare /V both end in mode 3, /V07 keeps 7, and no /V leaves the mode
  // alone.
  const Case cases[] = {
      {{"/V03", "/-P"}, 7, 3},
      {{"/-P"}, 7, 7},
      {{"/V07", "/-P"}, 7, 7},
      {{"/V", "/-P"}, 7, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    DriverBench b;
    b.dos.AddFile("C:\\", "A.TXT", "x");
    b.con.SetVideoMode(c.startMode);
    ASSERT_EQ(b.Run(c.args), 0);
    EXPECT_EQ(b.con.VideoMode(), c.endMode);
  }
}

TEST(Driver, GroupedListingFlowsOnInOneGrid) {
  DriverBench b;
  b.dos.AddFile("C:\\", "ZED.TXT", "1");
  b.dos.MakeDir("C:\\", "YDIR");
  b.dos.AddFile("C:\\", "ABC.TXT", "22");
  b.dos.MakeDir("C:\\", "BDIR");
  // /OGN lists directories before files, each group by name; /4 asks for four columns.
  ASSERT_EQ(b.Run({"/OGN", "/4", "/-P", "/C", "/R"}), 0);
  const std::string& out = b.con.Transcript();
  const std::size_t bdir = out.find("BDIR");
  const std::size_t ydir = out.find("YDIR");
  const std::size_t abc = out.find("ABC");
  const std::size_t zed = out.find("ZED");
  ASSERT_NE(bdir, std::string::npos);
  ASSERT_NE(zed, std::string::npos);
  // Directories first, each pass in name order...
  EXPECT_LT(bdir, ydir);
  EXPECT_LT(ydir, abc);
  EXPECT_LT(abc, zed);
  // ...on one row of four, since the count of listed entries runs on.
  EXPECT_EQ(out.substr(bdir, zed - bdir).find('\n'), std::string::npos);
}

TEST(Driver, GroupedListingWithNothingToListSaysSoOnce) {
  DriverBench b;
  b.dos.AddFile("C:\\", "A.TXT", "x");
  // *.ZZZ matches nothing. Even with grouped passes, the message must appear only once.
  ASSERT_EQ(b.Run({"/OG", "/-P", "*.ZZZ"}), 0);
  const std::string& t = b.con.Transcript();
  const std::size_t first = t.find("No files matching");
  ASSERT_NE(first, std::string::npos);
  EXPECT_EQ(t.find("No files matching", first + 1), std::string::npos);
}

TEST(Driver, BareListingFollowsTheSortOrder) {
  struct Case {
    const char* order;
    std::vector<std::string> names;
  };
  const Case cases[] = {
      {"/ON", {"A.TXT", "B.TXT", "C.TXT"}},
      {"/O-N", {"C.TXT", "B.TXT", "A.TXT"}},
      {"/OS", {"C.TXT", "A.TXT", "B.TXT"}},
      {"/O-S", {"B.TXT", "A.TXT", "C.TXT"}},
      {"/OU", {"B.TXT", "C.TXT", "A.TXT"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.order);
    DriverBench b;
    // Sizes are B 6, C 1, A 3. Ascending size therefore gives C, A, B. /OU gives B, C, A, the
    // order the files were added.
    b.dos.AddFile("C:\\", "B.TXT", "bbbbbb");
    b.dos.AddFile("C:\\", "C.TXT", "c");
    b.dos.AddFile("C:\\", "A.TXT", "aaa");
    ASSERT_EQ(b.Run({c.order, "/B", "/C", "/R"}), 0);
    const std::string& out = b.con.StandardOutput();
    // Each name must be found at or after the previous one's position in standard output.
    std::size_t last = 0;
    for (const std::string& name : c.names) {
      const std::size_t at = out.find(name);
      ASSERT_NE(at, std::string::npos) << name << " in " << out;
      EXPECT_GE(at, last) << name;
      last = at;
    }
  }
}

}  // namespace
