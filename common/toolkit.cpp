/*
 * Shared helpers of the tools, built on the Dos and Console interfaces held in ToolContext. They
 * cover the start-up banner and fatal errors, the program's own path and parameter words, text and
 * number formatting, key input and tones, coloured cells on an 80-column grid, and a one-line
 * field editor. CollectParams rebuilds t.params on every call from an environment variable named
 * after the program followed by the command-line words; SwitchGiven and NthParam both call it
 * first. PutText is the path for coloured output, and SaveScreen keeps a copy in t.saved for
 * RestoreScreen. EditField edits directly in screen cells and reads its result back from them.
 */
#include "common/toolkit.h"

#include "platform/dospath.h"

#include <algorithm>
#include <string>

namespace {

// PutText addresses cells as row * 80 + column whatever the console reports. Text running past
// column 80 therefore continues on the next row.
constexpr int kScreenColumns = 80;

// Both kinds count, since the program path may be a DOS path or a host path.
bool IsSeparator(char c) { return c == '\\' || c == '/'; }

/// Position of the last path separator in the program's path, or npos.
std::size_t LastSeparator(std::string_view path) {
  // Scans from the end, so "C:\A\B.EXE" gives the index of the second backslash.
  for (std::size_t i = path.size(); i > 0; --i) {
    if (IsSeparator(path[i - 1])) return i - 1;
  }
  return std::string_view::npos;
}

// Params()[0] is taken as the program's own path. An empty list gives an empty view, so ProgramDir
// returns "." and ProgramName is empty.
std::string_view OwnPath(const ToolContext& t) {
  const auto& p = t.dos.Params();
  return p.empty() ? std::string_view{} : std::string_view(p[0]);
}

// "/?" and "-x" are switches. "/usr/x" has a second '/' and is not, so it counts as a path in
// NthParam.
bool IsSwitchWord(std::string_view w) {
  return !w.empty() && (w[0] == '/' || w[0] == '-') && w.find('/', 1) == std::string_view::npos;
}

using dospath::Upper;

// Foreground 14 on background 4 gives 0x4E. Each part is masked to four bits.
std::uint8_t PairAttribute(int foreground, int background) {
  return static_cast<std::uint8_t>(((background & 0x0F) << 4) | (foreground & 0x0F));
}

int ScreenRows(const ToolContext& t) { return t.con.RowsMinus1() + 1; }

}  // namespace

// --- Start-up, banner, fatal errors.

void ShowBanner(ToolContext& t, std::string_view title) {
  t.con.SetForeground(15);
  Text line(title);
  line += "  (C) The Pelmora project";
  t.con.Write(line);
  t.con.WriteLine();
  t.con.SetForeground(7);
  t.con.Write("Written by the Pelmora developers");
  t.con.WriteLine();
}

// Leaves the full screen first so the message lands on the user's screen. Text modes 3 and 7 are
// kept, and any other mode is set to 3. It ends with Terminate(1).
void FatalError(ToolContext& t, std::string_view message) {
  // The message belongs on the user's own screen, not on the editing one.
  t.con.EndFullScreen();
  std::uint8_t mode = t.con.VideoMode();
  if (mode != 3 && mode != 7) t.con.SetVideoMode(3);
  t.con.Highlight();
  t.con.Write("Error:  ");
  t.con.RestoreNormal();
  t.con.Write(message);
  t.con.WriteLine();
  t.con.WriteLine();
  t.con.Flush();
  Terminate(1);
}

// --- The program's own path and its parameters.

std::string ProgramDir(const ToolContext& t) {
  // "C:\TOOLS\HUESMITH.EXE" gives "C:\TOOLS", and a bare name gives ".". A path whose only
  // separator is its first character gives an empty string.
  std::string_view path = OwnPath(t);
  std::size_t sep = LastSeparator(path);
  if (sep == std::string_view::npos) return ".";
  return std::string(path.substr(0, sep));
}

// Cut at the first dot, so "HUESMITH.EXE" gives "HUESMITH", the name CollectParams looks up in the
// environment.
ShortString<8> ProgramName(const ToolContext& t) {
  std::string_view path = OwnPath(t);
  std::size_t sep = LastSeparator(path);
  std::string_view name = sep == std::string_view::npos ? path : path.substr(sep + 1);
  std::size_t dot = name.find('.');
  if (dot != std::string_view::npos) name = name.substr(0, dot);
  return ShortString<8>(name);
}

