// pelm with its output in a pipe or a file: the same text a terminal shows,
// without colour and page stops, and nothing drawn on the terminal behind
// the user's back; grids on narrow screens; ASCII under a locale that is
// not UTF-8.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/test_support.h"
#include "support/tmux.h"

namespace fs = std::filesystem;
using testsupport::ExitCodeIn;
using testsupport::ProcessResult;
using testsupport::ReadFile;
using testsupport::RunProcess;
using testsupport::TempDir;

namespace {

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::stringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string TrimRight(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\r')) s.pop_back();
  return s;
}

// The lines as a screen shows them: trailing blanks gone, trailing empty
// lines gone, and the summary's first line without its blanks (only a
// screen moves the cursor to column 45 there). The free space is left out:
// it may change from one run to the next.
std::vector<std::string> Comparable(const std::string& text) {
  std::vector<std::string> out;
  for (std::string line : Lines(text)) {
    line = TrimRight(line);
    if (line.find(") free") != std::string::npos) continue;
    if (line.find("bytes allocated") != std::string::npos) line.erase(std::remove(line.begin(), line.end(), ' '), line.end());
    out.push_back(line);
  }
  while (!out.empty() && out.back().empty()) out.pop_back();
  return out;
}

// The runs each test compares list the same folder on a drive of its own:
// on the drive of the whole host file system the folder's DOS path would
// hold the alias of its temporary parent, which other tests' temporary
// folders appearing and going beside it may change between two runs.
class RedirectTerminal : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testsupport::HaveTmux()) GTEST_SKIP() << "tmux is not installed";
  }
  TempDir tmp;
  testsupport::Tmux term{"pelm-redirect"};
};

// The same folder in a file, in a pipe and on the terminal; the tools'
// usage in a file and a pipe too.
TEST_F(RedirectTerminal, FilePipeAndTerminalShowTheSameListing) {
  const fs::path work = tmp.path() / "work";
  fs::create_directories(work / "sub");
  for (int i = 0; i < 10; ++i) tmp.Write("work/file" + std::to_string(i) + ".txt", std::string(i * 700, 'x'));
  tmp.Write("work/prog.exe", "p");
  const std::string pelm = "'" + std::string(PELMORA_PELM_EXE) + "' /N";
  const fs::path script = tmp.Write(
      "run.sh", "cd '" + work.string() + "' || exit 1\nexport TERM=xterm-256color\n"
                "unset NO_COLOR PELM COLUMNS LINES\nexport PELMORA_DRIVES='C=" + tmp.path().string() + "'\n" +
                    "'" + PELMORA_HUESMITH_EXE + "' /? > '" + (tmp.path() / "huesmith.txt").string() + "'\n'" +
                    PELMORA_SHELLFIX_EXE + "' /? | cat > '" + (tmp.path() / "shellfix.txt").string() + "'\n" +
                    pelm + " > '" + (tmp.path() / "file.txt").string() + "'\n" + pelm + " | cat > '" +
                    (tmp.path() / "pipe.txt").string() + "'\n" + pelm + "\necho $? > rc\nsleep 120\n");
  ASSERT_TRUE(term.Start("w", script));
  ASSERT_EQ(ExitCodeIn(work), "0\n") << term.Capture("w");
  // The exit code is written as soon as pelm ends; the terminal may show
  // its last lines a moment later on a busy machine.
  ASSERT_TRUE(term.WaitForText("w", ") free")) << term.Capture("w");
  const std::string screen = term.Capture("w");
  const std::string file = ReadFile(tmp.path() / "file.txt");
  EXPECT_EQ(Comparable(ReadFile(tmp.path() / "pipe.txt")), Comparable(file));
  EXPECT_EQ(file.find('\x1b'), std::string::npos) << file;
  EXPECT_NE(file.find(" in 14 files,"), std::string::npos) << file;  // with . and ..
  EXPECT_NE(ReadFile(tmp.path() / "huesmith.txt").find("Usage:  HUESMITH"), std::string::npos);
  EXPECT_NE(ReadFile(tmp.path() / "shellfix.txt").find("Usage:  SHELLFIX"), std::string::npos);
  // The screen holds the terminal's run alone: the redirected runs drew
  // nothing on it.
  EXPECT_EQ(Comparable(screen), Comparable(file)) << screen << "----\n" << file;
}

