// huesmith's main program: usage, the screen saved at start and given back
// at the end, the choice of the lister file, loading, editing.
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

  if (SwitchGiven(t, '?')) {
    ShowUsage(t);
    return 0;
  }

  t.con.BeginFullScreen();
  SaveScreen(t, 1, 1, 80, 25);
  tool.savedX = t.con.CursorX();
  tool.savedY = t.con.CursorY();
  tool.clean = true;

  tool.exeName = NthParam(t, 1);
  if (tool.exeName.empty()) {
    // The lister in the tool's own folder. A folder outside every mapped
    // drive comes as a host path, where the lister's file is "pelm".
    tool.exeName = ProgramDir(t);
    tool.exeName += (!tool.exeName.empty() && tool.exeName[0] == '/') ? "/pelm" : "\\PELM";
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
  return 0;
}
