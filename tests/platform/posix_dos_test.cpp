// DOS services over host folders: drives, names, order, attributes, times,
// errors, handles, rename and the per-folder name tables.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <ctime>
#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "platform/dospath.h"
#include "platform/posix_dos.h"
#include "platform/posix_errors.h"
#include "platform/shortnames.h"
#include "support/test_support.h"

namespace fs = std::filesystem;
using testsupport::TempDir;

namespace {

struct Found {
  std::string name;
  std::uint8_t attr;
  std::uint32_t time;
  std::int64_t size;
};

// Runs FindFirst and then FindNext on the same FindData until a call returns anything but 0. Any
// error, such as a missing path, therefore yields an empty list, just as no match does. Callers
// that need the error code call FindFirst themselves.
std::vector<Found> Search(Dos& dos, const std::string& path, std::uint8_t mask = 0x37) {
  std::vector<Found> out;
  FindData fd;
  for (int r = dos.FindFirst(path, mask, fd); r == 0; r = dos.FindNext(fd)) {
    // Each step's fields are copied out here, because the next FindNext overwrites fd.
    out.push_back({fd.name.str(), fd.attr, fd.time, fd.size});
  }
  return out;
}

// Keeps the search's own order, which the listing tests compare exactly.
std::vector<std::string> Names(Dos& dos, const std::string& path, std::uint8_t mask = 0x37) {
  std::vector<std::string> names;
  for (const auto& f : Search(dos, path, mask)) names.push_back(f.name);
  return names;
}

// Sets a host entry's modification time to a local broken-down time.
time_t SetLocalTime(const fs::path& p, int y, int mo, int d, int h, int mi, int s, bool link = false) {
  // Zero-initialised, so that fields mktime reads but this function does not set start at zero.
  struct tm tm {};
  tm.tm_year = y - 1900;
  tm.tm_mon = mo - 1;
  tm.tm_mday = d;
  tm.tm_hour = h;
  tm.tm_min = mi;
  tm.tm_sec = s;
  // -1 lets mktime decide whether daylight saving applies, so the wall-clock time given is what
  // local time reads back.
  tm.tm_isdst = -1;
  time_t t = mktime(&tm);
  // Access and modification times are both set to t. With link set, AT_SYMLINK_NOFOLLOW stamps the
  // link itself, which is the only way to give a dangling link a time.
  struct timespec ts[2] = {{t, 0}, {t, 0}};
  EXPECT_EQ(utimensat(AT_FDCWD, p.c_str(), ts, link ? AT_SYMLINK_NOFOLLOW : 0), 0) << p;
  return t;
}

// Takes raw seconds since the epoch, for times outside what a local broken-down date can reach in
// the attribute test.
void SetTime(const fs::path& p, time_t t) {
  struct timespec ts[2] = {{t, 0}, {t, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, p.c_str(), ts, 0), 0) << p;
}

TEST(HostDrives, MappingCurrentDriveAndLabels) {
  TempDir tmp;
  const std::string root = tmp.path().string();
  fs::create_directories(tmp.path() / "data/Deep Folder/x");
  fs::create_directories(tmp.path() / "other");
  // The mapping takes entries of the form letter=folder|label, joined by ';'. The letter may be
  // given in either case, the label is optional, and a trailing slash on the folder is accepted.
  const std::string mapping = "c=" + root + "|myvolumexyz;D=" + root + "/data|Data;E=" + root + "/other/";
  struct Case {
    std::string drives;
    std::string cwd;
    int drive;
    std::string here;
    // drive is the DOS drive number, counting A as 1, so C is 3 and E is 5.
    std::string hostHere;
  } cases[] = {
      {mapping, root + "/data/Deep Folder/x", 4, "D:\\DEEPFO~1\\X", root + "/data/Deep Folder/x"},
      {mapping, root + "/data", 4, "D:\\", root + "/data"},
      {mapping, root, 3, "C:\\", root},
      {mapping, root + "/other", 5, "E:\\", root + "/other"},
      {mapping, "/", 3, "C:\\", root},  // outside every drive: the first listed, at its root
      {"E=" + root + "/other;" + mapping, "/", 5, "E:\\", root + "/other"},
      {"", root + "/data", 3, "", root + "/data"},          // unset: C is the whole host file system
      {"junk;;=x", root + "/data", 3, "", root + "/data"},  // nothing usable: the same
  };
  // Empty params, the mapping and the working folder, the same argument order Make uses below.
  for (const auto& c : cases) {
    PosixDos dos({}, c.drives, c.cwd);
    EXPECT_EQ(dos.CurrentDrive(), c.drive) << c.drives << " @ " << c.cwd;
    // An empty here marks the cases without a usable mapping; only the host folder is checked for
    // them.
    if (!c.here.empty()) {
      EXPECT_EQ(dos.ExpandPath(""), c.here) << c.drives << " @ " << c.cwd;
    }
    // Both sides are canonicalised, so a trailing slash or a symlinked temp folder cannot make
    // equal folders compare unequal.
    EXPECT_EQ(fs::canonical(dos.HostPath(dos.ExpandPath(""))), fs::canonical(c.hostHere))
        << c.drives << " @ " << c.cwd;
  }

  PosixDos dos({}, mapping, root);
  FindData fd;
  // A label search lists the drive's label and nothing else. Eleven letters come back split as
  // 8.3: "myvolumexyz" gives "MYVOLUME.XYZ".
  ASSERT_EQ(dos.FindFirst("C:\\*.*", attr::VolumeLabel, fd), 0);
  EXPECT_EQ(fd.name, "MYVOLUME.XYZ");
  EXPECT_EQ(fd.attr, attr::VolumeLabel);
  EXPECT_EQ(dos.FindNext(fd), doserr::NoMoreFiles);
  // The folder part of the pattern plays no part, but the name part must still match the label, as
  // the next check shows.
  EXPECT_EQ(dos.FindFirst("C:\\NOWHERE\\*.*", attr::VolumeLabel, fd), 0);  // directory part ignored
  EXPECT_EQ(dos.FindFirst("C:\\*.PAS", attr::VolumeLabel, fd), doserr::NoMoreFiles);
  ASSERT_EQ(dos.FindFirst("D:*.*", attr::VolumeLabel, fd), 0);
  EXPECT_EQ(fd.name, "DATA");
  // E was mapped without a label, so a label search finds nothing.
  EXPECT_EQ(dos.FindFirst("E:*.*", attr::VolumeLabel, fd), doserr::NoMoreFiles);
  // ".." at a drive's root stays at the root, "." is dropped, and the result is upper-cased.
  EXPECT_EQ(dos.ExpandPath("e:..\\x\\.\\y"), "E:\\X\\Y");
}

TEST(HostDrives, UnmappedAndNotReadyDrives) {
  TempDir tmp;
  const std::string root = tmp.path().string();
  tmp.Write("plain.txt", "x");
  // M maps to a folder that does not exist yet, and F maps to a regular file. Both must read as
  // not ready, unlike Q, which is not mapped at all.
  PosixDos dos({}, "C=" + root + ";M=" + root + "/missing;F=" + root + "/plain.txt", root);
  struct Case {
    char letter;
    int error;
  } cases[] = {{'Q', doserr::InvalidDrive}, {'M', doserr::DriveNotReady}, {'F', doserr::DriveNotReady}};
  for (const auto& c : cases) {
    std::string d(1, c.letter);
    // Drive number from the letter: 'M' - 'A' + 1 = 13, the number used once the folder exists.
    int n = c.letter - 'A' + 1;
    FindData fd;
    std::uint8_t a = 0;
    AllocationInfo info;
    EXPECT_EQ(dos.FindFirst(d + ":\\*.*", 0x37, fd), c.error) << d;
    EXPECT_EQ(dos.FindFirst(d + ":\\*.*", attr::VolumeLabel, fd), c.error) << d;
    EXPECT_EQ(dos.GetAttributes(d + ":\\X", a), c.error) << d;
    // Open reports failure as -1 and leaves the DOS code for ExtendedError, unlike FindFirst and
    // GetAttributes, which return it.
    EXPECT_EQ(dos.Open(d + ":\\X", OpenMode::ReadOnly), -1) << d;
    EXPECT_EQ(dos.ExtendedError(), c.error) << d;
    EXPECT_EQ(dos.DiskFree(n), -1) << d;
    EXPECT_EQ(dos.ExtendedError(), c.error) << d;
    EXPECT_EQ(dos.DiskSize(n), -1) << d;
    EXPECT_FALSE(dos.GetAllocationInfo(n, info)) << d;
    // Expanding a path needs no ready drive: only the text is resolved.
    EXPECT_EQ(dos.ExpandPath(d + ":*.*"), d + ":\\*.*") << d;
    EXPECT_EQ(dos.ExpandPath(d + ":sub\\..\\x"), d + ":\\X") << d;
  }
  // A folder that appears later makes the drive ready.
  fs::create_directory(tmp.path() / "missing");
  // Drive 13 is M, whose folder now exists. No new PosixDos is made, so readiness is checked again
  // on each call.
  EXPECT_GE(dos.DiskFree(13), 0);
  EXPECT_GT(dos.DiskSize(13), 0);
  AllocationInfo info;
  ASSERT_TRUE(dos.GetAllocationInfo(13, info));
  EXPECT_EQ(info.bytesPerSector, 512u);
  EXPECT_GE(info.sectorsPerCluster, 1u);
}

TEST(ShortNames, AliasesAsTheBasisAndTailSchemeGivesThem) {
  std::vector<std::string> hosts = {
      ".bashrc", "A.TXT",  "Makefile", "README", "a.b.c",   "a.txt", "caf\xc3\xa9.txt", "name.tar.gz",
      "readme",  "x y.txt", "...",     "a.",     "Read Me", "LONGFILENAME.TEXT", "sub folder",
  };
  // Assign is given its names in byte order, and which name gets ~1 or ~2 depends on that order,
  // as "Read Me" and "readme" show.
  std::sort(hosts.begin(), hosts.end());
  std::vector<std::string> dos = shortnames::Assign(hosts);
  std::map<std::string, std::string> got;
  // Assign's result runs parallel to its input, so index i pairs each host name with its DOS name.
  for (std::size_t i = 0; i < hosts.size(); ++i) got[hosts[i]] = dos[i];
  std::map<std::string, std::string> expected = {
      {".bashrc", "BASHRC~1"},   {"A.TXT", "A.TXT"},     {"Makefile", "MAKEFILE"},
      {"README", "README"},      {"a.b.c", "A~1.C"},     {"a.txt", "A~1.TXT"},
      {"caf\xc3\xa9.txt", "CAF\x90.TXT"}, {"name.tar.gz", "NAME~1.GZ"}, {"readme", "README~2"},
      {"x y.txt", "XY~1.TXT"},   {"...", "_~1"},         {"a.", "A~1"},
      {"Read Me", "README~1"},  // "Read Me" comes before "readme" in byte order
      {"LONGFILENAME.TEXT", "LONGFI~1.TEX"}, {"sub folder", "SUBFOL~1"},
  };
  EXPECT_EQ(got, expected);

  // Long runs of one basis: the primary part shortens as the tail grows.
  std::vector<std::string> many;
  // Sorted, the names run longname-1, -10, -11, -12, -2 … -9, so index 9 is longname-7. From ~10
  // on the tail takes three characters and the primary part drops to five: "LONGN".
  for (int i = 1; i <= 12; ++i) many.push_back("longname-" + std::to_string(i) + ".txt");
  std::sort(many.begin(), many.end());
  std::vector<std::string> tails = shortnames::Assign(many);
  std::vector<std::string> sortedTails = tails;
  std::sort(sortedTails.begin(), sortedTails.end());
  // After sorting, any duplicate alias would sit next to its twin, so no adjacent pair means all
  // twelve differ.
  EXPECT_EQ(std::adjacent_find(sortedTails.begin(), sortedTails.end()), sortedTails.end());
  EXPECT_EQ(tails[0], "LONGNA~1.TXT");   // longname-1.txt
  EXPECT_EQ(tails[1], "LONGNA~2.TXT");   // longname-10.txt
  EXPECT_EQ(tails[9], "LONGN~10.TXT");   // longname-7.txt
  EXPECT_EQ(tails[11], "LONGN~12.TXT");  // longname-9.txt

  // A valid name is never displaced by an alias made earlier in byte order.
  std::vector<std::string> clash = {"Foo Bar", "FOOBAR~1"};
  // Sorted, "FOOBAR~1" comes first, because 'O' is below 'o'. It is a valid 8.3 name, so it keeps
  // itself, and "Foo Bar" must take ~2.
  std::sort(clash.begin(), clash.end());
  EXPECT_EQ(shortnames::Assign(clash), (std::vector<std::string>{"FOOBAR~1", "FOOBAR~2"}));
}

// The scheme written out plainly, with ordered sets: what Assign must give
// whatever tables it keeps.
std::vector<std::string> PlainAssign(const std::vector<std::string>& hosts) {
  // Two passes over the same input. First, every name that converts losslessly to a valid
  // upper-case 8.3 name takes it, in input order; a later name that converts to the same result
  // (README, then readme) waits. Second, each name still without one takes the first free basis~n.
  std::vector<std::string> out(hosts.size());
  std::set<std::string> taken;
  for (std::size_t i = 0; i < hosts.size(); ++i) {
    bool lossless = false;
    // Only a lossless conversion counts, so a name with a character missing from the code page
    // always gets an alias.
    const std::string upper = Utf8ToCp437(hosts[i], true, &lossless);
    // insert(...).second is false for a name already taken, which sends the later of two case
    // variants to the second pass.
    if (lossless && dospath::IsValid83(upper) && taken.insert(upper).second) out[i] = upper;
  }
  for (std::size_t i = 0; i < hosts.size(); ++i) {
    if (!out[i].empty()) continue;
    std::string primary, extension;
    shortnames::BasisName(hosts[i], primary, extension);
    // A basis with no usable letters, such as "...", falls back to "_", giving "_~1".
    if (primary.empty()) primary = "_";
    // No upper bound on n: taken is finite, so some tail is always free.
    for (unsigned n = 1;; ++n) {
      std::string tail = "~" + std::to_string(n);
      // The tail takes its length out of the 8 characters: tail "~12" leaves 5 for the primary
      // part.
      std::string alias = primary.substr(0, 8 - tail.size()) + tail;
      if (!extension.empty()) alias += "." + extension;
      // The same set holds first-pass names and aliases, so an alias never equals a kept name or
      // another alias.
      if (taken.insert(alias).second) {
        out[i] = alias;
        break;
      }
    }
  }
  return out;
}

TEST(ShortNames, ManyClashingNamesGetWhatThePlainSchemeGives) {
  // A stem shared across tail widths: twelve aliases of ABCDEFGH.TXT run
  // from ABCDEF~1 to ABCDE~12; a later basis ABCDE still starts at ~1.
  std::vector<std::string> widths;
  // Twelve names with basis ABCDEFGH: aliases ~1 to ~9 keep six letters, and ~10 to ~12 keep five,
  // reaching "ABCDE~1x".
  for (int i = 1; i <= 12; ++i) widths.push_back("ABCDEFGH-" + std::to_string(i) + " x.txt");
  // Lower-case 'a' sorts after every upper-case name, so this is the last name. Its basis ABCDE
  // starts at ~1, because "ABCDE~1.TXT" differs from the five-letter aliases "ABCDE~10.TXT" and
  // the rest.
  widths.push_back("abcde.x y.txt");
  std::sort(widths.begin(), widths.end());
  const std::vector<std::string> stems = shortnames::Assign(widths);
  EXPECT_EQ(stems, PlainAssign(widths));
  EXPECT_EQ(stems.back(), "ABCDE~1.TXT");

  // Few letters, so that bases, case variants and aliases clash often; some
  // names look like aliases themselves. Beyond ASCII: é and É (one DOS
  // name), a character the code page lacks, an invalid byte.
  const std::vector<std::string> letters = {"a", "A", "b", "B", ".", " ", "~", "1", "x", "_",
                                            "\xc3\xa9", "\xc3\x89", "\xe4\xb8\xad", "\xff"};
  std::mt19937 rng(11);
  // The last rounds leave out '~': no name kept then looks like an alias.
  for (int round = 0; round < 26; ++round) {
    std::set<std::string> unique;
    // Rounds 0–9 and 20–22 use 40 names; the others use 3000, so that clashes pile up.
    const int count = round < 10 || (round >= 20 && round < 23) ? 40 : 3000;
    // From round 20 on, only the first six entries are used, from "a" to " ", so no name contains
    // '~'.
    const std::size_t alphabet = round < 20 ? letters.size() : 6;  // ("a" to " ")
    while (static_cast<int>(unique.size()) < count) {
      std::string name;
      // Lengths run from 1 to 14 entries. The multi-byte entries make some names longer in bytes.
      const int length = 1 + static_cast<int>(rng() % 14);
      for (int k = 0; k < length; ++k) name += letters[rng() % alphabet];
      // These two are folder entries and cannot be file names.
      if (name == "." || name == "..") continue;
      unique.insert(name);
    }
    // A std::set iterates in byte order, which is the order Assign needs.
    std::vector<std::string> hosts(unique.begin(), unique.end());  // byte order
    std::vector<std::string> got = shortnames::Assign(hosts);
    ASSERT_EQ(got, PlainAssign(hosts)) << "round " << round;
    std::set<std::string> distinct(got.begin(), got.end());
    // Assign must also give distinct names, which matching PlainAssign alone would not show if
    // both were wrong in the same way.
    EXPECT_EQ(distinct.size(), got.size());
  }
}

TEST(ShortNames, NamesAtTheLimitsOfTheFields) {
  // Lengths and dots around 8 and 3 characters, in ASCII and in names whose
  // bytes outnumber their characters (é is two bytes, one code page byte).
  std::vector<std::string> hosts = {
      "abcdefgh",      "abcdefghi",      "abcdefgh.txt",   "abcdefghi.tx", "abcdefgh.text", "a.txt1",
      ".a",            "a..b",           "a.b.c",          "a+b",          "x\xff.t",       "x.",
      "ab cd",         "12345678.123",   "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9.txt",
      "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9.txt",
      "a.\xc3\xa9\xc3\xa9\xc3\xa9", "\xe4\xb8\xad.txt", "ABCDEFGH.TX~",
  };
  std::sort(hosts.begin(), hosts.end());
  // The list covers 8 and 3 characters and one past them, two dots, a leading dot, and names with
  // more bytes than characters.
  const std::vector<std::string> got = shortnames::Assign(hosts);
  EXPECT_EQ(got, PlainAssign(hosts));
  const auto at = [&](const std::string& host) {
    return got[static_cast<std::size_t>(std::find(hosts.begin(), hosts.end(), host) - hosts.begin())];
  };
  // Eight two-byte characters are eight code page bytes, so the primary part fits and no alias is
  // needed; the nine-character version must get one.
  EXPECT_EQ(at("\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9.txt"), "\x90\x90\x90\x90\x90\x90\x90\x90.TXT");
  EXPECT_EQ(at("12345678.123"), "12345678.123");
  // Nine letters are one too many for the primary part, so the name gets an alias.
  EXPECT_EQ(at("abcdefghi"), "ABCDEF~1");
}

class HostFolder : public ::testing::Test {
 protected:
  // root is read after tmp exists, because tmp is constructed before SetUp runs.
  void SetUp() override { root = tmp.path().string(); }
  // Each call builds a new PosixDos with params "one", "two", drive D on the temp root labelled
  // "disk", and a working folder under root. A second call starts with no folder read yet.
  PosixDos Make(const std::string& cwdRelative = "") {
    return PosixDos({"one", "two"}, "D=" + root + "|disk", root + "/" + cwdRelative);
  }
  TempDir tmp;
  std::string root;
};

TEST_F(HostFolder, NamesAreUniqueDeterministicAndFollowHostByteOrder) {
  // The same names created in two orders give the same listing.
  std::vector<std::string> names = {"b.txt", "README", "readme", "A.TXT", ".bashrc", "a.b.c",
                                    "name.tar.gz", "x y.txt", "Zed", "_u", "~t"};
  // Fixed seed: the two folders get the same names created in two different orders.
  std::mt19937 rng(7);
  for (const char* sub : {"one", "two"}) {
    std::shuffle(names.begin(), names.end(), rng);
    // Each file holds its own host name, so opening it by DOS name shows which host entry was
    // reached.
    for (const auto& n : names) tmp.Write(std::string(sub) + "/" + n, n);
  }
  PosixDos dos = Make();
  std::vector<std::string> one = Names(dos, "D:\\ONE\\*.*");
  EXPECT_EQ(one, Names(dos, "D:\\TWO\\*.*"));
  // After "." and "..", entries follow the host names' byte order (.bashrc, A.TXT, README, Zed,
  // _u, a.b.c, …), not their DOS names' order.
  EXPECT_EQ(one, (std::vector<std::string>{".", "..", "BASHRC~1", "A.TXT", "README", "ZED", "_U", "A~1.C",
                                           "B.TXT", "NAME~1.GZ", "README~1", "XY~1.TXT", "~T"}));
  // Each DOS name leads back to its own host entry.
  for (const auto& n : one) {
    if (n == "." || n == "..") continue;
    int h = dos.Open("D:\\ONE\\" + n, OpenMode::ReadOnly);
    ASSERT_GE(h, 0) << n;
    char buf[64];
    std::int64_t got = dos.Read(h, buf, sizeof buf);
    // HostPath's last part must be the name that the file's content says it was created under.
    std::string host = fs::path(dos.HostPath("D:\\ONE\\" + n)).filename().string();
    EXPECT_EQ(std::string(buf, static_cast<std::size_t>(got)), host) << n;
    dos.Close(h);
  }
  // A second run over the same folder gives the same names.
  PosixDos again = Make();
  // A new instance over the same folder must rebuild exactly the same names.
  EXPECT_EQ(Names(again, "D:\\ONE\\*.*"), one);
  // No "." and ".." at a drive's root.
  EXPECT_EQ(Names(dos, "D:\\*.*"), (std::vector<std::string>{"ONE", "TWO"}));
}

TEST_F(HostFolder, AttributesSizesAndTimes) {
  tmp.Write("sub/file.bin", std::string(1234, 'x'));
  tmp.Write("sub/ro.txt", "r");
  tmp.Write("sub/.hidden", "h");
  fs::create_directory(tmp.path() / "sub/dir");
  fs::create_directory(tmp.path() / "sub/.git");
  ASSERT_EQ(chmod((root + "/sub/ro.txt").c_str(), 0444), 0);
  ASSERT_EQ(mkfifo((root + "/sub/pipe").c_str(), 0644), 0);
  fs::create_symlink("file.bin", tmp.path() / "sub/link.bin");
  fs::create_symlink("nowhere", tmp.path() / "sub/dangling");

  // 13:45:31 is expected back as 13:45:30: the packed DOS time keeps only even seconds.
  SetLocalTime(tmp.path() / "sub/file.bin", 2024, 3, 15, 13, 45, 31);
  // link = true stamps the dangling link itself, since it has no target to stamp.
  SetLocalTime(tmp.path() / "sub/dangling", 1999, 12, 31, 23, 59, 58, true);
  // Epoch 0 is before 1980, so it is expected to clamp to first.
  SetTime(tmp.path() / "sub/ro.txt", 0);                      // 1970: clamps up
  SetTime(tmp.path() / "sub/.hidden", 5'680'000'000);         // 2149: clamps down
  SetLocalTime(tmp.path() / "sub/dir", 2001, 2, 3, 4, 5, 6);
  // The folder's own time shows on ".", and the temp root's time on "..".
  SetLocalTime(tmp.path() / "sub", 2010, 10, 10, 10, 10, 10);
  SetLocalTime(tmp.path(), 2011, 11, 11, 11, 11, 12);

  const std::uint32_t first = PackDosTime(1980, 1, 1, 0, 0, 0);
  const std::uint32_t last = PackDosTime(2107, 12, 31, 23, 59, 58);
  PosixDos dos = Make("sub");
  std::map<std::string, Found> by;
  // The working folder is sub, so "*.*" lists sub. Keyed by name, so the checks below do not
  // depend on order.
  for (const auto& f : Search(dos, "*.*", 0x37)) by[f.name] = f;
  struct Case {
    const char* name;
    std::uint8_t attr;
    std::int64_t size;
    std::uint32_t time;  // 0: not checked
  } cases[] = {
      {".", attr::Directory, 0, PackDosTime(2010, 10, 10, 10, 10, 10)},
      {"..", attr::Directory, 0, PackDosTime(2011, 11, 11, 11, 11, 12)},
      {"FILE.BIN", attr::Archive, 1234, PackDosTime(2024, 3, 15, 13, 45, 30)},
      {"LINK.BIN", attr::Archive, 1234, PackDosTime(2024, 3, 15, 13, 45, 30)},
      {"DANGLING", attr::Archive, 0, PackDosTime(1999, 12, 31, 23, 59, 58)},
      {"RO.TXT", attr::Archive | attr::ReadOnly, 1, first},
      {"HIDDEN~1", attr::Archive | attr::Hidden, 1, last},
      {"GIT~1", attr::Directory | attr::Hidden, 0, 0},
      {"DIR", attr::Directory, 0, PackDosTime(2001, 2, 3, 4, 5, 6)},
      {"PIPE", attr::System, 0, 0},
  };
  // The count must match, so no entry beyond the ten cases is listed.
  EXPECT_EQ(by.size(), std::size(cases));
  for (const auto& c : cases) {
    auto it = by.find(c.name);
    ASSERT_NE(it, by.end()) << c.name;
    EXPECT_EQ(it->second.attr, c.attr) << c.name;
    EXPECT_EQ(it->second.size, c.size) << c.name;
    if (c.time) {
      EXPECT_EQ(it->second.time, c.time) << c.name;
    }
  }
  // Hidden, system and directory entries only when the mask asks for them.
  EXPECT_EQ(Names(dos, "*.*", 0x00), (std::vector<std::string>{"DANGLING", "FILE.BIN", "LINK.BIN", "RO.TXT"}));
  EXPECT_EQ(Names(dos, "*.*", attr::System),
            (std::vector<std::string>{"DANGLING", "FILE.BIN", "LINK.BIN", "PIPE", "RO.TXT"}));
  // "*." matches only names without an extension. Of the plain files, that is just DANGLING;
  // FILE.BIN and the others drop out on the pattern.
  EXPECT_EQ(Names(dos, "*.", attr::Directory), (std::vector<std::string>{".", "..", "DANGLING", "DIR"}));

  // Setting attributes: 01h is the write permission, the others change nothing.
  struct stat st;
  EXPECT_EQ(dos.SetAttributes("FILE.BIN", attr::ReadOnly | attr::Archive), 0);
  ASSERT_EQ(stat((root + "/sub/file.bin").c_str(), &st), 0);
  // Setting read-only clears every write bit on the host file.
  EXPECT_EQ(st.st_mode & 0222, 0u);
  std::uint8_t a = 0;
  EXPECT_EQ(dos.GetAttributes("file.bin", a), 0);
  EXPECT_EQ(a, attr::Archive | attr::ReadOnly);
  // Without the read-only bit, write permission comes back. Hidden and System are not stored: the
  // mode is 0644 and the attributes read back as Archive alone.
  EXPECT_EQ(dos.SetAttributes("ro.txt", attr::Hidden | attr::System), 0);
  ASSERT_EQ(stat((root + "/sub/ro.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
  EXPECT_EQ(dos.GetAttributes("D:\\SUB\\RO.TXT", a), 0);
  EXPECT_EQ(a, attr::Archive);
  // A host path is accepted where a DOS path is expected.
  EXPECT_EQ(dos.GetAttributes(root + "/sub/ro.txt", a), 0);  // a host path as it stands
  EXPECT_EQ(a, attr::Archive);
  EXPECT_EQ(dos.GetAttributes("D:\\", a), 0);
  EXPECT_EQ(a, attr::Directory);
}

TEST_F(HostFolder, EntriesAreLookedAtWhenFirstNeeded) {
  tmp.Write("d/.profile", "12345");
  tmp.Write("d/.config/app.ini", "x");
  tmp.Write("d/.gone", "g");
  tmp.Write("d/gone.txt", "g");
  tmp.Write("d/plain.txt", "p");
  tmp.Write("d/sub/inner.txt", "i");
  PosixDos dos = Make("d");
  // Passing through "d" reads its names, not its entries.
  EXPECT_EQ(Names(dos, "sub\\*.*", 0), std::vector<std::string>{"INNER.TXT"});
  // A search without hidden entries looks at none of the dot-files.
  fs::remove(tmp.path() / "d/gone.txt");
  EXPECT_EQ(Names(dos, "*.*", attr::Directory), (std::vector<std::string>{".", "..", "PLAIN.TXT", "SUB"}));
  // Scans so far. Only the .config folder may be read from here on.
  const std::int64_t scans = dos.FolderScans();
  // Removed before any lookup looked at it.
  fs::remove(tmp.path() / "d/.gone");

  // Lookups by DOS name, by host name and through a dot-folder.
  std::uint8_t a = 0;
  // .profile is found by its alias and shows as hidden.
  EXPECT_EQ(dos.GetAttributes("PROFIL~1", a), 0);
  EXPECT_EQ(a, attr::Archive | attr::Hidden);
  // The host name ".profile" is found with its case changed.
  EXPECT_EQ(dos.GetAttributes(".Profile", a), 0);
  // A dot-folder goes through its alias CONFIG~1 in the expanded path.
  EXPECT_EQ(dos.ExpandPath(".config\\app.ini"), "D:\\D\\CONFIG~1\\APP.INI");
  const int h = dos.Open(".config/app.ini", OpenMode::ReadOnly);
  EXPECT_GE(h, 0);
  dos.Close(h);
  // What went away before it was looked at is absent to lookups and
  // searches alike (its DOS name stays taken); the rest shows what it is.
  EXPECT_EQ(dos.GetAttributes(".gone", a), doserr::FileNotFound);
  EXPECT_EQ(dos.GetAttributes("GONE~1", a), doserr::FileNotFound);
  EXPECT_EQ(dos.GetAttributes("gone.txt", a), doserr::FileNotFound);
  std::vector<std::string> all;
  for (const auto& f : Search(dos, "*.*", 0x37)) {
    all.push_back(f.name);
    if (f.name == "PROFIL~1") {
      EXPECT_EQ(f.size, 5);
    }
    if (f.name == "CONFIG~1") {
      EXPECT_EQ(f.attr, attr::Directory | attr::Hidden);
    }
  }
  // The gone entries are left out of the listing. Their aliases stay reserved, so PROFIL~1 keeps
  // its number.
  EXPECT_EQ(all, (std::vector<std::string>{".", "..", "CONFIG~1", "PROFIL~1", "PLAIN.TXT", "SUB"}));
  // Exactly one more scan: opening .config/app.ini read .config. Folder d is not read again.
  EXPECT_EQ(dos.FolderScans(), scans + 1);  // the dot-folder; "d" was read once
}

TEST_F(HostFolder, PathsTakeHostNamesAndGiveDosNames) {
  fs::create_directories(tmp.path() / "src/MyProjects/deep");
  // Sorted, "MyProjects" comes before "myprojects", so they get ~1 and ~2 respectively.
  fs::create_directories(tmp.path() / "src/myprojects");  // the same without case: gets an alias
  tmp.Write("src/MyProjects/deep/Notes.Markdown", "n");
  PosixDos dos = Make("src");
  struct Case {
    const char* path;
    const char* full;
  } cases[] = {
      {"MyProjects", "D:\\SRC\\MYPROJ~1"},
      {"myprojects", "D:\\SRC\\MYPROJ~2"},
      {"MYPROJECTS", "D:\\SRC\\MYPROJ~1"},  // no exact host name: the first without case
      {"MyProjects/deep/../deep/notes.markdown", "D:\\SRC\\MYPROJ~1\\DEEP\\NOTES~1.MAR"},
      {"D:/src/MyProjects/*.*", "D:\\SRC\\MYPROJ~1\\*.*"},
      {"../src/./myproj~2/", "D:\\SRC\\MYPROJ~2\\"},
      {"new folder/x", "D:\\SRC\\NEW FOLDER\\X"},
      {"\\", "D:\\"},
  };
  for (const auto& c : cases) EXPECT_EQ(dos.ExpandPath(c.path), c.full) << c.path;
  EXPECT_EQ(Names(dos, "MyProjects/deep/*.MAR"), std::vector<std::string>{"NOTES~1.MAR"});
  std::uint8_t a = 0;
  EXPECT_EQ(dos.GetAttributes("MyProjects", a), 0);
  EXPECT_EQ(a, attr::Directory);
  // A missing folder part gives PathNotFound; a missing last name gives FileNotFound.
  EXPECT_EQ(dos.GetAttributes("nothing\\x", a), doserr::PathNotFound);
  EXPECT_EQ(dos.GetAttributes("nothing", a), doserr::FileNotFound);
  FindData fd;
  EXPECT_EQ(dos.FindFirst("nothing\\*.*", 0x37, fd), doserr::PathNotFound);
  EXPECT_EQ(dos.ExtendedError(), doserr::PathNotFound);
  // A search that matches nothing also leaves NoMoreFiles as the extended error.
  EXPECT_EQ(dos.FindFirst("*.XYZ", 0x37, fd), doserr::NoMoreFiles);
  EXPECT_EQ(dos.ExtendedError(), doserr::NoMoreFiles);
}

TEST_F(HostFolder, NamesBeyondAsciiInFindRecordsPathsAndLabels) {
  fs::create_directories(tmp.path() / "\u00dcber Ordner");
  tmp.Write("\u00dcber Ordner/caf\u00e9.txt", "c");
  tmp.Write("\u00dcber Ordner/\u4e2d\u6587.txt", "z");
  PosixDos dos = Make();
  // The find record carries the host name beside the DOS name.
  std::vector<std::string> dosNames, hostNames;
  FindData fd;
  // The folder is named in code page bytes: its DOS name, not its host name.
  for (int r = dos.FindFirst("D:\\\x9a" "BEROR~1\\*.*", 0x37, fd); r == 0; r = dos.FindNext(fd)) {
    dosNames.push_back(fd.name.str());
    hostNames.push_back(fd.hostName);
  }
  // The two characters missing from the code page give two underscores in the basis, so the name
  // needs an alias.
  EXPECT_EQ(dosNames, (std::vector<std::string>{".", "..", "CAF\x90.TXT", "__~1.TXT"}));
  EXPECT_EQ(hostNames, (std::vector<std::string>{".", "..", "caf\u00e9.txt", "\u4e2d\u6587.txt"}));

  // Typed words: host names, or converted to the code page.
  struct Case {
    const char* typed;
    const char* full;
  } cases[] = {
      {"\u00dcber Ordner/caf\u00e9.txt", "D:\\\x9a" "BEROR~1\\CAF\x90.TXT"},
      {"\u00dcber Ordner/CAF\u00c9.TXT", "D:\\\x9a" "BEROR~1\\CAF\x90.TXT"},
      {"\u00dcber ordner/caf*", "D:\\\x9a" "BEROR~1\\CAF*"},  // a host name without ASCII case
      {"\u00dcber Ordner/\u4e2d\u6587.txt", "D:\\\x9a" "BEROR~1\\__~1.TXT"},
      {"\u00dcber Ordner/\u4e2d*", "D:\\\x9a" "BEROR~1\\_*"},
  };
  for (const auto& c : cases) EXPECT_EQ(dos.ExpandPath(c.typed), c.full) << c.typed;
  // HostPath turns code page DOS names back into the UTF-8 host names.
  EXPECT_EQ(dos.HostPath("D:\\\x9a" "BEROR~1\\CAF\x90.TXT"), root + "/\u00dcber Ordner/caf\u00e9.txt");
  EXPECT_EQ(dos.HostPath("D:\\"), root);

  // A label from the mapping is UTF-8 too.
  PosixDos labelled({}, "D=" + root + "|Donn\u00e9es \u00e0 moi", root);
  ASSERT_EQ(labelled.FindFirst("D:\\*.*", attr::VolumeLabel, fd), 0);
  // Label conversion: the first 8 characters, a dot, then the next 3. A space stays; non-ASCII
  // letters become code page bytes.
  EXPECT_EQ(fd.name, "DONN\x90" "ES .\x85 M");
}

TEST_F(HostFolder, HandlesBufferReadsAndStayCoherentWithWrites) {
  std::string data(200000, '\0');
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>('a' + i % 26);
  tmp.Write("big.dat", data);
  fs::create_directory(tmp.path() / "folder");
  ASSERT_EQ(mkfifo((root + "/fifo").c_str(), 0644), 0);
  PosixDos dos = Make();

  // A folder, a drive root, a folder given by host path, and a FIFO are all refused with
  // AccessDenied. The FIFO is refused without blocking in open.
  EXPECT_EQ(dos.Open("FOLDER", OpenMode::ReadOnly), -1);
  EXPECT_EQ(dos.ExtendedError(), doserr::AccessDenied);
  EXPECT_EQ(dos.Open("D:\\", OpenMode::ReadOnly), -1);
  EXPECT_EQ(dos.ExtendedError(), doserr::AccessDenied);
  EXPECT_EQ(dos.Open(root + "/folder", OpenMode::ReadOnly), -1);
  EXPECT_EQ(dos.ExtendedError(), doserr::AccessDenied);
  EXPECT_EQ(dos.Open("FIFO", OpenMode::ReadOnly), -1);  // refused, never waited on
  EXPECT_EQ(dos.ExtendedError(), doserr::AccessDenied);
  EXPECT_EQ(dos.Open("MISSING.DAT", OpenMode::ReadOnly), -1);
  EXPECT_EQ(dos.ExtendedError(), doserr::FileNotFound);

  int h = dos.Open("BIG.DAT", OpenMode::ReadOnly);
  ASSERT_GE(h, 0);
  EXPECT_EQ(dos.FileSize(h), 200000);
  // Counter of host read calls, so buffering can be measured.
  std::int64_t before = dos.ReadSystemCalls();
  std::string got;
  char c;
  while (dos.Read(h, &c, 1) == 1) got += c;
  EXPECT_EQ(got, data);
  // At most 5 host reads for 200000 one-byte reads shows each read is served from a buffer.
  EXPECT_LE(dos.ReadSystemCalls() - before, 5);  // 200000 one-byte reads, a handful of host reads
  EXPECT_EQ(dos.Tell(h), 200000);
  // A read-only handle refuses writes with AccessDenied.
  EXPECT_EQ(dos.Write(h, "x", 1), -1);
  EXPECT_EQ(dos.ExtendedError(), doserr::AccessDenied);
  // Seeks within the buffer cost nothing; a large read goes straight through.
  before = dos.ReadSystemCalls();
  std::string chunk(150000, '\0');
  EXPECT_EQ(dos.Seek(h, 10), 10);
  // 150000 bytes in one call, read in at most a few host calls, as the bound below checks.
  EXPECT_EQ(dos.Read(h, chunk.data(), 150000), 150000);
  EXPECT_EQ(chunk, data.substr(10, 150000));
  EXPECT_EQ(dos.Seek(h, 199990), 199990);
  // 10 bytes remain at 199990, so the read is short; the next read gives 0.
  EXPECT_EQ(dos.Read(h, chunk.data(), 100), 10);
  EXPECT_EQ(dos.Read(h, chunk.data(), 100), 0);
  EXPECT_LE(dos.ReadSystemCalls() - before, 4);
  EXPECT_EQ(dos.Close(h), 0);
  // A second Close on the same handle gives InvalidHandle, and so does a read on it.
  EXPECT_EQ(dos.Close(h), doserr::InvalidHandle);
  EXPECT_EQ(dos.Read(h, &c, 1), -1);
  EXPECT_EQ(dos.ExtendedError(), doserr::InvalidHandle);

  // Reads after writes see what was written.
  int w = dos.Open("big.dat", OpenMode::ReadWrite);
  ASSERT_GE(w, 0);
  char buf[8];
  EXPECT_EQ(dos.Read(w, buf, 4), 4);
  EXPECT_EQ(std::string(buf, 4), "abcd");
  // Written at offset 4, after the 4 bytes read, so Tell gives 4 + 3 = 7.
  EXPECT_EQ(dos.Write(w, "XYZ", 3), 3);
  EXPECT_EQ(dos.Tell(w), 7);
  EXPECT_EQ(dos.Seek(w, 2), 2);
  EXPECT_EQ(dos.Read(w, buf, 8), 8);
  // Bytes 2–9 read back as c, d, then the written XYZ, then the original h, i, j, so the read
  // buffer holds the write.
  EXPECT_EQ(std::string(buf, 8), "cdXYZhij");
  EXPECT_EQ(dos.Seek(w, 200000), 200000);
  EXPECT_EQ(dos.Write(w, "END", 3), 3);
  // Writing at the end extends the file: 200000 + 3 = 200003.
  EXPECT_EQ(dos.FileSize(w), 200003);
  EXPECT_EQ(dos.Close(w), 0);
  EXPECT_EQ(testsupport::ReadFile(tmp.path() / "big.dat").substr(0, 8), "abcdXYZh");
  // The search reports the new size without a new PosixDos.
  EXPECT_EQ(Search(dos, "BIG.DAT").at(0).size, 200003);  // the folder table follows the write

  ASSERT_EQ(chmod((root + "/big.dat").c_str(), 0444), 0);
  // A fresh instance, so dos's tables and handles cannot affect the check. ReadWrite on a file
  // without write permission gives AccessDenied.
  PosixDos fresh = Make();
  EXPECT_EQ(fresh.Open("BIG.DAT", OpenMode::ReadWrite), -1);
  EXPECT_EQ(fresh.ExtendedError(), doserr::AccessDenied);
}

// A reader opens an entry its search found to be a regular file without
// asking the host again; should the entry have become something else in
// between, the open or the first read fails and nothing waits.
TEST_F(HostFolder, ReadersOfListedEntriesNeverWaitOnWhatTookTheirPlace) {
  tmp.Write("a.zip", "first");
  tmp.Write("b.zip", "second");
  tmp.Write("c.zip", "third");
  PosixDos dos = Make();
  FindData fd;
  std::set<std::string> names;
  // The search records the three entries as regular files.
  for (int rc = dos.FindFirst("*.ZIP", 0x37, fd); rc == 0; rc = dos.FindNext(fd)) names.insert(fd.name.str());
  ASSERT_EQ(names, (std::set<std::string>{"A.ZIP", "B.ZIP", "C.ZIP"}));

  // After the listing, a.zip becomes a FIFO and b.zip a folder.
  fs::remove(tmp.path() / "a.zip");
  ASSERT_EQ(mkfifo((root + "/a.zip").c_str(), 0644), 0);
  fs::remove(tmp.path() / "b.zip");
  fs::create_directory(tmp.path() / "b.zip");
  for (const char* name : {"A.ZIP", "B.ZIP"}) {
    const int h = dos.Open(name, OpenMode::ReadOnly);
    // Either the open is refused, or the open succeeds and the first read gives -1. Neither may
    // wait on the FIFO.
    if (h < 0) continue;
    char buf[16];
    EXPECT_EQ(dos.Read(h, buf, sizeof buf), -1) << name;
    EXPECT_EQ(dos.Close(h), 0);
  }

  const int h = dos.Open("C.ZIP", OpenMode::ReadOnly);
  ASSERT_GE(h, 0);
  // An entry that did not change still opens and reads normally.
  EXPECT_EQ(dos.FileSize(h), 5);
  char buf[16];
  EXPECT_EQ(dos.Read(h, buf, sizeof buf), 5);
  EXPECT_EQ(std::string(buf, 5), "third");
  EXPECT_EQ(dos.Close(h), 0);
}

TEST_F(HostFolder, PathsWithDotsAfterTheLastNameLeadWhereTheyPoint) {
  tmp.Write("a.txt", "root");
  tmp.Write("sub/a.txt", "sub");
  ASSERT_EQ(chmod((root + "/a.txt").c_str(), 0444), 0);
  PosixDos dos = Make();
  const std::uint8_t file = attr::Archive, rootFile = attr::Archive | attr::ReadOnly;
  struct Case {
    const char* path;
    int result;
    std::uint8_t attributes;
  } cases[] = {
      {"SUB\\A.TXT", 0, file},
      {"sub\\a.txt", 0, file},
      {"SUB\\..\\A.TXT", 0, rootFile},
      {"SUB\\A.TXT\\..", 0, attr::Directory},
      {"SUB\\A.TXT\\.", 0, file},
      {"SUB\\.", 0, attr::Directory},
      {"SUB\\NOPE\\..\\A.TXT", 0, file},
      {"SUB\\A.TXT\\..\\..\\A.TXT", 0, rootFile},
      {"D:\\SUB\\A.TXT\\..\\B.TXT", doserr::FileNotFound, 0},
      {"SUB\\*.TXT", doserr::FileNotFound, 0},
  };
  for (const Case& c : cases) {
    std::uint8_t a = 0;
    EXPECT_EQ(dos.GetAttributes(c.path, a), c.result) << c.path;
    if (c.result == 0) {
      EXPECT_EQ(a, c.attributes) << c.path;
    }
  }
  // The file opened is the one the path names.
  const int h = dos.Open("SUB\\..\\SUB\\A.TXT", OpenMode::ReadOnly);
  ASSERT_GE(h, 0);
  char got[8];
  EXPECT_EQ(dos.Read(h, got, sizeof got), 3);
  EXPECT_EQ(std::string(got, 3), "sub");
  EXPECT_EQ(dos.Close(h), 0);
}

TEST_F(HostFolder, ReadsNearTheEndBringTheFilesLastBytesInOneHostRead) {
  std::string data(100000, '\0');
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>('a' + i % 26);
  tmp.Write("tail.dat", data);
  tmp.Write("small.dat", data.substr(0, 300));
  PosixDos dos = Make();
  struct Case {
    const char* name;
    std::int64_t size;
    std::int64_t positions[3];  // read 20 bytes at each, in this order
    std::int64_t hostReads;
  } cases[] = {
      {"TAIL.DAT", 100000, {100000 - 22, 100000 - 3000, 100000 - 65536}, 1},  // the end, then before it
      {"TAIL.DAT", 100000, {0, 100000 - 22, 100000 - 3000}, 2},
      {"SMALL.DAT", 300, {280, 0, 150}, 1},  // a small file is read whole
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int h = dos.Open(c.name, OpenMode::ReadOnly);
    ASSERT_GE(h, 0);
    EXPECT_EQ(dos.FileSize(h), c.size);
    const std::int64_t before = dos.ReadSystemCalls();
    for (std::int64_t at : c.positions) {
      char got[20];
      ASSERT_EQ(dos.Seek(h, at), at);
      // Every read here has 20 bytes to give, e.g. 300 - 280 = 20.
      ASSERT_EQ(dos.Read(h, got, 20), std::min<std::int64_t>(20, c.size - at)) << at;
      EXPECT_EQ(std::string(got, 20), data.substr(static_cast<std::size_t>(at), 20)) << at;
    }
    EXPECT_EQ(dos.ReadSystemCalls() - before, c.hostReads);
    // Reading at the end gives nothing, without a loop.
    char c1;
    ASSERT_EQ(dos.Seek(h, c.size), c.size);
    // A read at the end gives 0 and returns, with no retry.
    EXPECT_EQ(dos.Read(h, &c1, 1), 0);
    EXPECT_EQ(dos.Close(h), 0);
  }
  // A file cut short after the open ends where it now ends.
  const int h = dos.Open("TAIL.DAT", OpenMode::ReadOnly);
  ASSERT_GE(h, 0);
  // The file is cut to 50000 bytes after the open. Reads follow the new end, not the size seen at
  // open.
  fs::resize_file(tmp.path() / "tail.dat", 50000);
  char got[20];
  ASSERT_EQ(dos.Seek(h, 99000), 99000);
  EXPECT_EQ(dos.Read(h, got, 20), 0);
  ASSERT_EQ(dos.Seek(h, 49990), 49990);
  // Only 50000 - 49990 = 10 bytes remain.
  EXPECT_EQ(dos.Read(h, got, 20), 10);
  EXPECT_EQ(std::string(got, 10), data.substr(49990, 10));
  EXPECT_EQ(dos.Close(h), 0);
}

TEST_F(HostFolder, RenameNeverReplacesAndCreatesLowerCaseNames) {
  tmp.Write("pelm.exe", "lister");
  tmp.Write("other.exe", "other");
  tmp.Write("Sub Dir/keep.txt", "k");
  PosixDos dos = Make();
  // The target exists, so the rename is refused, whatever the target's case.
  EXPECT_EQ(dos.Rename("PELM.EXE", "OTHER.EXE"), doserr::AccessDenied);
  EXPECT_EQ(dos.Rename("PELM.EXE", "other.exe"), doserr::AccessDenied);
  EXPECT_EQ(dos.Rename("NONE.EXE", "X.EXE"), doserr::FileNotFound);
  // A missing target folder gives PathNotFound. A wildcard target is refused, and other.exe keeps
  // its content.
  EXPECT_EQ(dos.Rename("PELM.EXE", "NOWHERE\\X.EXE"), doserr::PathNotFound);
  EXPECT_EQ(dos.Rename("PELM.EXE", "*.EXE"), doserr::AccessDenied);
  EXPECT_EQ(testsupport::ReadFile(tmp.path() / "other.exe"), "other");

  // A rename from upper-case DOS names creates the lower-case host name "dir.exe".
  EXPECT_EQ(dos.Rename("D:\\PELM.EXE", "D:\\DIR.EXE"), 0);
  EXPECT_TRUE(fs::exists(tmp.path() / "dir.exe"));
  EXPECT_FALSE(fs::exists(tmp.path() / "pelm.exe"));
  EXPECT_EQ(Names(dos, "*.EXE"), (std::vector<std::string>{"DIR.EXE", "OTHER.EXE"}));
  // Into a folder named by its alias, and back out by a host path.
  EXPECT_EQ(dos.Rename("DIR.EXE", "SUBDIR~1\\MOVED.EXE"), 0);
  EXPECT_TRUE(fs::exists(tmp.path() / "Sub Dir/moved.exe"));
  EXPECT_EQ(Names(dos, "SUBDIR~1\\*.*", 0), (std::vector<std::string>{"KEEP.TXT", "MOVED.EXE"}));
  // Host paths work on both sides. The new name keeps the case given: Back.exe.
  EXPECT_EQ(dos.Rename(root + "/Sub Dir/moved.exe", root + "/Back.exe"), 0);
  EXPECT_EQ(Names(dos, "*.EXE"), (std::vector<std::string>{"BACK.EXE", "OTHER.EXE"}));
  EXPECT_EQ(dos.Rename(root + "/Back.exe", root + "/other.exe"), doserr::AccessDenied);
  // A folder keeps what is below it.
  EXPECT_EQ(dos.Rename("Sub Dir", "plain"), 0);
  EXPECT_EQ(Names(dos, "PLAIN\\*.*", 0), std::vector<std::string>{"KEEP.TXT"});
  // Q is not mapped, so the rename gives InvalidDrive.
  EXPECT_EQ(dos.Rename("D:\\OTHER.EXE", "Q:\\OTHER.EXE"), doserr::InvalidDrive);
}

TEST_F(HostFolder, EachFolderIsReadOnceForManyLookups) {
  for (int i = 0; i < 3000; ++i) tmp.Write("many/File Number " + std::to_string(i) + ".txt", "x");
  PosixDos dos = Make();
  std::vector<std::string> names = Names(dos, "D:\\MANY\\*.*", 0);
  ASSERT_EQ(names.size(), 3000u);
  // Scans after the one listing. The lookups below must add none.
  std::int64_t scans = dos.FolderScans();
  for (int i = 0; i < 1000; ++i) {
    // Every third name, by alias or 8.3 name, is opened through a DOS path and then looked up
    // through a host-style path.
    const std::string& n = names[static_cast<std::size_t>(i) * 3];
    int h = dos.Open("D:\\MANY\\" + n, OpenMode::ReadOnly);
    ASSERT_GE(h, 0) << n;
    dos.Close(h);
    std::uint8_t a = 0;
    ASSERT_EQ(dos.GetAttributes("many/" + n, a), 0);
  }
  EXPECT_EQ(dos.FolderScans(), scans);
  // Host names find the same entries.
  int h = dos.Open("many/File Number 2999.txt", OpenMode::ReadOnly);
  EXPECT_GE(h, 0);
  dos.Close(h);
  EXPECT_EQ(dos.FolderScans(), scans);
}

// A search holds its folder's table from step to step: a table dropped by a
// rename in between is found again by its path, and a search that failed
// to start does not go on with the table of the one before.
TEST_F(HostFolder, SearchesKeepTheirFolderOnlyWhileItIsKept) {
  for (const char* n : {"a.txt", "b.txt", "c.txt", "d.txt"}) tmp.Write(std::string("dir/") + n, n);
  PosixDos dos = Make();
  FindData fd;
  // The search holds the table for DIR from here on.
  ASSERT_EQ(dos.FindFirst("D:\\DIR\\*.TXT", 0, fd), 0);
  EXPECT_EQ(fd.name.view(), "A.TXT");
  ASSERT_EQ(dos.FindNext(fd), 0);
  EXPECT_EQ(fd.name.view(), "B.TXT");
  // The rename drops DIR's table while the search is still open.
  ASSERT_EQ(dos.Rename("D:\\DIR\\A.TXT", "D:\\DIR\\Z.TXT"), 0);
  std::vector<std::string> rest;
  while (dos.FindNext(fd) == 0) rest.emplace_back(fd.name.view());
  // The rest comes from the folder as it reads after the rename, so the new name Z.TXT appears.
  EXPECT_EQ(rest, (std::vector<std::string>{"D.TXT", "Z.TXT"}));

  ASSERT_EQ(dos.FindFirst("D:\\DIR\\*.TXT", 0, fd), 0);
  // The failed FindFirst leaves fd unable to go on with the earlier search on DIR.
  EXPECT_EQ(dos.FindFirst("D:\\NONE\\*.TXT", 0, fd), doserr::PathNotFound);
  EXPECT_EQ(dos.FindNext(fd), doserr::NoMoreFiles);
}

TEST(PosixDosMisc, ParamsEnvironmentAndErrorCodes) {
  char self[PATH_MAX];
  // readlink does not add a terminating null, so room is left for one and it is written after.
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  ASSERT_GT(n, 0);
  self[n] = '\0';
  fs::path exe(self);
  {
    // Drive X maps to the test program's own folder, and the working folder is "/".
    PosixDos dos({"/W", "*.*"}, "X=" + exe.parent_path().string(), "/");
    ASSERT_EQ(dos.Params().size(), 3u);
    // Params()[0] is the program itself as a DOS path on X; the given params follow in order.
    EXPECT_EQ(dos.Params()[0], dos.ExpandPath("X:\\" + exe.filename().string()));
    EXPECT_EQ(dos.Params()[0].substr(0, 3), "X:\\");
    EXPECT_EQ(dos.HostPath(dos.Params()[0]), exe.string());
    EXPECT_EQ(dos.Params()[1], "/W");
    EXPECT_EQ(dos.Params()[2], "*.*");
  }
  {
    TempDir tmp;
    PosixDos dos({}, "C=" + tmp.path().string(), "/");
    // The program lies outside every drive, so Params()[0] is its host path.
    EXPECT_EQ(dos.Params()[0], exe.string());  // not on a drive: the host path
  }
  setenv("PELMORA_TEST_VALUE", "a b", 1);
  PosixDos dos({}, "", "/");
  // A lower-case name finds the upper-case variable. An unset variable gives an empty string.
  EXPECT_EQ(dos.GetEnv("pelmora_test_value"), "a b");
  EXPECT_EQ(dos.GetEnv("PELMORA_TEST_UNSET_VALUE"), "");
  unsetenv("PELMORA_TEST_VALUE");

  struct Case {
    int err;
    bool pathMissing;
    int code;
  } cases[] = {
      {ENOENT, false, 2}, {ENOENT, true, 3}, {ENOTDIR, false, 3}, {EACCES, false, 5}, {EPERM, false, 5},
      {EBADF, false, 6},  {ENOMEM, false, 8}, {EROFS, false, 19}, {EIO, false, 31},   {EBUSY, false, 32},
      {EEXIST, false, 80}, {EMFILE, false, 4}, {EXDEV, false, 17},
  };
  // ENOENT maps to different codes depending on pathMissing; every other errno here maps to one
  // code.
  for (const auto& c : cases) EXPECT_EQ(DosErrorFromErrno(c.err, c.pathMissing), c.code) << c.err;
}

}  // namespace
