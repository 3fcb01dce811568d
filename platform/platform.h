// What a program is given to reach the system: DOS services and the console.
#pragma once

#include <memory>
#include <utility>

#include "platform/console.h"
#include "platform/dos.h"

struct Platform {
  Dos& dos;
  Console& console;
};

/// The platform of the system the programs are built for. On a POSIX system
/// (posix_platform.cpp): drives mapped onto host folders by PELMORA_DRIVES,
/// the controlling terminal (or standard input and output when there is
/// none). On Windows (windows_platform.cpp): the system's drives and its
/// console. Owns both services; restores the terminal when destroyed and on
/// every way out of the process.
class HostPlatform {
 public:
  HostPlatform(int argc, char** argv);
  ~HostPlatform();
  HostPlatform(const HostPlatform&) = delete;
  HostPlatform& operator=(const HostPlatform&) = delete;
  Platform get() { return Platform{*dos_, *console_}; }

  /// Ends a run: writes what is pending and gives the terminal back. The
  /// exit code is `code`, or the DOS error code of a write to the screen
  /// or standard output that failed, so that lost output never passes for
  /// success.
  int Finish(int code);
  /// RunProgram (below), then Finish.
  template <typename F>
  int Run(F&& body);

 private:
  std::unique_ptr<Dos> dos_;
  std::unique_ptr<Console> console_;
};

/// Runs a program's entry routine on the platform and turns a ProgramExit
/// into its exit code.
template <typename F>
int RunProgram(F&& body) {
  try {
    return body();
  } catch (const ProgramExit& e) {
    return e.code;
  }
}

template <typename F>
int HostPlatform::Run(F&& body) {
  return Finish(RunProgram(std::forward<F>(body)));
}
