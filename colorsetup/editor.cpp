// The editing screen: 60 extensions with their colours in three groups of
// 20, the four base colours on row 23, the key help on row 25 and the
// status cell at the end of row 24; and the key loop that edits them.
#include <algorithm>

#include "colorsetup/colortool.h"

// Indexed by the low nibble of a colour byte. PutColourName draws each name in the colour it
// names, so 0x4E shows "Bright Yellow" in colour 14 on background 4. The longest name is 13
// characters, which is as wide as the blanks DrawBaseColours clears.
const char* const kColorNames[16] = {
    "Black",     "Blue",        "Green",        "Cyan",        "Red",          "Magenta",
    "Brown",     "Gray",        "Dark Gray",    "Bright Blue", "Bright Green", "Bright Cyan",
    "Bright Red", "Brght Magenta", "Bright Yellow", "Bright White"};

namespace {

// Entries are fields 1 to 60, and the four base colours are fields 61 to 64. EditKeys cycles
// inside each of these two ranges.
constexpr int kEntries = 60;
constexpr int kFields = 64;
// Fills the background rows. It also marks the status cell at column 80 of row 24 while nothing
// has changed.
constexpr char kShade = '\xB1';

// Base colours on row 23: label column, name column, in screen order.
struct BaseField {
  const char* label;
  int labelColumn;
  int nameColumn;
};
// In screen order Dirs, Norm, Hidd, Zips, which are also the fields 61 to 64 in ColourOf.
// FieldPosition puts the cursor one column past each label column.
constexpr BaseField kBaseFields[4] = {
    {" Dirs:", 2, 8}, {" Norm:", 22, 28}, {" Hidd:", 42, 48}, {" Zips:", 62, 68}};

// Entry n goes to row 3 to 22 of group (n-1)/20. For example, n = 41 gives row 3 in group 2, so
// its extension sits at column 8 + 52 = 60, which matches FieldPosition(41).
int EntryRow(int n) { return 3 + (n - 1) % 20; }
int EntryGroup(int n) { return (n - 1) / 20; }

// Returns a reference, so setColour in EditKeys writes straight into tool.block. The field must be
// 1 to 64.
std::uint8_t& ColourOf(ColorBlock& b, int field) {
  switch (field) {
    case 61: return b.dirs;
    case 62: return b.norm;
    case 63: return b.hidd;
    case 64: return b.zips;
    default: return b.entries[field - 1].color;
  }
}

// The low nibble is the foreground and the high nibble the background. For example, 0x4E is
// foreground 14 on background 4.
void PutColourName(ToolContext& t, int column, int row, std::uint8_t colour) {
  PutText(t, column, row, kColorNames[colour % 16], colour % 16, colour / 16);
}

// Three blanks go first so that a shorter extension leaves no old characters behind. The length is
// capped at 3 even though the block holds a length byte, and 14 blanks wipe the old colour name.
void DrawEntry(ColorTool& tool, int n) {
  ToolContext& t = tool.t;
  const ExtColor& e = tool.block.entries[n - 1];
  const int row = tool.Row(EntryRow(n));
  const int g = EntryGroup(n);
  PutText(t, 8 + 26 * g, row, "   ", 15, 0);
  PutText(t, 8 + 26 * g, row, std::string_view(e.ext, std::min<std::size_t>(e.length, 3)), 15, 0);
  PutText(t, 13 + 26 * g, row, Blanks(14), 7, 0);
  PutColourName(t, 13 + 26 * g, row, e.color);
}

// All four names are cleared and redrawn whichever one changed, so RedrawField only needs this for
// any of the fields 61 to 64.
void DrawBaseColours(ColorTool& tool) {
  ToolContext& t = tool.t;
  const int row = tool.Row(23);
  for (const BaseField& f : kBaseFields) PutText(t, f.nameColumn, row, Blanks(13), 15, 0);
  PutColourName(t, 8, row, tool.block.dirs);
  PutColourName(t, 28, row, tool.block.norm);
  PutColourName(t, 48, row, tool.block.hidd);
  PutColourName(t, 68, row, tool.block.zips);
}

// Row 24 is also where SaveBlock, LoadFromOther and the closing question write. Redrawing it after
// each field change wipes their message. Column 80 shows whether unsaved changes exist.
void DrawStatusRow(ColorTool& tool) {
  ToolContext& t = tool.t;
  Text shade;
  for (int i = 0; i < 79; ++i) shade += kShade;
  const int row = tool.Row(24);
  PutText(t, 1, row, shade, 8, 0);
  if (tool.clean) {
    PutText(t, 80, row, std::string_view(&kShade, 1), 8, 0);
  } else {
    PutText(t, 80, row, "\x0F", 7, 0);
  }
}

/// Puts the typed extension of an entry into the block: the length and the
/// characters typed; bytes past the length keep what they held.
void StoreExtension(ColorTool& tool, int field, const Text& text) {
  // Base colours carry no extension. Typed text is upper-cased and cut to three characters, so
  // "jpeg" stores length 3 and "JPE", and empty text stores length 0.
  if (field > kEntries) return;
  ExtColor& e = tool.block.entries[field - 1];
  Text upper = UpperCase(text);
  const std::size_t n = std::min<std::size_t>(upper.size(), 3);
  e.length = static_cast<std::uint8_t>(n);
  for (std::size_t i = 0; i < n; ++i) e.ext[i] = upper[i];
}

// Compared with the typed text in EditKeys, so that a changed extension clears tool.clean before
// it is stored.
Text CurrentExtension(const ExtColor& e) {
  return UpperCase(std::string_view(e.ext, std::min<std::size_t>(e.length, 3)));
}

}  // namespace

