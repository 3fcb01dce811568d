/*
 * Runs the program's screen on a Windows console, or as plain text when standard output is a file
 * or a pipe. Cells changed through ScreenConsole are gathered into runs of adjacent cells and
 * written with WriteConsoleOutputW, while standard output text is kept in stdoutOut_ and written
 * in large pieces. Full-screen mode draws the whole grid into a second screen buffer that it makes
 * active. Each path that writes by another way (standard output, standard error, the cursor,
 * scrolling) writes the pending run first, so output shows in the order it was made. Ctrl-C is
 * counted by a handler on the system's thread and acted on when CheckBreak runs. Keys come from
 * console input records or, with no console, one byte at a time from standard input.
 */
#include "platform/windows_console.h"

#include <windows.h>

#include <algorithm>
#include <atomic>

#include "platform/cp437.h"
#include "platform/dos.h"
#include "platform/vkeys.h"
#include "platform/windows_errors.h"
#include "platform/windows_text.h"

namespace {

// Plain and ShowHostStandardOutput flush once 64 KiB of standard output is buffered, so redirected
// output goes out in large writes and not one per character.
constexpr std::size_t kOutputChunk = 64 * 1024;

// Ctrl-C and Ctrl-Break, as the system's handler thread reports them. One
// console per process: the console that took it over is noted here, with
// the user's screen buffer to give back if a second Ctrl-C ends the run.
std::atomic<int> g_interrupts{0};
// Atomic because OnCtrl reads it on the system's handler thread while the program thread sets it.
std::atomic<HANDLE> g_userScreen{nullptr};

// The first Ctrl-C or Ctrl-Break is swallowed and only counted; CheckBreak resets the count. Any
// later one before that reset makes the user's buffer active again, so a full-screen buffer is not
// left showing, and is passed on. Other event types, such as a close, are passed on untouched.
BOOL WINAPI OnCtrl(DWORD type) {
  if (type != CTRL_C_EVENT && type != CTRL_BREAK_EVENT) return FALSE;
  if (g_interrupts.fetch_add(1) == 0) return TRUE;  // noticed at the next write or key read
  if (HANDLE user = g_userScreen.load()) SetConsoleActiveScreenBuffer(user);
  return FALSE;  // the second one: the system ends the program
}

// GetConsoleMode fails for files and pipes, which is how console handles are told from redirected
// ones; null and invalid handles are turned away before the call.
bool IsConsole(HANDLE h) {
  DWORD mode;
  return h != nullptr && h != INVALID_HANDLE_VALUE && GetConsoleMode(h, &mode);
}

// One wide character per byte: the code page 437 glyph of each byte, so the result is as long as
// the input.
std::wstring GlyphsOf(std::string_view bytes) {
  std::wstring w;
  w.reserve(bytes.size());
  for (char c : bytes) w += static_cast<wchar_t>(Cp437CodePoint(static_cast<std::uint8_t>(c)));
  return w;
}

}  // namespace

// CONOUT$ reaches the screen even when standard output is redirected. The size is the visible
// window's, for example Left 0 and Right 119 give 120 columns.
WindowsConsoleSetup DetectWindowsConsole() {
  WindowsConsoleSetup s;
  s.takeOverConsole = true;
  s.input = GetStdHandle(STD_INPUT_HANDLE);
  s.output = GetStdHandle(STD_OUTPUT_HANDLE);
  HANDLE screen = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (screen != INVALID_HANDLE_VALUE && GetConsoleScreenBufferInfo(screen, &info)) {
    s.screen = screen;
    s.columns = info.srWindow.Right - info.srWindow.Left + 1;
    s.rows = info.srWindow.Bottom - info.srWindow.Top + 1;
    s.left = info.srWindow.Left;
    s.top = info.srWindow.Top;
    // The cursor is made 1-based and relative to the window, then clamped into it: cursor Y 50
    // with window Top 40 gives row 11.
    s.cursorX = std::clamp(info.dwCursorPosition.X - s.left + 1, 1, s.columns);
    s.cursorY = std::clamp(info.dwCursorPosition.Y - s.top + 1, 1, s.rows);
    HANDLE keys = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    // Keys stay null when CONIN$ is no console, and ReadKey then reads bytes from standard input.
    s.keys = IsConsole(keys) ? keys : nullptr;
  } else if (screen != INVALID_HANDLE_VALUE) {
    CloseHandle(screen);
  }
  return s;
}

