// What the two tools may do to the files they write into, checked over many
// generated files: random contents from a fixed seed (a failure names the
// trial, and the seed replays it), the pattern or the block placed at and
// across the read boundaries, read-only, hidden and system files, and a
// failure of every single file operation in turn. shellfix changes at most
// the one byte it reports; huesmith changes only bytes inside the block;
// neither ever changes a length, and a failure leaves the file as it was.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "colorsetup/colortool.h"
#include "platform/posix_dos.h"
#include "shellpatch/shellfix.h"
#include "support/test_support.h"
#include "tools/tool_test_support.h"

using tooltest::ExitCodeOf;

namespace {

constexpr unsigned kSeed = 20240229;

std::string RandomBytes(std::mt19937& rng, std::size_t size) {
  std::string s(size, '\0');
  std::uniform_int_distribution<int> byte(0, 255);
  for (char& c : s) c = static_cast<char>(byte(rng));
  return s;
}

std::size_t Pick(std::mt19937& rng, std::size_t low, std::size_t high) {
  return std::uniform_int_distribution<std::size_t>(low, high)(rng);
}

/// In-memory drives on which one chosen file operation fails, doing
/// nothing, as a disk error would; a failing write may instead be cut
/// short, half of it written.
class FaultyDos : public MemoryDos {
 public:
  int failAt = -1;  // number of the operation that fails; -1: none
  bool shortWrites = false;
  int operations = 0;

  int GetAttributes(std::string_view path, std::uint8_t& attributes) override {
    return Fails() ? doserr::GeneralFault : MemoryDos::GetAttributes(path, attributes);
  }
  int SetAttributes(std::string_view path, std::uint8_t attributes) override {
    return Fails() ? doserr::GeneralFault : MemoryDos::SetAttributes(path, attributes);
  }
  int Open(std::string_view path, OpenMode mode) override {
    return Fails() ? -1 : MemoryDos::Open(path, mode);
  }
  std::int64_t Read(int handle, void* buffer, std::int64_t count) override {
    return Fails() ? -1 : MemoryDos::Read(handle, buffer, count);
  }
  std::int64_t Write(int handle, const void* buffer, std::int64_t count) override {
    if (!Fails()) return MemoryDos::Write(handle, buffer, count);
    if (!shortWrites) return -1;
    return MemoryDos::Write(handle, buffer, count / 2);
  }
  std::int64_t Seek(int handle, std::int64_t position) override {
    return Fails() ? -1 : MemoryDos::Seek(handle, position);
  }
  std::int64_t Tell(int handle) override { return Fails() ? -1 : MemoryDos::Tell(handle); }
  std::int64_t FileSize(int handle) override { return Fails() ? -1 : MemoryDos::FileSize(handle); }
  int Close(int handle) override { return Fails() ? doserr::GeneralFault : MemoryDos::Close(handle); }
  int ExtendedError() const override { return failed_ ? doserr::GeneralFault : MemoryDos::ExtendedError(); }