// Each space in the variable starts a new word and is then erased. For example, "a  b" gives three
// words: "a", "" and "b". NthParam skips the empty one. More than kMaxWords words in all ends the
// program with kParamOverflowExit.
void CollectParams(ToolContext& t) {
  ParamList& p = t.params;
  p.count = 0;
  std::string value = t.dos.GetEnv(UpperCase(ProgramName(t)).view());
  if (!value.empty()) {
    p.count = 1;
    // Needed because the loop appends with +=, and an earlier call would otherwise leave its
    // characters behind.
    for (int i = 1; i <= ParamList::kMaxWords; ++i) p.words[i].clear();
    for (char c : value) {
      if (c == ' ') {
        if (p.count == ParamList::kMaxWords) Terminate(kParamOverflowExit);
        ++p.count;
      }
      p.words[p.count] += c;
    }
    for (int i = 1; i <= p.count; ++i) std::erase(p.words[i], ' ');
  }
  const auto& args = t.dos.Params();
  // Command-line words follow the environment words; args[0], the program path, is skipped.
  for (std::size_t i = 1; i < args.size(); ++i) {
    if (p.count == ParamList::kMaxWords) Terminate(kParamOverflowExit);
    p.words[++p.count] = args[i];
  }
}

// Any letter of any switch word counts, case-insensitively. So "/a?" answers both 'a' and '?'.
bool SwitchGiven(ToolContext& t, char letter) {
  CollectParams(t);
  char wanted = Upper(letter);
  for (int i = 1; i <= t.params.count; ++i) {
    const std::string& w = t.params.words[i];
    if (!IsSwitchWord(w)) continue;
    for (std::size_t k = 1; k < w.size(); ++k) {
      if (Upper(w[k]) == wanted) return true;
    }
  }
  return false;
}

// The message shows at most kPathMax upper-cased characters, with "..." when the path was longer.
DosPath CheckedPath(ToolContext& t, std::string_view path) {
  if (!PathFits(path)) {
    std::string message = "Path too long: ";
    message += UpperCase(path.substr(0, kPathMax)).view();
    if (path.size() > kPathMax) message += "...";
    FatalError(t, message);
  }
  return DosPath(path);
}

// n counts from 1 over words that are neither empty nor switches, with switches allowed anywhere
// between them.
DosPath NthParam(ToolContext& t, int n) {
  CollectParams(t);
  int seen = 0;
  for (int i = 1; i <= t.params.count; ++i) {
    const std::string& w = t.params.words[i];
    if (w.empty() || IsSwitchWord(w)) continue;
    if (++seen < n) continue;
    DosPath path = CheckedPath(t, w);
    // A word with a '/' after its first character is a path even where it
    // begins like a switch; its folder must exist, so that a mistyped one is
    // reported rather than taken for something else.
    if (const std::size_t last = w.rfind('/'); last != std::string::npos && last > 0) {
      std::uint8_t a = 0;
      const std::string folder = w.substr(0, last);
      // For example, "docs/a.exe" requires "docs" to exist and to be a directory.
      if (t.dos.GetAttributes(folder, a) != 0 || (a & attr::Directory) == 0) {
        Text message("Path not found: ");
        message += UpperCase(folder);
        FatalError(t, message);
      }
    }
    return path;
  }
  // With too few words the result is an empty path, which the driver takes as "none given".
  return {};
}

// Opening is the test, so a file that exists but cannot be opened counts as absent.
bool FileExists(ToolContext& t, std::string_view name) {
  if (name.empty()) return false;
  int h = t.dos.Open(name, OpenMode::ReadOnly);
  if (h < 0) return false;
  t.dos.Close(h);
  return true;
}

// --- Text.

Text UpperCase(std::string_view text) {
  Text out;
  for (char c : text) out += Upper(c);
  return out;
}

// A negative n gives empty text. The count is capped at 255.
Text Blanks(int n) {
  Text out;
  for (int i = 0; i < n && i < 255; ++i) out += ' ';
  return out;
}

// The value is kept to 16 bits, so 70000 prints as 4464. Digits wider than width are not cut.
Text IntToText(unsigned value, int width) {
  std::string digits = std::to_string(value & 0xFFFFu);
  Text out = Blanks(width - static_cast<int>(digits.size()));
  out += digits;
  return out;
}

