// Fuzzes shellfix's search and patch on an in-memory command file. The byte
// after the file layout header picks the direction (patch, undo, search
// only) and the file's attributes. Whatever the contents: the length stays,
// at most one byte changes and only where the first occurrence of the
// pattern has its third byte, and the attributes come back.
#include <csignal>
#include <cstring>
#include <string>

#include "fuzz_file_layout.h"
#include "platform/memory_console.h"
#include "platform/memory_dos.h"
#include "shellpatch/shellfix.h"

namespace {

constexpr const char* kPath = "C:\\COMMAND.COM";

std::size_t FirstOccurrence(const std::string& file, const CommandPattern& p) {
  const void* at = memmem(file.data(), file.size(), p.data(), p.size());
  return at == nullptr ? std::string::npos
                       : static_cast<std::size_t>(static_cast<const char*>(at) - file.data());
}

/// True when the two texts of equal length agree outside [from, to).
bool SameOutside(const std::string& a, const std::string& b, std::size_t from, std::size_t to) {
  return std::memcmp(a.data(), b.data(), from) == 0 &&
         std::memcmp(a.data() + to, b.data() + to, a.size() - to) == 0;
}

/// Blocks the fuzzing engine's own timer signal for its lifetime. The
/// engine checks for slow inputs on SIGALRM; the patcher counts a pending
/// SIGALRM as the user asking to end the program and stops its search,
/// which would read here as a missed pattern.
class EngineTimerHeld {
 public:
  EngineTimerHeld() {
    sigset_t timer;
    sigemptyset(&timer);
    sigaddset(&timer, SIGALRM);
    sigprocmask(SIG_BLOCK, &timer, &previous_);
  }
  ~EngineTimerHeld() { sigprocmask(SIG_SETMASK, &previous_, nullptr); }
  EngineTimerHeld(const EngineTimerHeld&) = delete;
  EngineTimerHeld& operator=(const EngineTimerHeld&) = delete;

 private:
  sigset_t previous_{};
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t mode = data[0];
  const FuzzFile input = FuzzFileFromInput(data + 1, size - 1, 32768);
  const std::string& before = input.bytes;
  const std::uint8_t attributes =
      static_cast<std::uint8_t>(attr::Archive | (mode & (attr::ReadOnly | attr::Hidden | attr::System)));

  MemoryDos dos;
  dos.AddDrive('C');
  dos.SetParams({"C:\\SHELLFIX.EXE"});
  dos.AddFile("C:\\", "COMMAND.COM", before, 0, attributes);
  MemoryConsole con(80, 25);
  ToolContext t(dos, con);

  const bool undo = (mode & 0x10) != 0;
  const bool searchOnly = (mode & 0x20) != 0;
  const CommandPattern& find = undo ? kDorPattern : kDirPattern;
  const CommandPattern& replace = undo ? kDirPattern : kDorPattern;

  bool result = false;
  try {
    const EngineTimerHeld timerHeld;
    result = PatchCommandFile(t, kPath, find, searchOnly ? nullptr : &replace);
  } catch (const ProgramExit&) {
    __builtin_trap();  // an ordinary file, whatever its attributes, is patched
  }

  const std::string after = dos.FileData(kPath).value_or(std::string());
  std::uint8_t attributesAfter = 0;
  if (dos.GetAttributes(kPath, attributesAfter) != 0 || attributesAfter != attributes) {
    __builtin_trap();
  }
  if (after.size() != before.size()) __builtin_trap();

  // The search starts once the position, set to 16, is short of the end:
  // a file of 16 bytes or fewer is not searched.
  const std::size_t hit = before.size() > 16 ? FirstOccurrence(before, find) : std::string::npos;
  if (result != (hit != std::string::npos)) __builtin_trap();
  if (searchOnly || !result) {
    if (after != before) __builtin_trap();
  } else {
    // The only byte that differs: the third of the first occurrence.
    if (!SameOutside(after, before, hit + 2, hit + 3) || after[hit + 2] != replace[2]) {
      __builtin_trap();
    }
  }
  return 0;
}
