// One contract for every implementation of Dos: the in-memory drives, the
// POSIX host on a temporary folder and, in the Windows build, the Windows
// host. Each gets the same small tree as its current folder:
//   README.TXT ("hello"), DATA.BIN (70,000 bytes), SUB\INNER.TXT ("abc")
// and the same calls must give the same results and error codes. Beside
// it, LINKS holds links where the implementation can make them: LINKDIR
// to SUB, LINK.TXT to README.TXT, GONE.TXT to nothing, and PLAIN.TXT.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "platform/memory_dos.h"
#include "support/test_support.h"
#ifdef _WIN32
#include "platform/windows_dos.h"
#else
#include "platform/posix_dos.h"
#endif

namespace fs = std::filesystem;

namespace {

// Byte i is 'a' + i % 23, so the expected bytes at any offset are known. At 70,000 bytes the file
// runs past 65,535, which lets the handle test seek to 65535 and still read three bytes there.
const std::string kData = [] {
  std::string d(70000, '\0');
  for (std::size_t i = 0; i < d.size(); ++i) d[i] = static_cast<char>('a' + i % 23);
  return d;
}();

// One implementation under test, plus the drive letters the shared tests need from it. Holding the
// TempDir here keeps that object alive as long as the Dos that works on its folder.
struct Subject {
  std::unique_ptr<Dos> dos;
  std::shared_ptr<testsupport::TempDir> dir;  // the host folder, when there is one
  char otherDrive = 0;                        // a usable drive other than the current one
  char noDrive = 0;                           // a letter with no drive behind it
  bool links = false;                         // LINKS holds its links
};

using Factory = std::function<Subject()>;

// C:\WORK holds the tree and C:\LINKS sits beside it. D is the second usable drive, and Q is never
// added, so it stands for a missing drive. Links here are entries flagged with `link` rather than
// real host links. LINK.TXT carries README.TXT's "hello", so it reports size 5.
Subject MemorySubject() {
  auto dos = std::make_unique<MemoryDos>();
  dos->AddDrive('C');
  dos->AddDrive('D');
  dos->MakeDir("C:\\", "WORK");
  dos->AddFile("C:\\WORK\\", "README.TXT", "hello");
  dos->AddFile("C:\\WORK\\", "DATA.BIN", kData);
  dos->MakeDir("C:\\WORK\\", "SUB");
  dos->AddFile("C:\\WORK\\SUB\\", "INNER.TXT", "abc");
  dos->MakeDir("C:\\", "LINKS");
  dos->AddFile("C:\\LINKS\\", "PLAIN.TXT", "plain");
  MemoryDos::Entry folder;
  folder.name = "LINKDIR";
  folder.attr = attr::Directory;
  folder.link = true;
  dos->AddEntry("C:\\LINKS\\", folder);
  MemoryDos::Entry file;
  file.name = "LINK.TXT";
  file.attr = attr::Archive;
  file.data = "hello";
  file.link = true;
  dos->AddEntry("C:\\LINKS\\", file);
  // The same Entry is reused, so GONE.TXT keeps `link` and Archive. Its data is emptied so that it
  // reports 0 bytes, as the link test expects for a link that leads nowhere.
  file.name = "GONE.TXT";
  file.data.clear();
  dos->AddEntry("C:\\LINKS\\", file);
  // Relative names in every test resolve against this folder, and DosContract::SetUp reads it back
  // through ExpandPath("").
  dos->SetCurrent('C', "\\WORK");
  return Subject{std::move(dos), nullptr, 'D', 'Q', true};
}

// work holds the tree that becomes the current folder. LINKS gets only PLAIN.TXT here, because
// MakeHostLinks adds the links afterwards and may fail.
std::shared_ptr<testsupport::TempDir> HostTree() {
  auto dir = std::make_shared<testsupport::TempDir>();
  dir->Write("work/README.TXT", "hello");
  dir->Write("work/DATA.BIN", kData);
  dir->Write("work/SUB/INNER.TXT", "abc");
  // Nothing is written into "other", so Write never creates it. It must still exist, because the
  // POSIX subject maps drive D onto it.
  fs::create_directories(dir->path() / "other");
  dir->Write("LINKS/PLAIN.TXT", "plain");
  return dir;
}

// The links of LINKS, made relative to it; false when the host refuses
// them (a Windows account without the right to make symbolic links).
bool MakeHostLinks(const fs::path& root) {
  // The link targets are relative ("../work/..."), so the links resolve wherever the temporary
  // folder was created.
  const fs::path links = root / "LINKS", work = fs::path("..") / "work";
  std::error_code err;
  // The error_code overloads report failure instead of throwing. Each later link is attempted only
  // while err is clear, so err ends holding the first refusal. GONE.TXT targets NOTHERE.TXT, which
  // is never created.
  fs::create_directory_symlink(work / "SUB", links / "LINKDIR", err);
  if (!err) fs::create_symlink(work / "README.TXT", links / "LINK.TXT", err);
  if (!err) fs::create_symlink(work / "NOTHERE.TXT", links / "GONE.TXT", err);
  return !err;
}

#ifdef _WIN32
// The temporary folder lies on whatever drive the host uses, so the other two letters are found by
// scanning from Z down. The first letter whose DiskSize succeeds becomes otherDrive. The first
// whose failure reports InvalidDrive becomes noDrive. The scan stops once both are set, and either
// stays 0 if no letter qualifies.
Subject WindowsSubject() {
  auto dir = HostTree();
  const std::string work = (dir->path() / "work").string();
  auto dos = std::make_unique<WindowsDos>(std::vector<std::string>{}, work);
  Subject s{std::move(dos), dir, 0, 0, MakeHostLinks(dir->path())};
  // CurrentDrive is counted from 1 for A, as this conversion and the DiskSize(c - 'A' + 1) call
  // below both assume.
  const char here = static_cast<char>('A' + s.dos->CurrentDrive() - 1);
  for (char c = 'Z'; c >= 'A' && (!s.otherDrive || !s.noDrive); --c) {
    if (c == here) continue;
    const bool usable = s.dos->DiskSize(c - 'A' + 1) >= 0;
    if (usable && !s.otherDrive) s.otherDrive = c;
    if (!usable && s.dos->ExtendedError() == doserr::InvalidDrive && !s.noDrive) s.noDrive = c;
  }
  return s;
}
#else
// C is mapped to the temporary root and D to its "other" subfolder, with work as the current
// folder. The two drives are separate mapped folders on one host disk, so a rename from C to D
// must still give NotSameDevice. Q is not mapped, so it serves as noDrive.
Subject PosixSubject() {
  auto dir = HostTree();
  const std::string root = dir->path().string();
  auto dos = std::make_unique<PosixDos>(std::vector<std::string>{}, "C=" + root + ";D=" + root + "/other",
                                        root + "/work");
  return Subject{std::move(dos), dir, 'D', 'Q', MakeHostLinks(dir->path())};
}
#endif

struct Implementation {
  const char* name;
  Factory make;
};
// Google Test calls this to name the parameter in failure messages, so they show "Memory" or
// "Posix" instead of raw bytes.
void PrintTo(const Implementation& implementation, std::ostream* out) { *out << implementation.name; }

class DosContract : public ::testing::TestWithParam<Implementation> {
 protected:
  // A fresh Subject is built for every test, so the renames and writes of one test never reach
  // another.
  void SetUp() override {
    subject_ = GetParam().make();
    // ExpandPath("") gives the current folder without a trailing backslash unless it is a root.
    // The backslash is added so that At(name) can append an entry name directly.
    here_ = dos().ExpandPath("");
    if (here_.back() != '\\') here_ += '\\';
  }
  Dos& dos() { return *subject_.dos; }
  std::string At(const std::string& name) const { return here_ + name; }

