// Hostile data never drives the terminal: host file names, a description
// file, archive member names and comments holding escape sequences,
// carriage returns, DEL and bytes above 127 are listed by the real pelm,
// both to standard output and on a terminal (tmux), without a control
// sequence of theirs reaching it. And huesmith, which runs on the
// terminal's alternate screen, leaves the terminal as found when it ends
// by Ctrl-C, by SIGTERM or through a fatal error.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "support/test_support.h"
#include "support/tmux.h"

namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::TempDir;

namespace {

// --- Hostile data ---------------------------------------------------------------

// Escape sequences that would clear the screen, colour it, or set the
// window title if they reached a terminal; each must show as text.
const std::string kClear = "\x1b[2Jclr";
const std::string kRed = "\x1b[31mred";
const std::string kTitle = "\x1b]0;PWNED\x07";
const std::vector<std::string> kPayloads = {"[2Jclr", "[31mred", "]0;PWNED"};

void Put16(std::string& s, unsigned v) {
  s += static_cast<char>(v & 0xFF);
  s += static_cast<char>((v >> 8) & 0xFF);
}
void Put32(std::string& s, std::uint32_t v) {
  Put16(s, v & 0xFFFF);
  Put16(s, v >> 16);
}

/// A ZIP archive of central directory headers only: member names and
/// member comments as given.
std::string Zip(const std::vector<std::pair<std::string, std::string>>& members) {
  std::string cd;
  for (const auto& [name, comment] : members) {
    cd += "PK\x01\x02";
    Put16(cd, 20);
    Put16(cd, 20);
    Put16(cd, 0);
    Put16(cd, 8);
    Put32(cd, 0x2B6F0000);  // 15 Nov 2001, 00:00
    Put32(cd, 0x1234ABCD);
    Put32(cd, 300);
    Put32(cd, 1000);
    Put16(cd, static_cast<unsigned>(name.size()));
    Put16(cd, 0);
    Put16(cd, static_cast<unsigned>(comment.size()));
    cd += std::string(8, '\0');
    cd += '\x20';  // archive bit
    cd += std::string(3, '\0');
    Put32(cd, 0);
    cd += name + comment;
  }
  std::string end = "PK\x05\x06" + std::string(12, '\0');
  Put32(end, 0);
  Put16(end, 0);
  return cd + end;
}

/// An LZH archive of one level-0 header with the given stored name.
std::string Lzh(const std::string& name) {
  std::string h = "-lh0-";
  Put32(h, 10);
  Put32(h, 10);
  Put32(h, 0x2B6F0000);
  h += '\x20';
  h += '\0';
  h += static_cast<char>(name.size());
  h += name;
  Put16(h, 0);
  unsigned sum = 0;
  for (char c : h) sum += static_cast<unsigned char>(c);
  std::string out;
  out += static_cast<char>(h.size());
  out += static_cast<char>(sum & 0xFF);
  return out + h + std::string(10, 'x') + '\0';
}

/// Fills a folder with hostile host names, a hostile DESCRIPT.ION and two
/// hostile archives.
void MakeHostileFolder(const fs::path& dir) {
  auto write = [&](const std::string& name, const std::string& data) {
    std::ofstream(dir / name, std::ios::binary) << data;
    ASSERT_TRUE(fs::exists(dir / name)) << name;
  };
  for (const std::string& name :
       {kClear + ".txt", "t" + kTitle + ".doc", std::string("cr\rname.txt"), std::string("nl\nname.txt"),
        std::string("caf\xC3\xA9.txt"), std::string("\xE9t\xE9.dat"), std::string("\x9b" "31m.c"),
        std::string("del\x7f.x")}) {
    write(name, "x");
  }
  write("plain.txt", "plain");
  write("DESCRIPT.ION", "plain.txt " + kRed + " \x9b" "2J " + kTitle + "\r\n" + "hostile.zip " + kClear +
                            " a\rb\r\n");
  write("hostile.zip", Zip({{kClear + ".txt", kRed + "\x9b" "1m"},
                            {"dir/" + kTitle + ".txt", "line\r\nfeed " + kTitle},
                            {"c\rr\x7f.txt", "\xC2\x9b" "2J"},
                            {"hi\xE9\x9b.txt", ""}}));
  write("hostile.lzh", Lzh(kRed + ".c"));
}

/// The code points of UTF-8 text; false when it is not valid UTF-8 (a
/// stray byte above 127 could act as an 8-bit control).
bool DecodeUtf8(const std::string& text, std::vector<char32_t>& out) {
  for (std::size_t i = 0; i < text.size();) {
    const auto b = static_cast<unsigned char>(text[i]);
    const std::size_t extra = b < 0x80 ? 0 : (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : (b >> 3) == 30 ? 3 : 4;
    if (extra == 4 || i + extra >= text.size()) return false;
    char32_t c = extra == 0 ? b : (b & (0x3F >> extra));
    for (std::size_t k = 1; k <= extra; ++k) {
      const auto n = static_cast<unsigned char>(text[i + k]);
      if ((n >> 6) != 2) return false;
      c = (c << 6) | (n & 0x3F);
    }
    out.push_back(c);
    i += 1 + extra;
  }
  return true;
}

/// Empty when the text holds no control character but line ends (CR only
/// right before LF); otherwise what is wrong.
std::string ControlFaults(const std::string& text) {
  std::vector<char32_t> points;
  if (!DecodeUtf8(text, points)) return "not valid UTF-8";
  for (std::size_t i = 0; i < points.size(); ++i) {
    const char32_t c = points[i];
    if (c == '\n' || (c == '\r' && i + 1 < points.size() && points[i + 1] == '\n')) continue;
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) {
      return "control character " + std::to_string(static_cast<unsigned>(c)) + " at " + std::to_string(i);
    }
  }
  return {};
}

TEST(TerminalSafety, HostileNamesAndCommentsReachStandardOutputAsText) {
  TempDir dir;
  MakeHostileFolder(dir.path());
  const std::map<std::string, std::string> env = {{"PELMORA_DRIVES", "D=" + dir.path().string() + "|EV\x1b[2JIL"},
                                                   {"PELM", "\x01unset"},
                                                   {"COLUMNS", "80"},
                                                   {"LINES", "25"}};
  const std::vector<std::vector<std::string>> runs = {
      {"/R", "/Z", "/D", "/1"}, {"/R", "/Z", "/1", "/T"}, {"/R", "/Z"}, {"/R", "/Z", "/F"}, {"/R", "/Z", "/B"}};
  for (std::vector<std::string> args : runs) {
    std::string shown;
    for (const std::string& a : args) shown += a + " ";
    SCOPED_TRACE(shown);
    args.push_back("D:\\*.*");
    const testsupport::ProcessResult r = testsupport::RunProcess(PELMORA_PELM_EXE, args, dir.path(), env);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(ControlFaults(r.out), "") << r.out;
    EXPECT_EQ(ControlFaults(r.err), "") << r.err;
    // The data was listed, not dropped: the archives' members show.
    EXPECT_NE(r.out.find("[2J"), std::string::npos) << r.out;
    if (shown == "/R /Z /D /1 ") {
      for (const std::string& payload : kPayloads) EXPECT_NE(r.out.find(payload), std::string::npos) << payload;
    }
  }
}

// --- On a terminal ----------------------------------------------------------------


class TerminalSafetyTmux : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testsupport::HaveTmux()) GTEST_SKIP() << "tmux is not installed";
    work = tmp.path() / "work";
    fs::create_directories(work);
  }

  /// Runs `command` in `work` once the file "go" exists, between two
  /// readings of the terminal modes, after a line the run must not erase.
  void Run(const std::string& command) {
    const fs::path script = tmp.Write(
        "run.sh", "cd '" + work.string() + "' || exit 1\n"
                  "export TERM=xterm-256color\n"
                  "unset NO_COLOR PELMORA_DRIVES PELM HUESMITH COLUMNS LINES\n"
                  // Ctrl-C is for the program: the shell lives on to note its exit code.
                  "trap : INT\n"
                  "while [ ! -f go ]; do sleep 0.05; done\n"
                  "echo BEFORE-RUN\nstty -g > before\n" +
                      command + "\necho $? > rc.tmp\nstty -g > after\nprintf 'MARK\\n'\nmv rc.tmp rc\nsleep 120\n");
    ASSERT_TRUE(term.Start("w", script));
    ASSERT_TRUE(term.Record("w", tmp.path() / "raw"));
    tmp.Write("work/go", "");
  }

  std::string ExitCode() {
    std::string rc;
    testsupport::Tmux::WaitUntil([&] {
      rc = fs::exists(work / "rc") ? ReadFile(work / "rc") : "";
      return !rc.empty() && rc.back() == '\n';
    });
    return rc;
  }

  /// Terminal modes as before, main screen, cursor visible, no colour left
  /// on, the line before the run still there, the window title untouched.
  void ExpectTerminalAsFound() {
    ASSERT_TRUE(term.WaitForText("w", "MARK")) << term.Capture("w");
    const std::string before = ReadFile(work / "before"), after = ReadFile(work / "after");
    EXPECT_FALSE(before.empty());
    EXPECT_EQ(before, after) << "terminal modes changed";
    EXPECT_EQ(term.Format("w", "#{alternate_on} #{cursor_flag}"), "0 1") << "alternate screen on, or cursor hidden";
    const std::string screen = term.Capture("w", true);
    const std::size_t mark = screen.find("MARK");
    ASSERT_NE(mark, std::string::npos);
    const std::size_t sgr = screen.rfind("\x1b[", mark);
    if (sgr != std::string::npos) {
      const std::string last = screen.substr(sgr, screen.find('m', sgr) + 1 - sgr);
      EXPECT_TRUE(last == "\x1b[0m" || last == "\x1b[m" || last == "\x1b[39m" || last == "\x1b[49m")
          << "colours left on: " << last.substr(1);
    }
    EXPECT_NE(term.Capture("w", false, true).find("BEFORE-RUN"), std::string::npos) << "the screen was cleared";
    EXPECT_EQ(term.Format("w", "#{pane_title}").find("PWNED"), std::string::npos);
  }

  TempDir tmp;
  fs::path work;
  testsupport::Tmux term{"pelm-safety"};
};

