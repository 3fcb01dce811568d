// shellfix run as a real process on synthetic command files: the key comes
// from standard input, drive C: is the test's own folder, and every file is
// compared whole afterwards. Without a terminal the question and the error
// lines go to standard error; most cases read both streams joined.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "support/test_support.h"
#include "support/tmux.h"

namespace fs = std::filesystem;
using testsupport::ProcessResult;
using testsupport::ReadFile;
using testsupport::RunProcess;
using testsupport::TempDir;

namespace {

// The byte 3 followed by the name; the patched form differs only in its fourth byte, so for a
// clean file with kDir at 1000, With(clean, 1002, 'O') gives the same bytes as placing kDor at
// 1000.
const std::string kDir = "\x03" "DIR";
const std::string kDor = "\x03" "DOR";

/// A synthetic command file: filler bytes with the given patterns placed.
std::string CommandFile(std::size_t size, const std::vector<std::pair<std::size_t, std::string>>& at) {
  std::string data(size, ' ');
  // Filler cycles through 0x80..0xBC (index 61 wraps back to 0x80), so it holds no ASCII letters
  // and cannot form either name by chance. Each case gets a fixed, repeatable file.
  for (std::size_t i = 0; i < size; ++i) data[i] = static_cast<char>(0x80 + i % 61);
  // Each pattern overwrites bytes in place; offset plus pattern length must stay within size or
  // the string grows.
  for (const auto& [offset, bytes] : at) data.replace(offset, bytes.size(), bytes);
  return data;
}

// Takes the data by value and returns a copy that differs in one byte.
std::string With(std::string data, std::size_t offset, char c) {
  data[offset] = c;
  return data;
}

/// What follows the banner (two lines) and the empty line after it.
std::string AfterBanner(const std::string& out) {
  std::size_t at = 0;
  // The banner's two lines and the empty line end in three line feeds; what follows the third is
  // returned.
  for (int i = 0; i < 3; ++i) {
    at = out.find('\n', at);
    // The marker makes the comparison fail while still showing the whole output.
    if (at == std::string::npos) return "<no banner>" + out;
    ++at;
  }
  return out.substr(at);
}

struct Shellfix {
  // Each Shellfix owns a fresh TempDir, so cases in a loop never see one another's files.
  Shellfix() { env["SHELLFIX"] = "\x01unset"; env["PELMORA_DRIVES"] = "C=" + dir.path().string(); }
  /// Standard error joined to the output, as on a screen: the question and
  /// the error lines go there, the rest to the output.
  ProcessResult Run(const std::vector<std::string>& args, const std::string& input = "") {
    // Under sh -c, "$0" is the executable and "$@" the arguments. exec makes the exit code the
    // program's own. 2>&1 lets both streams reach one pipe in the order they were written.
    std::vector<std::string> words = {"-c", "exec \"$0\" \"$@\" 2>&1", PELMORA_SHELLFIX_EXE};
    words.insert(words.end(), args.begin(), args.end());
    return RunProcess("/bin/sh", words, dir.path(), env, input);
  }
  // Without the shell wrapper, standard output and standard error stay apart in the result.
  ProcessResult RunApart(const std::vector<std::string>& args, const std::string& input = "") {
    return RunProcess(PELMORA_SHELLFIX_EXE, args, dir.path(), env, input);
  }
  fs::path Put(const std::string& name, const std::string& data) { return dir.Write(name, data); }
  std::string Get(const std::string& name) const {
    fs::path p = dir.path() / name;
    // Gives "<missing>" for an absent file, so a renamed or deleted file compares unequal to any
    // content.
    return fs::exists(p) ? ReadFile(p) : "<missing>";
  }
  TempDir dir;
  std::map<std::string, std::string> env;
};

// The question plus the two line ends that follow an answer. Undo and the unanswered case read no
// answer, so their expected output omits or truncates it.
const std::string kQuestion = "Patching C:\\COMMAND.COM:  Are you sure (Y/N)? \n\n";

TEST(ShellfixRun, PatchAndUndoChangeOneByte) {
  const std::string clean = CommandFile(40000, {{1000, kDir}});
  const std::string patched = With(clean, 1002, 'O');
  struct Case {
    const char* name;
    std::string before;
    std::vector<std::string> args;
    std::string input;
    int exitCode;
    std::string tail;  // standard output after the banner
    std::string after;
  };
  const Case cases[] = {
      {"patch", clean, {}, "y", 0,
       kQuestion + "Patch to C:\\COMMAND.COM succesfull.  DIR renamed to DOR.\n\n", patched},
      {"patch with the file named", clean, {"c:\\command.com"}, "Y", 0,
       kQuestion + "Patch to C:\\COMMAND.COM succesfull.  DIR renamed to DOR.\n\n", patched},
      {"patch again", patched, {}, "y", 0,
       kQuestion + "C:\\COMMAND.COM is already patched by shellfix.\n\n", patched},
      {"undo", patched, {"/U"}, "", 0,
       "Undo of patch in C:\\COMMAND.COM succesfull.  DOR renamed to DIR.\n\n", clean},
      {"undo, switch after the name", patched, {"C:\\COMMAND.COM", "-u"}, "", 0,
       "Undo of patch in C:\\COMMAND.COM succesfull.  DOR renamed to DIR.\n\n", clean},
      {"undo of an unpatched file", clean, {"/U"}, "", 0,
       "C:\\COMMAND.COM not patched by shellfix.\n\n", clean},
      {"answered N", clean, {}, "N", 0, kQuestion, clean},
      {"answered with another key", clean, {}, "\r", 0, kQuestion, clean},
      {"no answer at all", clean, {}, "", 255, "Patching C:\\COMMAND.COM:  Are you sure (Y/N)? ^C\n",
       clean},
      {"neither name in the file", CommandFile(40000, {}), {}, "y", 1,
       kQuestion + "Error:  Unable to patch C:\\COMMAND.COM\n\n", CommandFile(40000, {})},
      {"across the 32,768-byte boundary", CommandFile(70000, {{32766, kDir}}), {}, "y", 0,
       kQuestion + "Patch to C:\\COMMAND.COM succesfull.  DIR renamed to DOR.\n\n",
       CommandFile(70000, {{32766, kDor}})},
      {"twice: only the first changes", CommandFile(70000, {{5, kDir}, {40000, kDir}}), {}, "y", 0,
       kQuestion + "Patch to C:\\COMMAND.COM succesfull.  DIR renamed to DOR.\n\n",
       CommandFile(70000, {{5, kDor}, {40000, kDir}})},
  };
  // Every case gets a new folder and a new file, so results of one case cannot leak into the next.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Shellfix s;
    s.Put("command.com", c.before);
    ProcessResult r = s.Run(c.args, c.input);
    EXPECT_EQ(r.exitCode, c.exitCode) << r.out << r.err;
    // rfind with position 0 matches only at the start, so this checks that the output begins with
    // the banner.
    EXPECT_EQ(r.out.rfind("Shellfix 1.0  ", 0), 0u) << r.out;
    EXPECT_EQ(AfterBanner(r.out), c.tail);
    // EXPECT_TRUE rather than EXPECT_EQ keeps the files, up to 70,000 bytes, out of the failure
    // message.
    EXPECT_TRUE(s.Get("command.com") == c.after) << "the file changed otherwise than expected";
  }
}

