// huesmith: the full-screen editor of the colour block inside a lister
// executable. The block is found in the file by its marker, checked, edited
// on one 80 x 25 screen and written back in place.
#pragma once

#include <cstdint>

#include "common/toolkit.h"
#include "lister/colorblock.h"
#include "platform/platform.h"

/// Value of ColorTool::afterZips when the table follows `zips` at once.
inline constexpr std::uint8_t kNoFiller = 3;
/// Exit code when the block comes back short from the file.
inline constexpr int kShortReadExit = 100;

/// Where a lister file holds its block and how the block is laid out there.
struct BlockPlace {
  std::int64_t offset = 0;       // the marker's length byte
  std::uint8_t afterZips = 0;    // the filler, or kNoFiller when there is none
  bool found = false;
};

/// The colour tool's state for one run.
struct ColorTool {
  explicit ColorTool(ToolContext& context) : t(context) {}
  ToolContext& t;
  Text exeName;         // the lister file being edited, as the user wrote it
  ColorBlock block{};   // as read and as edited
  BlockPlace place;     // where the block was last loaded from
  BlockPlace exePlace;  // where exeName holds its block: every save goes here
  bool clean = true;
  int savedX = 1;
  int savedY = 1;
};

/// Runs huesmith on the platform and returns its exit code.
int RunHuesmith(Platform platform);

// --- Block access.

/// Fills tool.block and tool.place from the named file; ends the program
/// when the file does not open, holds no block or a corrupt one.
void LoadBlock(ColorTool& tool, std::string_view name);
/// Writes the colours of the block into the named file at exePlace and
/// reports on row 24. Nothing but the bytes from `norm` to the end of the
/// entries at that place ever changes.
void SaveBlock(ColorTool& tool, std::string_view name);
/// The F5 dialog: takes the colours from another lister file.
void LoadFromOther(ColorTool& tool);

// --- The editing screen.

/// The colour names by foreground colour.
extern const char* const kColorNames[16];

/// Cursor position of field 1..64.
struct FieldPos {
  int column;
  int row;
};
FieldPos FieldPosition(int field);

void DrawScreen(ColorTool& tool);
void DrawValues(ColorTool& tool);
void RedrawField(ColorTool& tool, int field);
/// The key loop until Esc, with the closing question whether to save.
void EditLoop(ColorTool& tool);