// The screen model's cursor starts where the user's console cursor stood, so output continues
// below what is already there.
WindowsConsole::WindowsConsole(WindowsConsoleSetup setup)
    : ScreenConsole(setup.columns, setup.rows), setup_(setup) {
  MoveCursor(setup_.cursorX, setup_.cursorY);
  // Standard output that is a file or a pipe gets the listing as plain
  // text; questions then go to the console when there is one.
  SetRedirection(setup_.output != nullptr && setup_.output != INVALID_HANDLE_VALUE && !IsConsole(setup_.output),
                 OnConsole());
  if (OnConsole()) {
    CONSOLE_SCREEN_BUFFER_INFO info;
    // The attribute and cursor shape saved here are what Restore puts back.
    if (GetConsoleScreenBufferInfo(setup_.screen, &info)) originalAttr_ = info.wAttributes;
    CONSOLE_CURSOR_INFO cursor;
    if (GetConsoleCursorInfo(setup_.screen, &cursor)) {
      haveCursorInfo_ = true;
      cursorSize_ = cursor.dwSize;
      cursorVisible_ = cursor.bVisible;
    }
  }
  if (setup_.takeOverConsole) {
    // The count is reset so that an interrupt left over from an earlier console does not break
    // this run.
    g_interrupts = 0;
    g_userScreen = OnConsole() ? setup_.screen : nullptr;
    SetConsoleCtrlHandler(OnCtrl, TRUE);
  }
}

// Restore runs first, while the handles it writes through are still open; the handler is removed
// before they are closed.
WindowsConsole::~WindowsConsole() {
  Restore();
  if (setup_.takeOverConsole) SetConsoleCtrlHandler(OnCtrl, FALSE);
  if (setup_.screen) CloseHandle(setup_.screen);
  if (setup_.keys) CloseHandle(setup_.keys);
}

// Works only once, guarded by restored_. Full screen ends before the cursor and attribute are
// restored, so they are set on the user's buffer. A write error met here is only recorded; Restore
// never throws it.
void WindowsConsole::Restore() {
  if (restored_) return;
  restored_ = true;
  EndFullScreen();
  if (OnConsole()) {
    FlushRun();
    if (!UsingStandardOutput()) PlaceCursor();
    SetConsoleTextAttribute(setup_.screen, originalAttr_);
    if (haveCursorInfo_) {
      CONSOLE_CURSOR_INFO cursor{cursorSize_, cursorVisible_};
      SetConsoleCursorInfo(setup_.screen, &cursor);
    }
  }
  plain_.Finish(stdoutOut_);
  FlushStdout();
}

// --- Output.

void WindowsConsole::Plain(std::string_view bytes) {
  // plain_ appends its text form of the bytes to stdoutOut_; the buffer is written once it reaches
  // kOutputChunk.
  plain_.Append(bytes, stdoutOut_);
  if (stdoutOut_.size() >= kOutputChunk) FlushStdout();
}

// Writes in pieces of at most 1 MiB, looping over partial writes. The first failure, or a write of
// zero bytes, is kept as a DOS error in writeError_, with GeneralFault turned into WriteFault.
// After that nothing more is written, but the buffer is still emptied. Flush and CheckBreak throw
// the error.
void WindowsConsole::FlushStdout() {
  std::size_t done = 0;
  while (done < stdoutOut_.size() && writeError_ == 0) {
    DWORD n = 0;
    const auto want = static_cast<DWORD>(std::min<std::size_t>(stdoutOut_.size() - done, 1u << 20));
    if (!WriteFile(setup_.output, stdoutOut_.data() + done, want, &n, nullptr) || n == 0) {
      const int code = DosErrorFromWindows(GetLastError());
      writeError_ = code == doserr::GeneralFault ? doserr::WriteFault : code;
      break;
    }
    done += n;
  }
  stdoutOut_.clear();
}

void WindowsConsole::Put(int column, int row, std::uint8_t ch, std::uint8_t attr) {
  PutWide(column, row, static_cast<wchar_t>(Cp437CodePoint(ch)), attr);
}

