// The directory scan: label, attribute selections, the links of a
// sub-folder, the cap of the table, and emptying it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lister/scan.h"
#include "platform/memory_console.h"
#include "platform/memory_dos.h"

namespace {

using Names = std::vector<std::string>;

class ScanTest : public ::testing::Test {
 protected:
  ScanTest() : lister(dos, con) {}

  // C:\ holds a normal file, a read-only file, a hidden file, a system
  // file, a file without extension and a folder with one file in it.
  void MakeDrive(const std::string& label = {}) {
    dos.AddDrive('C', label);
    dos.AddFile("C:\\", "PLAIN.TXT", "12345", 0x12345678);
    dos.AddFile("C:\\", "LOCKED.PAS", "", 0, attr::ReadOnly | attr::Archive);
    dos.AddFile("C:\\", "SECRET.DAT", "", 0, attr::Hidden | attr::Archive);
    dos.AddFile("C:\\", "IO.SYS", "", 0, attr::System | attr::Hidden);
    dos.AddFile("C:\\", "README", "1234567", 0);
    dos.MakeDir("C:\\", "SUB");
    dos.AddFile("C:\\SUB\\", "INNER.TXT", "", 0);
    dos.SetCurrent('C', "\\");
  }

  void Scan(const std::string& path) {
    lister.settings.path = path;
    ScanDirectory(lister);
  }

  std::vector<std::string> TableNames() const {
    std::vector<std::string> names;
    for (std::int32_t i = 0; i < lister.table.entryCount; ++i) names.push_back(lister.table.entries[i].name.str());
    return names;
  }