/// Empty when every escape sequence in what was sent to the terminal is
/// one the console itself uses (colours, cursor moves and shape, screen
/// modes, the title saved and restored around the alternate screen), and no other control character but line ends, tabs and
/// backspaces was sent; otherwise the first fault.
std::string ForeignSequences(const std::string& raw) {
  for (std::size_t i = 0; i < raw.size(); ++i) {
    const auto c = static_cast<unsigned char>(raw[i]);
    if (c == 0x1B) {
      if (i + 1 < raw.size() && raw[i + 1] == '[') {
        std::size_t k = i + 2;
        while (k < raw.size() && (std::isdigit(static_cast<unsigned char>(raw[k])) || raw[k] == ';' ||
                                  raw[k] == '?' || raw[k] == ' '))
          ++k;
        if (k >= raw.size() || std::string("mHABCDGJKhlqt").find(raw[k]) == std::string::npos)
          return "CSI ending in " + raw.substr(k, 1) + " at " + std::to_string(i);
        i = k;
        continue;
      }
      if (i + 2 < raw.size() && raw[i + 1] == '(' && raw[i + 2] == 'B') {
        i += 2;
        continue;
      }
      if (i + 1 < raw.size() && (raw[i + 1] == '7' || raw[i + 1] == '8' || raw[i + 1] == '=' || raw[i + 1] == '>')) {
        ++i;
        continue;
      }
      return "escape sequence " + raw.substr(i + 1, 8) + " at " + std::to_string(i);
    }
    if ((c < 0x20 && c != '\r' && c != '\n' && c != '\b' && c != '\t') || c == 0x7F)
      return "control character " + std::to_string(c) + " at " + std::to_string(i);
  }
  std::vector<char32_t> points;
  if (!DecodeUtf8(raw, points)) return "not valid UTF-8";
  for (char32_t p : points) {
    if (p >= 0x80 && p <= 0x9F) return "C1 control " + std::to_string(static_cast<unsigned>(p));
  }
  return {};
}

