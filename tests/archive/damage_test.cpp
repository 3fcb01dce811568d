// Every fixture with about 1% of its bytes changed at random, many times
// over, listed by the whole lister as ZIP, ARJ and LZH alike: every run
// ends normally and nothing reaches the screen as a control character.
// Each round has its own seed (fixture number, round), so a failure names
// what to replay.
#include <gtest/gtest.h>

#include <random>

#include "archive_bench.h"
#include "lister/driver.h"

namespace archivetest {
namespace {

constexpr int kRounds = 300;

// Switch sets the rounds take in turn, so every reader path and every
// member layout is reached.
const std::vector<std::vector<std::string>> kSwitchSets = {
    {"/1"},       {"/4", "/T"}, {"/1", "/D"}, {"/1", "/&"},      {"/F"},
    {"/1", "/%"}, {"/2", "/T"}, {"/B"},       {"/1", "/T", "/&"}, {"/7", "/T", "/%"},
};

TEST(DamagedArchives, ListSafely) {
  UseUtc();
  const std::vector<std::string> fixtures = AllFixtures();
  for (std::size_t f = 0; f < fixtures.size(); ++f) {
    const std::string original = Fixture(fixtures[f]);
    if (original.empty()) continue;
    for (int round = 0; round < kRounds; ++round) {
      std::seed_seq seed{static_cast<unsigned>(f), static_cast<unsigned>(round)};
      std::mt19937 rng(seed);
      std::string damaged = original;
      std::size_t changes = std::max<std::size_t>(1, damaged.size() / 100);
      for (std::size_t k = 0; k < changes; ++k) {
        damaged[rng() % damaged.size()] = static_cast<char>(rng() & 0xFF);
      }

      MemoryDos dos;
      MemoryConsole con(80, 25);
      dos.AddDrive('C', "DISK");
      dos.SetDiskFree('C', 1 << 20);
      dos.SetDiskSize('C', 1 << 24);
      dos.SetAllocation('C', 4, 512);
      for (const char* name : {"TEST.ZIP", "TEST.ARJ", "TEST.LZH"}) dos.AddFile("C:\\", name, damaged);
      std::vector<std::string> params = {"C:\\PELM.EXE", "/Z", "/-P"};
      const auto& switches = kSwitchSets[static_cast<std::size_t>(round) % kSwitchSets.size()];
      params.insert(params.end(), switches.begin(), switches.end());
      params.push_back("C:\\*.*");
      dos.SetParams(params);
      Lister lister(dos, con);
      int code = RunProgram([&] { return RunLister(lister); });

      SCOPED_TRACE(fixtures[f] + " round " + std::to_string(round));
      ASSERT_EQ(code, 0);
      ASSERT_EQ(FirstControlByte(con.Transcript()), std::string::npos) << con.Transcript();
      // The three archives were listed: three title lines.
      ASSERT_GE(lister.archives.names.size(), 3u);
    }
  }
}

// The fixtures of the other formats, each under its own name (the
// extension picks the parser) beside a ZIP and a tar copy, damaged and cut
// short, through the whole lister: every run ends normally, with no control
// character on the screen and every title line there.
TEST(DamagedArchives, OtherFormatsListSafely) {
  UseUtc();
  const std::vector<std::string> fixtures = FormatFixtures();
  constexpr int kFormatRounds = 60;
  for (std::size_t f = 0; f < fixtures.size(); ++f) {
    const std::string original = Fixture(fixtures[f]);
    const std::string name = DosName(fixtures[f]);
    for (int round = 0; round < kFormatRounds; ++round) {
      std::seed_seq seed{static_cast<unsigned>(f), static_cast<unsigned>(round), 15u};
      std::mt19937 rng(seed);
      std::string damaged = original;
      if (round % 3 == 2) {
        damaged.resize(rng() % damaged.size());  // cut short
      } else {
        std::size_t changes = std::max<std::size_t>(1, damaged.size() / 100);
        for (std::size_t k = 0; k < changes; ++k) {
          damaged[rng() % damaged.size()] = static_cast<char>(rng() & 0xFF);
        }
      }
      MemoryDos dos;
      MemoryConsole con(80, 25);
      dos.AddDrive('C', "DISK");
      dos.SetDiskFree('C', 1 << 20);
      dos.SetDiskSize('C', 1 << 24);
      dos.SetAllocation('C', 4, 512);
      std::vector<std::string> names = {name, "AS.ZIP"};
      if (PELMORA_LIBARCHIVE) names.push_back("AS.TGZ");
      if (!ReadInThisBuild(fixtures[f])) names.erase(names.begin());
      for (const std::string& n : names) dos.AddFile("C:\\", n, damaged);
      std::vector<std::string> params = {"C:\\PELM.EXE", "/Z", "/-P"};
      const auto& switches = kSwitchSets[static_cast<std::size_t>(round) % kSwitchSets.size()];
      params.insert(params.end(), switches.begin(), switches.end());
      params.push_back("C:\\*.*");
      dos.SetParams(params);
      Lister lister(dos, con);
      int code = RunProgram([&] { return RunLister(lister); });

      SCOPED_TRACE(fixtures[f] + " round " + std::to_string(round));
      ASSERT_EQ(code, 0);
      ASSERT_EQ(FirstControlByte(con.Transcript()), std::string::npos) << con.Transcript();
      for (const std::string& n : names) {
        ASSERT_NE(con.Transcript().find(CenterText(n, 12)), std::string::npos) << n;
      }
    }
  }
}

}  // namespace
}  // namespace archivetest
