// The host console on a real terminal (tmux): the terminal is left as found
// on every way out (terminal modes, colours, alternate screen, cursor), and
// what the console sends shows as DOS would show it (wrap at the last
// column, every byte as its glyph, keys decoded, NO_COLOR).
//
// Besides the real programs, the test program itself runs as a small
// console program inside tmux: started with PELMORA_CONSOLE_SCRIPT set, it
// plays that script on the host console and exits instead of running tests.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <thread>

#include "platform/posix_console.h"
#include "platform/platform.h"
#include "support/test_support.h"
#include "support/tmux.h"

namespace fs = std::filesystem;
using testsupport::ColoursAt;
using testsupport::Colours;
using testsupport::ReadFile;
using testsupport::TempDir;

namespace {

// --- The console scripts.

int PlayScript(Console& con, std::string_view name) {
  if (name == "wrap") {
    con.WriteLine("start");
    con.Write(std::string(static_cast<std::size_t>(con.Columns()), 'x'));
    con.WriteLine();  // after a full row this leaves an empty row
    con.WriteLine("after-blank");
    con.Write(std::string(static_cast<std::size_t>(con.Columns()), 'y'));
    con.WriteLine("next-row");
    return 0;
  }
  if (name == "glyphs") {
    con.WriteLine("start");
    con.WriteLine(std::string("G:\x01\x1b[2J\x0e\xb0\x9b\x1b]0;t\x1b\\|"));
    return 0;
  }
  if (name == "colour") {
    con.SetAttribute(0x1E);
    con.Write("YELLOW-ON-BLUE");
    con.SetAttribute(0x07);
    con.WriteLine(" plain");
    return 0;
  }
  if (name == "keys") {
    con.WriteLine("ready");
    for (;;) {
      std::uint8_t k = con.GetKey();
      con.Write(std::to_string(k) + " ");
      if (k == 27) break;
    }
    con.WriteLine();
    con.WriteLine("keys-done");
    return 0;
  }
  if (name == "fullscreen-fatal") {
    con.WriteLine("before-full");
    con.BeginFullScreen();
    con.SetAttribute(0x1F);
    con.ClearScreen();
    const std::string text = "FULL-SCREEN";
    for (std::size_t i = 0; i < text.size(); ++i)
      con.PutCell(10 + static_cast<int>(i), 5, static_cast<std::uint8_t>(text[i]), 0x4E);
    con.MoveCursor(10, 6);
    con.GetKey();
    // A fatal error: the message goes to the user's screen.
    con.EndFullScreen();
    con.RestoreNormal();
    con.Highlight();
    con.Write("Error:  ");
    con.RestoreNormal();
    con.WriteLine("fatal after full screen");
    con.WriteLine();
    return 1;
  }
  if (name == "hidden-cursor") {
    con.SetCursorShape(0x20, 0);
    con.WriteLine("hidden");
    con.GetKey();
    return 0;
  }
  if (name == "busy") {  // writes until interrupted
    for (int i = 0; i < 6000; ++i) {
      con.WriteLine("line " + std::to_string(i));
      con.Pause(10);
    }
    return 0;
  }
  return 2;
}

[[maybe_unused]] const bool kPlayedScript = [] {
  const char* script = std::getenv("PELMORA_CONSOLE_SCRIPT");
  if (script == nullptr) return false;
  int code = RunProgram([&] {
    PosixConsole con(DetectPosixConsole());
    return PlayScript(con, script);
  });
  std::_Exit(code);
}();

// --- A terminal to run programs in.


// The colours in force where `text` first shows in a capture with escapes:
// foreground and background in terminal numbering, -1 for the default.

class TerminalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testsupport::HaveTmux()) GTEST_SKIP() << "tmux is not installed";
    work = tmp.path() / "work";
    fs::create_directories(work);
  }

  // Starts `command` in the terminal, in `work`, between two readings of
  // the terminal's modes; then prints a marker in the shell's own colours.
  void Run(const std::string& command, const std::string& env = "") {
    auto script = tmp.Write("run.sh",
                            "cd '" + work.string() + "' || exit 1\n"
                            "export TERM=xterm-256color\n"
                            "unset NO_COLOR PELMORA_DRIVES PELM COLUMNS LINES\n"
                            // Ctrl-C is for the program: the shell itself lives on
                            // to note the exit code (its children get SIGINT as usual).
                            "trap : INT\n" +
                                env + "\nstty -g > before\n" + command +
                                "\necho $? > rc.tmp\nstty -g > after\nprintf 'MARK\\n'\n"
                                "mv rc.tmp rc\nsleep 120\n");
    ASSERT_TRUE(term.Start("w", script));
  }
  void RunScript(const std::string& name, const std::string& env = "") {
    Run("PELMORA_CONSOLE_SCRIPT=" + name + " '" + SelfPath() + "'", env);
  }
  static std::string SelfPath() { return fs::read_symlink("/proc/self/exe").string(); }

  std::string ExitCode() {
    std::string rc;
    testsupport::Tmux::WaitUntil([&] {
      rc = fs::exists(work / "rc") ? ReadFile(work / "rc") : "";
      return !rc.empty() && rc.back() == '\n';
    });
    return rc;
  }

  // The checks of a terminal left as found, once the program has ended.
  void ExpectTerminalAsFound() {
    ASSERT_TRUE(term.WaitForText("w", "MARK")) << term.Capture("w");
    std::string before = ReadFile(work / "before"), after = ReadFile(work / "after");
    EXPECT_FALSE(before.empty());
    EXPECT_EQ(before, after) << "terminal modes changed";
    EXPECT_EQ(term.Format("w", "#{alternate_on} #{cursor_flag}"), "0 1") << "alternate screen on, or cursor hidden";
    Colours mark;
    ASSERT_TRUE(ColoursAt(term.Capture("w", true), "MARK", mark));
    EXPECT_EQ(mark.fg, -1) << "colours left on";
    EXPECT_EQ(mark.bg, -1) << "colours left on";
  }

  std::vector<std::string> Lines() {
    std::vector<std::string> lines;
    std::string screen = term.Capture("w");
    std::size_t at = 0;
    for (std::size_t nl; (nl = screen.find('\n', at)) != std::string::npos; at = nl + 1)
      lines.push_back(screen.substr(at, nl - at));
    return lines;
  }

  TempDir tmp;
  fs::path work;
  testsupport::Tmux term{"pelm-console"};
};