// Rows are those of the 25-row layout, and callers map them through tool.Row. The base fields go
// to columns 3, 23, 43 and 63 on row 23.
FieldPos FieldPosition(int field) {
  if (field <= 20) return {8, field + 2};
  if (field <= 40) return {34, field - 18};
  if (field <= 60) return {60, field - 38};
  return {3 + 20 * (field - 61), 23};
}

void DrawScreen(ColorTool& tool) {
  ToolContext& t = tool.t;
  t.con.SetAttribute(7);
  t.con.ClearScreen();

  // Padded so that the credit ends exactly at column 80.
  Text title(" Color Setup 1.3  for Pelmora");
  const std::string_view credit = "by the Pelmora developers";
  title += Blanks(80 - static_cast<int>(title.size()) - static_cast<int>(credit.size()));
  title += credit;
  PutText(t, 1, 1, title, 11, 1);

  Text shade;
  for (int i = 0; i < 80; ++i) shade += kShade;
  // On a compact screen rows 2 and 3 both map to row 2, so that row is simply painted twice.
  for (int row = 2; row <= 24; ++row) PutText(t, 1, tool.Row(row), shade, 8, 0);

  // The help line is drawn in colour 0 on 7. The key names are then drawn over it in colour 4 at
  // their columns.
  PutText(t, 1, tool.Row(25),
          " \x18\x19 Up/Down  Tab Switch  F1/F2 -/+ Color  F3/F4 -/+ Background F5 Load  F10 Save",
          0, 7);
  struct KeyName {
    const char* text;
    int column;
  };
  constexpr KeyName kKeyNames[] = {{"\x18\x19", 2}, {"Tab", 14}, {"F1", 26}, {"F2", 29},
                                   {"F3", 43},      {"F4", 46},  {"F5", 64}, {"F10", 73}};
  for (const KeyName& k : kKeyNames) PutText(t, k.column, tool.Row(25), k.text, 4, 7);

  // Row 2 is folded away on a compact screen, so the column titles are drawn only on 25 rows.
  if (!tool.compact) {
    for (int g = 0; g < 3; ++g) {
      PutText(t, 4 + 26 * g, 2, " Ext: ", 7, 0);
      PutText(t, 14 + 26 * g, 2, " Color: ", 7, 0);
    }
  }
  // A 22-cell panel per group over the shading, behind the numbers, extensions and colour names.
  for (int row = 3; row <= 22; ++row) {
    for (int g = 0; g < 3; ++g) PutText(t, 3 + 26 * g, tool.Row(row), Blanks(22), 7, 0);
  }
  for (const BaseField& f : kBaseFields) {
    Text label(f.label);
    label += Blanks(13);
    PutText(t, f.labelColumn, tool.Row(23), label, 15, 0);
  }
  // Numbered at column 4 + 26 * group. For example, n = 7 becomes " 7." through IntToText with
  // width 2.
  for (int n = 1; n <= kEntries; ++n) {
    Text number = IntToText(static_cast<unsigned>(n), 2);
    number += ".";
    PutText(t, 4 + 26 * EntryGroup(n), tool.Row(EntryRow(n)), number, 7, 0);
  }
}

// Redraws only the values, not the labels. This is enough after a load, since the layout stays.
void DrawValues(ColorTool& tool) {
  for (int n = 1; n <= kEntries; ++n) DrawEntry(tool, n);
  DrawBaseColours(tool);
  DrawStatusRow(tool);
}

void RedrawField(ColorTool& tool, int field) {
  if (field <= kEntries) {
    DrawEntry(tool, field);
  } else {
    DrawBaseColours(tool);
  }
  DrawStatusRow(tool);
}

