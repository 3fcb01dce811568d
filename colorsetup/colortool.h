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
  bool closingSaveFailed = false;  // the save asked for on leaving failed, none succeeded since
  bool compact = false;  // a screen of 24 rows: the column titles left out
  int savedX = 1;
  int savedY = 1;

  /// The screen row where a row of the 25-row layout is drawn: on a
  /// compact screen row 2 is left out and every row below it moves up.
  int Row(int row) const { return compact && row > 2 ? row - 1 : row; }
};

/// The smallest screen the editor fits: 80 columns, 24 rows.
inline constexpr int kMinColumns = 80;
inline constexpr int kMinRows = 24;

/// Runs huesmith on the platform and returns its exit code.
int RunHuesmith(Platform platform);

// --- Block access.

/// Fills tool.block and tool.place from the named file; ends the program
/// when the file does not open, holds no block or a corrupt one.
void LoadBlock(ColorTool& tool, std::string_view name);
/// Writes the colours of the block into the named file at exePlace and
/// reports on row 24. Nothing but the bytes from `norm` to the end of the
/// entries at that place ever changes. A file that cannot be written for
/// now (a lister that is running) is a failed save, not the end of the run.
/// True when the colours were saved.
bool SaveBlock(ColorTool& tool, std::string_view name);
/// The name as shown in a message on row 24: upper case, and when it does
/// not fit in `room` cells, its end after "...".
Text ShownName(std::string_view name, std::size_t room);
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
