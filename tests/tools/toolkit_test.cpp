// The shared tool library: parameters, switches and words, the program's
// own path, text routines, keys, screen cells and the field editor.
#include "common/toolkit.h"

#include <gtest/gtest.h>

#include "tools/tool_test_support.h"

using namespace tooltest;

namespace {

// Words are stored from index 1 to count, so index 0 is left out.
std::vector<std::string> Words(const ToolContext& t) {
  std::vector<std::string> out;
  for (int i = 1; i <= t.params.count; ++i) out.push_back(t.params.words[i]);
  return out;
}

// --- Parameters -----------------------------------------------------------

struct ParamCase {
  const char* name;
  // An empty value means the variable is not set at all.
  std::string env;  // value of the variable named after the program
  std::vector<std::string> args;
  // Ignored when exitCode is set, because the program ends before the words can be read.
  std::vector<std::string> words;  // expected; empty with exitCode set
  std::optional<int> exitCode;
};

std::vector<std::string> Many(int n, const std::string& w) { return std::vector<std::string>(n, w); }

// n copies joined by single blanks. For example, Joined(3, "e") gives "e e e", which splits back
// into three words.
std::string Joined(int n, const std::string& w) {
  std::string s;
  for (int i = 0; i < n; ++i) s += (i ? " " : "") + w;
  return s;
}

// Environment words come first, then the arguments, and each blank separates words, so two blanks
// in a row give an empty word. The limit is twenty words over both sources: 20 from the
// environment plus one argument overflows.
TEST(CollectParams, EnvironmentWordsComeBeforeTheCommandLine) {
  const std::string long90(90, 'x');
  const ParamCase cases[] = {
      {"command line only", "", {"/U", "A"}, {"/U", "A"}, {}},
      {"environment only", "/U", {}, {"/U"}, {}},
      {"environment first", "/X B", {"C"}, {"/X", "B", "C"}, {}},
      {"blanks in a row give empty words", "A  B", {}, {"A", "", "B"}, {}},
      {"blanks at both ends give empty words", " A ", {}, {"", "A", ""}, {}},
      {"a word is kept whole", long90, {long90}, {long90, long90}, {}},
      {"twenty words fit", Joined(10, "e"), Many(10, "a"), [] {
         auto w = Many(10, "e");
         auto a = Many(10, "a");
         w.insert(w.end(), a.begin(), a.end());
         return w;
       }(), {}},
      {"a 21st argument overflows", "", Many(21, "a"), {}, kParamOverflowExit},
      {"a 21st word from the environment overflows", Joined(21, "e"), {}, {}, kParamOverflowExit},
      {"environment and arguments overflow together", Joined(20, "e"), {"a"}, {}, kParamOverflowExit},
  };
  for (const ParamCase& c : cases) {
    SCOPED_TRACE(c.name);
    Bench b;
    // Element 0 is the program path. Its file name, COLORS, picks the environment variable read.
    std::vector<std::string> params{"C:\\TOOLS\\COLORS.EXE"};
    params.insert(params.end(), c.args.begin(), c.args.end());
    b.dos.SetParams(params);
    if (!c.env.empty()) b.dos.SetEnv("COLORS", c.env);
    auto code = ExitCodeOf([&] { CollectParams(b.t); });
    EXPECT_EQ(code, c.exitCode);
    if (!c.exitCode) {
      EXPECT_EQ(Words(b.t), c.words);
    }
  }
}

// A second call starts over: the result is two words, not four.
TEST(CollectParams, IsRebuiltOnEveryCall) {
  Bench b;
  b.dos.SetParams({"C:\\TOOLS\\COLORS.EXE", "A", "B"});
  CollectParams(b.t);
  CollectParams(b.t);
  EXPECT_EQ(Words(b.t), (std::vector<std::string>{"A", "B"}));
}

// The directory is everything before the last '\\' or '/'. The name stops at the first dot and is
// cut to 8 characters ("LONGPROGRAMNAME" gives "LONGPROG"). With no separator the directory is
// ".", and with a leading separator it is empty.
TEST(ProgramPath, DirectoryAndNameFollowEitherSeparator) {
  struct Case {
    const char* path;
    const char* dir;
    const char* name;
  };
  const Case cases[] = {
      {"C:\\TOOLS\\COLORS.EXE", "C:\\TOOLS", "COLORS"},
      {"/usr/local/bin/huesmith", "/usr/local/bin", "huesmith"},
      {"/opt/tools\\X.Y.Z", "/opt/tools", "X"},
      {"C:\\A.B\\PROG", "C:\\A.B", "PROG"},
      {"C:\\LONGPROGRAMNAME.EXE", "C:", "LONGPROG"},
      {"SHELLFIX.EXE", ".", "SHELLFIX"},
      {"/huesmith", "", "huesmith"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    Bench b;
    b.dos.SetParams({c.path});
    EXPECT_EQ(ProgramDir(b.t), c.dir);
    EXPECT_EQ(ProgramName(b.t).str(), c.name);
  }
}

// The lowercase file name "colors" selects the variable COLORS, so only /U is seen and HUESMITH is
// never read.
TEST(ProgramPath, TheVariableFollowsTheProgramFileName) {
  Bench b;
  b.dos.SetParams({"/home/me/bin/colors"});
  b.dos.SetEnv("COLORS", "/U");
  b.dos.SetEnv("HUESMITH", "/Q");
  EXPECT_TRUE(SwitchGiven(b.t, 'U'));
  EXPECT_FALSE(SwitchGiven(b.t, 'Q'));
}

// A switch word starts with '/' or '-' and each following character counts as a letter in either
// case, '?' included. A word not starting that way is an ordinary word, as is one with a further
// '/'. Switches are not counted by NthParam.
TEST(Switches, LettersAndWordsAreFoundWhereverTheyStand) {
  struct Case {
    const char* name;
    std::string env;
    std::vector<std::string> args;
    std::string given;     // letters SwitchGiven answers true for
    std::string notGiven;  // letters it answers false for
    std::vector<std::string> nth;  // NthParam 1, 2, ... then one empty
  };
  const Case cases[] = {
      {"switch before words", "", {"/U", "A", "B"}, "U", "?AB", {"A", "B"}},
      {"several letters in a word", "", {"/?u"}, "?U", "/", {}},
      {"hyphen switches, lower case", "", {"x", "-ab"}, "AB", "X-", {"x"}},
      {"the first character is not a letter", "", {"/"}, "", "/", {}},
      {"letters only after the switch character", "", {"U/"}, "", "U/", {"U/"}},
      {"a '/' after the first character makes a path", "", {"/U/", "/u/pelm"}, "", "U", {"/U/", "/u/pelm"}},
      {"switch from the environment", "/U", {}, "U", "", {}},
      {"empty words are neither switches nor words", "  A  /Z ", {"B"}, "Z", "A", {"A", "B"}},
      {"an empty argument is skipped", "", {"", "/K", "", "C"}, "K", "", {"C"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bench b;
    std::vector<std::string> params{"C:\\TOOLS\\SHELLFIX.EXE"};
    params.insert(params.end(), c.args.begin(), c.args.end());
    b.dos.SetParams(params);
    if (!c.env.empty()) b.dos.SetEnv("SHELLFIX", c.env);
    b.dos.MakeDir("C:\\", "U");  // "U/" names a folder that exists
    // Letters are checked in upper case, so "/?u" answers true for 'U'.
    for (char letter : c.given) EXPECT_TRUE(SwitchGiven(b.t, letter)) << letter;
    for (char letter : c.notGiven) EXPECT_FALSE(SwitchGiven(b.t, letter)) << letter;
    for (std::size_t i = 0; i < c.nth.size(); ++i)
      EXPECT_EQ(NthParam(b.t, static_cast<int>(i) + 1).str(), c.nth[i]) << i + 1;
    // Asking one past the last ordinary word gives an empty path.
    EXPECT_EQ(NthParam(b.t, static_cast<int>(c.nth.size()) + 1).str(), "");
  }
}

TEST(Switches, APathWordIsKeptWholeOrRefusedNeverCut) {
  // The folder part may have 255 characters, and a name after it.
  const std::string folder255 = "C:\\" + std::string(252, 'D');
  struct Case {
    const char* name;
    std::string word;
    std::optional<int> exitCode;
    std::string message;  // the error line, when refused
  };
  const Case cases[] = {
      {"80 characters", std::string(80, 'p'), {}, ""},
      {"a folder of 255 and a long name", folder255 + "\\" + std::string(200, 'n'), {}, ""},
      {"a folder of 256", folder255 + "D\\PELM", 1, "Error:  Path too long: " + folder255 + "D\\PELM"},
      {"a missing folder before a '/'", "C:/none/pelm", 1, "Error:  Path not found: C:/NONE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bench b;
    b.dos.SetParams({"C:\\T.EXE", c.word});
    DosPath got;
    // got is assigned only when NthParam returns normally.
    auto code = ExitCodeOf([&] { got = NthParam(b.t, 1); });
    EXPECT_EQ(code, c.exitCode);
    // A refused word ends the program with the error line followed by an empty line. The message
    // names the path upper-cased, and for a missing folder it names only the part before the '/'.
    if (!c.exitCode) EXPECT_EQ(got.str(), c.word);
    else EXPECT_EQ(b.con.Transcript(), c.message + "\r\n\r\n");
  }
}

// The lookup ignores case, and it answers false for a folder or an empty name.
TEST(FileExistsTest, OnlyForAFileThatOpens) {
  Bench b;
  b.dos.AddFile("C:\\", "HERE.TXT", "x");
  b.dos.MakeDir("C:\\", "SUB");
  EXPECT_TRUE(FileExists(b.t, "C:\\HERE.TXT"));
  EXPECT_TRUE(FileExists(b.t, "c:\\here.txt"));
  EXPECT_FALSE(FileExists(b.t, "C:\\GONE.TXT"));
  EXPECT_FALSE(FileExists(b.t, "C:\\SUB"));
  EXPECT_FALSE(FileExists(b.t, ""));
  // It closed what it opened: the file can still be renamed.
  EXPECT_EQ(b.dos.Rename("C:\\HERE.TXT", "C:\\MOVED.TXT"), 0);
}

// --- Text -------------------------------------------------------------------

TEST(TextRoutines, Table) {
  // Only ASCII letters change: the byte 0xE4 and '{' pass through unchanged.
  EXPECT_EQ(UpperCase("c:\\Pelm.exe \xE4z{").str(), "C:\\PELM.EXE \xE4Z{");
  Text spaced(" a b  c ");
  // RemoveBlanks changes its argument in place as well as returning it.
  EXPECT_EQ(RemoveBlanks(spaced).str(), "abc");
  EXPECT_EQ(spaced.str(), "abc");
  struct Trim {
    const char* in;
    const char* out;
  };
  // Only trailing blanks go, and an all-blank text becomes empty.
  for (const Trim& c : {Trim{"ab  ", "ab"}, Trim{"  ab", "  ab"}, Trim{"   ", ""}, Trim{"", ""}}) {
    Text s(c.in);
    TrimRight(s);
    EXPECT_EQ(s.str(), c.out) << '"' << c.in << '"';
  }
  EXPECT_EQ(Blanks(3).str(), "   ");
  EXPECT_EQ(Blanks(0).str(), "");
  // A negative count gives an empty text, not an error.
  EXPECT_EQ(Blanks(-2).str(), "");
  // Numbers are right-aligned to the width and never cut when wider, so 65535 in width 3 stays
  // whole.
  EXPECT_EQ(IntToText(7, 2).str(), " 7");
  EXPECT_EQ(IntToText(60, 2).str(), "60");
  EXPECT_EQ(IntToText(65535, 3).str(), "65535");
  EXPECT_EQ(IntToText(0, 0).str(), "0");
}

// --- Start-up, banner, fatal errors ------------------------------------------

TEST(Banner, TitleInWhiteThenCreditInGrey) {
  // The title is followed by two blanks and shown in 0x0F. A credit line in 0x07 comes next, and
  // the current attribute is left at 0x07 afterwards.
  Bench b;
  ShowBanner(b.t, "Shellfix 1.0");
  const std::string& text = b.con.Transcript();
  ASSERT_EQ(text.rfind("Shellfix 1.0  ", 0), 0u) << text;
  const std::size_t firstLineEnd = text.find("\r\n");
  ASSERT_NE(firstLineEnd, std::string::npos);
  const std::size_t secondLineEnd = text.find("\r\n", firstLineEnd + 2);
  ASSERT_NE(secondLineEnd, std::string::npos);
  EXPECT_GT(secondLineEnd, firstLineEnd + 2) << "an author credit follows";
  EXPECT_EQ(b.con.TranscriptAttributes()[0], 0x0F);
  EXPECT_EQ(b.con.TranscriptAttributes()[firstLineEnd + 2], 0x07);
  EXPECT_EQ(b.con.CurrentAttribute(), 0x07);
}

// FatalError leaves full-screen mode and switches a non-text mode back to mode 3. It shows the
// 8-character "Error:  " prefix in the current attribute with 0x08 added (0x12 becomes 0x1A), then
// the message in the normal attribute, and exits with 1.
TEST(Fatal, HighlightedPrefixMessageEmptyLineExitOne) {
  Bench b;
  b.con.BeginFullScreen();
  // Not a text mode: the error is shown in mode 3.
  b.con.SetVideoMode(0x13);
  b.con.SetAttribute(0x12);
  auto code = ExitCodeOf([&] { FatalError(b.t, "Can't open C:\\X"); });
  EXPECT_EQ(code, 1);
  EXPECT_FALSE(b.con.InFullScreen());
  EXPECT_EQ(b.con.VideoMode(), 3);
  const std::string& text = b.con.Transcript();
  EXPECT_EQ(text, "Error:  Can't open C:\\X\r\n\r\n");
  const auto& attrs = b.con.TranscriptAttributes();
  // Index 8 is the first character after the prefix.
  EXPECT_EQ(attrs[0], 0x1A);
  EXPECT_EQ(attrs[8], b.con.NormalAttribute());
}

// --- Keys --------------------------------------------------------------------

TEST(Keys, WaitKeyDropsTypeAheadAndGivesScanCodes) {
  // Type-ahead queued before the wait is discarded. An extended key yields its scan code, so F1
  // gives 59, and a key queued afterwards stays for the next call.
  Bench b;
  b.con.QueueTypeAhead("xy");
  b.con.QueueKeys(kF1 + "z");
  EXPECT_EQ(WaitKey(b.t), 59);
  EXPECT_EQ(b.con.KeysLeft(), 1u);  // a key pressed later is kept
  EXPECT_EQ(WaitKey(b.t), 'z');

  Bench c;
  c.con.QueueTypeAhead("abc");
  FlushKeys(c.t);
  EXPECT_EQ(c.con.KeysLeft(), 0u);
}

TEST(Keys, BeepSoundsAndStops) {
  Bench b;
  // One tone of 500 is recorded and the pause lasts 10 milliseconds.
  Beep(b.t, 500, 10);
  EXPECT_EQ(b.con.Tones(), std::vector<int>{500});
  EXPECT_EQ(b.con.PausedMilliseconds(), 10);
}

// --- Screen cells -------------------------------------------------------------

TEST(ScreenCells, PutTextRunsOnIntoTheNextRowAndLeavesCursorAndAttribute) {
  // Columns run from 1 to 80 and rows from 1 to 25. The attribute is background << 4 | foreground,
  // so 14 on 4 gives 0x4E. Text written at column 78 continues at column 1 of the next row.
  Bench b;
  b.con.SetAttribute(0x07);
  b.con.MoveCursor(5, 5);
  PutText(b.t, 78, 3, "ABCDE", 14, 4);
  EXPECT_EQ(Cells(b.con, 78, 3, 80), "ABC");
  EXPECT_EQ(Cells(b.con, 1, 4, 3), "DE ");
  EXPECT_EQ(ScreenAttr(b.t, 80, 3), 0x4E);
  EXPECT_EQ(ScreenAttr(b.t, 2, 4), 0x4E);
  EXPECT_EQ(ScreenAttr(b.t, 3, 4), 0x07);
  EXPECT_EQ(ScreenChar(b.t, 1, 4), 'D');
  EXPECT_EQ(b.con.CursorX(), 5);
  EXPECT_EQ(b.con.CursorY(), 5);
  EXPECT_EQ(b.con.CurrentAttribute(), 0x07);
  // Past the last cell of the screen nothing is written.
  PutText(b.t, 79, 25, "xyz", 1, 0);
  EXPECT_EQ(Cells(b.con, 79, 25, 80), "xy");
}

// WriteAt writes in the attribute already set, not one passed in.
TEST(ScreenCells, WriteAtUsesTheCurrentAttributeAndKeepsTheCursor) {
  Bench b;
  b.con.SetAttribute(0x1F);
  b.con.MoveCursor(3, 3);
  WriteAt(b.t, 10, 7, "hi");
  EXPECT_EQ(Cells(b.con, 10, 7, 11), "hi");
  EXPECT_EQ(ScreenAttr(b.t, 11, 7), 0x1F);
  EXPECT_EQ(b.con.CursorX(), 3);
  EXPECT_EQ(b.con.CursorY(), 3);
}

// The last column is inclusive. Leading blanks stay and trailing ones are trimmed, and a last
// column before the first gives an empty text.
TEST(ScreenCells, ReadScreenTextTrimsTheRight) {
  Bench b;
  PutText(b.t, 10, 2, " ab c  ", 7, 0);
  EXPECT_EQ(ReadScreenText(b.t, 10, 2, 16).str(), " ab c");
  EXPECT_EQ(ReadScreenText(b.t, 12, 2, 12).str(), "b");
  EXPECT_EQ(ReadScreenText(b.t, 12, 2, 11).str(), "");
}

// The saved rectangle is restored with its attributes (1 on 2 gives 0x21, 3 on 4 gives 0x43), even
// after the source cells were overwritten. A second save replaces the first, which is why "zz"
// reappears after the full-screen round trip.
TEST(ScreenCells, SaveAndRestoreARectangleElsewhere) {
  Bench b;
  RestoreScreen(b.t, 1, 1);  // nothing saved yet: nothing happens
  EXPECT_EQ(Cells(b.con, 1, 1, 3), "   ");

  PutText(b.t, 2, 2, "ab", 1, 2);
  PutText(b.t, 2, 3, "cd", 3, 4);
  SaveScreen(b.t, 2, 2, 3, 3);
  PutText(b.t, 2, 2, "zz", 7, 0);
  RestoreScreen(b.t, 10, 20);
  EXPECT_EQ(Cells(b.con, 10, 20, 11), "ab");
  EXPECT_EQ(Cells(b.con, 10, 21, 11), "cd");
  EXPECT_EQ(ScreenAttr(b.t, 11, 20), 0x21);
  EXPECT_EQ(ScreenAttr(b.t, 10, 21), 0x43);
  EXPECT_EQ(Cells(b.con, 12, 20, 12), " ");  // only the rectangle

  // The whole screen round trip.
  PutText(b.t, 80, 25, "!", 15, 1);
  SaveScreen(b.t, 1, 1, 80, 25);
  b.con.ClearScreen();
  RestoreScreen(b.t, 1, 1);
  EXPECT_EQ(ScreenChar(b.t, 80, 25), '!');
  EXPECT_EQ(ScreenAttr(b.t, 80, 25), 0x1F);
  EXPECT_EQ(Cells(b.con, 2, 2, 3), "zz");
}

// --- The field editor ----------------------------------------------------------

constexpr int kX0 = 10;
constexpr int kRow = 5;
constexpr std::uint8_t kFieldAttr = 0x1E;    // the current attribute at entry
// The value is drawn in 0x07 and the field is edited in 0x1E, so moved cells show which attribute
// they took.
constexpr std::uint8_t kDrawnAttr = 0x07;    // the attribute the value was drawn in

// cells covers the field plus one cell, because Del pulls that next cell into the field. code is
// the ending key's number, as mapped in EveryEndingKeyHasItsCode, and each beep is counted.
struct EditCase {
  const char* name;
  std::string initial;  // drawn at the field, the cell after included
  int width;
  std::string keys;
  std::string cells;  // the field and the cell after it, afterwards
  int cursor;         // cursor column minus kX0 at the end
  int code;
  std::string text;
  int beeps = 0;
  bool insert = true;  // insert mode at the start
};

TEST(EditFieldTest, KeyByKey) {
  // The text is the field read back with trailing blanks trimmed. Width 0 accepts no characters:
  // the typed 'x' only beeps, and Up still ends the edit with code 1.
  const EditCase cases[] = {
      {"typing into an empty field", "   .", 3, "ab" + kEnter, "ab .", 2, 0, "ab"},
      {"insert pushes the last cell out", "XYZ.", 3, "a" + kEnter, "aXY.", 1, 0, "aXY"},
      {"insert in the middle", "XYZ.", 3, kRight + "a" + kEnter, "XaY.", 2, 0, "XaY"},
      {"overwrite replaces", "XYZ.", 3, "a" + kEnter, "aYZ.", 1, 0, "aYZ", 0, false},
      {"typing one past the last cell only beeps", "XYZ.", 3, kEnd + "q" + kEnter, "XYZ.", 3, 0,
       "XYZ", 1},
      {"a full field beeps on every extra character", "   .", 2, "abcd" + kEnter, "ab .", 2, 0,
       "ab", 2},
      {"End stops after the last non-blank cell", "AB  ", 3, kEnd + "c" + kTab, "ABc ", 3, 3,
       "ABc"},
      {"End on a blank field stays at the start", "    ", 3, kRight + kEnd + "c" + kEsc, "c   ",
       1, 5, "c"},
      {"End never passes the field", "  .Q", 3, kEnd + kEsc, "  .Q", 3, 5, "  ."},
      {"Del pulls the cell past the field in", "ABC.", 3, kDel + kEnter, "BC..", 0, 0, "BC."},
      {"Del in the middle", "ABC.", 3, kRight + kDel + kEnter, "AC..", 1, 0, "AC."},
      {"Backspace deletes left of the cursor", "ABC ", 3, kRight + kRight + kBackspace + kEnter,
       "AC  ", 1, 0, "AC"},
      {"Backspace at the start does nothing", "ABC.", 3, kBackspace + kEnter, "ABC.", 0, 0,
       "ABC"},
      {"Ctrl+Y blanks the field", "ABC.", 3, kEnd + kCtrlY + "q" + kEnter, "q  .", 1, 0, "q"},
      {"Ctrl+S types character 229", "   ", 2, kCtrlS + kEnter, "\xE5  ", 1, 0, "\xE5"},
      {"Home goes to the start", "AB  ", 3, kEnd + kHome + "x" + kEnter, "xAB ", 1, 0, "xAB"},
      {"Left stops at the start, Right one past the end", "AB  ", 3,
       kLeft + kLeft + "x" + kRight + kRight + kRight + kRight + kRight + "y" + kEnter, "xAB ", 3,
       0, "xAB", 1},
      {"other control characters and extended keys are ignored", "AB  ", 3,
       "\x01\x1f" + Ext(99) + Ext(120) + kEnter, "AB  ", 0, 0, "AB"},
      {"leading blanks stay in the result", " A  ", 3, kEnter, " A  ", 0, 0, " A"},
      {"a width of 0 only reports the key", "AB", 0, "x" + kUp, "AB", 0, 1, "", 1},
      {"Ins switches to overwrite", "XYZ.", 3, kIns + "ab" + kEnter, "abZ.", 2, 0, "abZ"},
  };
  for (const EditCase& c : cases) {
    SCOPED_TRACE(c.name);
    Bench b;
    b.t.insertMode = c.insert;
    // 0x07 splits into foreground 7 and background 0.
    PutText(b.t, kX0, kRow, c.initial, kDrawnAttr & 0x0F, kDrawnAttr >> 4);
    b.con.SetAttribute(kFieldAttr);
    b.con.MoveCursor(kX0, kRow);
    b.con.QueueKeys(c.keys);
    // The starting contents are replaced by the field's text, not added to.
    Text text("stale");
    int code = EditField(b.t, text, c.width);
    EXPECT_EQ(code, c.code);
    EXPECT_EQ(text.str(), c.text);
    EXPECT_EQ(Cells(b.con, kX0, kRow, kX0 + static_cast<int>(c.cells.size()) - 1), c.cells);
    EXPECT_EQ(b.con.CursorX(), kX0 + c.cursor);
    EXPECT_EQ(b.con.CursorY(), kRow);
    EXPECT_EQ(b.con.Tones(), std::vector<int>(static_cast<std::size_t>(c.beeps), 500));
    // Every queued key is consumed, including the key that ends the edit.
    EXPECT_EQ(b.con.KeysLeft(), 0u);
  }
}

TEST(EditFieldTest, EveryEndingKeyHasItsCode) {
  struct Case {
    std::string key;
    int code;
  };
  std::vector<Case> cases = {
      {kEnter, 0},     {kUp, 1},          {kDown, 2},       {kTab, 3},     {kShiftTab, 4},
      {kEsc, 5},       {Ext(7), 6},       {kCtrlEnter, 7},  {kPgDn, 18},   {kPgUp, 19},
      {kCtrlPgDn, 20}, {kCtrlPgUp, 21},
  };
  // F1 to F10 have scan codes 59 to 68 and give codes 8 to 17.
  for (int f = 0; f < 10; ++f) cases.push_back({Ext(59 + f), 8 + f});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    Bench b;
    b.con.MoveCursor(kX0, kRow);
    b.con.QueueKeys(c.key);
    Text text;
    EXPECT_EQ(EditField(b.t, text, 3), c.code);
  }
}

// Cells typed into or shifted within the field take the attribute current at entry, while the cell
// after the field keeps its own. A cell pulled in by Del also takes the entry attribute.
TEST(EditFieldTest, MovedAndTypedCellsTakeTheAttributeAtEntry) {
  Bench b;
  PutText(b.t, kX0, kRow, "XY .", 7, 0);
  b.con.SetAttribute(kFieldAttr);
  b.con.MoveCursor(kX0, kRow);
  b.con.QueueKeys("a" + kEnter);
  Text text;
  EditField(b.t, text, 3);
  for (int x = kX0; x < kX0 + 3; ++x) EXPECT_EQ(ScreenAttr(b.t, x, kRow), kFieldAttr) << x;
  EXPECT_EQ(ScreenAttr(b.t, kX0 + 3, kRow), 0x07);  // past the field: untouched

  Bench d;
  PutText(d.t, kX0, kRow, "XYZ.", 7, 0);
  d.con.SetAttribute(kFieldAttr);
  d.con.MoveCursor(kX0, kRow);
  d.con.QueueKeys(kDel + kEnter);
  EditField(d.t, text, 3);
  EXPECT_EQ(ScreenAttr(d.t, kX0 + 2, kRow), kFieldAttr);  // took the cell from past the field
  EXPECT_EQ(ScreenAttr(d.t, kX0 + 3, kRow), 0x07);
}

TEST(EditFieldTest, InsModeIsKeptBetweenCallsAndShapesTheCursor) {
  Bench b;
  b.con.MoveCursor(kX0, kRow);
  b.con.QueueKeys(kIns + kEnter);
  Text text;
  EditField(b.t, text, 3);
  EXPECT_FALSE(b.t.insertMode);
  EXPECT_EQ(b.con.CursorStart(), 5);
  EXPECT_EQ(b.con.CursorEnd(), 8);

  PutText(b.t, kX0, kRow, "XYZ", 7, 0);
  b.con.MoveCursor(kX0, kRow);
  b.con.QueueKeys("a" + kIns + kEnter);  // still overwriting from the last call
  EditField(b.t, text, 3);
  EXPECT_EQ(text.str(), "aYZ");
  EXPECT_TRUE(b.t.insertMode);
  EXPECT_EQ(b.con.CursorStart(), 12);
  EXPECT_EQ(b.con.CursorEnd(), 13);
}

}  // namespace
