// pelm run as a real process without a terminal: the help screen, the
// invalid switch, the PELM environment words and the exit codes.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "support/help_text.h"
#include "support/test_support.h"

namespace {

using testsupport::ProcessResult;
using testsupport::RunProcess;
using testsupport::TempDir;

using testsupport::kHelpBody;

// Lines of the output, line ends (CR LF or LF) taken off.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  for (char c : text) {
    if (c == '\r') continue;
    if (c == '\n') {
      lines.push_back(line);
      line.clear();
    } else {
      line += c;
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

// The names of a bare listing: its lines without trailing blanks, empty
// lines left out.
std::vector<std::string> BareNames(const std::string& text) {
  std::vector<std::string> names;
  for (std::string line : Lines(text)) {
    while (!line.empty() && line.back() == ' ') line.pop_back();
    if (!line.empty()) names.push_back(line);
  }
  return names;
}

class Cli : public ::testing::Test {
 protected:
  Cli() {
    dir.Write("alpha.txt", "aaaa");
    dir.Write("Beta.C", "bb");
    dir.Write("sub/inner.h", "i");
  }

  ProcessResult Pelm(const std::vector<std::string>& args, const std::string& pelmEnv = "\x01unset") {
    std::map<std::string, std::string> env = {
        {"PELMORA_DRIVES", "C=" + dir.path().string()},
        {"PELM", pelmEnv},
        {"COLUMNS", "\x01unset"},
        {"LINES", "\x01unset"},
    };
    return RunProcess(PELMORA_PELM_EXE, args, dir.path(), env);
  }

  TempDir dir;
};

void ExpectHelp(const std::vector<std::string>& lines, std::size_t count) {
  ASSERT_EQ(lines.size(), count);
  EXPECT_EQ(lines[0], "");
  EXPECT_NE(lines[1].find("Pelmora 10.1"), std::string::npos);
  EXPECT_EQ(lines[3], "");
  for (std::size_t k = 0; k < std::size(kHelpBody); ++k) EXPECT_EQ(lines[4 + k], kHelpBody[k]) << k;
}

TEST_F(Cli, HelpRequestExitsWithZero) {
  const std::vector<std::vector<std::string>> commandLines = {
      {"/?"}, {"-?"}, {"/W", "/?"}, {"/Q", "/?"}, {"sub", "/R", "-?"},
  };
  for (const auto& args : commandLines) {
    SCOPED_TRACE(args.front());
    const ProcessResult r = Pelm(args, "/K");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    const std::vector<std::string> lines = Lines(r.out);
    ExpectHelp(lines, 5 + std::size(kHelpBody));
    EXPECT_EQ(lines[4 + std::size(kHelpBody)], "");
    EXPECT_EQ(r.out.find("inner"), std::string::npos);
  }
}

TEST_F(Cli, InvalidSwitchExitsWithOne) {
  struct Case {
    std::vector<std::string> args;
    const char* env;
    const char* message;
  };
  const Case cases[] = {
      {{"/Q"}, "\x01unset", "  Invalid option: Q"},
      {{"/P?"}, "\x01unset", "  Invalid option: ?"},
      {{"/w/q"}, "\x01unset", "  Invalid option: q"},
      {{}, "/B /G", "  Invalid option: G"},
      {{"/B"}, "/-P  /K", "  Invalid option: K"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    const ProcessResult r = Pelm(c.args, c.env);
    EXPECT_EQ(r.exitCode, 1) << r.err;
    // The help goes to the output, the error line that ends the run to
    // standard error.
    const std::vector<std::string> lines = Lines(r.out);
    ExpectHelp(lines, 5 + std::size(kHelpBody));
    EXPECT_EQ(lines[4 + std::size(kHelpBody)], "");
    EXPECT_EQ(r.err, std::string(c.message) + "\n");
  }
}

TEST_F(Cli, EnvironmentWordsComeBeforeTheCommandLine) {
  // A bare listing from the environment (two blanks between the words).
  ProcessResult r = Pelm({"/R", "/ON"}, "/B  /-J");
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_EQ(BareNames(r.out), (std::vector<std::string>{"ALPHA.TXT", "BETA.C", "SUB"}));

  // The command line turns bare off again: header and summary come back.
  r = Pelm({"/R", "/-B", "/C"}, "/B");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find(" Directory of C:\\*.*"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("ALPHA"), std::string::npos);

  // A path word from the environment, replaced by one on the command line.
  r = Pelm({"/R", "/B", "/-J"}, "*.TXT");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(BareNames(r.out), (std::vector<std::string>{"ALPHA.TXT"}));
  r = Pelm({"/R", "/B", "/-J", "sub"}, "*.TXT");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(BareNames(r.out), (std::vector<std::string>{"INNER.H"}));
}

TEST_F(Cli, ExtendedWildcardsAndEmptyResults) {
  ProcessResult r = Pelm({"/R", "/B", "/-J", "[a-b]*.[^t]*"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(BareNames(r.out), (std::vector<std::string>{"BETA.C"}));

  r = Pelm({"/R", "/-P", "*.zzz"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("No files matching C:\\*.ZZZ"), std::string::npos) << r.out;
}

// A word whose last name holds '*' or '?' is a pattern even where a host
// folder bears that very name (no DOS name holds either); a folder whose
// host name holds '[' is still found by that name.
TEST_F(Cli, WildcardWordsArePatternsNotHostNames) {
  dir.Write("*.c/inside.txt", "x");
  dir.Write("data[1]/deeper.txt", "y");
  ProcessResult r = Pelm({"/R", "/B", "/-J", "/-P", "*.c"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  std::vector<std::string> names = BareNames(r.out);
  EXPECT_NE(std::find(names.begin(), names.end(), "BETA.C"), names.end()) << r.out;
  EXPECT_EQ(r.out.find("INSIDE"), std::string::npos) << r.out;

  r = Pelm({"/R", "/B", "/-J", "/-P", "data[1]"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(BareNames(r.out), (std::vector<std::string>{"DEEPER.TXT"})) << r.out;
}

}  // namespace