// --- The terminal left as found.

TEST_F(TerminalTest, HelpRunLeavesTheTerminalAsFound) {
  Run("'" + std::string(PELMORA_PELM_EXE) + "' /?");
  EXPECT_EQ(ExitCode(), "0\n");
  ExpectTerminalAsFound();
}

class PageStopExit : public TerminalTest,
                     public ::testing::WithParamInterface<const char*> {};

TEST_P(PageStopExit, LeavesTheTerminalAsFound) {
  const std::string way = GetParam();
  for (int i = 0; i < 60; ++i) tmp.Write("work/f" + std::to_string(i) + ".dat", "x");
  Run("sh -c 'echo $$ > pid; exec \"$0\" /1 /P' '" + std::string(PELMORA_PELM_EXE) + "'");
  ASSERT_TRUE(term.WaitForText("w", "Press any key to continue")) << term.Capture("w");
  std::string expected;
  if (way == "Esc") {
    ASSERT_TRUE(term.Keys("w", "Escape"));
    expected = "0\n";
  } else if (way == "Ctrl-C") {
    ASSERT_TRUE(term.Keys("w", "C-c"));
    expected = "255\n";
  } else {
    int pid = std::atoi(ReadFile(work / "pid").c_str());
    ASSERT_GT(pid, 1);
    ASSERT_EQ(kill(pid, SIGTERM), 0);
    expected = std::to_string(128 + SIGTERM) + "\n";
  }
  EXPECT_EQ(ExitCode(), expected) << term.Capture("w");
  ExpectTerminalAsFound();
  if (way == "Ctrl-C") {
    EXPECT_NE(term.Capture("w").find("continue ...   ^C"), std::string::npos) << term.Capture("w");
  }
  EXPECT_EQ(term.Capture("w").find(") free"), std::string::npos) << "the run went on";
}

INSTANTIATE_TEST_SUITE_P(Ways, PageStopExit, ::testing::Values("Esc", "Ctrl-C", "SIGTERM"),
                         [](const ::testing::TestParamInfo<const char*>& p) {
                           std::string n = p.param;
                           n.erase(std::remove(n.begin(), n.end(), '-'), n.end());
                           return n;
                         });

TEST_F(TerminalTest, CtrlCWhileWritingEndsWith255AndRestores) {
  RunScript("busy");
  ASSERT_TRUE(term.WaitForText("w", "line 5")) << term.Capture("w");
  ASSERT_TRUE(term.Keys("w", "C-c"));
  EXPECT_EQ(ExitCode(), "255\n") << term.Capture("w");
  ExpectTerminalAsFound();
  EXPECT_NE(term.Capture("w").find("^C"), std::string::npos) << term.Capture("w");
}

