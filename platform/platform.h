// What a program is given to reach the system: DOS services and the console.
#pragma once

#include <memory>

#include "platform/console.h"
#include "platform/dos.h"

struct Platform {
  Dos& dos;
  Console& console;
};

/// The host implementation: drives mapped onto host folders by
/// PELMORA_DRIVES, the controlling terminal (or standard input and output
/// when there is none). Owns both services; restores the terminal when
/// destroyed and on every way out of the process.
class HostPlatform {
 public:
  HostPlatform(int argc, char** argv);
  ~HostPlatform();
  HostPlatform(const HostPlatform&) = delete;
  HostPlatform& operator=(const HostPlatform&) = delete;
  Platform get() { return Platform{*dos_, *console_}; }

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
