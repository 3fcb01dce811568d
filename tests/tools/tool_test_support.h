// Helpers for the tools' tests: a tool context on the in-memory platform.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "common/toolkit.h"
#include "platform/memory_console.h"
#include "platform/memory_dos.h"

namespace tooltest {

/// An in-memory drive C:, a virtual screen and a context over them.
struct Bench {
  Bench() {
    dos.AddDrive('C');
    dos.SetParams({"C:\\TOOLS\\TOOL.EXE"});
  }
  MemoryDos dos;
  MemoryConsole con;
  ToolContext t{dos, con};
};

/// Runs `body` and returns the exit code it ended the program with, or
/// nullopt when it returned normally.
template <typename F>
std::optional<int> ExitCodeOf(F&& body) {
  try {
    body();
  } catch (const ProgramExit& e) {
    return e.code;
  }
  return std::nullopt;
}

/// Text of the cells from `first` to `last` on a row, blanks kept.
inline std::string Cells(MemoryConsole& con, int first, int row, int last) {
  std::string s;
  for (int x = first; x <= last; ++x) s += static_cast<char>(con.CellChar(x, row));
  return s;
}

/// An extended key as the keyboard gives it: 0, then the scan code.
inline std::string Ext(int scan) { return std::string{'\0', static_cast<char>(scan)}; }

// Keys for scripts, as DOS codes.
inline const std::string kUp = Ext(72), kDown = Ext(80), kLeft = Ext(75), kRight = Ext(77),
                         kHome = Ext(71), kEnd = Ext(79), kDel = Ext(83), kIns = Ext(82),
                         kPgUp = Ext(73), kPgDn = Ext(81), kCtrlPgUp = Ext(132),
                         kCtrlPgDn = Ext(118), kShiftTab = Ext(15), kF1 = Ext(59), kF2 = Ext(60),
                         kF3 = Ext(61), kF4 = Ext(62), kF5 = Ext(63), kF10 = Ext(68);
inline const std::string kEnter = "\r", kEsc = "\x1b", kTab = "\t", kBackspace = "\b",
                         kCtrlY = "\x19", kCtrlS = "\x13", kCtrlEnter = "\n";

}  // namespace tooltest