  // A set is used so that implementations returning entries in different orders compare equal. The
  // walk stops at the first nonzero result, whether that is NoMoreFiles or an error, so a failing
  // search yields an empty set.
  std::set<std::string> Names(const std::string& pattern, std::uint8_t mask = 0x37) {
    std::set<std::string> names;
    FindData fd;
    for (int r = dos().FindFirst(pattern, mask, fd); r == 0; r = dos().FindNext(fd)) names.insert(fd.name.str());
    return names;
  }
  bool Found(const std::string& path) {
    FindData fd;
    return dos().FindFirst(path, 0x37, fd) == 0;
  }
  // When the open fails, the result is a "<error N>" string, so a failed EXPECT_EQ shows the DOS
  // error code. Otherwise the buffer is sized by FileSize, filled by a single Read and trimmed to
  // the count returned. A negative count leaves the string empty.
  std::string ReadAll(const std::string& path) {
    const int h = dos().Open(path, OpenMode::ReadOnly);
    if (h < 0) return "<error " + std::to_string(dos().ExtendedError()) + ">";
    std::string out(static_cast<std::size_t>(dos().FileSize(h)), '\0');
    const auto n = dos().Read(h, out.data(), static_cast<std::int64_t>(out.size()));
    dos().Close(h);
    out.resize(static_cast<std::size_t>(std::max<std::int64_t>(n, 0)));
    return out;
  }

