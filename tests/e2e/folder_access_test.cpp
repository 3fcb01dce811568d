// The lister on folders it may not read, on a current folder removed under
// it, and given host paths: it says what went wrong and ends with 1, or
// lists the folder named, never another one.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace fs = std::filesystem;
using testsupport::ProcessResult;
using testsupport::RunProcess;
using testsupport::TempDir;

namespace {

// Gives each test a fresh temporary folder whose "w" subfolder is the lister's drive W, through
// PELMORA_DRIVES; the same environment map serves every run.
struct Drive {
  Drive() {
    root = tmp.path() / "w";
    fs::create_directories(root);
    env = {{"PELMORA_DRIVES", "W=" + root.string()}, {"PELM", "\x01unset"}};
  }
  ProcessResult Pelm(const std::vector<std::string>& args, const fs::path& dir) const {
    return RunProcess(PELMORA_PELM_EXE, args, dir, env);
  }
  TempDir tmp;
  fs::path root;
  std::map<std::string, std::string> env;
};

// True when part occurs anywhere in text, at any position.
bool Holds(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(FolderAccess, FoldersTheUserMayNotReadOrSearch) {
  // Runs are made through setpriv as user and group 65534, so the permission bits below bind them;
  // a root run without setpriv could not check them.
  if (geteuid() != 0 || !fs::exists("/usr/bin/setpriv")) GTEST_SKIP() << "needs root and setpriv";
  Drive d;
  // Everything the unprivileged user needs to reach: the folders, the lister.
  fs::permissions(d.tmp.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                    fs::perms::others_read | fs::perms::others_exec);
  // The lister is copied under the opened temporary folder so the unprivileged user can execute it
  // from there.
  const fs::path pelm = d.tmp.path() / "pelm";
  fs::copy_file(PELMORA_PELM_EXE, pelm);
  d.tmp.Write("w/noread/a.txt", "1");
  d.tmp.Write("w/nosearch/f.txt", "22");
  // The extra SUB folder makes two entries in NOSEARCH, f.txt and SUB, whose details cannot be
  // fetched; this gives the "Details of 2 entries missing" line.
  fs::create_directories(d.root / "nosearch" / "sub");
  const auto x = fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec;
  const auto r = fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read;
  // NOREAD's names cannot be read at all, so listing it ends in "Acces denied"; NOSEARCH's names
  // can be read but not their sizes, which show as "?".
  fs::permissions(d.root / "noread", x);     // may be searched, not read
  fs::permissions(d.root / "nosearch", r);   // may be read, not searched

  struct Case {
    std::vector<std::string> args;
    int exitCode;
    std::vector<std::string> shown;  // lines or parts of lines, in order
  };
  const Case cases[] = {
      {{"W:\\NOREAD"}, 1, {"Acces denied: W:\\NOREAD\\\n"}},
      {{"W:\\NOREAD\\*.TXT"}, 1, {"Acces denied: W:\\NOREAD\\\n"}},
      {{"W:\\NOSEARCH", "/1"},
       1,
       {"\nf        txt        ?", "\nSUB          <DIR>", " in 4 files,", "\n Details of 2 entries missing: Acces denied\n"}},
      {{"W:\\NOSEARCH", "/4"}, 1, {"f        txt    ? ", " Details of 2 entries missing: Acces denied\n"}},
      {{"W:\\MISSING"}, 0, {"No files matching W:\\MISSING.*"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + (c.args.size() > 1 ? " " + c.args[1] : ""));
    std::vector<std::string> args{"--reuid=65534", "--regid=65534", "--clear-groups", pelm.string(), "/R", "/-P"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const ProcessResult run = RunProcess("/usr/bin/setpriv", args, d.tmp.path(), d.env);
    EXPECT_EQ(run.exitCode, c.exitCode) << run.out << run.err;
    // Each part must appear after the end of the previous match; on a miss, at stays put, so later
    // parts are still searched from the last match.
    std::size_t at = 0;
    for (const std::string& part : c.shown) {
      const std::size_t found = run.out.find(part, at);
      EXPECT_NE(found, std::string::npos) << part << "\n" << run.out;
      if (found != std::string::npos) at = found + part.size();
    }
    // A folder that cannot be read must fail before any header is printed.
    if (c.exitCode == 1 && c.args[0].find("NOREAD") != std::string::npos) {
      EXPECT_FALSE(Holds(run.out, "Directory of")) << run.out;
    }
  }
}

TEST(FolderAccess, ACurrentFolderRemovedUnderTheListerIsReported) {
  Drive d;
  d.tmp.Write("w/parent.txt", "what a wrong folder would show");
  fs::create_directories(d.root / "gone");
  // Runs once with no pattern and once with "*.txt"; the folder is recreated each time because the
  // previous run removed it.
  for (const char* pattern : {"", "*.txt"}) {
    SCOPED_TRACE(pattern);
    fs::create_directories(d.root / "gone");
    // The shell enters gone, removes it by its absolute path and then replaces itself with the
    // lister, so the lister starts in a deleted current folder; $0 is the lister and $1 the
    // pattern, left unquoted so an empty pattern adds no argument.
    const ProcessResult run =
        RunProcess("/bin/sh", {"-c", "cd gone && rmdir \"$PWD\" && exec \"$0\" /R /-P $1", PELMORA_PELM_EXE, pattern},
                   d.root, d.env);
    // Listing W's root instead would show parent.txt; the run must end with 1 and name the lost
    // folder.
    EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
    EXPECT_EQ(run.out, "Path not found: W:\\GONE\n");
  }
}

TEST(FolderAccess, HostPathWords) {
  Drive d;
  d.tmp.Write("w/sub dir/a.txt", "1");
  d.tmp.Write("w/sub dir/b.dat", "22");
  d.tmp.Write("w/here.txt", "333");
  d.tmp.Write("outside/c.txt", "4444");
  const std::string sub = (d.root / "sub dir").string();
  struct Case {
    std::vector<std::string> args;
    int exitCode;
    std::string out;  // all of standard output, or with a leading '~' a part of it
    std::string err;
  };
  const Case cases[] = {
      {{"/B", sub + "/"}, 0, "A.TXT \nB.DAT \n\n", ""},
      {{"/B", sub + "/*.txt"}, 0, "A.TXT \n\n", ""},
      {{"/B", sub}, 0, "A.TXT \nB.DAT \n\n", ""},  // the shell's completion, without a closing '/'
      {{"/B/-P"}, 0, "~HERE.TXT \n", ""},  // switches, as always
      {{"/B", d.tmp.path().string() + "/outside/"}, 1, "Folder on no drive: " + d.tmp.path().string() + "/outside/\n", ""},
      {{"/B", "/tmp"}, 0, "~HERE.TXT", "/tmp read as switches; write /tmp/ for the folder\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back());
    // Every case is run with /R.
    std::vector<std::string> args{"/R"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const ProcessResult run = d.Pelm(args, d.root);
    EXPECT_EQ(run.exitCode, c.exitCode) << run.out << run.err;
    // Expected output starting with '~' is checked as a substring, for listings of W's root that
    // may also hold the test's own files.
    if (!c.out.empty() && c.out[0] == '~')
      EXPECT_TRUE(Holds(run.out, c.out.substr(1))) << run.out;
    else
      EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.err, c.err);
  }
}

}  // namespace
