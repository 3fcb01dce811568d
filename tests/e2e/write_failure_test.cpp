// pelm as a real process whose standard output cannot be written: the run
// ends with the DOS error code of the failed write, never with success.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace {

using testsupport::ProcessResult;
using testsupport::RunProcess;
using testsupport::TempDir;

class WriteFailure : public ::testing::Test {
 protected:
  WriteFailure() {
    // Enough entries for a listing of several output chunks under /H /1.
    for (int i = 0; i < 4000; ++i) dir.Write("entry number " + std::to_string(i) + ".txt", "");
  }

  // pelm with the given words, started by a shell that sets up its output.
  ProcessResult Run(const std::string& shell, const std::vector<std::string>& words) {
    std::vector<std::string> args = {"-c", shell, PELMORA_PELM_EXE};
    args.insert(args.end(), words.begin(), words.end());
    const std::map<std::string, std::string> env = {
        {"PELMORA_DRIVES", "D=" + dir.path().string()}, {"PELM", "\x01unset"}, {"COLUMNS", "80"},
        {"LINES", "25"}};
    return RunProcess("/bin/sh", args, dir.path(), env);
  }

  TempDir dir;
};

TEST_F(WriteFailure, ExitCodeIsTheDosCodeOfTheFailedWrite) {
  struct Case {
    const char* what;
    const char* shell;  // runs "$0" (pelm) with "$@"
    std::vector<std::string> words;
    int exitCode;
    bool statusOnOutput;  // the shell prints pelm's status instead of ending with it
  } cases[] = {
      // A full disk is DOS error 39, whether the failure shows while the
      // listing is written or only when the last of it is.
      {"full device, long listing", "exec \"$0\" \"$@\" >/dev/full", {"/R", "/-P", "/H", "/1", "D:\\"}, 39, false},
      {"full device, short listing", "exec \"$0\" \"$@\" >/dev/full", {"/R", "/-P", "D:\\NOTHING.*"}, 39, false},
      {"full device, help", "exec \"$0\" \"$@\" >/dev/full", {"/?"}, 39, false},
      // A pipe nobody reads, with SIGPIPE ignored as some callers leave it:
      // a write fault (29). The status comes back through descriptor 3.
      {"closed pipe",
       "exec 3>&1; trap '' PIPE; { \"$0\" \"$@\"; echo \"status $?\" >&3; } | exec 0<&-",
       {"/R", "/-P", "/H", "/1", "D:\\"},
       29,
       true},
  };
  for (const auto& c : cases) {
    ProcessResult r = Run(c.shell, c.words);
    if (c.statusOnOutput) {
      EXPECT_EQ(r.out, "status " + std::to_string(c.exitCode) + "\n") << c.what << ": " << r.err;
    } else {
      EXPECT_EQ(r.exitCode, c.exitCode) << c.what << ": " << r.err;
    }
    EXPECT_EQ(r.err, "") << c.what;
  }
}

TEST_F(WriteFailure, AWorkingOutputStillEndsWithSuccess) {
  ProcessResult r = Run("exec \"$0\" \"$@\"", {"/R", "/-P", "/H", "/1", "D:\\"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find(" in 4000 files,"), std::string::npos) << r.out.substr(r.out.size() - 300);
}

}  // namespace
