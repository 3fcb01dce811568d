// Fuzzes the colour tool's block access on an in-memory lister file: the
// search for the marker, the checks of the block, and a save of changed
// colours, which may touch no byte outside the block and never the length.
// A block that loads must load again after the save with the new colours.
#include <cstring>
#include <string>

#include "colorsetup/colortool.h"
#include "fuzz_file_layout.h"
#include "platform/memory_console.h"
#include "platform/memory_dos.h"

namespace {

constexpr const char* kPath = "C:\\PELM.EXE";

struct Run {
  explicit Run(const std::string& file) {
    dos.AddDrive('C');
    dos.SetParams({"C:\\HUESMITH.EXE"});
    dos.AddFile("C:\\", "PELM.EXE", file);
  }
  bool Load() {
    try {
      LoadBlock(tool, kPath);
      return true;
    } catch (const ProgramExit&) {
      return false;
    }
  }
  MemoryDos dos;
  MemoryConsole con{80, 25};
  ToolContext t{dos, con};
  ColorTool tool{t};
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const FuzzFile input = FuzzFileFromInput(data, size, 8192);
  const std::string& before = input.bytes;
  Run run(before);
  if (!run.Load()) {
    // A failed load never writes.
    if (run.dos.FileData(kPath) != before) __builtin_trap();
    return 0;
  }
  const BlockPlace place = run.tool.place;
  const auto offset = static_cast<std::size_t>(place.offset);
  // The block found must be a marker inside the file, and the first one
  // (its length byte in front is not looked at).
  if (!place.found || offset + 9 > before.size()) __builtin_trap();
  if (before.compare(offset + 1, 8, std::string("\xF5QW\xF7PELM", 8)) != 0) __builtin_trap();
  if (before.find(std::string("\xF5QW\xF7PELM", 8), 1) != offset + 1) __builtin_trap();
  for (const ExtColor& e : run.tool.block.entries) {
    if (e.length > 3) __builtin_trap();
  }

  // Change every colour and save.
  run.tool.exePlace = place;
  run.tool.exeName = kPath;
  ColorBlock& b = run.tool.block;
  b.norm ^= 0x11;
  b.dirs ^= 0x22;
  b.hidd ^= 0x33;
  b.zips ^= 0x44;
  for (ExtColor& e : b.entries) e.color = static_cast<std::uint8_t>(e.color + 1);
  const ColorBlock saved = b;
  run.tool.clean = false;  // set again only by a save that wrote
  try {
    SaveBlock(run.tool, kPath);
  } catch (const ProgramExit&) {
    __builtin_trap();  // the file opened for loading, so it opens for saving
  }
  const std::string after = run.dos.FileData(kPath).value_or(std::string());
  if (after.size() != before.size()) __builtin_trap();
  // The bytes that may change: the base colours, the filler and the table.
  const std::size_t first = offset + 9;
  const std::size_t last = first + 4 + (place.afterZips == kNoFiller ? 0 : 1) + 300;
  if (last > after.size() || std::memcmp(after.data(), before.data(), first) != 0 ||
      std::memcmp(after.data() + last, before.data() + last, after.size() - last) != 0) {
    __builtin_trap();
  }
  if (run.tool.clean) {
    // Reported as saved: the block reads back as written.
    Run again(after);
    if (!again.Load()) __builtin_trap();
    if (std::memcmp(&again.tool.block.norm, &saved.norm, 4) != 0 ||
        std::memcmp(again.tool.block.entries, saved.entries, sizeof(saved.entries)) != 0) {
      __builtin_trap();
    }
  } else if (after != before) {
    __builtin_trap();  // a save reported as failed leaves the file as it was
  }
  return 0;
}
