// huesmith's main program: usage, the screen saved at start and given back
// at the end, the choice of the lister file, loading, editing.
#include <string>

#include "colorsetup/colortool.h"

namespace {

void ShowUsage(ToolContext& t) {
  ShowBanner(t, "Color Setup for PELM 1.3 ");
  t.con.WriteLine();
  t.con.WriteLine("Use with PELM.EXE (version 9.0+) to change the extension colors.");
  t.con.WriteLine();
  t.con.WriteLine("  Usage:  HUESMITH [exe-file]");
  t.con.WriteLine();
  t.con.Flush();
}

}  // namespace

int RunHuesmith(Platform platform) {
  ToolContext t(platform.dos, platform.console);
  ColorTool tool(t);

  const std::uint8_t mode = t.con.VideoMode();
  if (mode > 3 && mode != 7) t.con.SetVideoMode(3);
  InitShared(t);

  if (SwitchGiven(t, '?')) {
    ShowUsage(t);
    return 0;
  }

  // The editing screen needs 80 x 24 cells; on exactly 24 rows the column
  // titles make room for the rest.
  const int columns = t.con.Columns();
  const int rows = t.con.RowsMinus1() + 1;
  if (columns < kMinColumns || rows < kMinRows) {
    FatalError(t, "The screen has " + std::to_string(columns) + " x " + std::to_string(rows) +
                      " cells; huesmith needs at least 80 x 24");
  }
  tool.compact = rows == kMinRows;

  t.con.BeginFullScreen();
  SaveScreen(t, 1, 1, 80, 25);
  tool.savedX = t.con.CursorX();
  tool.savedY = t.con.CursorY();
  tool.clean = true;

  tool.exeName = NthParam(t, 1);
  if (tool.exeName.empty()) {
    // The lister in the tool's own folder: "PELM", or "PELM.EXE" where
    // only that is there (on Windows). A folder outside every mapped drive
    // comes as a host path, where the lister's file is "pelm".
    std::string own = ProgramDir(t);
    if (!own.empty() && own[0] == '/') {
      own += "/pelm";
    } else {
      own += "\\PELM";
      std::uint8_t attributes = 0;
      if (t.dos.GetAttributes(own, attributes) != 0 && t.dos.GetAttributes(own + ".EXE", attributes) == 0)
        own += ".EXE";
    }
    tool.exeName = CheckedPath(t, own);
  }

  t.con.SetAttribute(7);
  t.con.ClearScreen();

  LoadBlock(tool, tool.exeName);
  tool.exePlace = tool.place;

  DrawScreen(tool);
  DrawValues(tool);
  EditLoop(tool);

  t.con.SetAttribute(7);
  RestoreScreen(t, 1, 1);
  t.con.MoveCursor(tool.savedX, tool.savedY);
  t.con.Flush();
  // Leaving after the save asked for on leaving failed: the changes are lost.
  return tool.closingSaveFailed ? 1 : 0;
}