// --- Keys and sound.

void FlushKeys(ToolContext& t) {
  while (t.con.KeyWaiting()) t.con.GetKey();
}

// Pending keys are dropped before and after, so typed-ahead keys never answer a question. A
// leading zero means an extended key, and its second byte is returned.
std::uint8_t WaitKey(ToolContext& t) {
  FlushKeys(t);
  t.con.Flush();
  std::uint8_t key = t.con.GetKey();
  if (key == 0) key = t.con.GetKey();
  FlushKeys(t);
  return key;
}

void Beep(ToolContext& t, int hertz, int milliseconds) {
  t.con.Tone(hertz);
  t.con.Pause(milliseconds);
  t.con.ToneOff();
}

// --- Screen cells.

void WriteAt(ToolContext& t, int column, int row, std::string_view text) {
  // Restores the cursor afterwards. It writes with the console's current attribute, unlike
  // PutText.
  int x = t.con.CursorX();
  int y = t.con.CursorY();
  t.con.MoveCursor(column, row);
  t.con.Write(text);
  t.con.MoveCursor(x, y);
}

void PutText(ToolContext& t, int column, int row, std::string_view text, int foreground,
             int background) {
  std::uint8_t attribute = PairAttribute(foreground, background);
  // Column 81 of row 1 gives cell 80 and is drawn at column 1 of row 2. Cells before the screen or
  // after its last row are dropped.
  long cell = static_cast<long>(row - 1) * kScreenColumns + (column - 1);
  const long cells = static_cast<long>(ScreenRows(t)) * kScreenColumns;
  for (char c : text) {
    if (cell >= 0 && cell < cells) {
      t.con.PutCell(static_cast<int>(cell % kScreenColumns) + 1,
                    static_cast<int>(cell / kScreenColumns) + 1, static_cast<std::uint8_t>(c),
                    attribute);
    }
    ++cell;
  }
}

std::uint8_t ScreenChar(ToolContext& t, int column, int row) { return t.con.CellChar(column, row); }

std::uint8_t ScreenAttr(ToolContext& t, int column, int row) { return t.con.CellAttr(column, row); }

Text ReadScreenText(ToolContext& t, int first, int row, int last) {
  Text out;
  for (int x = first; x <= last; ++x) out += static_cast<char>(ScreenChar(t, x, row));
  TrimRight(out);
  return out;
}

// The buffers are sized once to the maximum and use a row stride of kMaxColumns, so any later save
// fits. The width and height are clamped to that size.
void SaveScreen(ToolContext& t, int firstColumn, int firstRow, int lastColumn, int lastRow) {
  SavedScreen& s = t.saved;
  if (s.chars.empty()) {
    s.chars.assign(SavedScreen::kMaxColumns * SavedScreen::kMaxRows, 0);
    s.attrs.assign(SavedScreen::kMaxColumns * SavedScreen::kMaxRows, 0);
  }
  s.width = std::clamp(lastColumn - firstColumn + 1, 0, SavedScreen::kMaxColumns);
  s.height = std::clamp(lastRow - firstRow + 1, 0, SavedScreen::kMaxRows);
  for (int r = 0; r < s.height; ++r) {
    for (int c = 0; c < s.width; ++c) {
      s.chars[r * SavedScreen::kMaxColumns + c] = ScreenChar(t, firstColumn + c, firstRow + r);
      s.attrs[r * SavedScreen::kMaxColumns + c] = ScreenAttr(t, firstColumn + c, firstRow + r);
    }
  }
  s.made = true;
}

// Does nothing before a SaveScreen. Each cell goes back through PutText, with its attribute split
// into nibbles and clipped to the screen.
void RestoreScreen(ToolContext& t, int column, int row) {
  const SavedScreen& s = t.saved;
  if (!s.made) return;
  for (int r = 0; r < s.height; ++r) {
    for (int c = 0; c < s.width; ++c) {
      std::uint8_t a = s.attrs[r * SavedScreen::kMaxColumns + c];
      char ch = static_cast<char>(s.chars[r * SavedScreen::kMaxColumns + c]);
      PutText(t, column + c, row + r, std::string_view(&ch, 1), a & 0x0F, a >> 4);
    }
  }
}

