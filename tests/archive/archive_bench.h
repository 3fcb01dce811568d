// A lister on an in-memory drive C: and a virtual screen for the archive
// tests: fixture archives are loaded into C:\ and listed through the real
// readers, the archive pass and the renderer.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "lister/archive/archive.h"
#include "lister/context.h"
#include "lister/descriptions.h"
#include "lister/scan.h"
#include "lister/render.h"
#include "platform/memory_console.h"
#include "platform/memory_dos.h"

namespace archivetest {

inline std::filesystem::path FixtureDir() {
  return std::filesystem::path(PELMORA_SOURCE_DIR) / "tests" / "archive" / "fixtures";
}

/// The bytes of a fixture, "real/mixed.zip" or "hand/old30.arj".
inline std::string Fixture(const std::string& relative) {
  std::ifstream in(FixtureDir() / relative, std::ios::binary);
  EXPECT_TRUE(in.good()) << "missing fixture " << relative;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

/// Every committed fixture, as paths relative to the fixture folder.
inline std::vector<std::string> AllFixtures() {
  std::vector<std::string> names;
  for (const char* folder : {"real", "hand"}) {
    for (const auto& e : std::filesystem::directory_iterator(FixtureDir() / folder)) {
      names.push_back(std::string(folder) + "/" + e.path().filename().string());
    }
  }
  std::sort(names.begin(), names.end());
  return names;
}

/// The fixtures made by make_format_fixtures.sh (formats/).
inline std::vector<std::string> FormatFixtures() {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(FixtureDir() / "formats")) {
    names.push_back("formats/" + e.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

/// True when this build reads the fixture: ZIP archives always, the other
/// formats only with libarchive built in.
inline bool ReadInThisBuild(const std::string& fixture) {
  return PELMORA_LIBARCHIVE || fixture.ends_with(".zip");
}

/// DOS name of a fixture file: its file name in upper case.
inline std::string DosName(const std::string& relative) {
  std::string name = std::filesystem::path(relative).filename().string();
  for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return name;
}

/// The dates every fixture member carries: 2021-03-04 05:06:08.
inline std::uint32_t FixtureTime() { return PackDosTime(2021, 3, 4, 5, 6, 8); }

/// Local time from now on is that of the zone given as TZ would give it.
inline void UseZone(const char* zone) {
#ifdef _WIN32
  _putenv_s("TZ", zone);
  _tzset();
#else
  setenv("TZ", zone, 1);
  tzset();
#endif
}

/// Archives made on UNIX hold Unix times, shown in local time: the tests
/// run in UTC so that they show the time the fixture files were given.
inline void UseUtc() { UseZone("UTC"); }

/// CRC-32 (the polynomial of ZIP and ARJ) of a text, to check the CRC a
/// reader takes from a header against the member's known contents.
inline std::uint32_t Crc32(std::string_view data) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (char c : data) {
    crc ^= static_cast<unsigned char>(c);
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

/// Contents of the files the archivers packed (see make_fixtures.sh).
inline std::string Repeated(std::string_view line, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) (out += line) += '\n';
  return out;
}
inline const std::string kReadme = "hello world\n";
inline const std::string kFox = Repeated("the quick brown fox jumps over the lazy dog", 50);
inline const std::string kReadMe = Repeated("Read me first.", 30);
inline const std::string kMainC = Repeated("int main(void) { return 0; }", 20);
inline const std::string kReadOnly = "kept read-only\n";

struct Member {
  std::string name;
  std::uint8_t attr;
  std::uint32_t time;
  std::int64_t size;
  std::int64_t packed;
  std::string method;
  std::uint32_t crc;
  std::string dir;
};

struct Bench {
  explicit Bench(int columns = 80, int rows = 25) : con(columns, rows), lister(dos, con) {
    UseUtc();
    dos.AddDrive('C', "DISK");
    lister.settings.path = "C:\\*.*";
    lister.listingDir = "C:\\";
    lister.settings.pageStops = false;
    lister.settings.columns = 1;
  }

  /// Puts a fixture into C:\ under its DOS name (or `name`) and returns the name.
  std::string Load(const std::string& relative, std::string name = {}) {
    if (name.empty()) name = DosName(relative);
    dos.AddFile("C:\\", name, Fixture(relative));
    return name;
  }

  /// The lister with the layout its settings ask for, as the driver
  /// chooses it before a listing.
  Lister& Laid() {
    lister.layout = MakeLayout(lister);
    return lister;
  }

  /// Lists one archive as the pass does: the parser the name's extension
  /// calls for, the messages and the tables.
  bool Read(const std::string& name) {
    Laid();
    return ReadArchive(lister, ShortString<12>(name));
  }

  /// Loads a fixture and reads it; the members the reader left in the table.
  std::vector<Member> Members(const std::string& relative) {
    std::string name = Load(relative);
    EXPECT_TRUE(Read(name)) << relative;
    return TableMembers();
  }

  std::vector<Member> TableMembers() const {
    std::vector<Member> out;
    EXPECT_GE(lister.members.records.size(), static_cast<std::size_t>(lister.table.entryCount));
    for (std::int32_t i = 0; i < lister.table.entryCount; ++i) {
      const FileEntry& e = lister.table.entries[static_cast<std::size_t>(i)];
      const MemberInfo& m = lister.members.records[static_cast<std::size_t>(i)];
      out.push_back({e.name.str(), e.attr, e.time, e.size, m.packedSize, m.methodText.str(), m.crc,
                     m.memberDir.str()});
    }
    return out;
  }

  /// The members of the last archive of a whole pass (after the pass the
  /// table's count is the listing's total, not the number of members).
  std::vector<Member> LastArchiveMembers() {
    lister.table.entryCount = static_cast<std::int32_t>(lister.members.records.size());
    return TableMembers();
  }

  /// Adds a directory entry to the file table, as the scan leaves it.
  void AddEntry(const std::string& name, std::int64_t size = 0, std::uint8_t attributes = attr::Archive) {
    FileEntry e;
    e.name = name;
    e.size = size;
    e.attr = attributes;
    lister.table.entries.push_back(e);
    lister.table.entryCount = static_cast<std::int32_t>(lister.table.entries.size());
  }

  /// The text a description lookup gives for a member name.
  std::string Description(std::string_view name) const {
    DescriptionIndex sorted = lister.descriptions;
    SortDescriptions(sorted);
    return sorted.records[static_cast<std::size_t>(FindDescription(sorted, name))].text.str();
  }

  const std::string& Text() const { return con.Transcript(); }

  MemoryDos dos;
  MemoryConsole con;
  Lister lister;
};

inline std::vector<std::string> Names(const std::vector<Member>& members) {
  std::vector<std::string> names;
  for (const Member& m : members) names.push_back(m.name);
  return names;
}

/// Offset of the first character in `text` that would act on a terminal
/// rather than show (a byte below 32 or 127, except a CR LF line end, or a
/// lone LF in a host program's output), or npos when there is none.
inline std::size_t FirstControlByte(std::string_view text, bool lineFeedsEndLines = false) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    auto c = static_cast<unsigned char>(text[i]);
    if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      ++i;
      continue;
    }
    if (c == '\n' && lineFeedsEndLines) continue;
    if (c < 32 || c == 127) return i;
  }
  return std::string_view::npos;
}

/// Lines of a transcript, line ends removed.
inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  for (char c : text) {
    if (c == '\n') {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines.push_back(line);
      line.clear();
    } else {
      line += c;
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

}  // namespace archivetest
