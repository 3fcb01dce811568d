// The Windows host on a temporary folder: the short names the file system
// keeps, host names in UTF-8 and the program's own path.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "platform/windows_dos.h"
#include "platform/windows_text.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

TEST(WindowsHost, EntriesKeepTheShortNamesOfTheFileSystem) {
  // Three files, one with a long name and one with a non-ASCII name; the short name the file
  // system made for the long one is read back and upper-cased, since the listing is expected to
  // show it that way.
  testsupport::TempDir dir;
  const fs::path longOne = dir.Write("A long file name.text", "x");
  dir.Write("readme.txt", "y");
  std::ofstream(dir.path() / fs::path(u8"caf\u00E9 menu.txt")) << "z";  // (a char path would be read as ANSI)
  wchar_t shortPath[MAX_PATH];
  ASSERT_GT(GetShortPathNameW(longOne.wstring().c_str(), shortPath, MAX_PATH), 0u);
  std::string shortName = NarrowUtf16(fs::path(shortPath).filename().wstring());
  // Only ASCII letters are raised; the other bytes of the UTF-8 text stay as they are.
  for (char& c : shortName) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);

  WindowsDos dos({}, dir.path().string());
  std::set<std::string> names, hosts;
  FindData fd;
  // FindFirst and FindNext return 0 while fd holds an entry; the loop gathers each DOS name and
  // each host name.
  for (int r = dos.FindFirst("*.*", 0x37, fd); r == 0; r = dos.FindNext(fd)) {
    names.insert(fd.name.str());
    hosts.insert(fd.hostName);
  }
  EXPECT_TRUE(names.count(shortName)) << shortName;
  EXPECT_TRUE(names.count("README.TXT"));
  // The three files plus the two dot entries.
  EXPECT_EQ(names.size(), 5u);  // with "." and ".."
  EXPECT_TRUE(hosts.count("A long file name.text"));
  EXPECT_TRUE(hosts.count("caf\xC3\xA9 menu.txt"));
  EXPECT_EQ(dos.HostPath(shortName), longOne.string());
  EXPECT_EQ(dos.HostPath("a long file name.text"), longOne.string());  // by its long name too
}

TEST(WindowsHost, TextFromTheSystemIsUtf8WithHalfPairsReplaced) {
  // A lone high half (D83D before z) and a lone low half each become the three-byte UTF-8
  // replacement character, while a whole pair becomes one four-byte character.
  EXPECT_EQ(NarrowUtf16(L"caf\u00E9 \u2592"), "caf\xC3\xA9 \xE2\x96\x92");
  EXPECT_EQ(NarrowUtf16(std::wstring(L"a\xD83D\xDE00z")), "a\xF0\x9F\x98\x80z");
  EXPECT_EQ(NarrowUtf16(std::wstring(L"a\xD83Dz")), "a\xEF\xBF\xBDz");
  EXPECT_EQ(NarrowUtf16(std::wstring(L"\xDE00")), "\xEF\xBF\xBD");
  EXPECT_EQ(WidenUtf8("caf\xC3\xA9"), L"caf\u00E9");
}

TEST(WindowsHost, TheProgramsOwnPathIsADosPath) {
  testsupport::TempDir dir;
  WindowsDos dos({"one", "two"}, dir.path().string());
  // The first constructor argument holds the parameters after the program, so Params() has the
  // program's own path at index 0, ahead of one and two.
  ASSERT_EQ(dos.Params().size(), 3u);
  const std::string& self = dos.Params()[0];
  ASSERT_GE(self.size(), 3u);
  EXPECT_EQ(self.substr(1, 2), ":\\");
  EXPECT_EQ(self.substr(self.size() - 4), ".EXE");
  EXPECT_EQ(dos.Params()[1], "one");
  std::uint8_t attributes = 0;
  EXPECT_EQ(dos.GetAttributes(self, attributes), 0);  // names the running program
  EXPECT_EQ(attributes & attr::Directory, 0);
}

}  // namespace
