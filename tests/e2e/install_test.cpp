// Installation: `cmake --install` into a fresh prefix puts the three
// programs, stripped, in its bin folder and their manual pages in
// share/man/man1, the installed programs run from there, the colour editor
// finds the lister installed beside it (its colour table survives the
// strip), and every page renders without a warning.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace fs = std::filesystem;
using testsupport::ProcessResult;
using testsupport::RunProcess;
using testsupport::TempDir;

namespace {

const char* const kPrograms[] = {"pelm", "huesmith", "shellfix"};

/// The executable the build made for a program.
fs::path BuiltExecutable(const std::string& program) {
  if (program == "pelm") return PELMORA_PELM_EXE;
  if (program == "huesmith") return PELMORA_HUESMITH_EXE;
  return PELMORA_SHELLFIX_EXE;
}

/// The first executable of that name in a folder of PATH; empty when none.
std::string FindOnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  if (path == nullptr) return {};
  std::stringstream folders(path);
  std::string folder;
  while (std::getline(folders, folder, ':')) {
    if (folder.empty()) continue;
    fs::path candidate = fs::path(folder) / name;
    if (access(candidate.c_str(), X_OK) == 0 && fs::is_regular_file(candidate)) {
      return candidate.string();
    }
  }
  return {};
}

std::string FindCmake() {
  std::ifstream cache(fs::path(PELMORA_BINARY_DIR) / "CMakeCache.txt");
  const std::string key = "CMAKE_COMMAND:INTERNAL=";
  for (std::string line; std::getline(cache, line);) {
    if (line.rfind(key, 0) == 0) return line.substr(key.size());
  }
  return FindOnPath("cmake");
}

/// The lines of a text, each without its line end and trailing blanks.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::stringstream in(text);
  for (std::string line; std::getline(in, line);) {
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

bool HasLine(const std::string& text, const std::string& wanted) {
  auto lines = Lines(text);
  return std::find(lines.begin(), lines.end(), wanted) != lines.end();
}

/// An environment in which every drive letter is the default one, C=/, so
/// that host paths such as the install prefix are reachable.
std::map<std::string, std::string> PlainEnvironment() {
  return {{"PELMORA_DRIVES", "\x01unset"}, {"PELM", "\x01unset"},
          {"HUESMITH", "\x01unset"},      {"SHELLFIX", "\x01unset"},
          {"NO_COLOR", "\x01unset"}};
}

class InstallTest : public ::testing::Test {
 protected:
  // One installation serves every test of the suite.
  static void SetUpTestSuite() {
    prefix_ = std::make_unique<TempDir>();
    const std::string cmake = FindCmake();
    ASSERT_FALSE(cmake.empty()) << "no cmake to install with";
    install_ = RunProcess(cmake,
                          {"--install", PELMORA_BINARY_DIR, "--prefix", prefix_->path().string()},
                          prefix_->path(), {}, {}, 120);
  }
  static void TearDownTestSuite() { prefix_.reset(); }

  void SetUp() override {
    ASSERT_EQ(install_.exitCode, 0) << install_.out << install_.err;
  }

  static fs::path Bin() { return prefix_->path() / "bin"; }
  static fs::path Man1() { return prefix_->path() / "share" / "man" / "man1"; }

  static std::unique_ptr<TempDir> prefix_;
  static ProcessResult install_;
};

std::unique_ptr<TempDir> InstallTest::prefix_;
ProcessResult InstallTest::install_;

TEST_F(InstallTest, PutsExactlyTheProgramsAndTheirPagesInPlace) {
  std::set<std::string> binaries, pages;
  for (const auto& e : fs::directory_iterator(Bin())) binaries.insert(e.path().filename());
  for (const auto& e : fs::directory_iterator(Man1())) pages.insert(e.path().filename());

  std::set<std::string> wantedBinaries, wantedPages;
  for (const char* p : kPrograms) {
    wantedBinaries.insert(p);
    wantedPages.insert(std::string(p) + ".1");
  }
  EXPECT_EQ(binaries, wantedBinaries);
  EXPECT_EQ(pages, wantedPages);

  for (const char* p : kPrograms) {
    EXPECT_EQ(access((Bin() / p).c_str(), X_OK), 0) << p << " is not executable";
    // The installed program is the built one stripped: no symbol table and
    // no debugging data (their section names are gone with them), smaller.
    const std::string installed = testsupport::ReadFile(Bin() / p);
    const std::string built = testsupport::ReadFile(BuiltExecutable(p));
    EXPECT_EQ(installed.find(".symtab"), std::string::npos) << p << " keeps its symbols";
    EXPECT_EQ(installed.find(".debug_info"), std::string::npos) << p << " keeps its debugging data";
    EXPECT_LT(installed.size(), built.size()) << p;
  }
}

struct HelpCase {
  const char* program;
  const char* word;       // the help request
  const char* usageLine;  // a line the help text holds
};

void PrintTo(const HelpCase& c, std::ostream* os) { *os << c.program << ' ' << c.word; }

class InstalledHelpTest : public InstallTest, public ::testing::WithParamInterface<HelpCase> {};

TEST_P(InstalledHelpTest, AnswersTheHelpRequestFromThePrefix) {
  const HelpCase& c = GetParam();
  ProcessResult r = RunProcess((Bin() / c.program).string(), {c.word}, prefix_->path(),
                               PlainEnvironment());
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_TRUE(HasLine(r.out, c.usageLine)) << "help text of " << c.program << ":\n" << r.out;
}

INSTANTIATE_TEST_SUITE_P(
    InstalledPrograms, InstalledHelpTest,
    ::testing::Values(
        HelpCase{"pelm", "/?", "Usage: PELM [options] [path] [wildcard | extended wildcard]"},
        HelpCase{"pelm", "-?", "Usage: PELM [options] [path] [wildcard | extended wildcard]"},
        HelpCase{"huesmith", "/?", "  Usage:  HUESMITH [exe-file]"},
        HelpCase{"shellfix", "/?", "   Usage:  SHELLFIX [/U] [command file] [pelm executable]"}),
    [](const auto& testInfo) {
      const HelpCase& c = testInfo.param;
      return std::string(c.program) + (c.word[0] == '/' ? "Slash" : "Hyphen");
    });

TEST_F(InstallTest, InstalledListerListsTheBinFolder) {
  // A bare listing of the folder it was installed to: every program under
  // its DOS name, nothing else.
  ProcessResult r = RunProcess((Bin() / "pelm").string(), {"/B"}, Bin(), PlainEnvironment());
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  std::set<std::string> listed;
  for (const std::string& line : Lines(r.out)) {
    if (!line.empty()) listed.insert(line);
  }
  std::set<std::string> wanted;
  for (const char* p : kPrograms) {
    std::string upper(p);
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char ch) { return static_cast<char>(std::toupper(ch)); });
    wanted.insert(upper);
  }
  EXPECT_EQ(listed, wanted) << r.out;
}

