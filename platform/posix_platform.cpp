#include <memory>
#include <string>
#include <vector>

#include "platform/posix_console.h"
#include "platform/posix_dos.h"
#include "platform/platform.h"

HostPlatform::HostPlatform(int argc, char** argv) {
  std::vector<std::string> words;
  for (int i = 1; i < argc; ++i) words.emplace_back(argv[i]);
  dos_ = std::make_unique<PosixDos>(std::move(words));
  console_ = std::make_unique<PosixConsole>(DetectPosixConsole());
}

// The console goes first (it was made last) and gives the terminal back.
HostPlatform::~HostPlatform() = default;

int HostPlatform::Finish(int code) {
  auto& console = static_cast<PosixConsole&>(*console_);
  console.Restore();
  return console.WriteError() != 0 ? console.WriteError() : code;
}