TEST_F(TerminalSafetyTmux, HostileListingSendsNoSequenceOfItsOwn) {
  MakeHostileFolder(work);
  Run("'" + std::string(PELMORA_PELM_EXE) + "' /Z /D /1 /-P");
  EXPECT_EQ(ExitCode(), "0\n") << term.Capture("w");
  ExpectTerminalAsFound();

  const std::string raw = ReadFile(tmp.path() / "raw");
  EXPECT_EQ(ForeignSequences(raw), "");
  for (const std::string& payload : kPayloads) {
    std::size_t shown = 0;
    for (std::size_t at = raw.find(payload); at != std::string::npos; at = raw.find(payload, at + 1), ++shown) {
      EXPECT_TRUE(at == 0 || raw[at - 1] != '\x1b') << payload << " reached the terminal as a sequence";
    }
    EXPECT_GT(shown, 0u) << payload << " was not listed";
  }
  EXPECT_EQ(raw.find("c\rr"), std::string::npos) << "a carriage return from a member name";
}

// --- huesmith leaving the alternate screen ------------------------------------------

class HuesmithExit : public TerminalSafetyTmux, public ::testing::WithParamInterface<const char*> {};

TEST_P(HuesmithExit, LeavesTheTerminalAsFound) {
  const std::string way = GetParam();
  fs::copy_file(PELMORA_PELM_EXE, work / "pelm");
  fs::copy_file(PELMORA_HUESMITH_EXE, work / "huesmith");
  // Another lister whose table holds an entry longer than 3 characters.
  std::string corrupt = ReadFile(work / "pelm");
  const std::size_t block = corrupt.find("\x08\xF5QW\xF7PELM");
  ASSERT_NE(block, std::string::npos);
  corrupt[block + 14 + 5 * 7] = '\x04';
  tmp.Write("work/bad.exe", corrupt);
  const std::string original = ReadFile(work / "pelm");

  Run("sh -c 'echo $$ > pid; exec ./huesmith ./pelm'");
  ASSERT_TRUE(term.WaitForText("w", "F10 Save")) << term.Capture("w");
  EXPECT_EQ(term.Format("w", "#{alternate_on}"), "1");
  ASSERT_TRUE(term.Keys("w", "F2"));  // a change, never saved
  std::string expected;
  if (way == "CtrlC") {
    ASSERT_TRUE(term.Keys("w", "C-c"));
    expected = "255\n";
  } else if (way == "SIGTERM") {
    const int pid = std::atoi(ReadFile(work / "pid").c_str());
    ASSERT_GT(pid, 1);
    ASSERT_EQ(kill(pid, SIGTERM), 0);
    expected = std::to_string(128 + SIGTERM) + "\n";
  } else {
    ASSERT_TRUE(term.Keys("w", "F5"));
    ASSERT_TRUE(term.WaitForText("w", "Enter file to LOAD")) << term.Capture("w");
    ASSERT_TRUE(term.Keys("w", "bad.exe Enter"));
    expected = "1\n";
  }
  EXPECT_EQ(ExitCode(), expected) << term.Capture("w");
  ExpectTerminalAsFound();
  if (way == "Fatal") {
    EXPECT_NE(term.Capture("w").find("Error:  BAD.EXE  corrupt!"), std::string::npos) << term.Capture("w");
  }
  EXPECT_TRUE(ReadFile(work / "pelm") == original) << "the lister changed";
  EXPECT_EQ(ForeignSequences(ReadFile(tmp.path() / "raw")), "");
}

INSTANTIATE_TEST_SUITE_P(Ways, HuesmithExit, ::testing::Values("CtrlC", "SIGTERM", "Fatal"));

}  // namespace