// Output in a file with the terminal still there: no page stops and no key
// read unless /P asks; with /P the prompt shows on the terminal only.
TEST_F(RedirectTerminal, PageStopsOnlyWithPAndOnTheTerminal) {
  const fs::path work = tmp.path() / "work";
  fs::create_directories(work);
  for (int i = 0; i < 100; ++i) tmp.Write("work/f" + std::to_string(i) + ".dat", "x");
  const std::string pelm = "'" + std::string(PELMORA_PELM_EXE) + "' /N";
  const fs::path script = tmp.Write(
      "run.sh", "cd '" + work.string() + "' || exit 1\nexport TERM=xterm-256color\n"
                "unset NO_COLOR PELM COLUMNS LINES\nexport PELMORA_DRIVES='C=" + tmp.path().string() + "'\n" +
                    pelm + " </dev/null > '" + (tmp.path() / "plain.txt").string() + "'\necho $? > '" +
                    (tmp.path() / "rc").string() + "'\n" + pelm + " /P > '" + (tmp.path() / "paged.txt").string() +
                    "'\necho $? > rc\nsleep 120\n");
  ASSERT_TRUE(term.Start("w", script));
  ASSERT_EQ(ExitCodeIn(tmp.path()), "0\n") << term.Capture("w");
  const std::string plain = ReadFile(tmp.path() / "plain.txt");
  EXPECT_EQ(plain.find("^C"), std::string::npos) << plain;
  EXPECT_EQ(plain.find("Press any key"), std::string::npos) << plain;
  EXPECT_NE(plain.find(" in 102 files,"), std::string::npos) << plain;  // with . and ..

  ASSERT_TRUE(term.WaitForText("w", "Press any key to continue")) << term.Capture("w");
  ASSERT_TRUE(term.Keys("w", "Space"));
  ASSERT_EQ(ExitCodeIn(work), "0\n") << term.Capture("w");
  EXPECT_EQ(Comparable(ReadFile(tmp.path() / "paged.txt")), Comparable(plain));
}

// Grids on screens of 30 to 79 columns: every row within the width, and
// as many cells a row as fit. The width of a cell and its separator is
// measured on 80 columns, where every layout here fits whole.
TEST(NarrowScreen, GridRowsFitTheWidthAndOnlyAsciiUnderTheCLocale) {
  TempDir dir;
  for (int i = 0; i < 23; ++i) dir.Write("name" + std::to_string(i) + ".txt", std::string(i * 300, 'x'));
  fs::create_directories(dir.path() / "SUB");
  auto run = [&](const std::string& layout, int width) {
    std::vector<std::string> args = {"/N"};
    if (!layout.empty()) args.push_back(layout);
    ProcessResult r = RunProcess(PELMORA_PELM_EXE, args, dir.path(),
                                 {{"COLUMNS", std::to_string(width)}, {"LC_ALL", "C"},
                                  {"PELMORA_DRIVES", "D=" + dir.path().string()}, {"PELM", "\x01unset"}});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return r.out;
  };
  // The grid: the lines after the four header lines, up to the empty line.
  auto grid = [](const std::string& out) {
    std::vector<std::string> rows;
    const std::vector<std::string> lines = Lines(out);
    for (std::size_t i = 4; i < lines.size() && !lines[i].empty(); ++i) rows.push_back(lines[i]);
    return rows;
  };
  for (const std::string layout : {"", "/W", "/T"}) {
    SCOPED_TRACE("layout '" + layout + "'");
    const std::vector<std::string> wide = grid(run(layout, 80));
    ASSERT_GE(wide.size(), 2u);
    const std::string& first = wide.front();
    const std::size_t bar1 = first.find('|'), bar2 = first.find('|', bar1 + 1);
    ASSERT_NE(bar2, std::string::npos) << first;
    const auto unit = static_cast<int>(bar2 - bar1);  // a cell and its separator
    const auto perRow = static_cast<int>(std::count(first.begin(), first.end(), '|')) + 1;
    const int separator = perRow * unit - static_cast<int>(first.size());
    for (int width = 30; width < 80; ++width) {
      SCOPED_TRACE(width);
      const std::string out = run(layout, width);
      EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](char c) { return static_cast<unsigned char>(c) < 128; }));
      const std::vector<std::string> rows = grid(out);
      const int fit = std::clamp((width + separator) / unit, 1, perRow);
      ASSERT_FALSE(rows.empty());
      for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_LE(static_cast<int>(rows[i].size()), width) << rows[i];
        if (i + 1 < rows.size()) {
          EXPECT_EQ(std::count(rows[i].begin(), rows[i].end(), '|') + 1, fit) << rows[i];
        }
      }
      // The summary starts a line of its own.
      const std::size_t summary = out.find(" bytes (");
      ASSERT_NE(summary, std::string::npos);
      const std::size_t lineStart = out.rfind('\n', summary) + 1;
      EXPECT_EQ(out.substr(lineStart, summary - lineStart).find('|'), std::string::npos) << out;
    }
  }
}

}  // namespace
