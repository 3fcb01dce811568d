// The console's common core: a virtual screen of character and attribute
// cells with the DOS teletype rules (cursor, attribute, wrap at the last
// column, scroll, the control characters 7, 8, 10 and 13), the switch to
// standard output, the key buffer with its extended-key second byte, and
// Ctrl-Break. The memory and host consoles are thin outputs over it: they
// are told, through the Show... hooks, what changed on the screen, and they
// supply the keys.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/console.h"

class ScreenConsole : public Console {
 public:
  /// A screen of `columns` x `rows` cells (each kept within 1..255), blank in
  /// attribute 7, cursor at (1, 1), video mode 3.
  ScreenConsole(int columns, int rows);

  // Console
  void Write(std::string_view text) override;
  void WriteLine(std::string_view text = {}) override;
  void WriteHostText(std::string_view text) override;
  std::uint8_t CurrentAttribute() const override { return attribute_; }
  void SetAttribute(std::uint8_t attribute) override { attribute_ = attribute; }
  void SetForeground(std::uint8_t colour) override;
  void SetBackground(std::uint8_t colour) override;
  void Highlight() override;
  void RestoreNormal() override;
  std::uint8_t NormalAttribute() const override { return normal_; }
  void ClearScreen() override;
  void MoveCursor(int column, int row) override;
  int CursorX() const override { return x_; }
  int CursorY() const override { return y_; }
  std::uint8_t GetKey() override;
  bool KeyWaiting() override;
  void SetVideoMode(std::uint8_t mode) override;
  std::uint8_t VideoMode() const override { return mode_; }
  int Columns() const override { return columns_; }
  int RowsMinus1() const override { return rows_ - 1; }
  void UseStandardOutput() override;
  bool UsingStandardOutput() const override { return stdout_; }
  bool OutputRedirected() const override { return redirected_; }
  void Direct(Stream stream) override { stream_ = stream; }
  Stream Directed() const override { return stream_; }
  std::uint64_t WrappedRows() const override { return wrappedRows_; }
  void StopCountingWrappedRows() override { countingRows_ = false; }
  void BeginFullScreen() override;
  void EndFullScreen() override;
  void PutCell(int column, int row, std::uint8_t ch, std::uint8_t attribute) override;
  std::uint8_t CellChar(int column, int row) const override;
  std::uint8_t CellAttr(int column, int row) const override;

  int Rows() const { return rows_; }
  bool InFullScreen() const { return fullScreen_; }

 protected:
  /// One key as the keyboard gives it: a character, or an extended key's
  /// scan code.
  struct Key {
    std::uint8_t code = 0;
    bool extended = false;
  };

  /// Waits for the next key; nullopt when no key will ever come (the end of
  /// the input), which GetKey takes as Ctrl-Break.
  virtual std::optional<Key> ReadKey() = 0;
  /// True when a key can be read without waiting.
  virtual bool KeyReady() = 0;
  /// Drops every key typed ahead (Ctrl-Break empties the key buffer).
  virtual void DropTypeAhead() {}

  /// Called before every write and key read; a console that notices an
  /// interrupt there calls Break().
  virtual void CheckBreak() {}
  /// Empties the key buffer, leaves full-screen use, writes "^C" and a line
  /// end, then ends the program with exit code 255.
  [[noreturn]] void Break();