// A cell joins the run while it lands just right of the run's last cell on the same row. For
// example, columns 5, 6 and 7 of row 3 go out in one write, and a following cell at column 10
// makes the run be written first.
void WindowsConsole::PutWide(int column, int row, wchar_t ch, unsigned short attr) {
  if (run_.empty() || row != runRow_ || column != runColumn_ + static_cast<int>(run_.size())) {
    FlushRun();
    runRow_ = row;
    runColumn_ = column;
  }
  run_.push_back({ch, attr});
}

void WindowsConsole::FlushRun() {
  if (run_.empty()) return;
  std::vector<CHAR_INFO> cells(run_.size());
  for (std::size_t i = 0; i < run_.size(); ++i) {
    cells[i].Char.UnicodeChar = run_[i].ch;
    cells[i].Attributes = run_[i].attr;
  }
  const auto width = static_cast<SHORT>(run_.size());
  SMALL_RECT to{static_cast<SHORT>(setup_.left + runColumn_ - 1), static_cast<SHORT>(setup_.top + runRow_ - 1),
                static_cast<SHORT>(setup_.left + runColumn_ - 1 + width - 1),
                static_cast<SHORT>(setup_.top + runRow_ - 1)};
  WriteConsoleOutputW(setup_.screen, cells.data(), COORD{width, 1}, COORD{0, 0}, &to);
  run_.clear();
}

void WindowsConsole::DrawRow(int row) {
  for (int x = 1; x <= Columns(); ++x) Put(x, row, CharAt(x, row), AttrAt(x, row));
  FlushRun();
}

// One row more at the bottom: the console moves its window on (what scrolls
// off stays in its history), and the new row shows as the screen holds it.
void WindowsConsole::ScrollUp() {
  // The pending run is written before the window moves so that its cells land on the rows they
  // were meant for.
  FlushRun();
  SetConsoleCursorPosition(setup_.screen, COORD{static_cast<SHORT>(setup_.left),
                                                static_cast<SHORT>(setup_.top + Rows() - 1)});
  SetConsoleTextAttribute(setup_.screen, CurrentAttribute());
  DWORD n;
  // A newline at the bottom-left makes the console scroll itself and keep the history; the current
  // attribute colours the new blank row.
  WriteConsoleW(setup_.screen, L"\n", 1, &n, nullptr);
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (GetConsoleScreenBufferInfo(setup_.screen, &info)) {
    // The window's top is found again from where the newline left the cursor: cursor Y 70 with 30
    // rows gives top 41.
    setup_.top = std::max(0, info.dwCursorPosition.Y - (Rows() - 1));
    setup_.left = info.srWindow.Left;
  }
  // The new bottom row is drawn from the screen model, since the console left it blank.
  DrawRow(Rows());
}

void WindowsConsole::PlaceCursor() {
  if (!OnConsole()) return;
  FlushRun();
  // In full screen the separate buffer's window starts at 0,0; otherwise the position is offset by
  // the user window's origin.
  HANDLE screen = InFullScreen() && fullScreen_ ? fullScreen_ : setup_.screen;
  const int left = InFullScreen() ? 0 : setup_.left, top = InFullScreen() ? 0 : setup_.top;
  SetConsoleCursorPosition(screen, COORD{static_cast<SHORT>(left + CursorX() - 1), static_cast<SHORT>(top + CursorY() - 1)});
}

// Before output passes to standard output, pending cells are written and the console cursor is put
// where the model's cursor is, so the text follows on from it.
void WindowsConsole::UseStandardOutput() {
  if (UsingStandardOutput()) return;
  if (OnConsole()) {
    FlushRun();
    PlaceCursor();
  }
  ScreenConsole::UseStandardOutput();
}

void WindowsConsole::ShowStandardOutput(std::string_view bytes) {
  // On a console the text goes where the cursor stands; else it is plain.
  if (OnConsole() && IsConsole(setup_.output)) {
    FlushRun();
    // Bytes become code page 437 glyphs and are written at the console's own cursor in the user's
    // original colours.
    const std::wstring w = GlyphsOf(bytes);
    DWORD n;
    SetConsoleTextAttribute(setup_.screen, originalAttr_);
    WriteConsoleW(setup_.output, w.data(), static_cast<DWORD>(w.size()), &n, nullptr);
    return;
  }
  Plain(bytes);
}