TEST(ShellfixRun, QuestionAndErrorsStayOutOfTheOutput) {
  Shellfix s;
  s.Put("command.com", CommandFile(40000, {}));
  // Standard output holds only the banner and the empty line after the answer. The question and
  // the error appear, in order, on standard error.
  ProcessResult r = s.RunApart({}, "y");
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(AfterBanner(r.out), "\n");  // the empty line after the answer
  EXPECT_EQ(r.err, "Patching C:\\COMMAND.COM:  Are you sure (Y/N)? \nError:  Unable to patch C:\\COMMAND.COM\n\n");
}

TEST(ShellfixRun, AReadOnlyFileIsPatchedAndStaysReadOnly) {
  Shellfix s;
  const std::string clean = CommandFile(3000, {{1000, kDir}});
  fs::path file = s.Put("command.com", clean);
  // No write bit for anyone. The check at the end masks with perms::all, so only these nine bits
  // must match the original.
  fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  ProcessResult r = s.Run({}, "y");
  EXPECT_EQ(r.exitCode, 0) << r.out;
  EXPECT_TRUE(s.Get("command.com") == With(clean, 1002, 'O'));
  EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
}

TEST(ShellfixRun, FilesThatCannotBePatched) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string tail;
  };
  const Case cases[] = {
      {"a folder", {"c:\\sub"},
       "Patching C:\\SUB:  Are you sure (Y/N)? \n\nError:  Can't change directory C:\\SUB\n\n"},
      {"a missing file", {"c:\\none.com"},
       "Patching C:\\NONE.COM:  Are you sure (Y/N)? \n\nError:  Can't find C:\\NONE.COM\n\n"},
      {"undo on a missing file", {"/u", "c:\\none.com"}, "Error:  Can't find C:\\NONE.COM\n\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Shellfix s;
    // The folder exists in every case. The check below shows that no case removed or replaced it.
    fs::create_directory(s.dir.path() / "sub");
    ProcessResult r = s.Run(c.args, "y");
    // All three cases fail with exit code 1. Undo asks no question, so its tail starts with the
    // error.
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(AfterBanner(r.out), c.tail);
    EXPECT_TRUE(fs::is_directory(s.dir.path() / "sub"));
  }
}