  // --- What the screen is told. All default to nothing.
  /// Every text written through Write, with its attribute, wherever it
  /// goes (told once per Write, before it is shown).
  virtual void Written(std::string_view /*text*/, std::uint8_t /*attr*/) {}
  /// Raw CP437 text for standard output, after UseStandardOutput.
  virtual void ShowStandardOutput(std::string_view bytes) = 0;
  /// Host text for standard output (WriteHostText after UseStandardOutput):
  /// `text` in UTF-8 with controls and invalid bytes made '?', `cells` the
  /// same as the screen would hold it. By default `cells` goes on as CP437.
  virtual void ShowHostStandardOutput(std::string_view /*text*/, std::string_view cells) {
    ShowStandardOutput(cells);
  }
  /// Raw CP437 text for standard error: questions and errors while standard
  /// output is redirected (see SetRedirection).
  virtual void ShowStandardError(std::string_view bytes) = 0;
  /// A character was put into cell (column, row) by Write; the cursor
  /// has not moved yet.
  virtual void ShowChar(int /*column*/, int /*row*/, std::uint8_t /*ch*/, std::uint8_t /*attr*/) {}
  /// A character of host text (WriteHostText), as UTF-8, was put into
  /// `width` cells from (column, row); width 0: it joins the character
  /// before it. The cursor has not moved yet.
  virtual void ShowGlyph(int /*column*/, int /*row*/, std::string_view /*glyph*/, int /*width*/,
                         std::uint8_t /*attr*/) {}
  /// The cursor went from the last column to column 1 of the next row.
  /// `scrolled`: the screen scrolled up by one row to make room.
  virtual void ShowWrap(bool /*scrolled*/) {}
  /// 13, 10, 8 as written (after the cursor moved); `scrolled` as above.
  virtual void ShowCarriageReturn() {}
  virtual void ShowLineFeed(bool /*scrolled*/) {}
  virtual void ShowBackspace() {}
  /// 7 written to the screen.
  virtual void ShowBell() {}
  /// The whole screen was blanked in this attribute, cursor at (1, 1).
  virtual void ShowClear(std::uint8_t /*attr*/) {}
  /// A cell changed through PutCell (the cursor stays).
  virtual void ShowCell(int /*column*/, int /*row*/) {}
  /// Full-screen use began or ended (the screen already holds what is to
  /// be shown: the full-screen cells or, at the end, the cells from before).
  virtual void ShowFullScreen(bool /*on*/) {}

  /// Standard output is not the screen (`redirected`): questions then go to
  /// the screen when `questionsOnScreen` (a terminal to ask on), else to
  /// standard error like the errors. Off at start.
  void SetRedirection(bool redirected, bool questionsOnScreen) {
    redirected_ = redirected;
    questionsOnScreen_ = questionsOnScreen;
  }

  /// True when text written now goes to the screen's cells (not to
  /// standard output or standard error).
  bool WritingToScreen() const { return RouteNow() == Route::Screen; }
  /// True when text written now goes to standard output and nothing but
  /// ShowStandardOutput looks at it (no wrapped rows are counted).
  bool WritingToStandardOutputOnly() const {
    return RouteNow() == Route::StandardOutput && !(stream_ == Stream::Output && countingRows_);
  }

  std::uint8_t CharAt(int column, int row) const { return chars_[Index(column, row)]; }
  std::uint8_t AttrAt(int column, int row) const { return attrs_[Index(column, row)]; }

 private:
  std::size_t Index(int column, int row) const {
    return static_cast<std::size_t>(row - 1) * static_cast<std::size_t>(columns_) +
           static_cast<std::size_t>(column - 1);
  }
  enum class Route : std::uint8_t { Screen, StandardOutput, StandardError };
  // The full-screen tools draw on the screen whatever else happens. With
  // standard output redirected, questions and errors stay out of it.
  Route RouteNow() const {
    if (fullScreen_) return Route::Screen;
    if (redirected_ && stream_ != Stream::Output)
      return stream_ == Stream::Question && questionsOnScreen_ ? Route::Screen : Route::StandardError;
    return stdout_ ? Route::StandardOutput : Route::Screen;
  }
  void CountWraps(std::string_view text);
  void Put(std::uint8_t ch);
  void PutGlyph(std::string_view glyph, std::uint8_t cell, int width);
  void Advance();  // the cursor one cell on, to the next row after the last column
  void Clear(std::uint8_t attr);
  bool NewRow();  // cursor one row down, scrolling at the bottom; true when scrolled

  int columns_, rows_;
  std::vector<std::uint8_t> chars_, attrs_;
  int x_ = 1, y_ = 1;
  std::uint8_t attribute_ = 7, normal_ = 7, mode_ = 3;
  bool stdout_ = false, fullScreen_ = false;
  bool breaking_ = false;
  bool redirected_ = false, questionsOnScreen_ = false;
  Stream stream_ = Stream::Output;
  int textColumn_ = 0;  // characters of output since its last line start
  std::uint64_t wrappedRows_ = 0;
  bool countingRows_ = true;  // off: output text is not looked at for wrapped rows
  int pendingScan_ = -1;  // second byte of an extended key not yet read

  // The screen from before full-screen use, given back when it ends.
  struct Saved {
    std::vector<std::uint8_t> chars, attrs;
    int x = 1, y = 1;
  } saved_;
};
