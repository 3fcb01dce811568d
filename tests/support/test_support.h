// Helpers for tests: scratch folders and real processes.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace testsupport {

/// A fresh folder under the system's temporary folder, removed at the end.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  /// Writes a file (parents created) and returns its path.
  std::filesystem::path Write(const std::string& relative, const std::string& data) const;

 private:
  std::filesystem::path path_;
};

struct ProcessResult {
  int exitCode = -1;  // 128 + signal when killed by a signal
  std::string out;    // standard output
  std::string err;    // standard error
};

/// Runs a program with arguments, in a working folder, with these
/// environment variables added to (or, when the value is "\x01unset",
/// removed from) the current environment, standard input fed from `input`
/// and no controlling terminal. Killed after `timeoutSeconds`.
ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& args,
                         const std::filesystem::path& workDir,
                         const std::map<std::string, std::string>& env = {},
                         const std::string& input = {}, int timeoutSeconds = 60);

std::string ReadFile(const std::filesystem::path& path);

/// True when tmux can be used here.
bool HaveTmux();

}  // namespace testsupport
