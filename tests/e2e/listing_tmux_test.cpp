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

namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::TempDir;

namespace {

class Terminal {
 public:
  Terminal() : socket_("pelm-listing-" + std::to_string(std::random_device{}())) {}
  ~Terminal() { Command("kill-server"); }
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  bool Start(const fs::path& script) {
    return Command("new-session -d -x 80 -y 25 -s w 'sh " + script.string() + "'") == 0;
  }
  bool Keys(const std::string& keys) { return Command("send-keys -t w " + keys) == 0; }
  std::string Capture(bool escapes = false) {
    const std::string cmd = Base() + "capture-pane -p " + (escapes ? "-e " : "") + "-t w 2>/dev/null";
    std::string out;
    if (FILE* p = popen(cmd.c_str(), "r")) {
      char buf[4096];
      std::size_t n;
      while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
      pclose(p);
    }
    return out;
  }
  bool WaitForText(const std::string& text) {
    return WaitUntil([&] { return Capture().find(text) != std::string::npos; });
  }
  static bool WaitUntil(const std::function<bool()>& done) {
    // Generous: the machine may be busy; nothing here measures speed.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < giveUp) {
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return done();
  }

 private:
  std::string Base() const { return "tmux -L " + socket_ + " -f /dev/null "; }
  int Command(const std::string& args) { return std::system((Base() + args + " >/dev/null 2>&1").c_str()); }
  std::string socket_;
};

// Runs pelm with `args` in `dir` and notes its exit code in dir/rc.
fs::path Script(const TempDir& tmp, const fs::path& dir, const std::string& args) {
  return tmp.Write("run.sh", "cd '" + dir.string() + "' || exit 1\n"
                             "export TERM=xterm-256color\n"
                             "unset NO_COLOR PELMORA_DRIVES PELM COLUMNS LINES\n'" +
                                 std::string(PELMORA_PELM_EXE) + "' " + args + "\necho $? > '" +
                                 (dir / "rc").string() + "'\nsleep 120\n");
}

std::string ExitCode(const fs::path& dir) {
  std::string rc;
  Terminal::WaitUntil([&] {
    rc = fs::exists(dir / "rc") ? ReadFile(dir / "rc") : "";
    return !rc.empty() && rc.back() == '\n';
  });
  return rc;
}

// Colours of a cell as the terminal holds them, in ANSI numbering (1 red,
// 4 blue, 9 bright red ...); -1 is the terminal's default.
struct Colours {
  int fg = -1, bg = -1;
  bool bold = false;
};

// The colours in force where `text` first shows in a capture with escapes.
bool ColoursAt(const std::string& screen, const std::string& text, Colours& found) {
  Colours now;
  std::size_t i = 0;
  while (i < screen.size()) {
    if (screen.compare(i, text.size(), text) == 0) {
      found = now;
      return true;
    }
    if (screen[i] == '\x1b' && i + 1 < screen.size() && screen[i + 1] == '[') {
      const std::size_t end = screen.find('m', i);
      if (end == std::string::npos) break;
      std::vector<int> codes;
      std::string number;
      for (std::size_t k = i + 2; k <= end; ++k) {
        if (screen[k] == ';' || screen[k] == 'm') {
          codes.push_back(number.empty() ? 0 : std::stoi(number));
          number.clear();
        } else {
          number += screen[k];
        }
      }
      for (std::size_t k = 0; k < codes.size(); ++k) {
        const int c = codes[k];
        if (c == 0) now = Colours{};
        else if (c == 1) now.bold = true;
        else if (c == 22) now.bold = false;
        else if (c >= 30 && c <= 37) now.fg = c - 30;
        else if (c == 39) now.fg = -1;
        else if (c >= 40 && c <= 47) now.bg = c - 40;
        else if (c == 49) now.bg = -1;
        else if (c >= 90 && c <= 97) now.fg = c - 90 + 8;
        else if (c >= 100 && c <= 107) now.bg = c - 100 + 8;
        else if ((c == 38 || c == 48) && k + 2 < codes.size() && codes[k + 1] == 5) {
          (c == 38 ? now.fg : now.bg) = codes[k + 2];
          k += 2;
        }
      }
      i = end + 1;
      continue;
    }
    ++i;
  }
  return false;
}

bool BrightRed(const Colours& c) { return c.fg == 9 || (c.fg == 1 && c.bold); }

class ListingTerminal : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testsupport::HaveTmux()) GTEST_SKIP() << "tmux is not installed";
    work = tmp.path() / "work";
    fs::create_directories(work / "sub");
  }
  TempDir tmp;
  fs::path work;
  Terminal term;
};

TEST_F(ListingTerminal, ColoursReachTheTerminal) {
  tmp.Write("work/prog.exe", std::string(300, 'p'));
  tmp.Write("work/notes.txt", "n");
  ASSERT_TRUE(term.Start(Script(tmp, work, "/1 /N /-P")));
  ASSERT_EQ(ExitCode(work), "0\n") << term.Capture();
  ASSERT_TRUE(term.WaitForText(") free"));
  const std::string screen = term.Capture(true);
  Colours program, folder, size, notes;
  ASSERT_TRUE(ColoursAt(screen, "prog     exe", program)) << screen;
  EXPECT_TRUE(BrightRed(program)) << program.fg;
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

TEST_F(ListingTerminal, PageStopWaitsForAKey) {
  for (int i = 0; i < 40; ++i) tmp.Write("work/f" + std::to_string(i) + ".dat", "x");
  ASSERT_TRUE(term.Start(Script(tmp, work, "/1 /N /P")));
  ASSERT_TRUE(term.WaitForText("Press any key to continue")) << term.Capture();
  // Stopped: the rest of the listing and the summary are not there, and
  // the program has not ended.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(term.Capture().find(") free"), std::string::npos) << term.Capture();
  EXPECT_FALSE(fs::exists(work / "rc"));
  Colours prompt;
  ASSERT_TRUE(ColoursAt(term.Capture(true), "Press any key", prompt));
  EXPECT_EQ(prompt.fg, 0);
  EXPECT_EQ(prompt.bg, 7);

  ASSERT_TRUE(term.Keys("Space"));
  ASSERT_TRUE(term.WaitForText(") free")) << term.Capture();
  EXPECT_EQ(ExitCode(work), "0\n");
}

TEST_F(ListingTerminal, EscAtAPageStopEndsTheRun) {
  for (int i = 0; i < 40; ++i) tmp.Write("work/f" + std::to_string(i) + ".dat", "x");
  ASSERT_TRUE(term.Start(Script(tmp, work, "/1 /N /P")));
  ASSERT_TRUE(term.WaitForText("Press any key to continue")) << term.Capture();
  ASSERT_TRUE(term.Keys("Escape"));
  EXPECT_EQ(ExitCode(work), "0\n");
  EXPECT_EQ(term.Capture().find(") free"), std::string::npos) << term.Capture();
}

}  // namespace
