// huesmith on the in-memory platform: finding, checking and writing back
// the colour block, the editing screen, its keys, the F5 dialog and the
// program's start and end.
#include "colorsetup/colortool.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "tools/tool_test_support.h"

using namespace tooltest;

namespace {

// Rows and frame cells the screen leaves without text are expected to hold this character, in
// attribute 0x08.
constexpr char kShade = '\xB1';

// --- Lister files holding a colour block -------------------------------------

void SetEntry(ColorBlock& b, int n, const char* ext, std::uint8_t colour) {
  // Entries are numbered from 1 and stored from index 0; only length bytes of ext are copied, so
  // bytes past the new length keep what they held, which later cases rely on ("C" over "EXE"
  // leaves "XE" behind).
  ExtColor& e = b.entries[n - 1];
  e.length = static_cast<std::uint8_t>(std::strlen(ext));
  std::memcpy(e.ext, ext, e.length);
  e.color = colour;
}

/// A small table: a few extensions, one shorter than three characters, one
/// colour with the blink bit, the rest empty.
ColorBlock TestBlock() {
  // Zero-initialised, then the length byte 8 and the marker text, the four base colours and the
  // filler; all 60 entries start empty with colour 7 before five are filled in.
  ColorBlock b{};
  b.marker[0] = 8;
  std::memcpy(b.marker + 1, kColorMarker, sizeof(kColorMarker));
  b.norm = 7;
  b.dirs = 0x70;
  b.hidd = 1;
  b.zips = 0x1B;
  b.filler = 0;
  for (int n = 1; n <= 60; ++n) SetEntry(b, n, "", 7);
  SetEntry(b, 1, "EXE", 12);
  SetEntry(b, 2, "COM", 12);
  SetEntry(b, 3, "C", 2);
  SetEntry(b, 4, "ME", 3);
  // Entry 60 carries 0x9C, the colour with the blink bit, so wraps and the drawing of the last
  // entry are checked with it.
  SetEntry(b, 60, "LST", 0x9C);
  return b;
}

/// The block's bytes as a file holds them, with or without the filler.
std::string BlockBytes(const ColorBlock& b, bool filler = true) {
  // The first 13 bytes are the marker (its length byte and its text, 9 bytes in all) and the four
  // base colours; the filler, when the file has one, sits between them and the table.
  std::string s(reinterpret_cast<const char*>(&b), 13);
  if (filler) s += static_cast<char>(b.filler);
  s.append(reinterpret_cast<const char*>(b.entries), sizeof(b.entries));
  return s;
}

std::string ListerFile(const ColorBlock& b, std::size_t before, bool filler = true,
                       std::size_t after = 40) {
  // A lister image: before bytes of 'x', the block, then after bytes of 'y'; the block's length
  // byte lies at offset before, which the tests pass on as the expected place.
  return std::string(before, 'x') + BlockBytes(b, filler) + std::string(after, 'y');
}

/// The file with the block's bytes after the marker replaced.
std::string WithBlock(std::string file, std::size_t offset, const ColorBlock& b,
                      bool filler = true) {
  std::string bytes = BlockBytes(b, filler);
  // Everything after the 9 marker bytes is replaced in place, so the expected file keeps its size
  // and its marker; a block at 100 is rewritten from byte 109 on.
  file.replace(offset + 9, bytes.size() - 9, bytes.substr(9));
  return file;
}

void Overwrite(MemoryDos& dos, std::string_view path, std::int64_t at, std::string_view bytes) {
  // The file must open for writing; the bytes replace what lies at the offset and leave the length
  // alone when they fit inside.
  int h = dos.Open(path, OpenMode::ReadWrite);
  ASSERT_GE(h, 0);
  dos.Seek(h, at);
  dos.Write(h, bytes.data(), static_cast<std::int64_t>(bytes.size()));
  dos.Close(h);
}

bool SameBlock(const ColorBlock& a, const ColorBlock& b) {
  // Compares the four base colours from norm on and the whole table, but not the marker or the
  // filler, so blocks that differ only in the filler count as the same.
  return std::memcmp(&a.norm, &b.norm, 4) == 0 &&
         std::memcmp(a.entries, b.entries, sizeof(a.entries)) == 0;
}

/// A console that notes the status row and the cursor whenever a key is
/// read, to see what the user saw when asked.
class WatchedConsole : public MemoryConsole {
 public:
  std::uint8_t GetKey() override {
    // Row 24 and the cursor are noted before the key is taken, so entry i of each vector shows the
    // screen while key read i (counting from 0) waited.
    row24.push_back(RowText(24));
    cursor.emplace_back(CursorX(), CursorY());
    return MemoryConsole::GetKey();
  }
  std::vector<std::string> row24;
  std::vector<std::pair<int, int>> cursor;
};

/// The tool with its lister file C:\PELM.EXE on an in-memory drive.
struct Tool {
  explicit Tool(const std::string& file) : original(file) {
    // C: holds the lister as PELM.EXE and the program's own path is in C:\TOOLS; exeName is given
    // in lower case, and messages are expected to show it upper-cased.
    dos.AddDrive('C');
    dos.SetParams({"C:\\TOOLS\\HUESMITH.EXE"});
    dos.AddFile("C:\\", "PELM.EXE", file);
    tool.exeName = "c:\\pelm.exe";
  }
  std::optional<int> Load(std::string_view name = "c:\\pelm.exe") {
    // ExitCodeOf gives no value when the code runs through and the exit code when it ends the
    // program; after a load that runs through, exePlace gets a copy of the place found in the
    // edited file.
    return ExitCodeOf([&] {
      LoadBlock(tool, name);
      tool.exePlace = tool.place;
    });
  }
  std::string File(std::string_view path = "C:\\PELM.EXE") const {
    return dos.FileData(path).value_or("<missing>");
  }
  MemoryDos dos;
  WatchedConsole con;
  // Member order matters: the context takes dos and con, and the tool takes the context, so each
  // is built after what it refers to.
  ToolContext t{dos, con};
  ColorTool tool{t};
  std::string original;
};

// --- Finding and reading the block ----------------------------------------------

TEST(LoadBlockTest, FindsTheFirstMarkerWhereverItLies) {
  struct Case {
    const char* name;
    std::size_t offset;  // of the length byte
    bool filler;
  };
  // Offsets are those of the length byte; the chunk cases put the 9-byte marker at the seam the
  // names speak of, where 8183 + 9 = 8192 ends it exactly, 8186 straddles it, and 8190 puts the
  // second marker byte at 8191.
  const Case cases[] = {
      {"early in the file", 100, true},
      {"at the very start", 0, true},
      {"marker ends the first chunk exactly", 8183, true},
      {"marker across the first chunk boundary", 8186, true},
      {"F5 in the last byte of the first chunk", 8190, true},
      {"marker across the second chunk boundary", 16364, true},
      {"no filler byte", 300, false},
      {"no filler, across a boundary", 8187, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ColorBlock block = TestBlock();
    // A filler unlike any colour, so afterZips shows which byte was read as the filler.
    block.filler = 0x42;
    Tool tool(ListerFile(block, c.offset, c.filler));
    ASSERT_EQ(tool.Load(), std::nullopt) << tool.con.Transcript();
    EXPECT_TRUE(tool.tool.place.found);
    EXPECT_EQ(tool.tool.place.offset, static_cast<std::int64_t>(c.offset));
    // Without a filler byte the place holds kNoFiller rather than the first byte of the table.
    EXPECT_EQ(tool.tool.place.afterZips, c.filler ? 0x42 : kNoFiller);
    EXPECT_TRUE(SameBlock(tool.tool.block, block));
    EXPECT_EQ(std::memcmp(tool.tool.block.marker, block.marker, 9), 0);
  }
}

TEST(LoadBlockTest, TheFirstOfTwoBlocksWins) {
  ColorBlock first = TestBlock();
  ColorBlock second = TestBlock();
  second.norm = 9;
  SetEntry(second, 1, "BIN", 4);
  // The second block lies more than 9000 bytes past the end of the first image, well beyond the
  // first chunk, and the first block is still the one taken.
  Tool tool(ListerFile(first, 20) + ListerFile(second, 9000));
  ASSERT_EQ(tool.Load(), std::nullopt);
  EXPECT_EQ(tool.tool.place.offset, 20);
  EXPECT_TRUE(SameBlock(tool.tool.block, first));
}

TEST(LoadBlockTest, AShortFirstEntryLoadsWithItsFiller) {
  ColorBlock block = TestBlock();
  // Entry 1 with a one-letter extension next to a zero filler: the byte after the colours is still
  // read as the filler, so afterZips is 0.
  SetEntry(block, 1, "E", 12);
  Tool tool(ListerFile(block, 64));
  ASSERT_EQ(tool.Load(), std::nullopt);
  EXPECT_EQ(tool.tool.place.afterZips, 0);
  EXPECT_TRUE(SameBlock(tool.tool.block, block));
}

TEST(LoadBlockTest, FailuresEndTheProgram) {
  ColorBlock corrupt = TestBlock();
  // Entry 7 gets length 4, one more than the "longer than 3" case allows.
  corrupt.entries[6].length = 4;
  const std::string marker = "\x08\xF5QW\xF7PELM";
  struct Case {
    const char* name;
    std::string file;  // contents of C:\PELM.EXE
    const char* load;  // the name given to LoadBlock
    int exitCode;
    std::string message;  // what the console shows; empty: nothing
  };
  // Names in messages are upper-cased, and a short read ends with kShortReadExit and prints
  // nothing. The one-byte case changes byte 14, the fifth marker byte of a block at 10. The small
  // file is the 9 marker bytes plus two, 11 bytes, under the 16 its name gives. The cut file stops
  // at 200, inside the table that starts 14 bytes into the block, at 24.
  const Case cases[] = {
      {"missing file", "abc", "c:\\nope.exe", 1, "Error:  Can't open C:\\NOPE.EXE\r\n\r\n"},
      {"no marker", std::string(20000, 'x'), "c:\\pelm.exe", 1,
       "Error:  Don't recognize C:\\PELM.EXE (file changed?)\r\n\r\n"},
      {"marker with one byte wrong", ListerFile(TestBlock(), 10).replace(14, 1, "m"),
       "c:\\pelm.exe", 1, "Error:  Don't recognize C:\\PELM.EXE (file changed?)\r\n\r\n"},
      {"a file under 16 bytes is not searched", marker + "ab", "c:\\pelm.exe", 1,
       "Error:  Don't recognize C:\\PELM.EXE (file changed?)\r\n\r\n"},
      {"an entry longer than 3", ListerFile(corrupt, 10), "c:\\pelm.exe", 1,
       "Error:  C:\\PELM.EXE  corrupt!\r\n\r\n"},
      {"the file ends inside the table", ListerFile(TestBlock(), 10, true, 0).substr(0, 200),
       "c:\\pelm.exe", kShortReadExit, ""},
      {"the file ends right after the marker", std::string(30, 'x') + marker, "c:\\pelm.exe",
       kShortReadExit, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Tool tool(c.file);
    // The name passed to LoadBlock picks the file, so the missing-file case asks for one that was
    // never added.
    EXPECT_EQ(tool.Load(c.load), c.exitCode);
    EXPECT_EQ(tool.con.Transcript(), c.message);
  }
}

// --- Writing the block back ----------------------------------------------------

struct SaveCase {
  const char* name;
  std::size_t offset;
  bool filler;
};

TEST(SaveBlockTest, OnlyTheColoursAndTheTableChange) {
  const SaveCase cases[] = {
      {"with filler", 100, true},
      {"without filler", 100, false},
      {"across a chunk boundary", 8186, true},
  };
  for (const SaveCase& c : cases) {
    SCOPED_TRACE(c.name);
    ColorBlock block = TestBlock();
    block.filler = 0x42;
    Tool tool(ListerFile(block, c.offset, c.filler));
    ASSERT_EQ(tool.Load(), std::nullopt);
    ColorBlock& edited = tool.tool.block;
    edited.norm = 0x1F;
    edited.zips = 0x2E;
    SetEntry(edited, 1, "C", 0x4F);  // keeps "XE" behind its length
    SetEntry(edited, 60, "NEW", 0x05);
    // Marked as changed, so the save's effect on clean can be seen.
    tool.tool.clean = false;

    ASSERT_EQ(ExitCodeOf([&] { SaveBlock(tool.tool, tool.tool.exeName); }), std::nullopt);
    ColorBlock expected = block;
    expected.norm = 0x1F;
    expected.zips = 0x2E;
    expected.entries[0].length = 1;
    expected.entries[0].ext[0] = 'C';
    expected.entries[0].color = 0x4F;
    SetEntry(expected, 60, "NEW", 0x05);
    // The file keeps its size, and only the bytes after the marker change; the loaded filler 0x42
    // is written back as it was.
    EXPECT_EQ(tool.File(), WithBlock(tool.original, c.offset, expected, c.filler));
    EXPECT_TRUE(tool.tool.clean);
    const std::string msg = " New Colors saved to C:\\PELM.EXE ";
    // Centred on column 40: the message is 33 characters, so it starts at 40 - 16 = 24 and ends at
    // 56.
    const int column = 40 - static_cast<int>(msg.size()) / 2;
    EXPECT_EQ(Cells(tool.con, column, 24, column + static_cast<int>(msg.size()) - 1), msg);
    EXPECT_EQ(tool.con.CellAttr(column, 24), 0x4E);
  }
}

TEST(SaveBlockTest, AReadOnlyFileLoadsButCannotBeSaved) {
  Tool tool(ListerFile(TestBlock(), 100));
  // Made read-only before loading: reading succeeds, but opening for the save does not, and that
  // failure ends the program with code 1.
  ASSERT_EQ(tool.dos.SetAttributes("C:\\PELM.EXE", attr::ReadOnly), 0);
  ASSERT_EQ(tool.Load(), std::nullopt);
  EXPECT_TRUE(SameBlock(tool.tool.block, TestBlock()));
  tool.tool.block.norm = 3;
  EXPECT_EQ(ExitCodeOf([&] { SaveBlock(tool.tool, tool.tool.exeName); }), 1);
  EXPECT_EQ(tool.con.Transcript(), "Error:  Can't open C:\\PELM.EXE\r\n\r\n");
  EXPECT_EQ(tool.File(), tool.original);
}

TEST(SaveBlockTest, NothingIsWrittenWhenTheBlockIsNoLongerThere) {
  struct Case {
    const char* name;
    std::function<void(Tool&)> change;  // what happens to the file after loading
    const char* target;
  };
  // Offset 101 is the first byte after the length byte and 100 is the length byte itself; the
  // third case saves into a copy cut at 150, which ends inside the block loaded from offset 100.
  const Case cases[] = {
      {"marker overwritten",
       [](Tool& t) { Overwrite(t.dos, "C:\\PELM.EXE", 101, "Z"); }, "C:\\PELM.EXE"},
      {"marker length byte changed",
       [](Tool& t) { Overwrite(t.dos, "C:\\PELM.EXE", 100, "\x07"); }, "C:\\PELM.EXE"},
      {"a file that ends inside the block",
       [](Tool& t) { t.dos.AddFile("C:\\", "CUT.EXE", t.original.substr(0, 150)); }, "C:\\CUT.EXE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Tool tool(ListerFile(TestBlock(), 100));
    ASSERT_EQ(tool.Load(), std::nullopt);
    c.change(tool);
    const std::string before = tool.File(c.target);
    tool.tool.block.norm = 3;
    tool.tool.clean = false;
    // Where the block is gone the save runs through, writes nothing, leaves clean false and
    // reports the failure on row 24 instead of ending the program.
    ASSERT_EQ(ExitCodeOf([&] { SaveBlock(tool.tool, c.target); }), std::nullopt);
    EXPECT_EQ(tool.File(c.target), before);
    EXPECT_FALSE(tool.tool.clean);
    const std::string msg = std::string(" Error writing to ") + c.target + " ";
    const int column = 40 - static_cast<int>(msg.size()) / 2;
    EXPECT_EQ(Cells(tool.con, column, 24, column + static_cast<int>(msg.size()) - 1), msg);
  }
}

// --- The editing screen ----------------------------------------------------------

struct Editor : Tool {
  // Every editor starts from a block at offset 100, loaded and drawn as the program does before
  // its key loop; loaded holds any exit the load made.
  explicit Editor(const ColorBlock& block = TestBlock(), bool filler = true)
      : Tool(ListerFile(block, 100, filler)) {
    loaded = Load();
    DrawScreen(tool);
    DrawValues(tool);
  }
  std::optional<int> Run(const std::string& keys) {
    // The keys are queued first, and EditLoop reads them from the console; the result is the exit
    // code when the loop ended the program.
    con.QueueKeys(keys);
    return ExitCodeOf([&] { EditLoop(tool); });
  }
  std::optional<int> loaded;
};

struct CellText {
  int column;
  int row;
  std::string text;
  std::uint8_t attr;
};

void ExpectCells(MemoryConsole& con, const std::vector<CellText>& cells) {
  // Checks the text of each span and then the attribute of every cell in it; a span of n
  // characters covers column to column + n - 1.
  for (const CellText& c : cells) {
    const int last = c.column + static_cast<int>(c.text.size()) - 1;
    EXPECT_EQ(Cells(con, c.column, c.row, last), c.text) << c.column << "," << c.row;
    for (int x = c.column; x <= last; ++x)
      EXPECT_EQ(con.CellAttr(x, c.row), c.attr) << x << "," << c.row;
  }
}

TEST(EditorScreen, DrawnScreenCellsAndAttributes) {
  Editor e;
  ASSERT_EQ(e.loaded, std::nullopt);
  const std::string help =
      " \x18\x19 Up/Down  Tab Switch  F1/F2 -/+ Color  F3/F4 -/+ Background F5 Load  F10 Save";
  // The key help must fill exactly the 80 columns.
  ASSERT_EQ(help.size(), 80u);
  EXPECT_EQ(e.con.RowText(25), help);
  EXPECT_EQ(e.con.RowText(1).rfind(" Color Setup 1.3  for Pelmora", 0), 0u);
  EXPECT_NE(e.con.CellChar(80, 1), ' ') << "the credit ends in column 80";
  for (int x = 1; x <= 80; ++x) EXPECT_EQ(e.con.CellAttr(x, 1), 0x1B) << x;

  // Key names in red on row 25, the rest black on grey.
  std::string red(80, ' ');
  // Pairs of 1-based column and length for each key name: {2, 2} covers the two arrows in columns
  // 2-3, and {14, 3} covers Tab in 14-16, after " Up/Down  " in columns 4-13.
  for (auto [col, len] : {std::pair{2, 2}, {14, 3}, {26, 2}, {29, 2}, {43, 2}, {46, 2}, {64, 2},
                          {73, 3}})
    for (int i = 0; i < len; ++i) red[col - 1 + i] = 'r';
  for (int x = 1; x <= 80; ++x)
    EXPECT_EQ(e.con.CellAttr(x, 25), red[x - 1] == 'r' ? 0x74 : 0x70) << x;

  const std::string shade3(3, kShade);
  // Entries sit in three groups of 20: entry n is on row 3 + (n - 1) % 20 of group (n - 1) / 20,
  // and the groups lie 26 columns apart (headers at 4, 30 and 56), so entry 60 is on row 3 + 19 =
  // 22 of the third group; each colour name is drawn in its own colour, such as Bright Red in 0x0C
  // for colour 12.
  ExpectCells(e.con, {
      {1, 2, shade3, 0x08},
      {4, 2, " Ext: ", 0x07},
      {10, 2, std::string(4, kShade), 0x08},
      {14, 2, " Color: ", 0x07},
      {30, 2, " Ext: ", 0x07},
      {40, 2, " Color: ", 0x07},
      {56, 2, " Ext: ", 0x07},
      {66, 2, " Color: ", 0x07},
      {74, 2, std::string(7, kShade), 0x08},
      // Entry 1: number, extension, colour name in its own colour.
      {1, 3, std::string(2, kShade), 0x08},
      {3, 3, "  1.", 0x07},
      {8, 3, "EXE", 0x0F},
      {11, 3, "  ", 0x07},
      {13, 3, "Bright Red", 0x0C},
      {23, 3, "    ", 0x07},
      {27, 3, std::string(2, kShade), 0x08},
      // Entry 3, a one-letter extension; entry 5, empty.
      {8, 5, "C  ", 0x0F},
      {13, 5, "Green", 0x02},
      {8, 7, "   ", 0x0F},
      {13, 7, "Gray", 0x07},
      // Entry 21 starts the second group, entry 60 ends the third.
      {30, 3, "21.", 0x07},
      {34, 3, "   ", 0x0F},
      {56, 22, "60.", 0x07},
      {60, 22, "LST", 0x0F},
      {65, 22, "Bright Red", 0x9C},
      {77, 22, "  ", 0x07},
      {79, 22, std::string(2, kShade), 0x08},
      // Base colours, in screen order Dirs, Norm, Hidd, Zips.
      {1, 23, std::string(1, kShade), 0x08},
      {2, 23, " Dirs:", 0x0F},
      {8, 23, "Black", 0x70},
      {13, 23, std::string(8, ' '), 0x0F},
      {22, 23, " Norm:", 0x0F},
      {28, 23, "Gray", 0x07},
      {42, 23, " Hidd:", 0x0F},
      {48, 23, "Blue", 0x01},
      {62, 23, " Zips:", 0x0F},
      {68, 23, "Bright Cyan", 0x1B},
      // The status row, clean.
      {1, 24, std::string(80, kShade), 0x08},
  });
}

TEST(EditorScreen, StatusCellShowsUnsavedChanges) {
  Editor e;
  // F2 raises entry 1 from 12 to 13; column 80 of row 24 then shows the change, and the longer
  // name is drawn as "Brght Magenta" padded to 14 cells, columns 13-26, in 0x0D.
  ASSERT_EQ(e.Run(kF2 + kEsc + "n"), std::nullopt);
  EXPECT_EQ(e.con.CellChar(80, 24), 0x0F);
  EXPECT_EQ(e.con.CellAttr(80, 24), 0x07);
  EXPECT_EQ(Cells(e.con, 13, 3, 26), "Brght Magenta ");
  EXPECT_EQ(e.con.CellAttr(13, 3), 0x0D);
}

// --- Keys ---------------------------------------------------------------------

struct KeyCase {
  const char* name;
  std::function<void(ColorBlock&)> setup;  // the table before the run
  std::string keys;                        // up to and including Esc
  std::function<void(ColorBlock&)> change;  // what the keys do to the table
};

TEST(EditorKeys, EachKeysEffectOnTheTable) {
  auto none = [](ColorBlock&) {};
  // The low four bits are the foreground, which wraps within them (0x1F up gives 0x10, 0x20 down
  // gives 0x2F); lowering the background from 0 gives 7 (0x0C to 0x7C), and raising it past 7
  // gives 0, so 0x7C and 0x9C both become 0x0C, while lowering 0x9C gives 0x8C. The movement cases
  // show where a key lands by the entry the next colour key changes.
  const KeyCase cases[] = {
      {"F2 raises the foreground", none, kF2, [](ColorBlock& b) { b.entries[0].color = 13; }},
      {"PgUp raises it too, 15 wraps to 0", [](ColorBlock& b) { b.entries[0].color = 0x1F; },
       kPgUp, [](ColorBlock& b) { b.entries[0].color = 0x10; }},
      {"F1 lowers it, 0 wraps to 15", [](ColorBlock& b) { b.entries[0].color = 0x20; }, kF1,
       [](ColorBlock& b) { b.entries[0].color = 0x2F; }},
      {"PgDn lowers it", none, kPgDn + kPgDn, [](ColorBlock& b) { b.entries[0].color = 10; }},
      {"F3 lowers the background, 0 wraps to 7", none, kF3,
       [](ColorBlock& b) { b.entries[0].color = 0x7C; }},
      {"Ctrl+PgUp lowers it too, blink bit kept", [](ColorBlock& b) { b.entries[0].color = 0x9C; },
       kCtrlPgUp, [](ColorBlock& b) { b.entries[0].color = 0x8C; }},
      {"F4 raises the background", none, kF4, [](ColorBlock& b) { b.entries[0].color = 0x1C; }},
      {"F4 past 7 gives 0", [](ColorBlock& b) { b.entries[0].color = 0x7C; }, kF4,
       [](ColorBlock& b) { b.entries[0].color = 0x0C; }},
      {"F4 on a blinking background gives 0", [](ColorBlock& b) { b.entries[0].color = 0x9C; },
       kCtrlPgDn, [](ColorBlock& b) { b.entries[0].color = 0x0C; }},
      {"Up from entry 1 goes to entry 60", none, kUp + kF2,
       [](ColorBlock& b) { b.entries[59].color = 0x9D; }},
      {"Down from entry 60 goes to entry 1", none, kUp + kDown + kF2,
       [](ColorBlock& b) { b.entries[0].color = 13; }},
      {"Enter goes down", none, kEnter + kEnter + kF2,
       [](ColorBlock& b) { b.entries[2].color = 3; }},
      {"Down from 20 reaches the second group", none, std::string() + [] {
         // Twenty Downs from entry 1 reach entry 21, index 20, the top of the second group, whose
         // colour 7 becomes 8.
         std::string s;
         for (int i = 0; i < 20; ++i) s += kDown;
         return s;
       }() + kF2, [](ColorBlock& b) { b.entries[20].color = 8; }},
      {"Tab goes to Dirs", none, kTab + kF2, [](ColorBlock& b) { b.dirs = 0x71; }},
      {"then Norm, Hidd, Zips", none, kTab + kDown + kF2 + kDown + kF2 + kDown + kF2,
       [](ColorBlock& b) {
         // Tab lands on Dirs, so the first Down reaches Norm and each further Down the next base
         // colour: Norm goes from 7 to 8, Hidd from 1 to 2 and Zips from 0x1B to 0x1C.
         b.norm = 8;
         b.hidd = 2;
         b.zips = 0x1C;
       }},
      {"Down from Zips goes to Dirs", none, kTab + kDown + kDown + kDown + kDown + kF1,
       [](ColorBlock& b) { b.dirs = 0x7F; }},
      {"Up from Dirs goes to Zips", none, kTab + kUp + kF1, [](ColorBlock& b) { b.zips = 0x1A; }},
      {"Tab from a base colour goes to entry 1", none, kTab + kDown + kTab + kF2,
       [](ColorBlock& b) { b.entries[0].color = 13; }},
      {"Shift+Tab and F6 do nothing", none, kShiftTab + Ext(64) + kF2,
       [](ColorBlock& b) { b.entries[0].color = 13; }},
      {"a typed extension is stored by Down", none, "zz" + kDel + kDown,
       [](ColorBlock& b) {
         // Typing zz over EXE and deleting the E that remains leaves length 2, with the letters
         // stored upper-cased.
         b.entries[0].length = 2;
         b.entries[0].ext[0] = 'Z';
         b.entries[0].ext[1] = 'Z';  // the third byte keeps its 'E'
       }},
      {"a shortened extension keeps older bytes", none, kCtrlY + "c" + kTab,
       [](ColorBlock& b) {
         // Ctrl+Y empties the field, so the one typed c gives length 1, while ext keeps X and E
         // behind it.
         b.entries[0].length = 1;
         b.entries[0].ext[0] = 'C';
       }},
      {"an extension is blanked out", none, kDown + kDown + kDel + kUp,
       [](ColorBlock& b) { b.entries[2].length = 0; }},
      {"typing and F1 store both", none, kDown + kCtrlY + "BAK" + kF1,
       [](ColorBlock& b) {
         // Entry 2 (COM, 12): the typed name and the colour 11 that F1 gives are both kept.
         SetEntry(b, 2, "BAK", 11);
       }},
  };
  for (const KeyCase& c : cases) {
    // Each case starts from TestBlock changed by setup and expects that same block changed by
    // change, so only the bytes a case names may differ.
    SCOPED_TRACE(c.name);
    ColorBlock block = TestBlock();
    c.setup(block);
    Editor e(block);
    ASSERT_EQ(e.loaded, std::nullopt);
    // The table was changed, so Esc asks the question, and n declines the save.
    ASSERT_EQ(e.Run(c.keys + kEsc + "n"), std::nullopt);
    ColorBlock expected = block;
    c.change(expected);
    EXPECT_TRUE(SameBlock(e.tool.block, expected));
    EXPECT_FALSE(e.tool.clean);
    EXPECT_EQ(e.con.KeysLeft(), 0u) << "the question was asked";
    EXPECT_EQ(e.File(), e.original) << "N leaves the file alone";
  }
}

TEST(EditorKeys, EscWithoutChangesLeavesAtOnce) {
  // Moving around and retyping what is there changes nothing.
  Editor e;
  // Ctrl+Y and exe retype entry 1's own extension, and Ext(65) is expected to do nothing; none of
  // this may mark the table as changed.
  ASSERT_EQ(e.Run(kDown + kUp + kTab + kTab + kCtrlY + "exe" + kDown + Ext(65) + kEsc),
            std::nullopt);
  EXPECT_TRUE(e.tool.clean);
  EXPECT_EQ(e.con.row24.back(), std::string(80, kShade)) << "no question before leaving";
  EXPECT_EQ(e.File(), e.original);
}

TEST(EditorKeys, TypedTextWithoutAStoringKeyIsDroppedUnlessSaved) {
  Editor dropped;
  // Without Ctrl+Y the typed q leaves entry 1 as loaded, and the file stays as it was.
  ASSERT_EQ(dropped.Run("q" + kEsc + "N"), std::nullopt);
  EXPECT_TRUE(SameBlock(dropped.tool.block, TestBlock()));
  EXPECT_EQ(dropped.File(), dropped.original);

  Editor saved;
  // Ctrl+Y clears the field, q is typed, and Esc then y saves: entry 1 becomes Q with length 1,
  // and the file holds exactly that.
  ASSERT_EQ(saved.Run(kCtrlY + "q" + kEsc + "y"), std::nullopt);
  ColorBlock expected = TestBlock();
  expected.entries[0].length = 1;
  expected.entries[0].ext[0] = 'Q';
  EXPECT_TRUE(SameBlock(saved.tool.block, expected));
  EXPECT_EQ(saved.File(), WithBlock(saved.original, 100, expected));
}

TEST(EditorKeys, TheClosingQuestion) {
  Editor e;
  ASSERT_EQ(e.Run(kF2 + kEsc + "Y"), std::nullopt);
  const std::string q = " Save changes to C:\\PELM.EXE ? (Y/N) ";
  // The question is 37 characters, so it starts at 40 - 18 = 22 and its last cell is 58; the
  // cursor waits at 22 + 37 + 1 = 60, two cells after it, and an upper-case Y is also taken as
  // yes.
  const int column = 40 - static_cast<int>(q.size()) / 2;
  const std::string& asked = e.con.row24.back();
  EXPECT_EQ(asked.substr(column - 1, q.size()), q);
  EXPECT_EQ(e.con.cursor.back(), std::make_pair(column + static_cast<int>(q.size()) + 1, 24));
  ColorBlock expected = TestBlock();
  expected.entries[0].color = 13;
  EXPECT_EQ(e.File(), WithBlock(e.original, 100, expected));
  EXPECT_TRUE(e.tool.clean);
}

TEST(EditorKeys, F10SavesAndTheMessageStaysUntilAFieldIsRedrawn) {
  Editor e;
  ASSERT_EQ(e.Run(kF2 + kF10 + kEsc), std::nullopt);  // clean after the save: no question
  ColorBlock expected = TestBlock();
  expected.entries[0].color = 13;
  EXPECT_EQ(e.File(), WithBlock(e.original, 100, expected));
  EXPECT_NE(e.con.RowText(24).find(" New Colors saved to C:\\PELM.EXE "), std::string::npos);

  Editor moved;
  // Down redraws a field, which takes the saved message away, so row 24 is plain again.
  ASSERT_EQ(moved.Run(kF2 + kF10 + kDown + kEsc), std::nullopt);
  EXPECT_EQ(moved.con.RowText(24), std::string(80, kShade));
}

TEST(EditorKeys, F10IntoAFileThatChangedReportsTheFailure) {
  Editor e;
  // Byte 103 lies in the marker of the block at 100, so the loaded place no longer holds the
  // marker.
  Overwrite(e.dos, "C:\\PELM.EXE", 103, "?");
  const std::string before = e.File();
  ASSERT_EQ(e.Run(kF2 + kF10 + kEsc + "n"), std::nullopt);
  EXPECT_EQ(e.File(), before);
  EXPECT_FALSE(e.tool.clean);
  // The failure showed when the question came.
  EXPECT_NE(e.con.row24[e.con.row24.size() - 2].find(" Error writing to C:\\PELM.EXE "),
            std::string::npos);
}

TEST(EditorKeys, AFailedSaveAtTheClosingQuestionGoesBackToTheEditor) {
  Editor e;
  Overwrite(e.dos, "C:\\PELM.EXE", 103, "?");  // the block is no longer where it was
  const std::string before = e.File();
  // y asks for the save, which fails; the editor then reads Down and Esc, and leaving asks again,
  // which n answers.
  ASSERT_EQ(e.Run(kF2 + kEsc + "y" + kDown + kEsc + "n"), std::nullopt);
  EXPECT_EQ(e.File(), before);
  EXPECT_TRUE(e.tool.closingSaveFailed);
  EXPECT_EQ(e.tool.block.entries[0].color, 13) << "the change was lost";
  // The failure stayed on row 24 while the editor read its next key, and
  // leaving asked again.
  int asked = 0;
  bool failureShown = false;
  for (const std::string& row : e.con.row24) {
    asked += row.find(" Save changes to C:\\PELM.EXE ? (Y/N) ") != std::string::npos;
    failureShown = failureShown || row.find(" Error writing to C:\\PELM.EXE ") != std::string::npos;
  }
  // Asked once after each Esc.
  EXPECT_EQ(asked, 2);
  EXPECT_TRUE(failureShown);
}

// --- F5: colours from another lister ---------------------------------------------

ColorBlock OtherBlock() {
  // Differs from TestBlock in Dirs, Norm, entry 1 and entry 33, so each part of the block is seen
  // to arrive.
  ColorBlock b = TestBlock();
  b.dirs = 0x1E;
  b.norm = 0x02;
  SetEntry(b, 1, "DOC", 0x4F);
  SetEntry(b, 33, "TXT", 0x03);
  return b;
}

TEST(EditorLoad, F5TakesTheColoursAndSavesIntoTheEditedFilesOwnBlock) {
  ColorBlock mine = TestBlock();
  mine.filler = 0x42;
  Editor e(mine);
  // Another build: its block lies elsewhere and has no filler.
  e.dos.AddFile("C:\\", "OTHER.EXE", ListerFile(OtherBlock(), 5000, false));
  const std::string other = e.File("C:\\OTHER.EXE");
  // F5, the name and Enter load the other block into the editor, and Esc then y saves it.
  ASSERT_EQ(e.Run(kF5 + "c:\\other.exe" + kEnter + kEsc + "y"), std::nullopt);
  EXPECT_TRUE(SameBlock(e.tool.block, OtherBlock()));
  ColorBlock expected = OtherBlock();
  expected.filler = 0x42;
  // The edited file is rewritten at its own offset 100 with its own filler 0x42 kept, though the
  // other block had none.
  EXPECT_EQ(e.File(), WithBlock(e.original, 100, expected));
  EXPECT_EQ(e.File("C:\\OTHER.EXE"), other);
  EXPECT_EQ(Cells(e.con, 8, 3, 10), "DOC");
  // The prompt, and the cursor in the field while the name was typed.
  EXPECT_EQ(e.con.row24[2].substr(14, 20), "Enter file to LOAD :");
  EXPECT_EQ(e.con.row24[2].substr(34, 33), std::string(33, ' '));
  EXPECT_EQ(e.con.cursor[2], std::make_pair(37, 24));
}

TEST(EditorLoad, AfterF5TheQuestionComesEvenForEqualColours) {
  Editor e;
  // Loading the edited file itself gives the same colours, yet clean turns false; n answers the
  // question, so no key is left.
  ASSERT_EQ(e.Run(kF5 + "c:\\pelm.exe" + kEnter + kEsc + "n"), std::nullopt);
  EXPECT_FALSE(e.tool.clean);
  EXPECT_EQ(e.con.KeysLeft(), 0u);
  EXPECT_NE(e.con.row24.back().find(" Save changes to "), std::string::npos);
}

TEST(EditorLoad, NothingLoadsOnEscAnEmptyNameOrAMissingFile) {
  struct Case {
    const char* name;
    std::string keys;
  };
  // Each way of leaving the prompt without a name: Esc, Enter at once, or blanks only; the block
  // stays as loaded, and the last Esc leaves without asking.
  const Case cases[] = {
      {"Esc in the prompt", kF5 + "c:\\other.exe" + kEsc},
      {"an empty name", kF5 + kEnter},
      {"blanks only", kF5 + "   " + kEnter},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Editor e;
    e.dos.AddFile("C:\\", "OTHER.EXE", ListerFile(OtherBlock(), 50));
    ASSERT_EQ(e.Run(c.keys + kEsc), std::nullopt);  // still clean: no question
    EXPECT_TRUE(SameBlock(e.tool.block, TestBlock()));
    EXPECT_EQ(e.con.RowText(24), std::string(80, kShade));
  }
}

TEST(EditorLoad, AMissingFileShowsAnErrorUntilAKey) {
  Editor e;
  // F2 first marks a change; after the name that fails, x answers the error line, then come Esc
  // and n.
  ASSERT_EQ(e.Run(kF2 + kF5 + "nope" + kEnter + "x" + kEsc + "n"), std::nullopt);
  // The key after the name answered the error line.
  const std::string msg = "Error reading from :  NOPE ";
  // Three reads from the end is the x: the message, upper-cased and 27 characters long, starts at
  // column 26 (index 25), and the cursor stands at 53, the cell right after it.
  const std::string& shown = e.con.row24[e.con.row24.size() - 3];
  EXPECT_EQ(shown.substr(28 - 2 - 1, msg.size()), msg);
  EXPECT_EQ(shown[79], '\x0F') << "the values were redrawn first";
  EXPECT_EQ(e.con.cursor[e.con.cursor.size() - 3], std::make_pair(51 + 2, 24));
  EXPECT_FALSE(e.tool.clean) << "kept from the change before";
  EXPECT_EQ(e.tool.block.entries[0].color, 13);
}

TEST(EditorLoad, ACorruptOtherFileEndsTheProgram) {
  Editor e;
  ColorBlock corrupt = OtherBlock();
  // Entry 10 gets length 9, so the other file's table is corrupt and the program ends with code 1.
  corrupt.entries[9].length = 9;
  e.dos.AddFile("C:\\", "BAD.EXE", ListerFile(corrupt, 50));
  e.dos.AddFile("C:\\", "PLAIN.TXT", std::string(100, 'p'));
  EXPECT_EQ(e.Run(kF5 + "c:\\bad.exe" + kEnter), 1);
  EXPECT_NE(e.con.Transcript().find("Error:  C:\\BAD.EXE  corrupt!"), std::string::npos);

  Editor f;
  f.dos.AddFile("C:\\", "PLAIN.TXT", std::string(100, 'p'));
  // A file with no marker ends the program too, and the edited file is never written.
  EXPECT_EQ(f.Run(kF5 + "c:\\plain.txt" + kEnter), 1);
  EXPECT_NE(f.con.Transcript().find("Error:  Don't recognize C:\\PLAIN.TXT (file changed?)"),
            std::string::npos);
  EXPECT_EQ(f.File(), f.original);
}

// --- The whole program ----------------------------------------------------------

struct Session {
  Session() {
    // Only the C: drive and an empty TOOLS folder; each test adds the lister it needs.
    dos.AddDrive('C');
    dos.MakeDir("C:\\", "TOOLS");
  }
  int Go(std::vector<std::string> args, const std::string& keys = "") {
    // The program's own path comes first in the parameters, followed by the test's arguments, and
    // RunProgram turns the run into its exit code.
    std::vector<std::string> params{"C:\\TOOLS\\HUESMITH.EXE"};
    params.insert(params.end(), args.begin(), args.end());
    dos.SetParams(params);
    con.QueueKeys(keys);
    return RunProgram([&] { return RunHuesmith(Platform{dos, con}); });
  }
  MemoryDos dos;
  MemoryConsole con;
};

TEST(HuesmithRun, UsageOnAnySwitchWithAQuestionMark) {
  const std::string usageTail =
      "\r\nUse with PELM.EXE (version 9.0+) to change the extension colors.\r\n\r\n"
      "  Usage:  HUESMITH [exe-file]\r\n\r\n";
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string env;
  };
  // A question mark anywhere in a switch, after a file name, among other letters or in the
  // HUESMITH variable gives the usage and exit code 0 without the full-screen editor.
  const Case cases[] = {
      {"/?", {"/?"}, ""},
      {"-? after a file name", {"c:\\pelm.exe", "-?"}, ""},
      {"among other letters", {"/x?"}, ""},
      {"from the environment", {}, "/?"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Session r;
    if (!c.env.empty()) r.dos.SetEnv("HUESMITH", c.env);
    EXPECT_EQ(r.Go(c.args), 0);
    const std::string& text = r.con.Transcript();
    EXPECT_EQ(text.rfind("Color Setup for PELM 1.3   ", 0), 0u) << text;
    ASSERT_GE(text.size(), usageTail.size());
    // Only the start and the end of the text are fixed; what lies between is not checked.
    EXPECT_EQ(text.substr(text.size() - usageTail.size()), usageTail);
    EXPECT_FALSE(r.con.InFullScreen());
  }
}

TEST(HuesmithRun, EditsTheListerInItsOwnFolderByDefault) {
  Session r;
  const std::string file = ListerFile(TestBlock(), 700);
  // No name is given, so the lister taken is PELM, without extension, in the program's own folder
  // C:\TOOLS.
  r.dos.AddFile("C:\\TOOLS\\", "PELM", file);
  r.con.SetVideoMode(0x13);  // not a text mode: the tool switches to mode 3
  EXPECT_EQ(r.Go({}, kF2 + kF10 + kEsc), 0);
  EXPECT_EQ(r.con.VideoMode(), 3);
  ColorBlock expected = TestBlock();
  expected.entries[0].color = 13;
  EXPECT_EQ(r.dos.FileData("C:\\TOOLS\\PELM"), WithBlock(file, 700, expected));
}

TEST(HuesmithRun, TakesTheListerWithItsExtensionWhereOnlyThatIsThere) {
  const std::string file = ListerFile(TestBlock(), 700);
  ColorBlock expected = TestBlock();
  expected.entries[0].color = 13;
  // With PELM.EXE alone, PELM.EXE is edited; with PELM beside it, PELM is the one edited, and
  // PELM.EXE keeps its bytes.
  for (const bool both : {false, true}) {
    SCOPED_TRACE(both);
    Session r;
    r.dos.AddFile("C:\\TOOLS\\", "PELM.EXE", file);
    if (both) r.dos.AddFile("C:\\TOOLS\\", "PELM", file);
    EXPECT_EQ(r.Go({}, kF2 + kF10 + kEsc), 0);
    EXPECT_EQ(r.dos.FileData("C:\\TOOLS\\PELM.EXE"), both ? file : WithBlock(file, 700, expected));
  }
}

TEST(HuesmithRun, NamesInMessagesAreUpperCase) {
  Session r;
  // No PELM exists, so opening the default C:\TOOLS\PELM fails with exit code 1.
  EXPECT_EQ(r.Go({}), 1);
  EXPECT_EQ(r.con.Transcript(), "Error:  Can't open C:\\TOOLS\\PELM\r\n\r\n");

  Session named;
  // A mixed-case name is shown upper-cased, Pelm.exe as PELM.EXE.
  EXPECT_EQ(named.Go({"c:\\other\\Pelm.exe"}), 1);
  EXPECT_EQ(named.con.Transcript(), "Error:  Can't open C:\\OTHER\\PELM.EXE\r\n\r\n");
}

/// A console that keeps the screen as it was when the first key was read.
class SnapshotConsole : public MemoryConsole {
 public:
  using MemoryConsole::MemoryConsole;
  std::uint8_t GetKey() override {
    // Only the first read takes the snapshot, keeping the screen as first drawn; RowsMinus1() + 1
    // rows are taken.
    if (screen.empty()) {
      for (int row = 1; row <= RowsMinus1() + 1; ++row) screen.push_back(RowText(row));
    }
    return MemoryConsole::GetKey();
  }
  std::vector<std::string> screen;
};

TEST(HuesmithRun, ScreenSizes) {
  struct Case {
    int columns, rows;
    int exitCode;
    int firstEntryRow;  // 0: the screen is never drawn
  };
  // Below 80 columns or 24 rows the program ends with code 1 before drawing; at 24 rows the
  // entries start on row 2, and at 25 rows or more on row 3, wider screens included.
  const Case cases[] = {{80, 25, 0, 3}, {80, 24, 0, 2}, {100, 30, 0, 3}, {79, 25, 1, 0}, {80, 23, 1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.columns) + " x " + std::to_string(c.rows));
    MemoryDos dos;
    dos.AddDrive('C');
    dos.AddFile("C:\\", "PELM.EXE", ListerFile(TestBlock(), 10));
    dos.SetParams({"C:\\HUESMITH.EXE", "c:\\pelm.exe"});
    SnapshotConsole con(c.columns, c.rows);
    con.QueueKeys(kEsc);
    EXPECT_EQ(RunProgram([&] { return RunHuesmith(Platform{dos, con}); }), c.exitCode);
    if (c.firstEntryRow == 0) {
      EXPECT_TRUE(con.screen.empty());
      EXPECT_EQ(con.Transcript(), "Error:  The screen has " + std::to_string(c.columns) + " x " +
                                      std::to_string(c.rows) + " cells; huesmith needs at least 80 x 24\r\n\r\n");
      continue;
    }
    ASSERT_GE(con.screen.size(), 24u);
    const auto row = [&](int n) { return con.screen[static_cast<std::size_t>(n - 1)]; };
    EXPECT_EQ(row(c.firstEntryRow).substr(2, 4), "  1.");
    EXPECT_EQ(row(2).find(" Ext: ") != std::string::npos, c.firstEntryRow == 3);
    // The base colours, the status row and the key help all stay on screen.
    const int shift = 3 - c.firstEntryRow;
    EXPECT_EQ(row(23 - shift).substr(1, 6), " Dirs:");
    // Only 79 cells are checked, column 80 being the cell that marks unsaved changes.
    EXPECT_EQ(row(24 - shift).substr(0, 79), std::string(79, '\xB1'));
    EXPECT_EQ(row(25 - shift).substr(0, 10), " \x18\x19 Up/Dow");
  }
}

TEST(HuesmithRun, TheUsersScreenComesBack) {
  Session r;
  r.dos.AddFile("C:\\", "PELM.EXE", ListerFile(TestBlock(), 10));
  // A prompt in 0x1E on row 1, with the cursor left after its 12 characters at column 13; after
  // the run the row, its colour and the cursor must be as before, and row 24 blank.
  r.con.SetAttribute(0x1E);
  r.con.Write("C:\\>huesmith");
  const std::string row1 = r.con.RowText(1);
  EXPECT_EQ(r.Go({"c:\\pelm.exe"}, kF2 + kEsc + "n"), 0);
  EXPECT_EQ(r.con.RowText(1), row1);
  EXPECT_EQ(r.con.CellAttr(1, 1), 0x1E);
  EXPECT_EQ(r.con.RowText(24), std::string(80, ' '));
  EXPECT_EQ(r.con.CursorX(), 13);
  EXPECT_EQ(r.con.CursorY(), 1);
}

}  // namespace
