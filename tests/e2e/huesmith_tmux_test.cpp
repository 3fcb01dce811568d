// huesmith driven through a real terminal (tmux) on a copy of the built
// lister: a colour changed and saved shows in the copy's next listing, and
// leaving without a change leaves the file byte-identical.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <thread>

#include "support/test_support.h"
#include "support/tmux.h"

namespace fs = std::filesystem;
using testsupport::ExitCodeIn;
using testsupport::ReadFile;
using testsupport::TempDir;

namespace {


/// A script that runs a command in `dir` on a 16-colour terminal, notes its
/// exit code in `dir`/rc, and keeps the window open for a last look.
fs::path Script(const TempDir& tmp, const std::string& name, const fs::path& dir,
                const std::string& command) {
  return tmp.Write(name + ".sh", "cd '" + dir.string() + "' || exit 1\n"
                                 "export TERM=xterm-256color\n"
                                 "unset NO_COLOR PELMORA_DRIVES HUESMITH PELM COLUMNS LINES\n" +
                                     command + "\necho $? > '" + (dir / "rc").string() +
                                     "'\nsleep 120\n");
}


/// Offset of the colour block's marker length byte in a lister file.
std::size_t BlockOffset(const std::string& exe) {
  const std::string marker = "\x08\xF5QW\xF7PELM";
  return exe.find(marker);
}

struct Workbench {
  Workbench() {
    work = tmp.path() / "tools";
    fs::create_directories(work);
    fs::copy_file(PELMORA_PELM_EXE, work / "pelm");
    fs::copy_file(PELMORA_HUESMITH_EXE, work / "huesmith");
    original = ReadFile(work / "pelm");
  }
  TempDir tmp;
  fs::path work;
  std::string original;
  testsupport::Tmux tmux;
};

/// The SGR sequence in force where `name` first shows on a captured screen.
std::string ColourBefore(const std::string& screen, const std::string& name) {
  std::size_t at = screen.find(name);
  if (at == std::string::npos) return "<not shown>";
  std::size_t esc = screen.rfind("\x1b[", at);
  if (esc == std::string::npos) return "<plain>";
  return screen.substr(esc, screen.find('m', esc) - esc + 1);
}

/// Lists a folder holding "tool.exe" with the given lister and returns the
/// colour of that name.
std::string ListerColour(Workbench& s, const std::string& window, const fs::path& lister) {
  fs::path dir = s.tmp.path() / window;
  fs::create_directories(dir);
  std::ofstream(dir / "tool.exe") << "x";
  if (!s.tmux.Start(window, Script(s.tmp, window, dir, "'" + lister.string() + "'"))) return "<no tmux>";
  if (ExitCodeIn(dir) != "0\n") return "<lister failed>";
  // The listing justifies the name: "tool     exe".
  std::string screen = s.tmux.Capture(window, true);
  return ColourBefore(screen, "tool ");
}

class HuesmithTmux : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testsupport::HaveTmux()) GTEST_SKIP() << "tmux is not installed";
  }
};

TEST_F(HuesmithTmux, ABrighterFirstEntryIsSavedAndShowsInTheNextListing) {
  Workbench s;
  ASSERT_NE(BlockOffset(s.original), std::string::npos) << "the lister carries its colour block";
  // No argument: the tool edits the lister in its own folder.
  ASSERT_TRUE(s.tmux.Start("edit", Script(s.tmp, "edit", s.work, "./huesmith")));
  ASSERT_TRUE(s.tmux.WaitForText("edit", "Color Setup 1.3")) << s.tmux.Capture("edit");
  ASSERT_TRUE(s.tmux.WaitForText("edit", "Bright Red")) << s.tmux.Capture("edit");
  s.tmux.Keys("edit", "F2");
  ASSERT_TRUE(s.tmux.WaitForText("edit", "Brght Magenta")) << s.tmux.Capture("edit");
  s.tmux.Keys("edit", "F10");
  ASSERT_TRUE(s.tmux.WaitForText("edit", "New Colors saved to ")) << s.tmux.Capture("edit");
  s.tmux.Keys("edit", "Escape");
  EXPECT_EQ(ExitCodeIn(s.work), "0\n") << s.tmux.Capture("edit");

  // Exactly one byte differs: entry 1's colour, light red to light magenta.
  const std::string edited = ReadFile(s.work / "pelm");
  ASSERT_EQ(edited.size(), s.original.size());
  std::vector<std::size_t> differ;
  for (std::size_t i = 0; i < edited.size(); ++i)
    if (edited[i] != s.original[i]) differ.push_back(i);
  const std::size_t entry1Colour = BlockOffset(s.original) + 14 + 4;
  ASSERT_EQ(differ, std::vector<std::size_t>{entry1Colour});
  EXPECT_EQ(s.original[entry1Colour], 12);
  EXPECT_EQ(edited[entry1Colour], 13);

  // The copy lists .EXE files in the new colour, the build in the old one.
  EXPECT_EQ(ListerColour(s, "before", PELMORA_PELM_EXE), "\x1b[91m");
  EXPECT_EQ(ListerColour(s, "after", s.work / "pelm"), "\x1b[95m");
}