// Host text is UTF-8 and is widened as it is; the cell widths are not needed, because the console
// lays the text out itself.
void WindowsConsole::ShowHostStandardOutput(std::string_view text, std::string_view /*cells*/) {
  if (OnConsole() && IsConsole(setup_.output)) {
    FlushRun();
    const std::wstring w = WidenUtf8(text);
    DWORD n;
    SetConsoleTextAttribute(setup_.screen, originalAttr_);
    WriteConsoleW(setup_.output, w.data(), static_cast<DWORD>(w.size()), &n, nullptr);
    return;
  }
  plain_.AppendHost(text, stdoutOut_);
  if (stdoutOut_.size() >= kOutputChunk) FlushStdout();
}

// Redirected output gets the glyph's text whatever its width. A wide glyph fills two cells marked
// as leading and trailing halves, and the trailing half is dropped in the last column.
void WindowsConsole::ShowGlyph(int column, int row, std::string_view glyph, int width, std::uint8_t attr) {
  if (!OnConsole()) {
    plain_.AppendHost(glyph, stdoutOut_);
    return;
  }
  if (InFullScreen() || width <= 0) return;  // (a combining mark: the cell before keeps its character)
  const std::wstring w = WidenUtf8(glyph);
  const wchar_t ch = w.size() == 1 ? w[0] : L'?';  // a character beyond 16 bits: the console cell holds none
  if (width == 1) {
    PutWide(column, row, ch, attr);
    return;
  }
  PutWide(column, row, ch, static_cast<unsigned short>(attr | COMMON_LVB_LEADING_BYTE));
  if (column < Columns()) PutWide(column + 1, row, ch, static_cast<unsigned short>(attr | COMMON_LVB_TRAILING_BYTE));
}

void WindowsConsole::ShowChar(int column, int row, std::uint8_t ch, std::uint8_t attr) {
  if (!OnConsole()) {
    const char c = static_cast<char>(ch);
    Plain(std::string_view(&c, 1));
    return;
  }
  // In full screen the grid is drawn as a whole by DrawFullScreen at Flush, so cells are not put
  // one by one.
  if (!InFullScreen()) Put(column, row, ch, attr);
}

// Redirected output gets no line break for a wrap; only a real line feed writes one.
void WindowsConsole::ShowWrap(bool scrolled) {
  if (LineMode() && scrolled) ScrollUp();
}

void WindowsConsole::ShowLineFeed(bool scrolled) {
  if (!OnConsole()) {
    Plain("\n");
    return;
  }
  if (LineMode() && scrolled) ScrollUp();
}

// Carriage returns and backspaces reach only plain output; on a console the model's cursor is
// placed at the next Flush.
void WindowsConsole::ShowCarriageReturn() {
  if (!OnConsole()) Plain("\r");
}

void WindowsConsole::ShowBackspace() {
  if (!OnConsole()) Plain("\b");
}

void WindowsConsole::ShowBell() {
  if (!OnConsole())
    Plain("\a");
  else
    MessageBeep(MB_OK);
}

// The pending run is thrown away because every row is drawn again from the model, which also
// supplies the attributes.
void WindowsConsole::ShowClear(std::uint8_t /*attr*/) {
  if (!LineMode()) return;
  run_.clear();
  for (int y = 1; y <= Rows(); ++y) DrawRow(y);
}

void WindowsConsole::ShowCell(int column, int row) {
  if (LineMode()) Put(column, row, CharAt(column, row), AttrAt(column, row));
}

// The new buffer is exactly Columns by Rows with a window to match, and it takes the user's cursor
// shape. If it cannot be created, fullScreen_ stays null and no switch is made. Switching back
// makes the user's buffer active again, unchanged, and closes the full-screen one.
void WindowsConsole::ShowFullScreen(bool on) {
  if (!OnConsole()) return;
  FlushRun();
  if (on) {
    fullScreen_ = CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                            CONSOLE_TEXTMODE_BUFFER, nullptr);
    if (fullScreen_ == INVALID_HANDLE_VALUE) {
      fullScreen_ = nullptr;
      return;
    }
    SetConsoleScreenBufferSize(fullScreen_, COORD{static_cast<SHORT>(Columns()), static_cast<SHORT>(Rows())});
    SMALL_RECT window{0, 0, static_cast<SHORT>(Columns() - 1), static_cast<SHORT>(Rows() - 1)};
    SetConsoleWindowInfo(fullScreen_, TRUE, &window);
    if (haveCursorInfo_) {
      CONSOLE_CURSOR_INFO cursor;
      if (GetConsoleCursorInfo(setup_.screen, &cursor)) SetConsoleCursorInfo(fullScreen_, &cursor);
    }
    SetConsoleActiveScreenBuffer(fullScreen_);
    DrawFullScreen();
    return;
  }
  if (fullScreen_) {
    SetConsoleActiveScreenBuffer(setup_.screen);
    CloseHandle(fullScreen_);
    fullScreen_ = nullptr;
  }
}

