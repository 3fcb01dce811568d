// The in-memory drives: searches, labels, failures, handles and rename.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/memory_dos.h"

namespace {

// The order of entries is kept, unlike the contract's Names. The expected lists here follow the
// order in which SetUp added the entries, with "." and ".." first.
std::vector<std::string> Search(Dos& dos, const std::string& path, std::uint8_t mask) {
  std::vector<std::string> names;
  FindData fd;
  for (int r = dos.FindFirst(path, mask, fd); r == 0; r = dos.FindNext(fd)) names.push_back(fd.name.str());
  return names;
}

class MemoryDosTest : public ::testing::Test {
 protected:
  // The fourth argument of AddFile is the packed time and the fifth the attributes.
  // FoundEntryFieldsAndDirectoryLinks reads 0x12345678 back for README, and the times passed to
  // MakeDir reappear on "." and "..".
  void SetUp() override {
    dos.AddDrive('C', "myvolumexyz");
    dos.AddFile("C:\\", "README", "hello", 0x12345678);
    dos.AddFile("C:\\", "A.TXT", "text");
    dos.AddFile("C:\\", "HIDDEN.SYS", "", 0, attr::Hidden | attr::System);
    dos.AddFile("C:\\", "RO.TXT", "ro", 0, attr::ReadOnly | attr::Archive);
    dos.MakeDir("C:\\", "SUB", 0x11110000);
    dos.AddFile("C:\\SUB\\", "PROG.PAS", "program");
    dos.MakeDir("C:\\SUB\\", "DEEP", 0x22220000);
  }
  MemoryDos dos;
};

// HIDDEN.SYS carries both Hidden and System. That is why the mask with only Hidden still leaves it
// out, while the 0x37 mask lists it. "*." matches only names without an extension, so it finds
// README and SUB but not A.TXT. The root has no dot entries, but SUB and DEEP have them.
TEST_F(MemoryDosTest, AttributeMaskSelectsEntries) {
  struct Case {
    const char* path;
    std::uint8_t mask;
    std::vector<std::string> names;
  } cases[] = {
      {"C:\\*.*", 0x00, {"README", "A.TXT", "RO.TXT"}},
      {"C:\\*.*", 0x31, {"README", "A.TXT", "RO.TXT", "SUB"}},
      {"C:\\*.*", 0x37, {"README", "A.TXT", "HIDDEN.SYS", "RO.TXT", "SUB"}},
      {"C:\\*.*", attr::Hidden, {"README", "A.TXT", "RO.TXT"}},  // system bit still missing
      {"C:\\*.", 0x10, {"README", "SUB"}},
      {"C:\\SUB\\*.*", 0x10, {".", "..", "PROG.PAS", "DEEP"}},
      {"C:\\SUB\\*.*", 0x00, {"PROG.PAS"}},
      {"c:/sub/deep/*.*", 0x10, {".", ".."}},
      {"C:\\SUB\\*.PAS", 0x37, {"PROG.PAS"}},
      {"C:\\*.BAT", 0x37, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(Search(dos, c.path, c.mask), c.names) << c.path << " " << int(c.mask);
}

TEST_F(MemoryDosTest, FoundEntryFieldsAndDirectoryLinks) {
  FindData fd;
  ASSERT_EQ(dos.FindFirst("C:\\README", 0x37, fd), 0);
  EXPECT_EQ(fd.attr, attr::Archive);
  EXPECT_EQ(fd.time, 0x12345678u);
  EXPECT_EQ(fd.size, 5);
  ASSERT_EQ(dos.FindFirst("C:\\SUB\\DEEP\\*.*", 0x10, fd), 0);
  EXPECT_EQ(fd.name, ".");
  // "." carries DEEP's own folder time, and ".." carries its parent SUB's time, 0x11110000.
  EXPECT_EQ(fd.time, 0x22220000u);  // the folder's own time
  ASSERT_EQ(dos.FindNext(fd), 0);
  EXPECT_EQ(fd.name, "..");
  EXPECT_EQ(fd.time, 0x11110000u);  // its parent's
  EXPECT_EQ(fd.size, 0);
  // Once a search is exhausted, every further FindNext keeps returning NoMoreFiles.
  EXPECT_EQ(dos.FindNext(fd), doserr::NoMoreFiles);
  EXPECT_EQ(dos.FindNext(fd), doserr::NoMoreFiles);
}

// A label search ignores the folder part of the path, even a folder that does not exist, but the
// name pattern must still match the label. The 11-character label "myvolumexyz" is reported as
// "MYVOLUME.XYZ": the first 8 characters, a dot, then the rest, upper-cased.
TEST_F(MemoryDosTest, LabelSearchUsesPatternOnly) {
  struct Case {
    const char* path;
    int result;
  } cases[] = {
      {"C:\\*.*", 0}, {"C:\\NOWHERE\\*.*", 0}, {"C:\\SUB\\*.PAS", doserr::NoMoreFiles}, {"C:MYVOL*.X*", 0},
  };
  for (const auto& c : cases) {
    FindData fd;
    EXPECT_EQ(dos.FindFirst(c.path, attr::VolumeLabel, fd), c.result) << c.path;
    if (c.result == 0) {
      EXPECT_EQ(fd.name, "MYVOLUME.XYZ");
      EXPECT_EQ(fd.attr, attr::VolumeLabel);
      EXPECT_EQ(dos.FindNext(fd), doserr::NoMoreFiles);
    }
  }
  dos.AddDrive('D');
  FindData fd;
  EXPECT_EQ(dos.FindFirst("D:\\*.*", attr::VolumeLabel, fd), doserr::NoMoreFiles);
  dos.AddDrive('E', "data");
  ASSERT_EQ(dos.FindFirst("E:\\*.*", attr::VolumeLabel, fd), 0);
  EXPECT_EQ(fd.name, "DATA");
}

TEST_F(MemoryDosTest, DriveFailuresSetExtendedError) {
  FindData fd;
  EXPECT_EQ(dos.FindFirst("Q:\\*.*", 0x37, fd), doserr::InvalidDrive);
  EXPECT_EQ(dos.ExtendedError(), doserr::InvalidDrive);
  // 17 is Q, a drive that was never added.
  EXPECT_EQ(dos.DiskFree(17), -1);
  EXPECT_EQ(dos.FindFirst("C:\\NOWHERE\\*.*", 0x37, fd), doserr::PathNotFound);
  EXPECT_EQ(dos.ExtendedError(), doserr::PathNotFound);

  dos.AddDrive('A');
  dos.SetDiskFree('A', 4096);
  // Two queued failures: the first two calls return -1 with DriveNotReady, and the third returns
  // the stored 4096.
  dos.FailDiskFree('A', doserr::DriveNotReady, 2);
  EXPECT_EQ(dos.DiskFree(1), -1);
  EXPECT_EQ(dos.ExtendedError(), doserr::DriveNotReady);
  EXPECT_EQ(dos.DiskFree(1), -1);
  EXPECT_EQ(dos.DiskFree(1), 4096);

  // A drive error makes every call on A fail until it is set back to 0. ExpandPath only rewrites
  // the text, so it still works while the drive is failing.
  dos.SetDriveError('A', doserr::GeneralFault);
  dos.FailDiskFree('A', doserr::DriveNotReady, 1);
  EXPECT_EQ(dos.DiskFree(1), -1);
  EXPECT_EQ(dos.ExtendedError(), doserr::DriveNotReady);  // queued failures first
  EXPECT_EQ(dos.DiskFree(1), -1);
  EXPECT_EQ(dos.ExtendedError(), doserr::GeneralFault);
  AllocationInfo info;
  EXPECT_FALSE(dos.GetAllocationInfo(1, info));
  EXPECT_EQ(dos.Open("A:\\X", OpenMode::ReadOnly), -1);
  EXPECT_EQ(dos.FindFirst("A:\\*.*", 0x37, fd), doserr::GeneralFault);
  EXPECT_EQ(dos.ExpandPath("a:x\\..\\y"), "A:\\Y");
  dos.SetDriveError('A', 0);
  EXPECT_EQ(dos.DiskFree(1), 4096);

  // These values exceed 32 bits, so DiskSize and DiskFree must return them whole. The cluster size
  // works out as 64 sectors × 512 bytes = 32768.
  dos.SetDiskSize('C', 5'000'000'000);
  dos.SetDiskFree('C', 3'000'000'000);
  dos.SetAllocation('C', 64, 512);
  EXPECT_EQ(dos.DiskSize(3), 5'000'000'000);
  EXPECT_EQ(dos.DiskFree(3), 3'000'000'000);
  ASSERT_TRUE(dos.GetAllocationInfo(3, info));
  EXPECT_EQ(info.sectorsPerCluster * info.bytesPerSector, 32768u);
}

TEST_F(MemoryDosTest, AttributesGetAndSet) {
  std::uint8_t a = 0;
  EXPECT_EQ(dos.GetAttributes("c:\\sub", a), 0);
  EXPECT_EQ(a, attr::Directory);
  // A trailing backslash and the root itself both answer as folders.
  EXPECT_EQ(dos.GetAttributes("C:\\SUB\\", a), 0);
  EXPECT_EQ(a, attr::Directory);
  EXPECT_EQ(dos.GetAttributes("C:\\", a), 0);
  EXPECT_EQ(a, attr::Directory);
  EXPECT_EQ(dos.GetAttributes("C:\\NONE", a), doserr::FileNotFound);
  EXPECT_EQ(dos.GetAttributes("C:\\NONE\\X", a), doserr::PathNotFound);
  // SetAttributes replaces the whole set, so RO.TXT loses ReadOnly when only Archive is given.
  EXPECT_EQ(dos.SetAttributes("C:\\RO.TXT", attr::Archive), 0);
  EXPECT_EQ(dos.GetAttributes("C:\\RO.TXT", a), 0);
  EXPECT_EQ(a, attr::Archive);
  // The directory bit cannot be set or cleared through attributes.
  EXPECT_EQ(dos.SetAttributes("C:\\SUB", attr::Hidden), 0);
  EXPECT_EQ(dos.GetAttributes("C:\\SUB", a), 0);
  EXPECT_EQ(a, attr::Directory | attr::Hidden);
}

TEST_F(MemoryDosTest, HandlesReadWriteSeek) {
  EXPECT_EQ(dos.Open("C:\\SUB", OpenMode::ReadOnly), -1);
  EXPECT_EQ(dos.ExtendedError(), doserr::AccessDenied);
  EXPECT_EQ(dos.Open("C:\\SUB\\.", OpenMode::ReadOnly), -1);
  EXPECT_EQ(dos.ExtendedError(), doserr::AccessDenied);
  EXPECT_EQ(dos.Open("C:\\RO.TXT", OpenMode::ReadWrite), -1);
  EXPECT_EQ(dos.ExtendedError(), doserr::AccessDenied);
  EXPECT_EQ(dos.Open("C:\\MISSING", OpenMode::ReadOnly), -1);
  EXPECT_EQ(dos.ExtendedError(), doserr::FileNotFound);

  // "c:readme" is relative to C's current folder, which is the root. Worked through: reading 3
  // bytes gives "hel". Writing "P!" at 3 makes "helP!". Seeking to 7, past the end at 5, and
  // writing "Z" fills offsets 5 and 6 with zero bytes, giving 8 bytes.
  int h = dos.Open("c:readme", OpenMode::ReadWrite);
  ASSERT_GE(h, 0);
  char buf[16] = {};
  EXPECT_EQ(dos.Read(h, buf, 3), 3);
  EXPECT_EQ(std::string(buf, 3), "hel");
  EXPECT_EQ(dos.Tell(h), 3);
  EXPECT_EQ(dos.Write(h, "P!", 2), 2);
  EXPECT_EQ(dos.Seek(h, 7), 7);
  EXPECT_EQ(dos.Write(h, "Z", 1), 1);
  EXPECT_EQ(dos.FileSize(h), 8);
  EXPECT_EQ(dos.Seek(h, 0), 0);
  EXPECT_EQ(dos.Read(h, buf, 16), 8);
  EXPECT_EQ(std::string(buf, 8), std::string("helP!\0\0Z", 8));
  EXPECT_EQ(dos.Read(h, buf, 16), 0);
  EXPECT_EQ(dos.Close(h), 0);
  EXPECT_EQ(dos.Close(h), doserr::InvalidHandle);
  EXPECT_EQ(dos.Read(h, buf, 1), -1);
  EXPECT_EQ(dos.ExtendedError(), doserr::InvalidHandle);
  EXPECT_EQ(dos.FileData("C:\\README"), std::string("helP!\0\0Z", 8));

  int r = dos.Open("C:\\A.TXT", OpenMode::ReadOnly);
  ASSERT_GE(r, 0);
  EXPECT_EQ(dos.Write(r, "x", 1), -1);
  EXPECT_EQ(dos.ExtendedError(), doserr::AccessDenied);
  dos.Close(r);

  // The entry has a size but no data. Its size of 3,000,000,000 must come back unchanged, even
  // though it is larger than a signed 32-bit value.
  MemoryDos::Entry big;
  big.name = "HUGE.ZIP";
  big.size = 3'000'000'000;
  dos.AddEntry("C:\\", big);
  FindData fd;
  ASSERT_EQ(dos.FindFirst("C:\\HUGE.ZIP", 0, fd), 0);
  EXPECT_EQ(fd.size, 3'000'000'000);
}

TEST_F(MemoryDosTest, RenameNeverReplaces) {
  EXPECT_EQ(dos.Rename("C:\\A.TXT", "C:\\README"), doserr::AccessDenied);
  EXPECT_EQ(dos.Rename("C:\\NONE", "C:\\X"), doserr::FileNotFound);
  EXPECT_EQ(dos.Rename("C:\\A.TXT", "C:\\NOWHERE\\B.TXT"), doserr::PathNotFound);
  // The target is given in lower case but stored upper-case. The renamed entry keeps its place in
  // the listing, between README and RO.TXT.
  EXPECT_EQ(dos.Rename("C:\\A.TXT", "c:\\b.txt"), 0);
  EXPECT_EQ(Search(dos, "C:\\*.*", 0), (std::vector<std::string>{"README", "B.TXT", "RO.TXT"}));
  EXPECT_EQ(dos.FileData("C:\\B.TXT"), "text");
  EXPECT_FALSE(dos.FileData("C:\\A.TXT"));
  // A folder moves with everything below it.
  EXPECT_EQ(dos.Rename("C:\\SUB", "C:\\NEW"), 0);
  EXPECT_EQ(dos.FileData("C:\\NEW\\PROG.PAS"), "program");
  EXPECT_EQ(Search(dos, "C:\\NEW\\DEEP\\*.*", 0x10), (std::vector<std::string>{".", ".."}));
  // Moving a folder into its own subtree is refused with AccessDenied.
  EXPECT_EQ(dos.Rename("C:\\NEW", "C:\\NEW\\DEEP\\X"), doserr::AccessDenied);
  // Moving a file to another folder.
  EXPECT_EQ(dos.Rename("C:\\README", "C:\\NEW\\README.TXT"), 0);
  EXPECT_EQ(Search(dos, "C:\\NEW\\*.*", 0), (std::vector<std::string>{"PROG.PAS", "README.TXT"}));
}

TEST_F(MemoryDosTest, CurrentDirEnvAndParams) {
  dos.AddDrive('D');
  dos.MakeDir("D:\\", "WORK");
  dos.SetCurrent('D', "\\WORK");
  // D, the fourth letter, is drive 4. "c:" paths use C's current folder, the root, and a drive
  // that was never added still expands.
  EXPECT_EQ(dos.CurrentDrive(), 4);
  EXPECT_EQ(dos.ExpandPath("*.*"), "D:\\WORK\\*.*");
  EXPECT_EQ(dos.ExpandPath("c:sub/../x"), "C:\\X");
  EXPECT_EQ(dos.ExpandPath("q:*.*"), "Q:\\*.*");
  // The folder path has no trailing backslash here and is still accepted. An empty search path has
  // no name part, so it finds nothing.
  dos.AddFile("D:\\WORK", "F.TXT", "f");
  EXPECT_EQ(Search(dos, "", 0), std::vector<std::string>{});  // no name part matches nothing
  EXPECT_EQ(Search(dos, "*.*", 0), std::vector<std::string>{"F.TXT"});

  // Variable names are matched regardless of case, and an unset variable reads as an empty string.
  dos.SetEnv("pelm", "/W");
  EXPECT_EQ(dos.GetEnv("PELM"), "/W");
  EXPECT_EQ(dos.GetEnv("pelm"), "/W");
  EXPECT_EQ(dos.GetEnv("OTHER"), "");
  dos.SetParams({"C:\\BIN\\PELM.EXE", "/W", "*.*"});
  ASSERT_EQ(dos.Params().size(), 3u);
  EXPECT_EQ(dos.Params()[0], "C:\\BIN\\PELM.EXE");
}

}  // namespace
