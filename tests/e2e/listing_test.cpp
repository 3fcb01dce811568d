// pelm run as a real process with /R on folders made by the test: layouts,
// sizes, times, attributes, dot-files, sub-folders, descriptions, the drive
// prompt and page stops in a pipe, answered through standard input.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <ctime>
#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ProcessResult;
using testsupport::RunProcess;
using testsupport::TempDir;

// Three bytes, not one, so lengths and substr offsets taken over expected grid text count the
// separator as three characters even though it fills one column.
const std::string kBar = "\xE2\x94\x82";  // the separator's glyph in UTF-8
// The page-stop text alone; the pipe test adds three leading blanks and a line end to match what
// standard error receives.
const std::string kPrompt = "  Press any key to continue ...   ";

// Builds a local time, so the listing shows the same clock time that is given here (15:04 appears
// as "3:04p"). tm_isdst = -1 lets mktime decide daylight saving for that date. Both access and
// modification times are set. The ASSERT only leaves this helper on failure, so the calling test
// goes on.
void SetTime(const fs::path& p, int year, int month, int day, int hour, int minute) {
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_isdst = -1;
  utimbuf times{};
  times.actime = times.modtime = std::mktime(&tm);
  ASSERT_EQ(utime(p.c_str(), &times), 0) << p;
}

// Drops every '\r', so expected text can be written with '\n' alone whether the lister ends its
// lines with CRLF or LF.
std::string WithoutCr(const std::string& text) {
  std::string out;
  for (char c : text)
    if (c != '\r') out += c;
  return out;
}