namespace {

// The keys of the editing screen, from the field given, until Esc.
template <typename Store>
void EditKeys(ColorTool& tool, int& field, Text& text, Store& store) {
  // One pass per key that leaves EditField. Entries get a three-cell field. Base colours get width
  // 0, so typing there only beeps and the returned text is empty.
  ToolContext& t = tool.t;
  for (;;) {
    const FieldPos pos = FieldPosition(field);
    t.con.MoveCursor(pos.column, tool.Row(pos.row));
    t.con.Flush();
    const bool isEntry = field <= kEntries;
    int code = EditField(t, text, isEntry ? 3 : 0);
    // Marks a change before the text is stored, since storing happens only on leaving the field or
    // on a colour key.
    if (isEntry && UpperCase(text) != CurrentExtension(tool.block.entries[field - 1])) {
      tool.clean = false;
    }

    // Read anew on each pass because the field may have changed. setColour stores the typed
    // extension too and redraws, so the new colour shows at once.
    std::uint8_t& colour = ColourOf(tool.block, field);
    const int fg = colour % 16;
    const int bg = colour / 16;
    auto setColour = [&](int foreground, int background) {
      colour = static_cast<std::uint8_t>(background * 16 + foreground);
      tool.clean = false;
      store();
    };

    switch (code) {
      // Entries store the typed text before moving, with 1 wrapping to 60. Base fields just cycle
      // 64, 63, 62, 61.
      case editcode::Up:
        if (isEntry) {
          store();
          field = field == 1 ? kEntries : field - 1;
        } else {
          field = field == 61 ? kFields : field - 1;
        }
        break;
      case editcode::Enter:
      case editcode::Down:
        if (isEntry) {
          store();
          field = field == kEntries ? 1 : field + 1;
        } else {
          field = field == kFields ? 61 : field + 1;
        }
        break;
      case editcode::F1:
      case editcode::PgDn:
        // The foreground wraps through 0 to 15, so F1 on 0 gives 15. The background wraps through
        // 0 to 7, so F3 on 0 gives 7, and F4 on 7 or on any loaded value above 7 gives 0.
        setColour(fg == 0 ? 15 : fg - 1, bg);
        break;
      case editcode::F1 + 1:  // F2
      case editcode::PgUp:
        setColour(fg == 15 ? 0 : fg + 1, bg);
        break;
      case editcode::F1 + 2:  // F3
      case editcode::CtrlPgUp:
        setColour(fg, bg == 0 ? 7 : bg - 1);
        break;
      case editcode::F1 + 3:  // F4
      case editcode::CtrlPgDn:
        setColour(fg, bg >= 7 ? 0 : bg + 1);
        break;
      // Toggles between the entry columns and the base row. It always lands on field 1 or field
      // 61.
      case editcode::Tab:
        if (isEntry) {
          store();
          field = 61;
        } else {
          field = 1;
        }
        break;
      // LoadFromOther replaces tool.block but not exePlace, so a later save still goes to exeName
      // at its own place.
      case editcode::F1 + 4:  // F5
        LoadFromOther(tool);
        break;
      // Storing first puts a typed but unstored extension into the block that is saved.
      case editcode::F10:
        if (isEntry) store();
        if (SaveBlock(tool, tool.exeName)) tool.closingSaveFailed = false;
        break;
      default:
        break;
    }
    if (code == editcode::Esc) return;
  }
}

}  // namespace

// store captures field and text by reference. These are the same variables EditKeys moves, so it
// always acts on the current field. field also survives a failed closing save, so editing resumes
// where it stopped.
void EditLoop(ColorTool& tool) {
  ToolContext& t = tool.t;
  t.con.SetAttribute(15);
  int field = 1;
  Text text;
  auto store = [&] {
    StoreExtension(tool, field, text);
    RedrawField(tool, field);
  };

  // Until Esc, and again when the save asked for on leaving fails: the
  // changes are kept and the failure stays on row 24.
  for (;;) {
    EditKeys(tool, field, text, store);
    // Nothing changed since the last load or save, so there is no question to ask.
    if (tool.clean) return;
    const std::string_view before = " Save changes to ";
    const std::string_view after = " ? (Y/N) ";
    Text question(before);
    // One cell is kept free so the cursor fits after the question at column + len + 1.
    question += ShownName(tool.exeName, 80 - 1 - before.size() - after.size());
    question += after;
    const int len = static_cast<int>(question.size());
    const int column = 40 - len / 2;
    PutText(t, column, tool.Row(24), question, 14, 4);
    t.con.MoveCursor(column + len + 1, tool.Row(24));
    std::uint8_t key = WaitKey(t);
    // Any key other than Y or y leaves unsaved. closingSaveFailed keeps its value, so an earlier
    // failed closing save still gives exit code 1.
    if (key != 'Y' && key != 'y') return;
    // Stores the extension still being typed before saving, as F10 does.
    store();
    if (SaveBlock(tool, tool.exeName)) {
      tool.closingSaveFailed = false;
      return;
    }
    // The error from SaveBlock stays on row 24 while editing resumes at the same field.
    tool.closingSaveFailed = true;
  }
}
