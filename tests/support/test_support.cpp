/*
 * Makes scratch folders with random names under the system's temporary folder, writes and reads
 * files in them, and on POSIX builds runs a program as a child process. RunProcess builds the
 * child's argument and environment arrays before forking, ties three pipes to its standard input,
 * output and error, and then serves them all from one poll loop. Output is drained as it comes and
 * input is fed without blocking. The loop ends when both outputs reach end of file, or when the
 * deadline passes and the child is killed, and the child is then reaped and its status turned into
 * an exit code.
 */
#include "support/test_support.h"

#ifndef _WIN32
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

#ifndef _WIN32
// Declared by hand so the current environment can be walked entry by entry.
extern char** environ;
#endif

namespace testsupport {

TempDir::TempDir() {
  // Up to 100 random names are tried; create_directory gives false for a name that already exists,
  // so a clash just takes the next number, and only 100 failures in a row throw.
  std::random_device rd;
  auto base = std::filesystem::temp_directory_path();
  for (int tries = 0; tries < 100; ++tries) {
    auto candidate = base / ("pelmora-test-" + std::to_string(rd()));
    std::error_code ec;
    if (std::filesystem::create_directory(candidate, ec)) {
      path_ = candidate;
      return;
    }
  }
  throw std::runtime_error("cannot make a temporary folder");
}

TempDir::~TempDir() {
  // Only error_code overloads are used, so the destructor never throws, even when the folder is
  // already gone.
  std::error_code ec;
  // Give back write permission first so read-only fixtures can be removed.
  for (auto it = std::filesystem::recursive_directory_iterator(path_, ec);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
  }
  std::filesystem::remove_all(path_, ec);
}

std::filesystem::path TempDir::Write(const std::string& relative, const std::string& data) const {
  auto p = path_ / relative;
  // Parent folders are made first, so a relative path such as "a/b/c.txt" works in a fresh folder;
  // this overload throws when they cannot be made.
  std::filesystem::create_directories(p.parent_path());
  std::ofstream f(p, std::ios::binary);
  f.write(data.data(), static_cast<std::streamsize>(data.size()));
  return p;
}

std::string ReadFile(const std::filesystem::path& path) {
  // Binary on both sides, so bytes come back exactly as written; a file that cannot be opened
  // gives an empty string.
  std::ifstream f(path, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

#ifndef _WIN32
// Processes are started only by the tests of a POSIX build.
bool HaveTmux() { return std::system("command -v tmux >/dev/null 2>&1") == 0; }

ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& args,
                         const std::filesystem::path& workDir,
                         const std::map<std::string, std::string>& env, const std::string& input,
                         int timeoutSeconds) {
  int inPipe[2], outPipe[2], errPipe[2];
  if (pipe(inPipe) != 0 || pipe(outPipe) != 0 || pipe(errPipe) != 0)
    throw std::runtime_error("pipe failed");

  // The programs' glyphs follow the locale: they run in a UTF-8 one unless
  // the test names another.
  std::map<std::string, std::string> vars = env;
  // emplace leaves a caller's own LC_ALL in place.
  vars.emplace("LC_ALL", "C.UTF-8");
  std::vector<std::string> envStrings;
  for (char** e = environ; *e; ++e) {
    std::string s(*e);
    auto eq = s.find('=');
    std::string key = s.substr(0, eq);
    // Any variable the caller names is dropped from the inherited copy, so the caller's value, or
    // its absence, wins.
    if (vars.count(key)) continue;
    envStrings.push_back(s);
  }
  for (auto& [k, v] : vars)
    if (v != "\x01unset") envStrings.push_back(k + "=" + v);
  std::vector<char*> envp;
  for (auto& s : envStrings) envp.push_back(s.data());
  envp.push_back(nullptr);
  std::vector<std::string> argStrings{program};
  argStrings.insert(argStrings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& s : argStrings) argv.push_back(s.data());
  argv.push_back(nullptr);

  // Every array is built before the fork, so the child only duplicates and closes descriptors,
  // changes folder and executes.
  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    setsid();  // no controlling terminal
    dup2(inPipe[0], 0);
    dup2(outPipe[1], 1);
    dup2(errPipe[1], 2);
    close(inPipe[0]); close(inPipe[1]);
    close(outPipe[0]); close(outPipe[1]);
    close(errPipe[0]); close(errPipe[1]);
    // 126 means the working folder could not be entered and 127 that execve failed, both reported
    // through the normal exit code.
    if (chdir(workDir.c_str()) != 0) _exit(126);
    execve(program.c_str(), argv.data(), envp.data());
    _exit(127);
  }
  // The parent closes the child's ends, or the output pipes would never reach end of file after
  // the child exits.
  close(inPipe[0]);
  close(outPipe[1]);
  close(errPipe[1]);
  // Writing to a child that has stopped reading then fails with an error instead of killing the
  // test process; this holds for the whole process from now on.
  signal(SIGPIPE, SIG_IGN);

  ProcessResult result;
  std::size_t written = 0;
  if (input.empty()) {
    // With no input the child sees end of file at once.
    close(inPipe[1]);
    inPipe[1] = -1;
  } else {
    // Non-blocking, so a large input cannot stall the loop while the child waits for its output to
    // be drained.
    fcntl(inPipe[1], F_SETFL, O_NONBLOCK);
  }
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
  bool outOpen = true, errOpen = true;
  char buf[65536];
  while (outOpen || errOpen) {
    pollfd fds[3];
    int n = 0;
    int outIdx = -1, errIdx = -1, inIdx = -1;
    if (outOpen) { fds[n] = {outPipe[0], POLLIN, 0}; outIdx = n++; }
    if (errOpen) { fds[n] = {errPipe[0], POLLIN, 0}; errIdx = n++; }
    if (inPipe[1] >= 0) { fds[n] = {inPipe[1], POLLOUT, 0}; inIdx = n++; }
    // The time left is worked out afresh each turn; once it reaches 0 the child is killed and its
    // status is still collected by waitpid below, giving 128 + 9.
    int ms = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                  deadline - std::chrono::steady_clock::now()).count());
    if (ms <= 0) {
      kill(pid, SIGKILL);
      break;
    }
    // A failed poll, such as one cut short by a signal, just goes round again.
    if (poll(fds, static_cast<nfds_t>(n), ms) < 0) continue;
    // POLLHUP is taken as readable too, so the read that returns 0 and marks the pipe closed still
    // happens.
    if (outIdx >= 0 && (fds[outIdx].revents & (POLLIN | POLLHUP))) {
      ssize_t r = read(outPipe[0], buf, sizeof buf);
      if (r <= 0) outOpen = false; else result.out.append(buf, static_cast<std::size_t>(r));
    }
    if (errIdx >= 0 && (fds[errIdx].revents & (POLLIN | POLLHUP))) {
      ssize_t r = read(errPipe[0], buf, sizeof buf);
      if (r <= 0) errOpen = false; else result.err.append(buf, static_cast<std::size_t>(r));
    }
    // POLLERR or POLLHUP means the child closed its input; the write then fails and the pipe is
    // closed.
    if (inIdx >= 0 && (fds[inIdx].revents & (POLLOUT | POLLERR | POLLHUP))) {
      ssize_t w = write(inPipe[1], input.data() + written, input.size() - written);
      if (w > 0) written += static_cast<std::size_t>(w);
      if (w < 0 || written >= input.size()) {
        close(inPipe[1]);
        inPipe[1] = -1;
      }
    }
  }
  if (inPipe[1] >= 0) close(inPipe[1]);
  close(outPipe[0]);
  close(errPipe[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  // A child that neither exited nor was killed by a signal leaves exitCode at -1.
  if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  else if (WIFSIGNALED(status)) result.exitCode = 128 + WTERMSIG(status);
  return result;
}

#endif

}  // namespace testsupport