TEST_F(HuesmithTmux, LeavingWithoutAChangeKeepsTheFileByteIdentical) {
  Workbench s;
  ASSERT_TRUE(s.tmux.Start("look", Script(s.tmp, "look", s.work, "./huesmith ./pelm")));
  ASSERT_TRUE(s.tmux.WaitForText("look", "F10 Save")) << s.tmux.Capture("look");
  s.tmux.Keys("look", "Down Down Tab");
  s.tmux.Keys("look", "Escape");
  EXPECT_EQ(ExitCodeIn(s.work), "0\n") << s.tmux.Capture("look");
  // A question would have kept the tool waiting: it left at once.
  EXPECT_TRUE(ReadFile(s.work / "pelm") == s.original);
}

TEST_F(HuesmithTmux, SavingARunningListerFailsAndKeepsTheEditorAndTheChanges) {
  Workbench s;
  // The copy runs, held at a page stop, while its colours are edited.
  const fs::path many = s.tmp.path() / "many";
  fs::create_directories(many);
  for (int i = 0; i < 40; ++i) std::ofstream(many / ("f" + std::to_string(i) + ".txt")) << i;
  ASSERT_TRUE(s.tmux.Start("list", Script(s.tmp, "list", many, "'" + (s.work / "pelm").string() + "' /1")));
  ASSERT_TRUE(s.tmux.WaitForText("list", "Press any key to continue")) << s.tmux.Capture("list");

  ASSERT_TRUE(s.tmux.Start("edit", Script(s.tmp, "edit", s.work, "./huesmith ./pelm")));
  ASSERT_TRUE(s.tmux.Record("edit", s.tmp.path() / "raw"));
  ASSERT_TRUE(s.tmux.WaitForText("edit", "F10 Save")) << s.tmux.Capture("edit");
  s.tmux.Keys("edit", "Insert F2 F10");
  ASSERT_TRUE(s.tmux.WaitForText("edit", " Error writing to ./PELM (program running) ")) << s.tmux.Capture("edit");
  // Leaving with Y tries again, fails again and stays in the editor with
  // the change still there; leaving with N then ends with 1.
  s.tmux.Keys("edit", "Escape");
  ASSERT_TRUE(s.tmux.WaitForText("edit", " Save changes to ./PELM ? (Y/N) ")) << s.tmux.Capture("edit");
  s.tmux.Keys("edit", "y");
  ASSERT_TRUE(s.tmux.WaitForText("edit", " Error writing to ./PELM (program running) ")) << s.tmux.Capture("edit");
  EXPECT_NE(s.tmux.Capture("edit").find("Brght Magenta"), std::string::npos) << s.tmux.Capture("edit");
  s.tmux.Keys("edit", "Escape");
  ASSERT_TRUE(s.tmux.WaitForText("edit", " Save changes to ./PELM ? (Y/N) ")) << s.tmux.Capture("edit");
  s.tmux.Keys("edit", "n");
  EXPECT_EQ(ExitCodeIn(s.work), "1\n") << s.tmux.Capture("edit");
  EXPECT_TRUE(ReadFile(s.work / "pelm") == s.original) << "the running lister changed";
  // Ins changed the cursor's shape; the last shape sent is the terminal's
  // own (style 0), not a fixed block.
  const std::string raw = ReadFile(s.tmp.path() / "raw");
  const std::size_t last = raw.rfind(" q");
  ASSERT_NE(last, std::string::npos) << "no cursor shape was sent";
  EXPECT_EQ(raw.substr(raw.rfind("\x1b[", last), last + 2 - raw.rfind("\x1b[", last)), "\x1b[0 q");

  s.tmux.Keys("list", "Escape");
  EXPECT_EQ(ExitCodeIn(many), "0\n") << s.tmux.Capture("list");
}

}  // namespace