  MemoryDos dos;
  MemoryConsole con;
  Lister lister;
};

TEST_F(ScanTest, VolumeLabel) {
  struct Case {
    const char* label;
    const char* path;
    const char* expected;
  };
  const Case cases[] = {
      {"DATA", "C:\\*.*", "DATA"},
      {"MYVOLUMEXYZ", "C:\\*.*", "MYVOLUMEXYZ"},
      {"EIGHTCHR", "C:\\*.*", "EIGHTCHR"},
      {"NINECHARS", "C:\\*.*", "NINECHARS"},
      // The label search uses the listing's pattern.
      {"DATA", "C:\\*.PAS", ""},
      {"DATA", "C:\\D*.*", "DATA"},
      {"", "C:\\*.*", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.label << " " << c.path);
    MemoryDos fresh;
    fresh.AddDrive('C', c.label);
    fresh.AddFile("C:\\", "A.PAS", "");
    MemoryConsole screen;
    Lister l(fresh, screen);
    l.volumeLabel = "STALE";
    l.settings.path = c.path;
    ScanDirectory(l);
    EXPECT_EQ(l.volumeLabel.str(), c.expected);
  }
}

TEST_F(ScanTest, AttributeSelections) {
  MakeDrive();
  struct Case {
    const char* title;
    bool showHidden;
    bool attrFilter;
    std::uint8_t mask, required;
    Names expected;
  };
  const Case cases[] = {
      {"plain", false, false, 0, 0, {"PLAIN.TXT", "LOCKED.PAS", "README.", "SUB."}},
      {"/H", true, false, 0, 0, {"PLAIN.TXT", "LOCKED.PAS", "SECRET.DAT", "IO.SYS", "README.", "SUB."}},
      {"/A", false, true, 0, 0, {"PLAIN.TXT", "LOCKED.PAS", "SECRET.DAT", "IO.SYS", "README.", "SUB."}},
      {"/AH", false, true, 0x02, 0x02, {"SECRET.DAT", "IO.SYS"}},
      {"/AH-S", false, true, 0x06, 0x02, {"SECRET.DAT"}},
      {"/AD", false, true, 0x10, 0x10, {"SUB."}},
      {"/A-D", false, true, 0x10, 0x00, {"PLAIN.TXT", "LOCKED.PAS", "SECRET.DAT", "IO.SYS", "README."}},
      {"/AR", false, true, 0x01, 0x01, {"LOCKED.PAS"}},
      // A stale mask counts for nothing without /A.
      {"mask without /A", false, false, 0x10, 0x10, {"PLAIN.TXT", "LOCKED.PAS", "README.", "SUB."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    lister.settings.showHidden = c.showHidden;
    lister.settings.attrFilter = c.attrFilter;
    lister.settings.attrMask = c.mask;
    lister.settings.attrRequired = c.required;
    Scan("C:\\*.*");
    EXPECT_EQ(TableNames(), c.expected);
  }
}

TEST_F(ScanTest, EntriesCarryTheSearchRecord) {
  MakeDrive();
  Scan("C:\\*.*");
  ASSERT_EQ(lister.table.entryCount, 4);
  ASSERT_EQ(lister.table.entries.size(), 4u);
  const FileEntry& plain = lister.table.entries[0];
  EXPECT_EQ(plain.size, 5);
  EXPECT_EQ(plain.time, 0x12345678u);
  EXPECT_EQ(plain.attr, attr::Archive);
  EXPECT_EQ(lister.table.entries[1].attr, attr::ReadOnly | attr::Archive);
  // A name without extension is stored with a dot.
  EXPECT_EQ(lister.table.entries[2].name.str(), "README.");
  EXPECT_EQ(lister.table.entries[2].size, 7);
  EXPECT_EQ(lister.table.entries[3].attr & attr::Directory, attr::Directory);
}

TEST_F(ScanTest, SubFolderLinksArePartOfTheListing) {
  MakeDrive();
  Scan("C:\\SUB\\*.*");
  EXPECT_EQ(TableNames(), (Names{".", "..", "INNER.TXT"}));
  lister.settings.attrFilter = true;
  Scan("C:\\SUB\\*.*");
  EXPECT_EQ(lister.table.entryCount, 3);
  Scan("C:\\SUB\\*.");
  EXPECT_EQ(TableNames(), (Names{".", ".."}));
}

// Every entry taken is listed: the scan counts it for the run and the
// listing, and adds its size and its clusters to the totals.
TEST_F(ScanTest, EntriesTakenJoinTheCountsAndTotals) {
  MakeDrive();
  lister.state.clusterSize = 512;
  lister.settings.showHidden = true;
  Scan("C:\\*.*");
  EXPECT_EQ(lister.state.listedTotal, 6);
  EXPECT_EQ(lister.state.listingEntries, 6);
  EXPECT_EQ(lister.state.totalBytes, 5 + 7);
  EXPECT_EQ(lister.state.allocatedBytes, 512 + 512);
  Scan("C:\\SUB\\*.*");
  EXPECT_EQ(lister.state.listedTotal, 6 + 3);
  EXPECT_EQ(lister.state.listingEntries, 3);
  EXPECT_EQ(lister.state.totalBytes, 5 + 7);
}

// Paths of one folder share its scan: an entry any of them selects is
// taken once, in directory order; the first path names the label search.
TEST_F(ScanTest, SeveralPathsOfOneFolder) {
  MakeDrive("DATA");
  const std::vector<DosPath> paths = {"C:\\*.PAS", "C:\\README.", "C:\\*.TXT", "C:\\L*.*"};
  ScanDirectory(lister, paths);
  EXPECT_EQ(TableNames(), (Names{"PLAIN.TXT", "LOCKED.PAS", "README."}));
  EXPECT_EQ(lister.state.listedTotal, 3);
  EXPECT_EQ(lister.volumeLabel.str(), "");  // the label does not match *.PAS
  ScanDirectory(lister, std::vector<DosPath>{"C:\\*.*", "C:\\*.PAS"});
  EXPECT_EQ(lister.volumeLabel.str(), "DATA");
  EXPECT_EQ(lister.table.entryCount, 4);
}

TEST_F(ScanTest, NothingFoundLeavesAnEmptyTable) {
  MakeDrive();
  Scan("C:\\*.*");
  ASSERT_GT(lister.table.entryCount, 0);
  Scan("C:\\*.ZZZ");
  EXPECT_EQ(lister.table.entryCount, 0);
  EXPECT_TRUE(lister.table.entries.empty());
  Scan("C:\\MISSING\\*.*");
  EXPECT_EQ(lister.table.entryCount, 0);
  Scan("Q:\\*.*");
  EXPECT_EQ(lister.table.entryCount, 0);
}

TEST_F(ScanTest, StopsAtTenThousandInDirectoryOrder) {
  dos.AddDrive('C');
  const int total = FileTable::kCapacity + 5;
  for (int i = 0; i < total; ++i) dos.AddFile("C:\\", "F" + std::to_string(i) + ".X", "");
  Scan("C:\\*.*");
  ASSERT_EQ(lister.table.entryCount, FileTable::kCapacity);
  EXPECT_EQ(lister.table.entries.size(), static_cast<std::size_t>(FileTable::kCapacity));
  EXPECT_EQ(lister.table.entries.front().name.str(), "F0.X");
  EXPECT_EQ(lister.table.entries.back().name.str(), "F9999.X");
  EXPECT_TRUE(lister.state.tableFull);
}

TEST(FileTable, AddEntryAndFreeTable) {
  MemoryDos dos;
  MemoryConsole con;
  Lister lister(dos, con);
  FileEntry e;
  for (int i = 0; i < FileTable::kCapacity; ++i) {
    e.size = i;
    ASSERT_TRUE(AddEntry(lister.table, e));
  }
  e.size = -1;
  EXPECT_FALSE(AddEntry(lister.table, e));
  EXPECT_EQ(lister.table.entryCount, FileTable::kCapacity);
  EXPECT_EQ(lister.table.entries.back().size, FileTable::kCapacity - 1);

  lister.members.records.resize(3);
  FreeTable(lister);
  EXPECT_EQ(lister.table.entryCount, 0);
  EXPECT_TRUE(lister.table.entries.empty());
  EXPECT_TRUE(lister.members.records.empty());

  // A table whose count was lowered takes the next entry at the count.
  e.size = 1;
  ASSERT_TRUE(AddEntry(lister.table, e));
  e.size = 2;
  ASSERT_TRUE(AddEntry(lister.table, e));
  lister.table.entryCount = 1;
  e.size = 3;
  ASSERT_TRUE(AddEntry(lister.table, e));
  ASSERT_EQ(lister.table.entries.size(), 2u);
  EXPECT_EQ(lister.table.entries[1].size, 3);
}

}  // namespace