// Used while insert mode is on; overwrite mode uses shape 5 to 8.
void NormalCursor(ToolContext& t) { t.con.SetCursorShape(12, 13); }

// --- The field editor.

int EditField(ToolContext& t, Text& text, int width) {
  Console& con = t.con;
  const int x0 = con.CursorX();
  const int y = con.CursorY();
  const int end = x0 + width;  // one past the last cell
  // The attribute at entry is used for every cell the editor moves or clears. EditLoop sets it to
  // 15.
  const std::uint8_t entry = con.CurrentAttribute();
  const int fg = entry & 0x0F;
  const int bg = entry >> 4;
  int c = x0;

  auto moveCell = [&](int from, int to) {
    char ch = static_cast<char>(ScreenChar(t, from, y));
    PutText(t, to, y, std::string_view(&ch, 1), fg, bg);
  };
  auto deleteAtCursor = [&] {
    for (int x = c; x < end; ++x) moveCell(x + 1, x);
  };
  // At the end of the field it beeps and types nothing. In insert mode the cells shift right and
  // the last one is lost. The character goes through WriteAt with the current attribute.
  auto typeChar = [&](std::uint8_t ch) {
    if (c >= end) {
      Beep(t, 500, 10);
      return;
    }
    if (t.insertMode) {
      for (int x = end - 1; x > c; --x) moveCell(x - 1, x);
    }
    char cc = static_cast<char>(ch);
    WriteAt(t, c, y, std::string_view(&cc, 1));
    ++c;
  };

  for (;;) {
    int result = -1;
    std::uint8_t key = con.GetKey();
    // A zero byte means the next byte is a scan code. Scans 59 to 68 give F1 + 0 to 9, which is
    // why EditKeys names F2 to F5 as F1 + 1 to F1 + 4.
    if (key == 0) {
      std::uint8_t scan = con.GetKey();
      switch (scan) {
        case 75: c = std::max(c - 1, x0); break;   // Left
        case 77: c = std::min(c + 1, end); break;  // Right
        case 71: c = x0; break;                    // Home
        case 79: {                                 // End
          c = x0;
          // Puts the cursor just after the last non-blank cell, capped at end. If all cells are
          // blank it goes to x0.
          for (int x = end; x >= x0; --x) {
            if (ScreenChar(t, x, y) != ' ') {
              c = std::min(x + 1, end);
              break;
            }
          }
          break;
        }
        case 83: deleteAtCursor(); break;  // Del
        case 82:                           // Ins
          // t.insertMode lives in the context, so the mode carries over into later fields and
          // later calls.
          t.insertMode = !t.insertMode;
          if (t.insertMode) {
            NormalCursor(t);
          } else {
            con.SetCursorShape(5, 8);
          }
          break;
        case 72: result = editcode::Up; break;
        case 80: result = editcode::Down; break;
        case 15: result = editcode::ShiftTab; break;
        case 7: result = editcode::Ext7; break;
        case 81: result = editcode::PgDn; break;
        case 73: result = editcode::PgUp; break;
        case 118: result = editcode::CtrlPgDn; break;
        case 132: result = editcode::CtrlPgUp; break;
        default:
          if (scan >= 59 && scan <= 68) result = editcode::F1 + (scan - 59);
          break;
      }
    } else {
      switch (key) {
        case 13: result = editcode::Enter; break;
        case 9: result = editcode::Tab; break;
        case 27: result = editcode::Esc; break;
        case 10: result = editcode::CtrlEnter; break;
        case 8:
          // Backspace at the first cell does nothing. Elsewhere it deletes the cell before the
          // cursor.
          if (c > x0) {
            --c;
            deleteAtCursor();
          }
          break;
        case 25:  // Ctrl+Y
          // Blanks the whole field in the entry attribute and returns to its start.
          PutText(t, x0, y, Blanks(width), fg, bg);
          c = x0;
          break;
        case 19: typeChar(229); break;  // Ctrl+S
        default:
          // Other control keys below 32 are ignored.
          if (key >= 32) typeChar(key);
          break;
      }
    }
    con.MoveCursor(c, y);
    if (result >= 0) {
      // Trailing blanks are trimmed, and with width 0 the range is empty, so text becomes empty.
      text = ReadScreenText(t, x0, y, end - 1);
      return result;
    }
  }
}