void WindowsConsole::DrawFullScreen() {
  if (!fullScreen_) return;
  // Cells are laid out row by row: cell (x, y) sits at (y-1)*Columns + (x-1), so with 80 columns
  // cell (1, 2) is at index 80.
  std::vector<CHAR_INFO> cells(static_cast<std::size_t>(Columns()) * static_cast<std::size_t>(Rows()));
  std::size_t i = 0;
  for (int y = 1; y <= Rows(); ++y) {
    for (int x = 1; x <= Columns(); ++x, ++i) {
      cells[i].Char.UnicodeChar = static_cast<wchar_t>(Cp437CodePoint(CharAt(x, y)));
      cells[i].Attributes = AttrAt(x, y);
    }
  }
  SMALL_RECT to{0, 0, static_cast<SHORT>(Columns() - 1), static_cast<SHORT>(Rows() - 1)};
  WriteConsoleOutputW(fullScreen_, cells.data(), COORD{static_cast<SHORT>(Columns()), static_cast<SHORT>(Rows())},
                      COORD{0, 0}, &to);
}

// The order is the full-screen repaint, then the pending run, then the cursor, then buffered
// standard output, and only then a recorded write error thrown as ProgramExit.
void WindowsConsole::Flush() {
  if (OnConsole()) {
    if (InFullScreen()) DrawFullScreen();
    FlushRun();
    if (!UsingStandardOutput() || InFullScreen()) PlaceCursor();
  }
  FlushStdout();
  if (writeError_ != 0) throw ProgramExit{writeError_};
}

void WindowsConsole::WriteNotice(std::string_view line) { WriteStandardError(std::string(line) + "\n"); }

// Error lines and questions of a run whose output is redirected: their plain
// text on standard error.
void WindowsConsole::ShowStandardError(std::string_view bytes) {
  std::string text;
  plainError_.Append(bytes, text);
  WriteStandardError(text);
}

// UTF-8 text to standard error, after what the screen and standard output
// have so far, so that the streams joined read in the order a screen would
// show them. Text that cannot be written is not worth ending the run for.
void WindowsConsole::WriteStandardError(std::string_view utf8) {
  if (utf8.empty()) return;
  if (OnConsole()) {
    FlushRun();
    if (!UsingStandardOutput()) PlaceCursor();
  }
  FlushStdout();
  HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
  DWORD n;
  if (IsConsole(err)) {
    std::string lines;
    for (char c : utf8) {
      if (c == '\n') lines += '\r';
      lines += c;
    }
    const std::wstring w = WidenUtf8(lines);
    WriteConsoleW(err, w.data(), static_cast<DWORD>(w.size()), &n, nullptr);
  } else if (err != nullptr && err != INVALID_HANDLE_VALUE) {
    WriteFile(err, utf8.data(), static_cast<DWORD>(utf8.size()), &n, nullptr);
  }
}

// --- Tones and the cursor's shape.

void WindowsConsole::Tone(int hertz) { toneHertz_ = hertz; }

// Tone only records a frequency; the sound is made here. Beep accepts 37 to 32767 Hz, and outside
// that range, or off the console, the same time is slept. The screen is flushed first so it is up
// to date during the wait.
void WindowsConsole::Pause(int milliseconds) {
  Flush();
  if (milliseconds <= 0) return;
  if (toneHertz_ >= 37 && toneHertz_ <= 32767 && OnConsole())
    Beep(static_cast<DWORD>(toneHertz_), static_cast<DWORD>(milliseconds));
  else
    Sleep(static_cast<DWORD>(milliseconds));
}

void WindowsConsole::ToneOff() { toneHertz_ = 0; }

