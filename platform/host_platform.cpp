#include <memory>
#include <string>
#include <vector>

#include "platform/host_console.h"
#include "platform/host_dos.h"
#include "platform/platform.h"

HostPlatform::HostPlatform(int argc, char** argv) {
  std::vector<std::string> words;
  for (int i = 1; i < argc; ++i) words.emplace_back(argv[i]);
  dos_ = std::make_unique<HostDos>(std::move(words));
  console_ = std::make_unique<HostConsole>(DetectHostConsole());
}

// The console goes first (it was made last) and gives the terminal back.
HostPlatform::~HostPlatform() = default;

int HostPlatform::Finish(int code) {
  auto& console = static_cast<HostConsole&>(*console_);
  console.Restore();
  return console.WriteError() != 0 ? console.WriteError() : code;
}
