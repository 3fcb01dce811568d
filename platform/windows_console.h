// The console on a Windows host. The DOS attribute byte is the Windows
// console's own, so cells go to the console with their attributes as they
// are, characters as the Unicode code points of their code page 437 glyphs
// (whatever the console's code page). Keys come as key events, mapped to
// DOS codes; Ctrl-C and Ctrl-Break are noticed at the next write or key
// read ("^C", a line end, exit code 255), a second one before that ends the
// program at once. Full-screen use draws on a screen buffer of its own, so
// the user's screen comes back whole.
//
// Host text (WriteHostText) shows as its own characters, a wide one in two
// cells.
//
// When standard output is not a console, text goes there plainly (glyphs
// in UTF-8, a DOS line end as one line feed, no colour); keys then come
// from standard input as raw bytes, each one when the program waits for a
// key, and at the end of the input a key read acts as Ctrl-Break.
#pragma once

#include <string>
#include <vector>

#include "platform/plain_text.h"
#include "platform/screen_console.h"

/// Where a WindowsConsole writes and reads.
struct WindowsConsoleSetup {
  void* screen = nullptr;  // console screen buffer; null: no console
  void* keys = nullptr;    // console input; null: keys from `input`
  void* input = nullptr;   // standard input
  void* output = nullptr;  // standard output
  int columns = 80, rows = 25;
  int left = 0, top = 0;          // the window's place in the screen buffer
  int cursorX = 1, cursorY = 1;   // the console's cursor in the window
  /// Install the Ctrl-C handler (off for consoles built by tests).
  bool takeOverConsole = false;
};

/// The setup for this process: its console when it has one, the size of
/// the console's window.
WindowsConsoleSetup DetectWindowsConsole();

class WindowsConsole : public ScreenConsole {
 public:
  explicit WindowsConsole(WindowsConsoleSetup setup);
  ~WindowsConsole() override;
  WindowsConsole(const WindowsConsole&) = delete;
  WindowsConsole& operator=(const WindowsConsole&) = delete;

  /// Writes everything pending, leaves full-screen use and gives the
  /// console back as found. Called by the destructor; later calls do nothing.
  void Restore();
  /// The DOS error code of the first write to standard output that failed;
  /// 0 while none did.
  int WriteError() const { return writeError_; }

  // Console
  void Tone(int hertz) override;
  void Pause(int milliseconds) override;
  void ToneOff() override;
  void SetCursorShape(int startLine, int endLine) override;
  void UseStandardOutput() override;
  void Flush() override;
  void WriteNotice(std::string_view line) override;

 protected:
  std::optional<Key> ReadKey() override;
  bool KeyReady() override;
  void DropTypeAhead() override;
  void CheckBreak() override;
  void ShowStandardOutput(std::string_view bytes) override;
  void ShowStandardError(std::string_view bytes) override;
  void ShowHostStandardOutput(std::string_view text, std::string_view cells) override;
  void ShowGlyph(int column, int row, std::string_view glyph, int width, std::uint8_t attr) override;
  void ShowChar(int column, int row, std::uint8_t ch, std::uint8_t attr) override;
  void ShowWrap(bool scrolled) override;
  void ShowLineFeed(bool scrolled) override;
  void ShowCarriageReturn() override;
  void ShowBackspace() override;
  void ShowBell() override;
  void ShowClear(std::uint8_t attr) override;
  void ShowCell(int column, int row) override;
  void ShowFullScreen(bool on) override;

 private:
  bool OnConsole() const { return setup_.screen != nullptr; }
  bool LineMode() const { return OnConsole() && !InFullScreen(); }
  void Put(int column, int row, std::uint8_t ch, std::uint8_t attr);
  void PutWide(int column, int row, wchar_t ch, unsigned short attr);
  void FlushRun();
  void ScrollUp();
  void DrawRow(int row);
  void DrawFullScreen();
  void PlaceCursor();
  void Plain(std::string_view bytes);
  void FlushStdout();
  void WriteStandardError(std::string_view utf8);
  std::optional<Key> ReadConsoleKey(bool wait);

  WindowsConsoleSetup setup_;
  // Cells written on one row, not yet sent: from column runColumn_ on.
  struct Cell {
    wchar_t ch;
    unsigned short attr;
  };
  std::vector<Cell> run_;
  int runRow_ = 0, runColumn_ = 0;
  void* fullScreen_ = nullptr;  // the screen buffer of full-screen use
  PlainText plain_, plainError_;  // standard output's and standard error's plain text
  std::string stdoutOut_;
  std::vector<Key> pending_;  // keys read but not yet handed out
  unsigned short originalAttr_ = 7;
  bool haveCursorInfo_ = false;
  unsigned long cursorSize_ = 25;
  int cursorVisible_ = 1;
  int toneHertz_ = 0;
  int writeError_ = 0;
  bool inputEnded_ = false;
  bool restored_ = false;
};