TEST_F(InstallTest, InstalledColourEditorFindsTheListerBesideIt) {
  // With no argument the editor loads the colour table of the lister in its
  // own folder; Esc with nothing changed leaves at once, without a question.
  // Were the lister missing or without its table, the run would end with
  // exit code 1 and an error line instead.
  const fs::path lister = Bin() / "pelm";
  const auto before = testsupport::ReadFile(lister);
  ProcessResult r = RunProcess((Bin() / "huesmith").string(), {}, prefix_->path(),
                               PlainEnvironment(), "\x1b");
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_EQ((r.out + r.err).find("Error:"), std::string::npos) << r.out << r.err;
  EXPECT_TRUE(testsupport::ReadFile(lister) == before) << "the lister changed without a save";
}

class ManualPageTest : public InstallTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(ManualPageTest, RendersWithoutWarnings) {
  const std::string man = FindOnPath("man");
  if (man.empty()) GTEST_SKIP() << "man is not installed";
  const std::string program = GetParam();
  const fs::path page = Man1() / (program + ".1");
  ASSERT_TRUE(fs::exists(page));

  ProcessResult r = RunProcess(man, {"--warnings", "-l", page.string()}, prefix_->path(),
                               {{"MANWIDTH", "80"}, {"MANPAGER", "cat"}, {"PAGER", "cat"},
                                {"MANROFFOPT", "\x01unset"}});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "") << "warnings while rendering " << page;

  // The page is the program's own: its header names it, its NAME section
  // starts with it, and it says how the program is called.
  std::string upper = program;
  std::transform(upper.begin(), upper.end(), upper.begin(),
                 [](unsigned char ch) { return static_cast<char>(std::toupper(ch)); });
  const auto lines = Lines(r.out);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front().rfind(upper + "(1)", 0), 0u) << lines.front();
  auto name = std::find(lines.begin(), lines.end(), "NAME");
  ASSERT_NE(name, lines.end());
  ASSERT_NE(name + 1, lines.end());
  EXPECT_NE((name + 1)->find(program + " - "), std::string::npos) << *(name + 1);
  for (const char* section : {"SYNOPSIS", "DESCRIPTION", "ENVIRONMENT", "EXIT STATUS"}) {
    EXPECT_NE(std::find(lines.begin(), lines.end(), section), lines.end())
        << page << " has no " << section << " section";
  }
}

INSTANTIATE_TEST_SUITE_P(InstalledPages, ManualPageTest, ::testing::ValuesIn(kPrograms),
                         [](const auto& testInfo) { return std::string(testInfo.param); });

}  // namespace
