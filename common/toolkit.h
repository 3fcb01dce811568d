// The routines the two small tools share: start-up check, banner,
// parameters from the environment and the command line, the fatal-error
// exit, text routines, keys, direct access to the screen cells, saving and
// restoring a screen rectangle, and the one-line field editor.
//
// Every routine works on a ToolContext: the services of the platform and
// the little state the routines keep between calls (the parameter words,
// the field editor's insert mode and the saved screen).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console.h"
#include "platform/dos.h"
#include "platform/shortstr.h"

/// General text of the tools: wide enough for any path they take and a
/// message around it.
using Text = ShortString<kPathMax + 64>;

/// The parameter words, numbered from 1. A word is kept whole: a path word
/// is checked against the path widths when it is taken (NthParam), never cut.
struct ParamList {
  static constexpr int kMaxWords = 20;
  std::array<std::string, kMaxWords + 1> words{};  // words[0] is unused
  int count = 0;
};

/// A rectangle of screen cells taken by SaveScreen.
struct SavedScreen {
  static constexpr int kMaxColumns = 80;
  static constexpr int kMaxRows = 25;
  std::vector<std::uint8_t> chars;  // kMaxColumns x kMaxRows once a save was made
  std::vector<std::uint8_t> attrs;
  int width = 0;
  int height = 0;
  bool made = false;
};

/// The state of one run of a tool.
struct ToolContext {
  ToolContext(Dos& d, Console& c) : dos(d), con(c) {}
  Dos& dos;
  Console& con;
  ParamList params;
  bool insertMode = true;
  SavedScreen saved;
};

/// Exit code when more than 20 parameter words are given.
inline constexpr int kParamOverflowExit = 201;

// --- Start-up, banner, fatal errors.

/// The title in white with the copyright notice, then the credit in grey.
void ShowBanner(ToolContext& t, std::string_view title);
/// "Error:  " highlighted, the message, an empty line; exit code 1.
[[noreturn]] void FatalError(ToolContext& t, std::string_view message);

// --- The program's own path and its parameters.

/// The folder of the program's own path, without the separator after it
/// ('\' or '/'); "." when the path names no folder.
std::string ProgramDir(const ToolContext& t);
/// The program's file name up to its first dot, at most 8 characters.
ShortString<8> ProgramName(const ToolContext& t);
/// Fills t.params: the words of the environment variable named after the
/// program (split at each single blank), then the command-line arguments.
/// A 21st word ends the program with exit code 201.
void CollectParams(ToolContext& t);
/// True when a switch word holds the letter (compared in upper case) at its
/// second or a later position. A switch word begins with '/' or '-' and
/// holds no further '/': a word with a '/' after its first character is a
/// path, so that a mistyped path never turns into switches.
bool SwitchGiven(ToolContext& t, char letter);
/// The n-th word (from 1) that is neither empty nor a switch word; empty
/// when there are fewer. A path whose folder part or whole is too wide to
/// carry, and a path with a '/' after its first character whose folder does
/// not exist, end the program through FatalError.
DosPath NthParam(ToolContext& t, int n);
/// Ends the program through FatalError when the path is too wide to carry
/// (see PathFits); otherwise returns it.
DosPath CheckedPath(ToolContext& t, std::string_view path);
/// True when the name is not empty and the file opens for reading.
bool FileExists(ToolContext& t, std::string_view name);

// --- Text.

Text UpperCase(std::string_view text);
/// Removes every blank; returns the text.
template <std::size_t N>
ShortString<N>& RemoveBlanks(ShortString<N>& text) {
  ShortString<N> out;
  for (char c : text.view()) {
    if (c != ' ') out += c;
  }
  text = out;
  return text;
}
/// Removes trailing blanks.
template <std::size_t N>
void TrimRight(ShortString<N>& text) {
  std::size_t n = text.size();
  while (n > 0 && text[n - 1] == ' ') --n;
  text.truncate(n);
}
/// n blanks; empty for n below 1.
Text Blanks(int n);
/// Decimal digits of 0..65535, right-aligned with blanks to the width.
Text IntToText(unsigned value, int width);

// --- Keys and sound.

void FlushKeys(ToolContext& t);
/// Drops waiting keys, waits for one, drops the rest; an extended key gives
/// its scan code.
std::uint8_t WaitKey(ToolContext& t);
void Beep(ToolContext& t, int hertz, int milliseconds);

// --- Screen cells. The screen is taken as rows of 80 cells.

/// Writes at a position in the current attribute; the cursor stays.
void WriteAt(ToolContext& t, int column, int row, std::string_view text);
/// Writes the characters into the cells from (column, row) on in the pair's
/// attribute, running on into the next row; the cursor and the current
/// attribute stay.
void PutText(ToolContext& t, int column, int row, std::string_view text,
             int foreground, int background);
std::uint8_t ScreenChar(ToolContext& t, int column, int row);
std::uint8_t ScreenAttr(ToolContext& t, int column, int row);
/// The characters of the cells from first to last column, trailing blanks
/// removed; empty when last < first.
Text ReadScreenText(ToolContext& t, int first, int row, int last);
/// Copies a rectangle (at most 80 x 25 cells) into t.saved.
void SaveScreen(ToolContext& t, int firstColumn, int firstRow, int lastColumn, int lastRow);
/// Puts the saved rectangle back with its top-left cell at the position.
void RestoreScreen(ToolContext& t, int column, int row);
void NormalCursor(ToolContext& t);

// --- The field editor.

/// Edit codes returned by EditField.
namespace editcode {
inline constexpr int Enter = 0;
inline constexpr int Up = 1;
inline constexpr int Down = 2;
inline constexpr int Tab = 3;
inline constexpr int ShiftTab = 4;
inline constexpr int Esc = 5;
inline constexpr int Ext7 = 6;
inline constexpr int CtrlEnter = 7;
inline constexpr int F1 = 8;  // F1..F10 are 8..17
inline constexpr int F10 = 17;
inline constexpr int PgDn = 18;
inline constexpr int PgUp = 19;
inline constexpr int CtrlPgDn = 20;
inline constexpr int CtrlPgUp = 21;
}  // namespace editcode

/// Edits `width` cells from the cursor on, then reads the result back from
/// the screen (leading blanks kept). Returns the code of the ending key.
int EditField(ToolContext& t, Text& text, int width);