void WindowsConsole::SetCursorShape(int startLine, int endLine) {
  if (!OnConsole()) return;
  CONSOLE_CURSOR_INFO cursor{};
  if (startLine & 0x20) {  // the BIOS hides the cursor with this bit
    cursor.dwSize = cursorSize_;
    cursor.bVisible = FALSE;
  } else {
    // Scan lines of an 8-line cell as a share of the cell.
    const int lines = startLine <= endLine ? endLine - startLine + 1 : 8;
    cursor.dwSize = static_cast<DWORD>(std::clamp(lines * 100 / 8, 1, 100));
    cursor.bVisible = TRUE;
  }
  SetConsoleCursorInfo(InFullScreen() && fullScreen_ ? fullScreen_ : setup_.screen, &cursor);
  if (fullScreen_ && !InFullScreen()) SetConsoleCursorInfo(fullScreen_, &cursor);
}

// --- Keys.

void WindowsConsole::CheckBreak() {
  // The count is cleared before Break, so each Ctrl-C breaks once and the next one again counts as
  // a first.
  if (writeError_ != 0) throw ProgramExit{writeError_};
  if (setup_.takeOverConsole && g_interrupts.load() > 0) {
    g_interrupts = 0;
    Break();
  }
}

// The next key from the console's input; with `wait` it waits for one
// (noticing Ctrl-C while it waits), without it takes only what is there.
std::optional<ScreenConsole::Key> WindowsConsole::ReadConsoleKey(bool wait) {
  // Queued keys come out first, in order. A wait polls in 100 ms steps so that a Ctrl-C is noticed
  // through CheckBreak. Key releases and other events are skipped. A record repeated 3 times
  // queues three keys, and a count of 0 counts as 1.
  for (;;) {
    if (!pending_.empty()) {
      Key k = pending_.front();
      pending_.erase(pending_.begin());
      return k;
    }
    DWORD available = 0;
    if (!GetNumberOfConsoleInputEvents(setup_.keys, &available)) return std::nullopt;
    if (available == 0) {
      if (!wait) return std::nullopt;
      WaitForSingleObject(setup_.keys, 100);
      CheckBreak();
      continue;
    }
    INPUT_RECORD rec;
    DWORD n = 0;
    if (!ReadConsoleInputW(setup_.keys, &rec, 1, &n) || n == 0) return std::nullopt;
    if (rec.EventType != KEY_EVENT || !rec.Event.KeyEvent.bKeyDown) continue;
    const KEY_EVENT_RECORD& k = rec.Event.KeyEvent;
    KeyPress press;
    press.virtualKey = k.wVirtualKeyCode;
    press.character = static_cast<char16_t>(k.uChar.UnicodeChar);
    press.shift = (k.dwControlKeyState & SHIFT_PRESSED) != 0;
    press.ctrl = (k.dwControlKeyState & (LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED)) != 0;
    press.alt = (k.dwControlKeyState & (LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED)) != 0;
    if (auto key = DosKeyOf(press)) {
      for (WORD r = 0; r < std::max<WORD>(1, k.wRepeatCount); ++r) pending_.push_back(Key{key->code, key->extended});
    }
  }
}

// Flushes so the screen is current before the wait. A read error or end of input is kept in
// inputEnded_, so later calls return nullopt without reading.
std::optional<ScreenConsole::Key> WindowsConsole::ReadKey() {
  Flush();
  if (setup_.keys) return ReadConsoleKey(true);
  // Keys from a file or a pipe: one byte each, Ctrl-C among them breaks.
  if (inputEnded_) return std::nullopt;
  char c;
  DWORD n = 0;
  if (!ReadFile(setup_.input, &c, 1, &n, nullptr) || n == 0) {
    inputEnded_ = true;
    return std::nullopt;
  }
  if (c == 3) Break();
  return Key{static_cast<std::uint8_t>(c), false};
}

bool WindowsConsole::KeyReady() {
  if (!pending_.empty()) return true;
  if (!setup_.keys) return false;  // keys from a pipe or file are handed out only when awaited
  // A key taken while peeking goes back to the front of the queue, so the next ReadKey returns it
  // first.
  if (auto k = ReadConsoleKey(false)) {
    pending_.insert(pending_.begin(), *k);
    return true;
  }
  return false;
}

// Clears both the keys already queued and the console's unread input.
void WindowsConsole::DropTypeAhead() {
  pending_.clear();
  if (setup_.keys) FlushConsoleInputBuffer(setup_.keys);
}
