#include <memory>

#include "platform/platform.h"
#include "platform/windows_console.h"
#include "platform/windows_dos.h"

// The command line comes from the system in UTF-16 (the C runtime's `argv`
// holds it in the ANSI code page), so `argc` and `argv` go unused.
HostPlatform::HostPlatform(int /*argc*/, char** /*argv*/) {
  dos_ = std::make_unique<WindowsDos>();
  console_ = std::make_unique<WindowsConsole>(DetectWindowsConsole());
}

// The console goes first (it was made last) and gives the screen back.
HostPlatform::~HostPlatform() = default;

int HostPlatform::Finish(int code) {
  auto& console = static_cast<WindowsConsole&>(*console_);
  console.Restore();
  return console.WriteError() != 0 ? console.WriteError() : code;
}