TEST_F(TerminalTest, FatalErrorLeavesTheFullScreenFirst) {
  RunScript("fullscreen-fatal");
  ASSERT_TRUE(term.WaitForText("w", "FULL-SCREEN")) << term.Capture("w");
  EXPECT_EQ(term.Format("w", "#{alternate_on} #{cursor_flag}"), "1 1");
  EXPECT_EQ(term.Capture("w").find("before-full"), std::string::npos) << "not on the alternate screen";
  Colours cell;
  ASSERT_TRUE(ColoursAt(term.Capture("w", true), "FULL-SCREEN", cell));
  EXPECT_EQ(cell.fg, 11);  // yellow (DOS 14) on red (DOS 4)
  EXPECT_EQ(cell.bg, 1);
  ASSERT_TRUE(term.Keys("w", "x"));
  EXPECT_EQ(ExitCode(), "1\n");
  ExpectTerminalAsFound();
  std::string screen = term.Capture("w");
  EXPECT_NE(screen.find("before-full"), std::string::npos) << screen;
  EXPECT_NE(screen.find("Error:  fatal after full screen"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("FULL-SCREEN"), std::string::npos) << screen;
}

TEST_F(TerminalTest, HiddenCursorComesBack) {
  RunScript("hidden-cursor");
  ASSERT_TRUE(term.WaitForText("w", "hidden")) << term.Capture("w");
  EXPECT_EQ(term.Format("w", "#{alternate_on} #{cursor_flag}"), "0 0");
  ASSERT_TRUE(term.Keys("w", "Enter"));
  EXPECT_EQ(ExitCode(), "0\n");
  ExpectTerminalAsFound();
}

// --- What the console shows.

TEST_F(TerminalTest, AFullRowMovesTheCursorOnAtOnce) {
  RunScript("wrap");
  EXPECT_EQ(ExitCode(), "0\n");
  ExpectTerminalAsFound();
  std::vector<std::string> lines = Lines();
  auto start = std::find(lines.begin(), lines.end(), "start");
  ASSERT_NE(start, lines.end()) << term.Capture("w");
  ASSERT_GE(lines.end() - start, 6);
  EXPECT_EQ(start[1], std::string(80, 'x'));
  EXPECT_EQ(start[2], "");  // the line end after the full row
  EXPECT_EQ(start[3], "after-blank");
  EXPECT_EQ(start[4], std::string(80, 'y'));
  EXPECT_EQ(start[5], "next-row");
}

TEST_F(TerminalTest, DataBytesShowAsGlyphsAndNeverControlTheTerminal) {
  RunScript("glyphs");
  EXPECT_EQ(ExitCode(), "0\n");
  ExpectTerminalAsFound();
  std::string screen = term.Capture("w");
  EXPECT_NE(screen.find("start"), std::string::npos) << "the screen was cleared";
  EXPECT_NE(screen.find("G:☺←[2J♫░¢←]0;t←\\|"), std::string::npos) << screen;
}

TEST_F(TerminalTest, AttributesShowAsColoursUnlessNoColorIsSet) {
  RunScript("colour");
  EXPECT_EQ(ExitCode(), "0\n");
  ExpectTerminalAsFound();
  Colours c;
  ASSERT_TRUE(ColoursAt(term.Capture("w", true), "YELLOW-ON-BLUE", c));
  EXPECT_TRUE(c.fg == 11 || (c.fg == 3 && c.bold)) << c.fg;
  EXPECT_EQ(c.bg, 4);
  ASSERT_TRUE(ColoursAt(term.Capture("w", true), " plain", c));
  EXPECT_EQ(c.fg, -1);
  EXPECT_EQ(c.bg, -1);
}

TEST_F(TerminalTest, NoColorSendsNoColour) {
  RunScript("colour", "export NO_COLOR=1");
  EXPECT_EQ(ExitCode(), "0\n");
  ExpectTerminalAsFound();
  Colours c;
  ASSERT_TRUE(ColoursAt(term.Capture("w", true), "YELLOW-ON-BLUE", c));
  EXPECT_EQ(c.fg, -1);
  EXPECT_EQ(c.bg, -1);
}

TEST_F(TerminalTest, KeysFromTheTerminalGiveDosCodes) {
  RunScript("keys");
  ASSERT_TRUE(term.WaitForText("w", "ready")) << term.Capture("w");
  ASSERT_TRUE(term.Keys("w", "Up F1 NPage C-PPage C-NPage BTab Home End IC DC F5 F10 a Enter C-s"));
  ASSERT_TRUE(term.WaitForText("w", "13 19")) << term.Capture("w");
  ASSERT_TRUE(term.Keys("w", "Escape"));
  EXPECT_EQ(ExitCode(), "0\n");
  ExpectTerminalAsFound();
  EXPECT_NE(term.Capture("w").find("0 72 0 59 0 81 0 132 0 118 0 15 0 71 0 79 0 82 0 83 0 63 0 68 "
                                "97 13 19 27\n"),
            std::string::npos)
      << term.Capture("w");
}

}  // namespace
