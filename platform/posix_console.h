// The console on a POSIX host: the controlling terminal, or plain standard
// input and output when there is none.
//
// On a terminal the screen is shown as it changes: text in UTF-8 (every
// byte as its code page 437 glyph, so no data byte acts on the terminal),
// attributes as SGR colours (none with NO_COLOR), the cursor following DOS
// rules (a character in the last column moves it to the next row at once;
// the terminal's own deferred wrap never shows). The terminal stays in a
// quiet mode for the run (no echo, no line editing, Enter as 13) and in raw
// mode while a key is awaited; keys are decoded to DOS codes. Full-screen
// use shows the screen cells on the terminal's alternate screen, drawing the
// changed cells before every key read and on Flush.
//
// Without a terminal, or after UseStandardOutput, text goes to standard
// output plainly: glyphs in UTF-8, no colour, no cursor movement, a DOS line
// end (13 10) as one line feed. When standard output is not a terminal,
// questions go to the terminal and errors to standard error (see Stream).
// Under a code set other than UTF-8 every glyph outside ASCII is written as
// an ASCII stand-in (Cp437Ascii). Keys then come from standard input as raw
// bytes, each one when the program waits for a key (KeyWaiting never sees
// them); at the end of the input a key read acts as Ctrl-Break. Host text
// (WriteHostText) goes out as the UTF-8 it is, on the terminal and in plain
// text alike.
//
// Ctrl-C is noticed at the next write or key read ("^C", a line end, exit
// code 255); a second Ctrl-C before that ends the program at once. The
// terminal is left as found on every way out: destruction, exit, the
// terminating signals, a crash.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/keydecode.h"
#include "platform/plain_text.h"
#include "platform/screen_console.h"
#include "platform/sgr.h"

/// Where a PosixConsole writes and reads, and what its terminal can do.
struct PosixConsoleSetup {
  int screenFd = 1;       // the screen's output
  int keyFd = 0;          // where keys come from
  int stdoutFd = 1;       // standard output, for UseStandardOutput
  int noticeFd = 2;       // standard error, for WriteNotice
  int stderrFd = 2;       // standard error, for questions and errors while redirected
  bool terminal = false;  // the screen is a terminal (else plain text)
  bool outputRedirected = false;  // standard output is a pipe or a file, not the screen
  // The code set is not UTF-8: glyphs as ASCII stand-ins. Unset: the
  // locale's code set, looked up when a glyph outside ASCII is first
  // written (most listings never need it, and the lookup loads the
  // locale's files).
  std::optional<bool> asciiOnly = false;
  bool ownFds = false;    // screenFd/keyFd were opened for the console and are closed by it
  int columns = 80, rows = 25;
  ColourDepth colours = ColourDepth::Sixteen;
  std::string enterAlternate = "\x1b[?1049h";  // empty: no alternate screen
  std::string leaveAlternate = "\x1b[?1049l";
  std::string hideCursor = "\x1b[?25l";
  std::string showCursor = "\x1b[?25h";
  std::string cursorStyle;       // DECSCUSR form with one %d; empty: shape not shown
  std::string cursorStyleReset;
  KeyDecoder keys;
  /// Set the terminal's modes and install the handlers that restore it.
  /// Off for consoles built by tests over pipes or files.
  bool takeOverTerminal = false;
};

/// The setup for this process: the controlling terminal (/dev/tty) when
/// there is one, its size with COLUMNS and LINES overriding it (80 x 25
/// without terminal and override; 80 columns when standard output is not
/// a terminal), whether standard output is one, NO_COLOR, and the
/// terminal's description from terminfo; the locale's code set is left to
/// be looked up on first need.
PosixConsoleSetup DetectPosixConsole();

class PosixConsole : public ScreenConsole {
 public:
  explicit PosixConsole(PosixConsoleSetup setup);
  ~PosixConsole() override;
  PosixConsole(const PosixConsole&) = delete;
  PosixConsole& operator=(const PosixConsole&) = delete;

  /// Writes everything pending, leaves full-screen use and gives the
  /// terminal back as it was found. Called by the destructor; later calls
  /// do nothing.
  void Restore();

  bool OnTerminal() const override { return setup_.terminal; }
  /// Standard output and standard error get plain text: attributes show
  /// only on the screen.
  bool AttributesShown() const override { return WritingToScreen(); }
  /// Plain text ends a line with a 10 alone: lines that do already are
  /// copied as they stand where they hold nothing else to convert.
  bool TakesLines() const override { return WritingToStandardOutputOnly(); }
  void WriteLines(std::string_view text, bool printable) override;

  /// The DOS error code of the first write to the screen or standard output
  /// that failed; 0 while none did. From then on nothing more is written,
  /// and the next write, key read or Flush ends the program with this code.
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
  void ShowHostStandardOutput(std::string_view text, std::string_view cells) override;
  void ShowStandardError(std::string_view bytes) override;
  void ShowChar(int column, int row, std::uint8_t ch, std::uint8_t attr) override;
  void ShowGlyph(int column, int row, std::string_view glyph, int width, std::uint8_t attr) override;
  void ShowWrap(bool scrolled) override;
  void ShowCarriageReturn() override;
  void ShowLineFeed(bool scrolled) override;
  void ShowBackspace() override;
  void ShowBell() override;
  void ShowClear(std::uint8_t attr) override;
  void ShowCell(int column, int row) override;
  void ShowFullScreen(bool on) override;

 private:
  bool LineMode() const { return setup_.terminal && !InFullScreen(); }
  void Emit(std::string_view bytes);
  void EmitGlyph(std::uint8_t ch);
  void EmitNumber(const char* prefix, int n, char suffix);
  void MoveTo(int column, int row);
  void UseAttribute(std::uint8_t attr);
  void PlainHost(std::string_view text);
  bool AsciiOnly();
  std::string_view Glyph(std::uint8_t ch);
  void PlainToStdout(std::string_view bytes);
  void PlainLinesToStdout(std::string_view bytes, bool printable);
  char* StdoutRoom(std::size_t n);
  void MakeStdoutRoom();
  void StdoutFilledTo(const char* end);
  void FlushScreenBuffer();
  void FlushStdoutBuffer();
  void Send(int fd, std::string_view bytes);
  void DrawFullScreen();
  void ShowCursorAt();
  bool FillKeys(bool wait);
  void KeyMode(bool on);

  PosixConsoleSetup setup_;
  std::string screenOut_;
  // Standard output's bytes on their way out, written into in place (the
  // plain text goes there without a copy in between) and sent a chunk at a
  // time; made on the first write to it.
  std::unique_ptr<char[]> stdoutOut_;
  std::size_t stdoutSize_ = 0;
  PlainText plain_, plainError_;  // standard output's and standard error's plain text
  // Where the terminal's cursor stands, in screen positions; termX_ past
  // the last column while the terminal holds a deferred wrap.
  int termX_ = 1, termY_ = 1;
  int termAttr_ = -1;  // the rendition last sent; -1 unknown
  bool cursorHidden_ = false, shapeSent_ = false;
  // Full-screen: the cells as the terminal shows them (-1: unknown).
  std::vector<int> shown_;
  // Keys: bytes read but not yet decoded, keys decoded but not yet read.
  std::string pendingBytes_;
  std::vector<DecodedKey> decoded_;
  std::size_t decodedNext_ = 0;
  bool inputEnded_ = false;
  bool restored_ = false;
  int writeError_ = 0;
  bool screenFailed_ = false, stdoutFailed_ = false;
};
