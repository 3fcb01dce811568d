// The text console: attribute-coloured output with a cursor on a window the
// size the BIOS reports, key reading with extended keys, tones, cursor
// shape, video mode, the switch to standard output, and direct access to the
// screen cells for the full-screen tools.
//
// Text is code page 437: every byte is one character cell.
//
// Implementations: PosixConsole (the terminal of a POSIX host, posix_console.h)
// and MemoryConsole (a virtual screen with scripted keys, memory_console.h).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

/// What a text written to the console is: part of the program's output, a
/// question to the user (a prompt and the key it echoes), or an error line
/// that ends the run. Only where standard output is not the screen do they
/// part: questions then go to the terminal (standard error without one) and
/// errors to standard error, so that the output holds the output alone.
enum class Stream : std::uint8_t { Output, Question, Error };

class Console {
 public:
  virtual ~Console() = default;

  /// Characters at the cursor in the current attribute. Wrap at the right
  /// edge (the cursor moves to the next row as soon as the last column is
  /// written); below the last row the window scrolls up and the new row is
  /// blank in the current attribute. 13 to column 1, 10 one row down,
  /// 8 one column left, 7 beeps.
  virtual void Write(std::string_view text) = 0;
  /// The text, then 13 and 10.
  virtual void WriteLine(std::string_view text = {}) = 0;
  /// Text as the host holds it (UTF-8, such as a host file name), shown as
  /// its own characters rather than as code page glyphs, in the current
  /// attribute and by the same rules of cursor, wrap and scroll. A character
  /// takes the cells a terminal gives it (two for a wide one, none for a
  /// combining mark); a screen cell holds its code page 437 byte, or '?'
  /// where the page has none. Control characters and bytes that are not
  /// valid UTF-8 are shown as '?'.
  virtual void WriteHostText(std::string_view text) = 0;

  virtual std::uint8_t CurrentAttribute() const = 0;
  virtual void SetAttribute(std::uint8_t attribute) = 0;
  /// Low nibble set, background kept.
  virtual void SetForeground(std::uint8_t colour) = 0;
  /// Bits 4-6 set to the colour's low three bits, the rest kept.
  virtual void SetBackground(std::uint8_t colour) = 0;
  /// Sets the intensity bit (3).
  virtual void Highlight() = 0;
  /// Attribute back to the one found at start.
  virtual void RestoreNormal() = 0;
  virtual std::uint8_t NormalAttribute() const = 0;

  /// Every cell blank in the current attribute, cursor at (1, 1).
  virtual void ClearScreen() = 0;
  /// Column and row from 1; ignored outside the window.
  virtual void MoveCursor(int column, int row) = 0;
  virtual int CursorX() const = 0;
  virtual int CursorY() const = 0;

  /// Waits for a key: one character; an extended key gives 0, then its scan
  /// code at the next call. Ctrl-Break (and the end of a piped input) writes
  /// "^C" and a line end and ends the program with exit code 255.
  virtual std::uint8_t GetKey() = 0;
  virtual bool KeyWaiting() = 0;

  virtual void Tone(int hertz) = 0;
  virtual void Pause(int milliseconds) = 0;
  virtual void ToneOff() = 0;
  virtual void SetCursorShape(int startLine, int endLine) = 0;

  /// Sets the BIOS mode byte and clears the screen.
  virtual void SetVideoMode(std::uint8_t mode) = 0;
  virtual std::uint8_t VideoMode() const = 0;
  /// BIOS screen width (0040:004A) and rows minus one (0040:0084).
  virtual int Columns() const = 0;
  virtual int RowsMinus1() const = 0;

  /// Later output goes to standard output as plain text, without colour;
  /// cursor moves do not reach it.
  virtual void UseStandardOutput() = 0;
  virtual bool UsingStandardOutput() const = 0;
  /// True when standard output is not the screen but a pipe or a file: the
  /// programs then write their text there, as plain text.
  virtual bool OutputRedirected() const = 0;
  /// The kind of the text written from now on (Output at start).
  virtual void Direct(Stream stream) = 0;
  virtual Stream Directed() const = 0;
  /// Screen rows that text ran onto beyond the right edge since the start:
  /// a line of more characters than the screen is wide takes more than one
  /// row. Counted for output text alone, wherever it goes.
  virtual std::uint64_t WrappedRows() const = 0;
  /// From now on WrappedRows stays where it is: for a run that will not ask
  /// again (a listing without page stops), which then does not pay for the
  /// count on every text it writes.
  virtual void StopCountingWrappedRows() = 0;

  // --- Screen cells (the full-screen tools' screen memory).
  /// Enters full-screen use: the terminal shows the virtual screen on its
  /// alternate screen; the user's screen comes back at the end.
  virtual void BeginFullScreen() = 0;
  /// Leaves full-screen use: the user's screen, with the cells and cursor
  /// from before BeginFullScreen, comes back. Nothing when not in it. A
  /// fatal error calls it first so that its message lands on that screen.
  virtual void EndFullScreen() = 0;
  virtual void PutCell(int column, int row, std::uint8_t ch, std::uint8_t attribute) = 0;
  virtual std::uint8_t CellChar(int column, int row) const = 0;
  virtual std::uint8_t CellAttr(int column, int row) const = 0;

  /// False while the attribute of text written now is seen nowhere (plain
  /// text for a file or a pipe): a writer may then join texts of different
  /// attributes into one write.
  virtual bool AttributesShown() const { return true; }

  /// Writes `text` as Write writes it with every 10 in it as a DOS line
  /// end (13 10): lines built with one byte at their end go as they are.
  /// `printable`: the writer knows that the text holds nothing but
  /// printable ASCII (32 to 126) and 10s, so that where plain text is
  /// written it is that already and goes as it stands.
  virtual void WriteLines(std::string_view text, [[maybe_unused]] bool printable) {
    std::string dos;
    dos.reserve(text.size() + text.size() / 8);
    for (const char c : text) {
      if (c == '\n') dos += '\r';
      dos += c;
    }
    Write(dos);
  }
  /// True while WriteLines costs less than Write here (plain text for a
  /// file or a pipe, which ends a line with a 10 alone): a writer may then
  /// end its lines with one byte and write them with WriteLines. Either
  /// way the output is the same.
  virtual bool TakesLines() const { return false; }

  /// Makes everything written so far visible.
  virtual void Flush() = 0;

  /// A line for the user kept apart from the program's output and screen
  /// (the host's standard error), such as a hint on how a word was read.
  virtual void WriteNotice(std::string_view line) = 0;
  /// True when the screen is a terminal the user watches, so that a line
  /// written over later (a progress figure) does no harm.
  virtual bool OnTerminal() const { return false; }
};

/// Directs the console to a stream for the life of the object, then back.
class StreamScope {
 public:
  StreamScope(Console& console, Stream stream) : console_(console), previous_(console.Directed()) {
    console_.Direct(stream);
  }
  ~StreamScope() { console_.Direct(previous_); }
  StreamScope(const StreamScope&) = delete;
  StreamScope& operator=(const StreamScope&) = delete;

 private:
  Console& console_;
  Stream previous_;
};
