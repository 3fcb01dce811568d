// pelm on a real terminal (tmux): the colours of a listing reach the
// screen, and a page stop waits for a key.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <thread>

#include "support/test_support.h"
#include "support/tmux.h"

namespace fs = std::filesystem;
using testsupport::Colours;
using testsupport::ColoursAt;
using testsupport::ExitCodeIn;
using testsupport::ReadFile;
using testsupport::TempDir;

namespace {


// Runs pelm with `args` in `dir` and notes its exit code in dir/rc.
fs::path Script(const TempDir& tmp, const fs::path& dir, const std::string& args) {
  // The script clears the variables the e2e runs set, so pelm sees its own defaults on a
  // 256-colour terminal. The exit code goes to dir/rc. The sleep keeps the tmux window, and its
  // screen, alive after pelm ends.
  return tmp.Write("run.sh", "cd '" + dir.string() + "' || exit 1\n"
                             "export TERM=xterm-256color\n"
                             "unset NO_COLOR PELMORA_DRIVES PELM COLUMNS LINES\n'" +
                                 std::string(PELMORA_PELM_EXE) + "' " + args + "\necho $? > '" +
                                 (dir / "rc").string() + "'\nsleep 120\n");
}




// Bright red may arrive as palette colour 9, or as red 1 drawn bold; either form counts.
bool BrightRed(const Colours& c) { return c.fg == 9 || (c.fg == 1 && c.bold); }

class ListingTerminal : public ::testing::Test {
 protected:
  // The run is skipped when tmux is absent. work/sub gives each listing a folder row.
  void SetUp() override {
    if (!testsupport::HaveTmux()) GTEST_SKIP() << "tmux is not installed";
    work = tmp.path() / "work";
    fs::create_directories(work / "sub");
  }
  TempDir tmp;
  fs::path work;
  testsupport::Tmux term{"pelm-listing"};
};

TEST_F(ListingTerminal, ColoursReachTheTerminal) {
  tmp.Write("work/prog.exe", std::string(300, 'p'));
  tmp.Write("work/notes.txt", "n");
  ASSERT_TRUE(term.Start("w", Script(tmp, work, "/1 /N /-P")));
  ASSERT_EQ(ExitCodeIn(work), "0\n") << term.Capture("w");
  // The rc file can appear before the last lines reach the screen, so the test waits for the
  // summary's ") free" before capturing.
  ASSERT_TRUE(term.WaitForText("w", ") free"));
  const std::string screen = term.Capture("w", true);
  Colours program, folder, size, notes;
  ASSERT_TRUE(ColoursAt(screen, "prog     exe", program)) << screen;
  EXPECT_TRUE(BrightRed(program)) << program.fg;
  // -1 is the terminal's default background; 0 is black.
  EXPECT_TRUE(program.bg == -1 || program.bg == 0) << program.bg;
  ASSERT_TRUE(ColoursAt(screen, "SUB", folder)) << screen;
  EXPECT_EQ(folder.fg, 0);
  EXPECT_EQ(folder.bg, 7);
  ASSERT_TRUE(ColoursAt(screen, "<DIR>", size)) << screen;
  EXPECT_EQ(size.fg, 0);
  EXPECT_EQ(size.bg, 7);
  ASSERT_TRUE(ColoursAt(screen, "notes    txt", notes)) << screen;
  EXPECT_EQ(notes.fg, 6);  // cyan
}

TEST_F(ListingTerminal, HostNamesReachTheTerminalUnderE) {
  tmp.Write("work/caf\u00e9.txt", "c");
  tmp.Write("work/\u4e2d\u6587.txt", "z");
  ASSERT_TRUE(term.Start("w", Script(tmp, work, "/1 /N /-P /E")));
  ASSERT_EQ(ExitCodeIn(work), "0\n") << term.Capture("w");
  ASSERT_TRUE(term.WaitForText("w", ") free"));
  const std::string screen = term.Capture("w");
  // The 8.3 names as the code page shows them, each row ending with the
  // host name as its own characters.
  EXPECT_NE(screen.find("caf\u00e9     txt"), std::string::npos) << screen;
  // The Chinese name has no form in the code page, so its alias shows '_' for its characters.
  EXPECT_NE(screen.find("__~1     txt"), std::string::npos) << screen;
  EXPECT_NE(screen.find(" caf\u00e9.txt\n"), std::string::npos) << screen;
  EXPECT_NE(screen.find(" \u4e2d\u6587.txt\n"), std::string::npos) << screen;
}

TEST_F(ListingTerminal, PageStopWaitsForAKey) {
  for (int i = 0; i < 40; ++i) tmp.Write("work/f" + std::to_string(i) + ".dat", "x");
  ASSERT_TRUE(term.Start("w", Script(tmp, work, "/1 /N /P")));
  ASSERT_TRUE(term.WaitForText("w", "Press any key to continue")) << term.Capture("w");
  // Stopped: the rest of the listing and the summary are not there, and
  // the program has not ended.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(term.Capture("w").find(") free"), std::string::npos) << term.Capture("w");
  EXPECT_FALSE(fs::exists(work / "rc"));
  Colours prompt;
  ASSERT_TRUE(ColoursAt(term.Capture("w", true), "Press any key", prompt));
  EXPECT_EQ(prompt.fg, 0);
  EXPECT_EQ(prompt.bg, 7);

  // Space answers the stop, so the rest of the listing and the summary follow, with exit 0.
  ASSERT_TRUE(term.Keys("w", "Space"));
  ASSERT_TRUE(term.WaitForText("w", ") free")) << term.Capture("w");
  EXPECT_EQ(ExitCodeIn(work), "0\n");
}

TEST_F(ListingTerminal, EscAtAPageStopEndsTheRun) {
  for (int i = 0; i < 40; ++i) tmp.Write("work/f" + std::to_string(i) + ".dat", "x");
  ASSERT_TRUE(term.Start("w", Script(tmp, work, "/1 /N /P")));
  ASSERT_TRUE(term.WaitForText("w", "Press any key to continue")) << term.Capture("w");
  // Esc ends the run with exit code 0, and no summary is written.
  ASSERT_TRUE(term.Keys("w", "Escape"));
  EXPECT_EQ(ExitCodeIn(work), "0\n");
  EXPECT_EQ(term.Capture("w").find(") free"), std::string::npos) << term.Capture("w");
}

}  // namespace
