// The lister program itself with /Z on folders holding the fixture
// archives: the member rows, the messages, the summary's count, and output
// that carries no control sequence.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "archive_bench.h"
#include "support/test_support.h"

namespace archivetest {
namespace {

namespace fs = std::filesystem;
using testsupport::RunProcess;
using testsupport::TempDir;

struct PelmRun {
  int code;
  std::string out;
  std::vector<std::string> lines;
};

/// Copies a fixture folder into a fresh folder mapped as drive C: and runs
/// pelm on it with the given switches.
PelmRun ListFolder(const char* folder, std::vector<std::string> switches) {
  TempDir dir;
  for (const auto& e : fs::directory_iterator(FixtureDir() / folder)) {
    fs::copy_file(e.path(), dir.path() / e.path().filename());
  }
  switches.push_back("C:\\*.*");
  auto r = RunProcess(PELMORA_PELM_EXE, switches, dir.path(),
                      {{"PELMORA_DRIVES", "C=" + dir.path().string()}, {"TZ", "UTC"}, {"PELM", "\x01unset"}});
  PelmRun run{r.exitCode, r.out, {}};
  for (std::string& line : Lines(r.out)) {
    while (!line.empty() && line.back() == ' ') line.pop_back();
    run.lines.push_back(line);
  }
  return run;
}

std::string Hex(std::uint32_t value) {
  char text[9];
  std::snprintf(text, sizeof text, "%08x", value);
  return text;
}

/// The lines that follow the title line of an archive, up to the next title.
std::vector<std::string> Section(const PelmRun& run, const std::string& archive) {
  std::vector<std::string> out;
  bool inside = false;
  for (const std::string& line : run.lines) {
    if (line.find("------") != std::string::npos) {
      inside = line.find(" " + archive + " ") != std::string::npos;
      continue;
    }
    if (inside) {
      if (line.empty()) break;
      out.push_back(line);
    }
  }
  return out;
}

TEST(PelmArchives, ArchiverMadeFixtures) {
  PelmRun run = ListFolder("real", {"/Z", "/R", "/-P", "/1"});
  ASSERT_EQ(run.code, 0) << run.out;
  EXPECT_EQ(FirstControlByte(run.out, true), std::string::npos);

  const std::string date = "   4-Mar-21   5:06a";
  auto mixed = Section(run, "MIXED.ZIP");
  ASSERT_EQ(mixed.size(), 6u) << run.out;
  EXPECT_EQ(mixed[0], "readme   txt       12" + date + "  Stored          12    0.0%   " + Hex(Crc32(kReadme)));
  const std::string fox = "fox      txt     2200" + date + "  DeflateX";
  EXPECT_EQ(mixed[1].substr(0, fox.size()), fox);
  EXPECT_EQ(mixed[1].substr(mixed[1].size() - 8), Hex(Crc32(kFox)));
  EXPECT_EQ(mixed[2], "                    0" + date + "  Stored           0    0.0%     <none>");

  auto arj = Section(run, "DOS.ARJ");
  ASSERT_EQ(arj.size(), 3u);
  const std::string main = "main     c        580" + date + " *Fastest";
  EXPECT_EQ(arj[1].substr(0, main.size()), main);

  struct Count {
    const char* archive;
    std::size_t members;
  };
  const Count counts[] = {{"DOS.ARJ", 3},   {"UNIX.ARJ", 7},   {"LEVEL0.LZH", 2}, {"LEVEL1.LZH", 2},
                          {"LEVEL2.LZH", 2}, {"SECRET.ZIP", 2}, {"STREAM.ZIP", 2}, {"MIXED.ZIP", 6}};
  std::size_t total = 0;
  for (const Count& c : counts) {
    EXPECT_EQ(Section(run, c.archive).size(), c.members) << c.archive;
    total += c.members + 1;  // the members and the archive's own entry
  }
  EXPECT_NE(run.out.find(" in " + std::to_string(total) + " files,"), std::string::npos) << run.out;
}

TEST(PelmArchives, HandMadeFixtures) {
  for (bool sequential : {false, true}) {
    std::vector<std::string> switches = {"/Z", "/R", "/-P", "/1", "/D"};
    if (sequential) switches.push_back("/&");
    PelmRun run = ListFolder("hand", switches);
    ASSERT_EQ(run.code, 0) << run.out;
    EXPECT_EQ(FirstControlByte(run.out, true), std::string::npos);
    EXPECT_EQ(run.out.find('\x1b'), std::string::npos);

    auto has = [&](const std::string& line) {
      return std::find(run.lines.begin(), run.lines.end(), line) != run.lines.end();
    };
    EXPECT_TRUE(has("  Chekcsum error in header of C:\\BADSUM.LZH"));
    EXPECT_TRUE(has("No matching files in EMPTY.ARJ"));
    EXPECT_EQ(has("  Can't find index !  ( Multi-volume?  Use /Z& )"), !sequential);
    EXPECT_EQ(Section(run, "SPLIT.ZIP").size(), sequential ? 2u : 1u);
    // Comments as descriptions in the one-column rows.
    auto old30 = Section(run, "OLD30.ARJ");
    ASSERT_EQ(old30.size(), 5u) << run.out;
    // The line feed's mark, the small square of code page 437, in UTF-8.
    EXPECT_NE(old30[0].find("first line \xE2\x96\xA0second line"), std::string::npos) << old30[0];
  }
}

TEST(PelmArchives, OtherFormatsAndHostNames) {
  PelmRun run = ListFolder("formats", {"/Z", "/R", "/-P", "/1"});
  ASSERT_EQ(run.code, 0) << run.out;
  EXPECT_EQ(FirstControlByte(run.out, true), std::string::npos);
  // Every archive lists members under its title; names in code page 437
  // reach the terminal as UTF-8.
  for (const std::string& fixture : FormatFixtures()) {
    if (!ReadInThisBuild(fixture)) continue;
    EXPECT_FALSE(Section(run, DosName(fixture)).empty()) << fixture << "\n" << run.out;
  }
  EXPECT_NE(run.out.find("caf\xC3\xA9     txt"), std::string::npos) << run.out;

  // Files of the ZIP family found by their host names' short forms; an old
  // binary document is not opened as an archive.
  TempDir dir;
  const std::string zip = Fixture("real/secret.zip");
  for (const char* name : {"book.epub", "report.docx", "lib.nupkg"}) {
    std::ofstream(dir.path() / name, std::ios::binary) << zip;
  }
  std::ofstream(dir.path() / "old.doc", std::ios::binary) << "\xD0\xCF\x11\xE0 binary";
  auto r = RunProcess(PELMORA_PELM_EXE, {"/Z", "/R", "/-P", "/1", "C:\\*.*"}, dir.path(),
                      {{"PELMORA_DRIVES", "C=" + dir.path().string()}, {"TZ", "UTC"}, {"PELM", "\x01unset"}});
  ASSERT_EQ(r.exitCode, 0) << r.out;
  std::size_t titles = 0;
  for (const std::string& line : Lines(r.out)) titles += line.find("------") != std::string::npos;
  EXPECT_EQ(titles, 3u) << r.out;
  EXPECT_EQ(r.out.find(" OLD.DOC "), std::string::npos) << r.out;
}

}  // namespace
}  // namespace archivetest