  Subject subject_;
  std::string here_;
};

TEST_P(DosContract, SearchesFindTheTreeWithItsAttributesAndSizes) {
  EXPECT_EQ(Names("*.*"), (std::set<std::string>{".", "..", "README.TXT", "DATA.BIN", "SUB"}));
  // With mask 0, SUB and the dot entries drop out. "*.TXT" misses INNER.TXT because a search never
  // descends into SUB.
  EXPECT_EQ(Names("*.*", 0), (std::set<std::string>{"README.TXT", "DATA.BIN"}));
  EXPECT_EQ(Names("sub\\*.*"), (std::set<std::string>{".", "..", "INNER.TXT"}));
  EXPECT_EQ(Names("*.TXT"), (std::set<std::string>{"README.TXT"}));

  FindData fd;
  ASSERT_EQ(dos().FindFirst("DATA.BIN", 0x37, fd), 0);
  EXPECT_EQ(fd.size, static_cast<std::int64_t>(kData.size()));
  EXPECT_EQ(fd.attr & (attr::Directory | attr::ReadOnly), 0);
  ASSERT_EQ(dos().FindFirst("SUB", 0x37, fd), 0);
  EXPECT_NE(fd.attr & attr::Directory, 0);
  // A search for one exact name has just one match, so the next step already reports NoMoreFiles.
  EXPECT_EQ(dos().FindNext(fd), doserr::NoMoreFiles);
}

// Each failing call must also leave its code in ExtendedError. For example, "README.TXT\\*.*"
// treats a file as a folder and gives PathNotFound, while opening the folder SUB gives
// AccessDenied.
TEST_P(DosContract, FailedCallsGiveTheSameCodes) {
  FindData fd;
  struct Case {
    std::string path;
    int code;
  } searches[] = {
      {"*.XYZ", doserr::NoMoreFiles},
      {"NOWHERE\\*.*", doserr::PathNotFound},
      {"README.TXT\\*.*", doserr::PathNotFound},
      {std::string(1, subject_.noDrive) + ":\\*.*", doserr::InvalidDrive},
  };
  for (const auto& c : searches) {
    EXPECT_EQ(dos().FindFirst(c.path, 0x37, fd), c.code) << c.path;
    EXPECT_EQ(dos().ExtendedError(), c.code) << c.path;
  }
  Case opens[] = {
      {"MISSING.TXT", doserr::FileNotFound},
      {"NOWHERE\\X.TXT", doserr::PathNotFound},
      {"SUB", doserr::AccessDenied},
      {std::string(1, subject_.noDrive) + ":\\X.TXT", doserr::InvalidDrive},
  };
  for (const auto& c : opens) {
    EXPECT_EQ(dos().Open(c.path, OpenMode::ReadOnly), -1) << c.path;
    EXPECT_EQ(dos().ExtendedError(), c.code) << c.path;
  }
  std::uint8_t a = 0;
  EXPECT_EQ(dos().GetAttributes("MISSING.TXT", a), doserr::FileNotFound);
  EXPECT_EQ(dos().GetAttributes("NOWHERE\\X", a), doserr::PathNotFound);
  char buf[4];
  // 99 stands in as a handle that Open never returned in this test.
  EXPECT_EQ(dos().Read(99, buf, 4), -1);
  EXPECT_EQ(dos().ExtendedError(), doserr::InvalidHandle);
  EXPECT_EQ(dos().Close(99), doserr::InvalidHandle);
  // noDrive is a letter, but DiskFree takes the drive number counted from 1 for A.
  EXPECT_EQ(dos().DiskFree(subject_.noDrive - 'A' + 1), -1);
  EXPECT_EQ(dos().ExtendedError(), doserr::InvalidDrive);
}

TEST_P(DosContract, HandlesReadWriteAndSeekWithTheirOwnPositions) {
  EXPECT_EQ(ReadAll("readme.txt"), "hello");
  EXPECT_EQ(ReadAll("DATA.BIN"), kData);

  // The two handles on one file keep separate positions: a moves to 65535 while b stays at 0.
  // Writing through a read-only handle fails, and reading at exactly the end returns 0 rather than
  // an error.
  const int a = dos().Open("DATA.BIN", OpenMode::ReadOnly);
  const int b = dos().Open("DATA.BIN", OpenMode::ReadOnly);
  ASSERT_GE(a, 0);
  ASSERT_GE(b, 0);
  EXPECT_NE(a, b);
  char x[3] = {}, y[3] = {};
  EXPECT_EQ(dos().Seek(a, 65535), 65535);
  EXPECT_EQ(dos().Read(a, x, 3), 3);
  EXPECT_EQ(dos().Read(b, y, 3), 3);
  EXPECT_EQ(std::string(x, 3), kData.substr(65535, 3));
  EXPECT_EQ(std::string(y, 3), kData.substr(0, 3));
  EXPECT_EQ(dos().Tell(a), 65538);
  EXPECT_EQ(dos().Write(a, "z", 1), -1);
  EXPECT_EQ(dos().ExtendedError(), doserr::AccessDenied);
  EXPECT_EQ(dos().Seek(a, 70000), 70000);
  EXPECT_EQ(dos().Read(a, x, 3), 0);  // at the end
  EXPECT_EQ(dos().Close(a), 0);
  EXPECT_EQ(dos().Close(b), 0);
  EXPECT_EQ(dos().Close(a), doserr::InvalidHandle);

  const int w = dos().Open("README.TXT", OpenMode::ReadWrite);
  ASSERT_GE(w, 0);
  EXPECT_EQ(dos().Seek(w, 3), 3);
  // The write starts at offset 3 of "hello". It replaces "lo" and then extends the file: "hel" +
  // "p!more" = "help!more", 9 bytes.
  EXPECT_EQ(dos().Write(w, "p!more", 6), 6);
  EXPECT_EQ(dos().FileSize(w), 9);
  EXPECT_EQ(dos().Close(w), 0);
  EXPECT_EQ(ReadAll("README.TXT"), "help!more");
  FindData fd;
  ASSERT_EQ(dos().FindFirst("README.TXT", 0x37, fd), 0);
  EXPECT_EQ(fd.size, 9);  // a search after the write sees the new size
}

TEST_P(DosContract, ReadOnlyAttributeKeepsWritersOut) {
  std::uint8_t a = 0;
  ASSERT_EQ(dos().GetAttributes("README.TXT", a), 0);
  EXPECT_EQ(a & (attr::ReadOnly | attr::Directory), 0);
  ASSERT_EQ(dos().GetAttributes("SUB", a), 0);
  EXPECT_NE(a & attr::Directory, 0);

  // Setting ReadOnly blocks ReadWrite opens with AccessDenied, but reading still works. Setting
  // only Archive afterwards clears ReadOnly again, so a WriteOnly open succeeds.
  ASSERT_EQ(dos().SetAttributes("README.TXT", attr::ReadOnly | attr::Archive), 0);
  ASSERT_EQ(dos().GetAttributes("README.TXT", a), 0);
  EXPECT_NE(a & attr::ReadOnly, 0);
  FindData fd;
  ASSERT_EQ(dos().FindFirst("README.TXT", 0x37, fd), 0);
  EXPECT_NE(fd.attr & attr::ReadOnly, 0);
  EXPECT_EQ(dos().Open("README.TXT", OpenMode::ReadWrite), -1);
  EXPECT_EQ(dos().ExtendedError(), doserr::AccessDenied);
  EXPECT_EQ(ReadAll("README.TXT"), "hello");

  ASSERT_EQ(dos().SetAttributes("README.TXT", attr::Archive), 0);
  ASSERT_EQ(dos().GetAttributes("README.TXT", a), 0);
  EXPECT_EQ(a & attr::ReadOnly, 0);
  const int h = dos().Open("README.TXT", OpenMode::WriteOnly);
  EXPECT_GE(h, 0);
  dos().Close(h);
}

TEST_P(DosContract, RenameNeverReplacesAndRefusesWhatCannotBeNamed) {
  const std::string other = std::string(1, subject_.otherDrive) + ":\\MOVED.TXT";
  const std::string missingDrive = std::string(1, subject_.noDrive) + ":\\MOVED.TXT";
  struct Case {
    std::string from, to;
    int code;
  } cases[] = {
      {"MISSING.TXT", "NEW.TXT", doserr::FileNotFound},
      {"NOWHERE\\X.TXT", "NEW.TXT", doserr::PathNotFound},
      {"README.TXT", "DATA.BIN", doserr::AccessDenied},           // never replaces
      {"README.TXT", "SUB\\INNER.TXT", doserr::AccessDenied},
      {"README.TXT", "N*.TXT", doserr::AccessDenied},             // not a name: a wildcard
      {"README.TXT", "NOWHERE\\NEW.TXT", doserr::PathNotFound},
      {"SUB", "SUB\\DEEPER", doserr::AccessDenied},               // into itself
      {"README.TXT", missingDrive, doserr::InvalidDrive},
      {"README.TXT", other, doserr::NotSameDevice},
  };
  // Every case must fail without touching anything, which the three reads afterwards confirm. The
  // successful renames that follow cover a rename within one folder, a move into SUB, and a folder
  // renamed together with its contents.
  for (const auto& c : cases) {
    EXPECT_EQ(dos().Rename(c.from, c.to), c.code) << c.from << " -> " << c.to;
    EXPECT_EQ(dos().ExtendedError(), c.code) << c.from << " -> " << c.to;
  }
  EXPECT_EQ(ReadAll("README.TXT"), "hello");
  EXPECT_EQ(ReadAll("SUB\\INNER.TXT"), "abc");
  EXPECT_EQ(ReadAll("DATA.BIN"), kData);

  EXPECT_EQ(dos().Rename("README.TXT", "NEW.TXT"), 0);
  EXPECT_FALSE(Found("README.TXT"));
  EXPECT_EQ(ReadAll("NEW.TXT"), "hello");
  EXPECT_EQ(dos().Rename("NEW.TXT", "SUB\\MOVED.TXT"), 0);  // to another folder of the drive
  EXPECT_EQ(Names("SUB\\*.*", 0), (std::set<std::string>{"INNER.TXT", "MOVED.TXT"}));
  EXPECT_EQ(dos().Rename("SUB", "TOP"), 0);
  EXPECT_EQ(ReadAll("TOP\\MOVED.TXT"), "hello");
  EXPECT_FALSE(Found("SUB"));
}

// Readers open file after file by full path: each open finds the file its
// path names, whichever folder the open before it found its file in, and
// after a rename the old names lead nowhere.
TEST_P(DosContract, OpensOneAfterAnotherFindWhatEachPathNames) {
  // The cases alternate between folders, missing names, wildcards and failures. SUB\INNER.TXT is
  // opened again after each detour, so each open has to find its file from its own path.
  struct Case {
    std::string path;
    std::string content;  // empty: the open fails with `code`
    int code = 0;
  };
  const Case before[] = {
      {At("SUB\\INNER.TXT"), "abc"},
      {At("SUB\\MISSING.TXT"), "", doserr::FileNotFound},
      {At("SUB\\..\\README.TXT"), "hello"},
      {At("SUB\\INNER.TXT"), "abc"},
      {At("sub\\inner.txt"), "abc"},
      {At("SUB\\.\\INNER.TXT"), "abc"},
      {At("SUB\\*.TXT"), "", doserr::FileNotFound},
      {At("SUB\\INNER.TXT\\X"), "", doserr::PathNotFound},
      {At("README.TXT"), "hello"},
      {At("SUB"), "", doserr::AccessDenied},
      {At("SUB\\INNER.TXT"), "abc"},
  };
  // After SUB becomes TOP, the old folder path gives PathNotFound. After INNER.TXT becomes
  // OUTER.TXT, its old name inside TOP gives FileNotFound.
  const Case after[] = {
      {At("SUB\\INNER.TXT"), "", doserr::PathNotFound},
      {At("TOP\\INNER.TXT"), "", doserr::FileNotFound},
      {At("TOP\\OUTER.TXT"), "abc"},
      {At("README.TXT"), "hello"},
  };
  // Eight bytes are enough for the longest expected content, "hello". A handle that opens when
  // failure was expected is closed, so the remaining cases do not run with it still open.
  auto check = [&](const Case& c) {
    const int h = dos().Open(c.path, OpenMode::ReadOnly);
    if (c.content.empty()) {
      EXPECT_EQ(h, -1) << c.path;
      EXPECT_EQ(dos().ExtendedError(), c.code) << c.path;
      if (h >= 0) dos().Close(h);
      return;
    }
    ASSERT_GE(h, 0) << c.path;
    std::string text(8, '\0');
    text.resize(static_cast<std::size_t>(std::max<std::int64_t>(dos().Read(h, text.data(), 8), 0)));
    dos().Close(h);
    EXPECT_EQ(text, c.content) << c.path;
  };
  for (const Case& c : before) check(c);
  ASSERT_EQ(dos().Rename("SUB", "TOP"), 0);
  ASSERT_EQ(dos().Rename("TOP\\INNER.TXT", "TOP\\OUTER.TXT"), 0);
  for (const Case& c : after) check(c);
}

TEST_P(DosContract, PathsExpandToTheirDosNames) {
  // Expansion upper-cases the name, resolves "..", and keeps wildcards as they are. A root expands
  // to itself with its backslash.
  EXPECT_EQ(dos().ExpandPath("sub\\..\\readme.txt"), At("README.TXT"));
  EXPECT_EQ(dos().ExpandPath("Sub\\Inner.txt"), At("SUB\\INNER.TXT"));
  EXPECT_EQ(dos().ExpandPath("*.txt"), At("*.TXT"));
  const std::string drive = here_.substr(0, 2);
  EXPECT_EQ(dos().ExpandPath(drive + "\\"), drive + "\\");
}

TEST_P(DosContract, SearchesMarkLinksAndShowWhatTheyLeadTo) {
  // Without host links there is nothing to check, so the test is skipped instead of failing.
  if (!subject_.links) GTEST_SKIP() << "the host refuses symbolic links";
  struct Case {
    const char* name;
    bool link;
    std::uint8_t kind;  // attr::Directory or 0
    std::int64_t size;
  } cases[] = {
      {"LINKDIR", true, attr::Directory, 0},
      {"LINK.TXT", true, 0, 5},
      {"GONE.TXT", true, 0, 0},  // leads nowhere: a file of 0 bytes
      {"PLAIN.TXT", false, 0, 5},
  };
  std::set<std::string> seen;
  FindData fd;
  for (int r = dos().FindFirst("..\\LINKS\\*.*", 0x37, fd); r == 0; r = dos().FindNext(fd)) {
    seen.insert(fd.name.str());
    // "." and ".." must never be reported as links.
    if (fd.name.str() == "." || fd.name.str() == "..") {
      EXPECT_FALSE(fd.link) << fd.name.str();
      continue;
    }
    const auto c = std::find_if(std::begin(cases), std::end(cases),
                                [&](const Case& k) { return fd.name.str() == k.name; });
    ASSERT_NE(c, std::end(cases)) << fd.name.str();
    EXPECT_EQ(fd.link, c->link) << c->name;
    // A folder link reports Directory and size 0. A file link reports its target's size. A link to
    // nothing reports a 0-byte file rather than an error.
    EXPECT_EQ(fd.attr & attr::Directory, c->kind) << c->name;
    EXPECT_EQ(fd.size, c->size) << c->name;
  }
  EXPECT_EQ(seen, (std::set<std::string>{".", "..", "LINKDIR", "LINK.TXT", "GONE.TXT", "PLAIN.TXT"}));
  // Only host subjects are checked here, because the memory link entries have no target to read
  // through.
  if (subject_.dir) {
    // A host link is a way in: what it leads to is read through it.
    EXPECT_EQ(Names("..\\LINKS\\LINKDIR\\*.*", 0), (std::set<std::string>{"INNER.TXT"}));
    EXPECT_EQ(ReadAll("..\\LINKS\\LINK.TXT"), "hello");
  }
}

std::vector<Implementation> Implementations() {
  // Memory runs on every build, alongside the host implementation of the platform being built.
  std::vector<Implementation> all{{"Memory", MemorySubject}};
#ifdef _WIN32
  all.push_back({"Windows", WindowsSubject});
#else
  all.push_back({"Posix", PosixSubject});
#endif
  return all;
}

// The name generator appends Memory, Posix or Windows to each test's name.
INSTANTIATE_TEST_SUITE_P(Every, DosContract, ::testing::ValuesIn(Implementations()),
                         [](const ::testing::TestParamInfo<Implementation>& p) { return p.param.name; });

}  // namespace