// A folder mapped as drive D: with the label TESTVOL.
class Listing : public ::testing::Test {
 protected:
  // Builds D:'s contents: files of 1234, 5000, 10 and 100 bytes, a one-byte dot-file, and a folder
  // holding a two-byte file. Every time is set explicitly so date columns are fixed.
  Listing() {
    const fs::path& root = dir.path();
    SetTime(dir.Write("a.txt", std::string(1234, 'a')), 2021, 6, 15, 15, 4);
    SetTime(dir.Write("PROG.EXE", std::string(5000, 'p')), 2021, 6, 15, 15, 4);
    SetTime(dir.Write("readme", std::string(10, 'r')), 1999, 12, 31, 0, 30);
    const fs::path ro = dir.Write("ro.dat", std::string(100, 'o'));
    SetTime(ro, 2021, 6, 15, 12, 5);
    // Clearing every write bit is what the listings show as the 'r' in "r..a".
    fs::permissions(ro, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    SetTime(dir.Write(".hidden", "h"), 2021, 6, 15, 15, 4);
    dir.Write("sub/inner.h", "ih");
    // The folder's own time is set after its file is written, because creating inner.h would
    // otherwise move sub's time.
    SetTime(root / "sub" / "inner.h", 2020, 1, 2, 3, 4);
    SetTime(root / "sub", 2021, 6, 15, 15, 4);
  }

  // An empty drives string means the default mapping: D: to the fixture folder, with the text
  // after '|' as the volume label. COLUMNS and LINES fix an 80-by-25 screen, so widths, truncation
  // and page length do not depend on the host terminal.
  ProcessResult Run(std::vector<std::string> args, const std::string& input = {},
                    std::string drives = {}) {
    if (drives.empty()) drives = "D=" + dir.path().string() + "|TESTVOL";
    std::map<std::string, std::string> env = {
        {"PELMORA_DRIVES", drives}, {"PELM", "\x01unset"}, {"COLUMNS", "80"}, {"LINES", "25"},
        {"NO_COLOR", "\x01unset"}};
    // The lister runs in the fixture folder, and `input` is fed to its standard input.
    ProcessResult r = RunProcess(PELMORA_PELM_EXE, args, dir.path(), env, input);
    r.out = WithoutCr(r.out);
    return r;
  }

  TempDir dir;
};

// The summary's tail holds allocated and free space, which depend on the host file system, so it
// is matched by pattern rather than by text.
const char* const kAllocatedAndFree =
    R"(^[0-9,]+ bytes allocated\.\n +[0-9,]+ bytes \( *[0-9.]+[kM]\) free \n$)";

// The byte total is 1234 + 5000 + 10 + 100 = 6,344, and 6344 / 1024 ≈ 6.2 is shown as 7k. The five
// files are the four visible files and SUB; the hidden one-byte file is not counted. The hour
// 00:30 prints as "12:30a".
TEST_F(Listing, OneColumnWithSizesTimesAndSummary) {
  ProcessResult r = Run({"/R", "/1", "/ON", "/N", "D:\\*.*"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::string head =
      "\n Volume (D:): TESTVOL\n Directory of D:\\*.*\n\n"
      "a        txt     1234  15-Jun-21   3:04p\n"
      "prog     exe     5000  15-Jun-21   3:04p\n"
      "readme             10  31-Dec-99  12:30a\n"
      "ro       dat      100  15-Jun-21  12:05p\n"
      "SUB          <DIR>     15-Jun-21   3:04p\n"
      "\n"
      "      6,344 bytes (   7k) in 5 files,";
  // Compare the exact text up to the summary's first clause, then match the variable remainder
  // against kAllocatedAndFree.
  ASSERT_EQ(r.out.substr(0, head.size()), head) << r.out;
  EXPECT_TRUE(std::regex_search(r.out.substr(head.size()), std::regex(kAllocatedAndFree))) << r.out;
}

TEST_F(Listing, AttributesHiddenEntriesAndLinks) {
  ProcessResult r = Run({"/R", "/1", "/T", "/H", "/ON", "/N", "/-P", "D:\\SUB\\*.*"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // Attribute columns are read-only, hidden, ... and archive in that order, judging by ro.dat's
  // "r..a" and the dot-file's "..ha". Folders show "....".
  EXPECT_NE(r.out.find("\n" + std::string(".            <DIR>     15-Jun-21   3:04p  ....\n")), std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("\n..           <DIR>     "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\ninner    h          2   2-Jan-20   3:04a  ...a\n"), std::string::npos) << r.out;
  // ".", ".." and inner.h make three.
  EXPECT_NE(r.out.find(" in 3 files,"), std::string::npos) << r.out;

  ProcessResult root = Run({"/R", "/1", "/T", "/H", "/ON", "/N", "D:\\"});
  ASSERT_EQ(root.exitCode, 0) << root.err;
  EXPECT_NE(root.out.find("ro       dat      100  15-Jun-21  12:05p  r..a\n"), std::string::npos) << root.out;
  // The dot-file is hidden: listed only with /H, under its 8.3 alias.
  EXPECT_NE(root.out.find("hidden~1            1  15-Jun-21   3:04p  ..ha\n"), std::string::npos) << root.out;
  // Without /T or /H the dot-file does not appear at all.
  ProcessResult plain = Run({"/R", "/1", "/N", "D:\\"});
  EXPECT_EQ(plain.out.find("hidden~1"), std::string::npos) << plain.out;
}

TEST_F(Listing, GridBareAndFullPathForms) {
  struct FormCase {
    std::vector<std::string> args;
    std::string expected;  // the listing between header and summary
  };
  const std::string b = kBar;
  // In the /4 grid, sizes round up to whole k: 1234 gives 2k, 5000 gives 5k, and 10 or 100 bytes
  // give 1k. In the /2 layout, times use 24-hour form, so 00:30 becomes "0:30".
  const std::vector<FormCase> cases = {
      {{"/4"},
       "a        txt   2k " + b + " prog     exe   5k " + b + " readme         1k " + b + " ro       dat   1k \n" +
           "SUB          <DIR>" + b + " \n"},
      // /T also lists hidden entries.
      {{"/4", "/T"},
       "a        txt   2k  ...a  " + b + " hidden~1       1k  ..ha  " + b + " prog     exe   5k  ...a\n" +
           "readme         1k  ...a  " + b + " ro       dat   1k  r..a  " + b + " SUB          <DIR> ....\n\n"},
      {{"/2"},
       "a        txt     1234  15-Jun-21  15:04" + b + "prog     exe     5000  15-Jun-21  15:04\n" +
           "readme             10  31-Dec-99   0:30" + b + "ro       dat      100  15-Jun-21  12:05\n" +
           "SUB          <DIR>     15-Jun-21  15:04" + b + "\n"},
      {{"/5", "/C", "/-J"},
       "A.TXT         " + b + " PROG.EXE      " + b + " README.       " + b + " RO.DAT        " + b +
           " SUB.         \n"},
  };
  // Each case gets the common switches first, its own switches next, and the path last.
  for (const FormCase& c : cases) {
    std::vector<std::string> args = {"/R", "/ON", "/N", "/-P"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.push_back("D:\\*.*");
    ProcessResult r = Run(args);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string head = "\n Volume (D:): TESTVOL\n Directory of D:\\*.*\n\n";
    ASSERT_EQ(r.out.substr(0, head.size()), head) << r.out;
    // Only expected.size() characters after the header are compared, so the summary, with its free
    // space, stays out of the check.
    EXPECT_EQ(r.out.substr(head.size(), c.expected.size()), c.expected) << r.out;
  }

  // /B turns justify off, a later /J on again. The line end before the
  // (unwritten) summary still follows the names.
  ProcessResult bare = Run({"/R", "/B", "/ON", "D:\\*.*"});
  EXPECT_EQ(bare.out, "A.TXT \nPROG.EXE \nREADME\nRO.DAT \nSUB\n\n");
  ProcessResult justified = Run({"/R", "/B", "/J", "/ON", "D:\\*.*"});
  EXPECT_EQ(justified.out, "A        TXT \nPROG     EXE \nREADME       \nRO       DAT \nSUB          \n\n");
  // With /F the volume line also carries a size, and each row is the file's full DOS path in upper
  // case.
  ProcessResult full = Run({"/R", "/F", "/ON", "/-P", "D:\\SUB\\*.*"});
  const std::string fullHead = "\n Volume (D:): TESTVOL     Size: ";
  EXPECT_EQ(full.out.substr(0, fullHead.size()), fullHead) << full.out;
  EXPECT_NE(full.out.find("\n Directory of D:\\SUB\\*.*\n\nD:\\SUB\\INNER.H\n\n"), std::string::npos) << full.out;
  ProcessResult summary = Run({"/R", "/U", "/N", "D:\\*.*"});
  // With /U no rows are written, so the blank line after the header runs straight into the
  // summary's line.
  EXPECT_NE(summary.out.find(" Directory of D:\\*.*\n\n\n      6,344 bytes"), std::string::npos) << summary.out;
}

// 5368709120 is 5 × 1024³, beyond 32 bits. 5368709120 / 1048576 = 5120.0, which gives the
// "5120.0M" in the summary and "5120M" in the grid.
TEST_F(Listing, FiveGigabyteFile) {
  TempDir big;
  const fs::path file = big.Write("big.bin", "");
  fs::resize_file(file, 5368709120ULL);  // sparse: takes no room
  SetTime(file, 2022, 2, 3, 4, 5);
  // No '|' part, so this drive has no label.
  const std::string drives = "D=" + big.path().string();
  ProcessResult one = Run({"/R", "/1", "/N", "D:\\*.*"}, {}, drives);
  ASSERT_EQ(one.exitCode, 0) << one.err;
  // The size column is one character short for ten digits, so only one blank separates "bin" from
  // the number.
  EXPECT_NE(one.out.find("big      bin 5368709120   3-Feb-22   4:05a\n"), std::string::npos) << one.out;
  EXPECT_NE(one.out.find(" 5,368,709,120 bytes (5120.0M) in 1 file,"), std::string::npos) << one.out;
  ProcessResult four = Run({"/R", "/4", "/N", "D:\\*.*"}, {}, drives);
  EXPECT_NE(four.out.find("big      bin 5120M" + kBar), std::string::npos) << four.out;
}

TEST_F(Listing, DescriptionsFromTheFolder) {
  // The file mixes CRLF and LF line ends. Each line is the name, then a blank, then the text.
  dir.Write("DESCRIPT.ION",
            "a.txt Alpha file\r\n"
            "prog.exe " + std::string(300, 'L') + "\r\n"
            "SUB A folder\n"
            "readme  Two blanks\r\n");
  ProcessResult r = Run({"/R", "/D", "/ON", "/N", "/-P", "D:\\*.*"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("a        txt     1234  15-Jun-21   3:04p Alpha file\n"), std::string::npos) << r.out;
  // 38 characters of a long text on an 80-column screen.
  EXPECT_NE(r.out.find("   3:04p " + std::string(38, 'L') + "\n"), std::string::npos) << r.out;
  // Only the first blank after the name separates it from the text, so the second blank stays in
  // the description.
  EXPECT_NE(r.out.find("readme             10  31-Dec-99  12:30a  Two blanks\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("SUB          <DIR>     15-Jun-21   3:04p A folder\n"), std::string::npos) << r.out;
  // ro.dat has no entry, so its row ends with the single blank that would precede a description.
  EXPECT_NE(r.out.find("ro       dat      100  15-Jun-21  12:05p \n"), std::string::npos) << r.out;

  // Without a description file /D lists plain rows.
  ProcessResult sub = Run({"/R", "/D", "/N", "/-P", "D:\\SUB\\*.H"});
  EXPECT_NE(sub.out.find("inner    h          2   2-Jan-20   3:04a\n"), std::string::npos) << sub.out;
}

TEST_F(Listing, DrivePromptAnsweredFromInput) {
  struct PromptCase {
    std::string drives, path, input;
    int exitCode;
    std::string expected;  // standard error: the errors and the questions
  };
  const std::string prompt = "Abort, Retry, Ignore ? ";
  // This folder is never created, so drive E: maps to a missing path; Q: is not mapped at all.
  const std::string missing = "E=" + (dir.path() / "missing").string();
  // Each input character answers one question and is echoed as typed. "ra" retries, which repeats
  // the error, then aborts with exit 1. With "?I", '?' is not an answer, so only the question is
  // asked again, without the error; then 'I' ignores, giving exit 0 with an empty listing.
  const std::vector<PromptCase> cases = {
      {"", "Q:\\*.*", "A", 1, "\nInvalid drive (drive Q)\n" + prompt + "A\n"},
      {missing, "E:\\*.*", "ra", 1,
       "\nDrive not ready (drive E)\n" + prompt + "r\n\nDrive not ready (drive E)\n" + prompt + "a\n"},
      {missing, "E:\\*.*", "?I", 0, "\nDrive not ready (drive E)\n" + prompt + "?\n" + prompt + "I\n"},
  };
  for (const PromptCase& c : cases) {
    SCOPED_TRACE(c.path + " " + c.input);
    ProcessResult r = Run({"/N", c.path}, c.input, c.drives);
    EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
    EXPECT_EQ(WithoutCr(r.err), c.expected);
    if (c.exitCode == 1) {
      EXPECT_EQ(r.out, "");  // Abort: nothing listed
    } else {
      EXPECT_EQ(r.out.find(prompt), std::string::npos) << r.out;
      EXPECT_NE(r.out.find("No files matching E:\\*.*\n"), std::string::npos) << r.out;
      EXPECT_NE(r.out.find("\nUnknown bytes free\n"), std::string::npos) << r.out;
    }
  }
}

// Output to a pipe has no page stops unless the letter P asks for them;
// then the prompt goes to standard error and the key comes from standard
// input. Joined, the two streams read in a screen's order.
TEST_F(Listing, PageStopsInAPipeOnlyWithTheLetterP) {
  TempDir many;
  // Thirty entries plus the header cannot fit a 25-line screen, so a page stop falls inside the
  // listing.
  for (int i = 0; i < 30; ++i) many.Write("f" + std::to_string(i) + ".dat", "x");
  const std::string drives = "D=" + many.path().string();
  const std::string stop = "   " + kPrompt + "\n";
  struct Case {
    std::vector<std::string> args;
    std::string input;
    int exitCode;
    std::string err;
    bool summary;
  };
  // With /P and empty input, reading the key meets end of input. The prompt is then followed by
  // "^C", and the exit code is 255.
  const Case cases[] = {
      {{"/1"}, "", 0, "", true},                 // no key needed, no "^C"
      {{"/OT"}, "", 0, "", true},                // implies stops on a screen only
      {{"/-B"}, "", 0, "", true},
      {{"/1", "/P"}, " ", 0, stop, true},
      {{"/1", "/P"}, "\x1b", 0, stop, false},   // Esc ends the run
      {{"/1", "/P"}, "", 255, "   " + kPrompt + "^C\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.front() + " " + c.args.back() + " input " + c.input);
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"/N", "D:\\*.*"});
    ProcessResult r = Run(args, c.input, drives);
    EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
    EXPECT_EQ(WithoutCr(r.err), c.err);
    // Whatever happens, the prompt never goes to standard output.
    EXPECT_EQ(r.out.find("Press any key"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find(" in 30 files,") != std::string::npos, c.summary) << r.out;
  }

  // Standard error joined to the output: the stop after the 21st row.
  ProcessResult joined = RunProcess("/bin/sh", {"-c", "exec \"$0\" /1 /P /N 'D:\\*.*' 2>&1", PELMORA_PELM_EXE},
                                    many.path(), {{"PELMORA_DRIVES", drives}, {"PELM", "\x01unset"},
                                                  {"COLUMNS", "80"}, {"LINES", "25"}},
                                    " ");
  ASSERT_EQ(joined.exitCode, 0) << joined.err;
  std::vector<std::string> lines;
  std::string text = WithoutCr(joined.out), line;
  // A final piece without a '\n' is never pushed; only complete lines are kept.
  for (char ch : text) {
    if (ch != '\n') {
      line += ch;
      continue;
    }
    lines.push_back(line);
    line.clear();
  }
  // Four header lines, then 21 entries, then the prompt.
  ASSERT_GT(lines.size(), 26u) << text;
  EXPECT_EQ(lines[25] + "\n", stop) << text;
  EXPECT_EQ(lines[24].substr(0, 1), "f") << text;
  EXPECT_EQ(lines[26].substr(0, 1), "f") << text;
}

}  // namespace