TEST(ShellfixRun, RenamesTheListerButNeverOverAnotherFile) {
  const std::string clean = CommandFile(2000, {{1000, kDir}});
  const std::string patched = With(clean, 1002, 'O');
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string input;
    bool targetExists;
    std::string lastLine;
  };
  const Case cases[] = {
      {"after the patch", {"C:\\COMMAND.COM", "c:\\pelm"}, "y", false, "Renamed C:\\PELM to C:\\DIR\n"},
      {"after an undo", {"/U", "C:\\COMMAND.COM", "C:\\PELM"}, "", false,
       "Renamed C:\\PELM to C:\\DIR\n"},
      {"the target exists", {"C:\\COMMAND.COM", "C:\\PELM"}, "y", true,
       "Unable to rename C:\\PELM\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Shellfix s;
    // The undo case needs an already patched file to undo; the others start from a clean one.
    s.Put("command.com", c.args[0] == "/U" ? patched : clean);
    s.Put("pelm", "the lister");
    if (c.targetExists) s.Put("dir", "someone else's");
    ProcessResult r = s.Run(c.args, c.input);
    // A refused rename still ends with exit code 0; only the last line tells the cases apart.
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    ASSERT_GE(r.out.size(), c.lastLine.size());
    // Only the tail of the output is compared, the part of length lastLine.
    EXPECT_EQ(r.out.substr(r.out.size() - c.lastLine.size()), c.lastLine) << r.out;
    // When DIR already exists, both files must keep their contents. Otherwise PELM must be gone
    // and DIR must hold its contents.
    if (c.targetExists) {
      EXPECT_EQ(s.Get("pelm"), "the lister");
      EXPECT_EQ(s.Get("dir"), "someone else's");
    } else {
      EXPECT_EQ(s.Get("pelm"), "<missing>");
      EXPECT_EQ(s.Get("dir"), "the lister");
    }
  }
}

TEST(ShellfixRun, NamesRelativeToTheCurrentFolderInAnyCase) {
  Shellfix s;
  const std::string clean = CommandFile(2000, {{1000, kDir}});
  s.Put("Shell.Com", clean);
  s.Put("pelm", "the lister");
  // Lower-case names on the command line find "Shell.Com" and "pelm" on disk. Names without a
  // drive are shown upper-cased and without a drive letter.
  ProcessResult r = s.Run({"shell.com", "Pelm"}, "y");
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_EQ(AfterBanner(r.out),
            "Patching SHELL.COM:  Are you sure (Y/N)? \n\n"
            "Patch to SHELL.COM succesfull.  DIR renamed to DOR.\n\n"
            "Renamed PELM to DIR\n");
  EXPECT_TRUE(s.Get("Shell.Com") == With(clean, 1002, 'O'));
  EXPECT_EQ(s.Get("dir"), "the lister");
}