 private:
  bool Fails() {
    const bool now = operations++ == failAt;
    failed_ = failed_ || now;
    return now;
  }
  bool failed_ = false;
};

/// The context of one tool run on a FaultyDos with drive C:.
struct ToolRun {
  ToolRun() {
    dos.AddDrive('C');
    dos.SetParams({"C:\\TOOLS\\TOOL.EXE"});
  }
  FaultyDos dos;
  MemoryConsole con;
  ToolContext t{dos, con};
};

/// Empty when `after` is `before` with at most the bytes [from, to)
/// changed; otherwise what is wrong.
std::string ChangedOnlyWithin(const std::string& before, const std::string& after, std::size_t from,
                              std::size_t to) {
  if (after.size() != before.size()) {
    return "length " + std::to_string(before.size()) + " became " + std::to_string(after.size());
  }
  for (std::size_t i = 0; i < after.size(); ++i) {
    if ((i < from || i >= to) && after[i] != before[i]) return "byte " + std::to_string(i) + " changed";
  }
  return {};
}

// --- shellfix -------------------------------------------------------------------

const std::string kDir("\x03" "DIR", 4), kDor("\x03" "DOR", 4);
constexpr const char* kCommand = "C:\\COMMAND.COM";

/// A generated command file: random bytes with the pattern (and sometimes
/// a patched one before it, or a second one after it) at or across a read
/// boundary, or nowhere.
std::string CommandFile(std::mt19937& rng) {
  constexpr std::size_t kBlock = 32768, kOverlap = 16;
  std::string data;
  switch (Pick(rng, 0, 3)) {
    case 0: data = RandomBytes(rng, Pick(rng, 17, 200)); break;
    case 1: data = RandomBytes(rng, Pick(rng, kBlock - 40, kBlock + 40)); break;
    case 2: data = RandomBytes(rng, Pick(rng, 2 * kBlock - kOverlap - 40, 2 * kBlock)); break;
    default: data = RandomBytes(rng, Pick(rng, 17, 3 * kBlock)); break;
  }
  // Where blocks meet: the first ends at 32768, the second starts at
  // 32752 and ends at 65520.
  std::vector<std::size_t> places = {0, 1, Pick(rng, 0, data.size() - 4)};
  for (std::size_t edge : {kBlock, 2 * kBlock - kOverlap}) {
    for (std::size_t back = 0; back <= 5 + kOverlap; ++back) {
      if (edge >= back && edge - back + 4 <= data.size()) places.push_back(edge - back);
    }
  }
  const int kind = static_cast<int>(Pick(rng, 0, 4));
  if (kind == 0) return data;  // no pattern at all
  const std::size_t at = places[Pick(rng, 0, places.size() - 1)];
  data.replace(at, 4, kDir);
  if (kind == 2 && at >= 4) data.replace(Pick(rng, 0, at - 4), 4, kDor);
  if (kind == 3 && at + 8 <= data.size()) data.replace(Pick(rng, at + 4, data.size() - 4), 4, kDir);
  return data;
}

/// The file after a correct patch of the first `find` with `replace`, or
/// unchanged when there is none (files of 16 bytes or fewer are not
/// searched).
std::string CorrectlyPatched(const std::string& before, const std::string& find, const std::string& replace) {
  std::string after = before;
  const std::size_t hit = before.size() > 16 ? before.find(find) : std::string::npos;
  if (hit != std::string::npos) after.replace(hit, 4, replace);
  return after;
}

std::uint8_t RandomAttributes(std::mt19937& rng) {
  return static_cast<std::uint8_t>(attr::Archive | Pick(rng, 0, 7));  // read-only, hidden, system
}

TEST(FileSafety, ShellfixChangesOnlyTheByteItReports) {
  std::mt19937 rng(kSeed);
  for (int trial = 0; trial < 300; ++trial) {
    SCOPED_TRACE("trial " + std::to_string(trial));
    const std::string before = CommandFile(rng);
    const std::uint8_t attributes = RandomAttributes(rng);
    ToolRun run;
    run.dos.AddFile("C:\\", "COMMAND.COM", before, 0, attributes);

    bool patched = false;
    ASSERT_EQ(ExitCodeOf([&] { patched = PatchCommandFile(run.t, kCommand, kDirPattern, &kDorPattern); }),
              std::nullopt);
    const std::string after = *run.dos.FileData(kCommand);
    const std::string expected = CorrectlyPatched(before, kDir, kDor);
    EXPECT_EQ(patched, expected != before);
    ASSERT_TRUE(after == expected) << ChangedOnlyWithin(expected, after, 0, 0);
    std::uint8_t now = 0;
    ASSERT_EQ(run.dos.GetAttributes(kCommand, now), 0);
    EXPECT_EQ(now, attributes);

    // A search alone writes nothing; the undo takes back the first DOR.
    bool found = false;
    ASSERT_EQ(ExitCodeOf([&] { found = PatchCommandFile(run.t, kCommand, kDorPattern, nullptr); }),
              std::nullopt);
    EXPECT_EQ(*run.dos.FileData(kCommand), after);
    EXPECT_EQ(found, after.size() > 16 && after.find(kDor) != std::string::npos);
    ASSERT_EQ(ExitCodeOf([&] { PatchCommandFile(run.t, kCommand, kDorPattern, &kDirPattern); }), std::nullopt);
    EXPECT_TRUE(*run.dos.FileData(kCommand) == CorrectlyPatched(after, kDor, kDir));
  }
}

TEST(FileSafety, ShellfixFailingAnywhereLeavesTheFileWholeOrPatched) {
  std::mt19937 rng(kSeed + 1);
  for (int trial = 0; trial < 12; ++trial) {
    SCOPED_TRACE("trial " + std::to_string(trial));
    std::string before = CommandFile(rng);
    if (before.size() > 16 && before.find(kDir) == std::string::npos) before.replace(before.size() / 2, 4, kDir);
    const std::string patched = CorrectlyPatched(before, kDir, kDor);
    const std::uint8_t attributes = RandomAttributes(rng);

    for (bool shortWrites : {false, true}) {
      for (int failAt = 0;; ++failAt) {
        SCOPED_TRACE("operation " + std::to_string(failAt) + (shortWrites ? ", short write" : ""));
        ToolRun run;
        run.dos.AddFile("C:\\", "COMMAND.COM", before, 0, attributes);
        run.dos.failAt = failAt;
        run.dos.shortWrites = shortWrites;
        bool result = false;
        const auto exit = ExitCodeOf([&] {
          result = PatchCommandFile(run.t, kCommand, kDirPattern, &kDorPattern);
        });
        const std::string after = *run.dos.FileData(kCommand);
        ASSERT_TRUE(after == before || after == patched) << ChangedOnlyWithin(before, after, 0, 0);
        if (!exit) {
          EXPECT_EQ(after == patched, result) << "the result must tell what was done";
        }
        if (run.dos.operations <= failAt) break;  // every operation has failed once
      }
    }
  }
}

// --- huesmith ---------------------------------------------------------------------

constexpr const char* kLister = "C:\\PELM.EXE";

/// A colour block with random colours and extensions, as a file holds it.
struct PlacedBlock {
  ColorBlock block{};
  bool filler = true;
  std::string Bytes() const {
    std::string s(reinterpret_cast<const char*>(&block), 13);
    if (filler) s += static_cast<char>(block.filler);
    s.append(reinterpret_cast<const char*>(block.entries), sizeof block.entries);
    return s;
  }
};

void RandomColours(std::mt19937& rng, ColorBlock& b) {
  b.norm = static_cast<std::uint8_t>(Pick(rng, 0, 255));
  b.dirs = static_cast<std::uint8_t>(Pick(rng, 0, 255));
  b.hidd = static_cast<std::uint8_t>(Pick(rng, 0, 255));
  b.zips = static_cast<std::uint8_t>(Pick(rng, 0, 255));
  for (ExtColor& e : b.entries) {
    e.length = static_cast<std::uint8_t>(Pick(rng, 0, 3));
    for (char& c : e.ext) c = static_cast<char>('A' + Pick(rng, 0, 25));
    e.color = static_cast<std::uint8_t>(Pick(rng, 0, 255));
  }
}

PlacedBlock RandomBlock(std::mt19937& rng) {
  PlacedBlock p;
  p.block.marker[0] = 8;
  std::memcpy(p.block.marker + 1, kColorMarker, sizeof kColorMarker);
  RandomColours(rng, p.block);
  p.filler = Pick(rng, 0, 3) != 0;
  if (p.filler) {
    do p.block.filler = static_cast<std::uint8_t>(Pick(rng, 0, 255));
    while (p.block.filler == kNoFiller);
  } else {
    p.block.entries[0].length = 3;  // the byte after `zips` is then 3
  }
  return p;
}

struct ListerFile {
  std::string data;
  std::size_t offset;  // of the block's length byte
  PlacedBlock placed;
};

/// Random bytes with a block whose marker starts anywhere, across the
/// boundaries of the 8192-byte chunks (each starting 16 bytes before the
/// end of the one before) included.
ListerFile GeneratedLister(std::mt19937& rng) {
  constexpr std::size_t kChunk = 8192, kStep = kChunk - 16;
  ListerFile f;
  f.placed = RandomBlock(rng);
  const std::string block = f.placed.Bytes();
  std::vector<std::size_t> places = {1, 2, Pick(rng, 1, 20000)};
  for (std::size_t chunkEnd : {kChunk, kStep + kChunk}) {
    for (std::size_t back = 1; back <= 10; ++back) places.push_back(chunkEnd - back - 1);
  }
  f.offset = places[Pick(rng, 0, places.size() - 1)];
  f.data = RandomBytes(rng, f.offset) + block + RandomBytes(rng, Pick(rng, 0, 9000));
  return f;
}

/// A block without filler is told by its first entry's length of 3 (in the
/// byte after `zips`): edits keep that, or the block would read differently.
void KeepFillerTest(const ListerFile& f, ColorBlock& b) {
  if (!f.placed.filler) b.entries[0].length = 3;
}

bool SameColours(const ColorBlock& a, const ColorBlock& b) {
  return std::memcmp(&a.norm, &b.norm, 4) == 0 && std::memcmp(a.entries, b.entries, sizeof a.entries) == 0;
}

/// The byte range a save may touch: colours, filler, entries.
std::pair<std::size_t, std::size_t> BlockRange(const ListerFile& f) {
  const std::size_t from = f.offset + 9;
  return {from, from + 4 + (f.placed.filler ? 1 : 0) + sizeof f.placed.block.entries};
}

TEST(FileSafety, HuesmithWritesOnlyInsideTheBlock) {
  std::mt19937 rng(kSeed + 2);
  for (int trial = 0; trial < 200; ++trial) {
    SCOPED_TRACE("trial " + std::to_string(trial));
    const ListerFile f = GeneratedLister(rng);
    const bool readOnly = Pick(rng, 0, 4) == 0;
    ToolRun run;
    run.dos.AddFile("C:\\", "PELM.EXE", f.data, 0,
                    static_cast<std::uint8_t>(attr::Archive | (readOnly ? attr::ReadOnly : 0)));
    ColorTool tool(run.t);
    tool.exeName = kLister;
    ASSERT_EQ(ExitCodeOf([&] { LoadBlock(tool, kLister); }), std::nullopt);
    ASSERT_EQ(tool.place.offset, static_cast<std::int64_t>(f.offset));
    EXPECT_TRUE(SameColours(tool.block, f.placed.block));
    tool.exePlace = tool.place;

    RandomColours(rng, tool.block);
    KeepFillerTest(f, tool.block);
    const ColorBlock saved = tool.block;
    tool.clean = false;
    const auto exit = ExitCodeOf([&] { SaveBlock(tool, kLister); });
    const std::string after = *run.dos.FileData(kLister);
    if (readOnly) {
      EXPECT_EQ(exit, 1) << "a read-only lister cannot be opened for the save";
      EXPECT_TRUE(after == f.data) << ChangedOnlyWithin(f.data, after, 0, 0);
      continue;
    }
    ASSERT_EQ(exit, std::nullopt);
    EXPECT_TRUE(tool.clean);
    const auto [from, to] = BlockRange(f);
    EXPECT_EQ(ChangedOnlyWithin(f.data, after, from, to), "");

    ColorTool again(run.t);
    ASSERT_EQ(ExitCodeOf([&] { LoadBlock(again, kLister); }), std::nullopt);
    EXPECT_TRUE(SameColours(again.block, saved));
    EXPECT_EQ(again.place.afterZips, tool.place.afterZips);
  }
}

TEST(FileSafety, HuesmithFailingAnywhereLeavesTheFileWholeOrSaved) {
  std::mt19937 rng(kSeed + 3);
  for (int trial = 0; trial < 12; ++trial) {
    SCOPED_TRACE("trial " + std::to_string(trial));
    const ListerFile f = GeneratedLister(rng);
    ColorBlock edited{};
    RandomColours(rng, edited);
    KeepFillerTest(f, edited);

    // The file as a save that went through leaves it.
    std::string saved;
    {
      ToolRun run;
      run.dos.AddFile("C:\\", "PELM.EXE", f.data);
      ColorTool tool(run.t);
      LoadBlock(tool, kLister);
      tool.exePlace = tool.place;
      std::memcpy(&tool.block.norm, &edited.norm, 4);
      std::memcpy(tool.block.entries, edited.entries, sizeof edited.entries);
      SaveBlock(tool, kLister);
      saved = *run.dos.FileData(kLister);
      ASSERT_NE(saved, f.data);
    }

    for (bool shortWrites : {false, true}) {
      for (int failAt = 0;; ++failAt) {
        SCOPED_TRACE("operation " + std::to_string(failAt) + (shortWrites ? ", short write" : ""));
        ToolRun run;
        run.dos.AddFile("C:\\", "PELM.EXE", f.data);
        ColorTool tool(run.t);
        LoadBlock(tool, kLister);
        tool.exePlace = tool.place;
        std::memcpy(&tool.block.norm, &edited.norm, 4);
        std::memcpy(tool.block.entries, edited.entries, sizeof edited.entries);
        tool.clean = false;
        run.dos.operations = 0;
        run.dos.failAt = failAt;
        run.dos.shortWrites = shortWrites;
        const auto exit = ExitCodeOf([&] { SaveBlock(tool, kLister); });
        const std::string after = *run.dos.FileData(kLister);
        ASSERT_TRUE(after == f.data || after == saved) << ChangedOnlyWithin(f.data, after, 0, 0);
        if (!exit) {
          EXPECT_EQ(tool.clean, after == saved) << "the message must tell what was done";
        }
        if (run.dos.operations <= failAt) break;
      }
    }
  }
}

// --- Real files -------------------------------------------------------------------

TEST(FileSafety, RealFilesKeepTheirLengthAndPermissions) {
  testsupport::TempDir dir;
  std::mt19937 rng(kSeed + 4);
  PosixDos dos({}, "C=" + dir.path().string(), dir.path().string());
  MemoryConsole con;
  ToolContext t(dos, con);
  for (int trial = 0; trial < 8; ++trial) {
    SCOPED_TRACE("trial " + std::to_string(trial));
    const bool readOnly = trial % 2 == 0;
    const mode_t mode = readOnly ? 0444 : 0640;

    const std::string command = CommandFile(rng);
    const auto commandPath = dir.Write("command" + std::to_string(trial) + ".com", command);
    ASSERT_EQ(chmod(commandPath.c_str(), mode), 0);
    ASSERT_EQ(ExitCodeOf([&] { PatchCommandFile(t, commandPath.string(), kDirPattern, &kDorPattern); }),
              std::nullopt);
    EXPECT_TRUE(testsupport::ReadFile(commandPath) == CorrectlyPatched(command, kDir, kDor));
    struct stat st {};
    ASSERT_EQ(stat(commandPath.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, mode);

    const ListerFile lister = GeneratedLister(rng);
    const auto listerPath = dir.Write("pelm" + std::to_string(trial) + ".exe", lister.data);
    ASSERT_EQ(chmod(listerPath.c_str(), mode), 0);
    ColorTool tool(t);
    ASSERT_EQ(ExitCodeOf([&] { LoadBlock(tool, listerPath.string()); }), std::nullopt);
    tool.exePlace = tool.place;
    RandomColours(rng, tool.block);
    KeepFillerTest(lister, tool.block);
    const auto exit = ExitCodeOf([&] { SaveBlock(tool, listerPath.string()); });
    const std::string after = testsupport::ReadFile(listerPath);
    if (readOnly) {
      EXPECT_EQ(exit, 1);
      EXPECT_TRUE(after == lister.data);
    } else {
      EXPECT_EQ(exit, std::nullopt);
      const auto [from, to] = BlockRange(lister);
      EXPECT_EQ(ChangedOnlyWithin(lister.data, after, from, to), "");
      EXPECT_NE(after, lister.data);
    }
    ASSERT_EQ(stat(listerPath.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, mode);
  }
}

}  // namespace