TEST(ShellfixRun, WordsFromTheEnvironmentComeFirst) {
  const std::string clean = CommandFile(2000, {{1000, kDir}});
  const std::string patched = With(clean, 1002, 'O');
  {
    SCOPED_TRACE("undo from the environment");
    Shellfix s;
    s.env["SHELLFIX"] = "/U";
    s.Put("command.com", patched);
    ProcessResult r = s.Run({});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(s.Get("command.com"), clean);
  }
  {
    SCOPED_TRACE("the command file from the environment, the lister from the command line");
    Shellfix s;
    // Environment words come first, so this becomes the command file. The single command-line word
    // then fills the lister slot.
    s.env["SHELLFIX"] = "C:\\OTHER.COM";
    s.Put("other.com", clean);
    s.Put("command.com", clean);
    s.Put("pelm", "the lister");
    ProcessResult r = s.Run({"C:\\PELM"}, "y");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_NE(r.out.find("Patch to C:\\OTHER.COM succesfull."), std::string::npos) << r.out;
    EXPECT_TRUE(s.Get("other.com") == patched);
    EXPECT_TRUE(s.Get("command.com") == clean);
    EXPECT_EQ(s.Get("dir"), "the lister");
  }
  {
    SCOPED_TRACE("21 words");
    Shellfix s;
    s.env["SHELLFIX"] = "a b c d e f g h i j";
    s.Put("command.com", clean);
    // 10 words from the environment plus 11 from the command line make 21. The run ends with 201
    // and leaves the file untouched.
    ProcessResult r = s.Run(std::vector<std::string>(11, "x"), "y");
    EXPECT_EQ(r.exitCode, 201);
    EXPECT_EQ(s.Get("command.com"), clean);
  }
}

TEST(ShellfixRun, ATerminatingSignalDuringTheSearchGivesTheAttributesBack) {
  for (int sig : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(sig);
    Shellfix s;
    // A sparse file far larger than a search gets through before the signal.
    const fs::path file = s.Put("command.com", "");
    // 64 << 30 is 68,719,476,736 bytes, allocated sparsely. The size check at the end shows the
    // run neither truncated nor extended it.
    fs::resize_file(file, std::uintmax_t{64} << 30);
    const auto readOnly = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
    fs::permissions(file, readOnly);

    ProcessResult r;
    std::thread run([&] {
      // The shell writes its own pid and then execs, so the pid in the file is that of shellfix
      // itself.
      r = RunProcess("/bin/sh", {"-c", "echo $$ > pid; exec \"$0\" /U", PELMORA_SHELLFIX_EXE}, s.dir.path(),
                     s.env, "", 600);
    });
    // The search is under way once the attributes are lifted.
    const bool lifted = testsupport::Tmux::WaitUntil([&] {
      // The file started with no write bit, so an owner write bit shows the program has lifted the
      // attributes.
      return (fs::status(file).permissions() & fs::perms::owner_write) != fs::perms::none;
    });
    // A missing pid file reads as "<missing>", which atoi turns into 0.
    const int pid = std::atoi(s.Get("pid").c_str());
    // The pid > 1 guard matters because kill with 0 would signal the test's own process group.
    if (lifted && pid > 1) kill(pid, sig);
    run.join();
    ASSERT_TRUE(lifted);
    // A run ended by signal n reports 128 + n, for example 143 for SIGTERM (15).
    EXPECT_EQ(r.exitCode, 128 + sig) << r.out << r.err;
    // The read-only bits must be back even though the run never finished normally.
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, readOnly);
    EXPECT_EQ(fs::file_size(file), std::uintmax_t{64} << 30);
  }
}

TEST(ShellfixRun, Help) {
  Shellfix s;
  // The help text is printed with exit code 0.
  ProcessResult r = s.Run({"-x?"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(AfterBanner(r.out),
            " Patches COMMAND.COM to rename the DIR command to DOR, so PELM.EXE can\n"
            " be renamed to DIR.EXE, for ease of use\n"
            "\n"
            "   Usage:  SHELLFIX [/U] [command file] [pelm executable]\n"
            "\n"
            "     /U  - undo a previously done patch.\n"
            "\n");
}

}  // namespace
