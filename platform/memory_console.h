// A console on a virtual screen of cells, for tests: exact characters and
// attributes, scripted keys, captured standard output.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "platform/console.h"

class MemoryConsole : public Console {
 public:
  /// A screen of `columns` x `rows` cells, all blank in attribute 7, cursor
  /// at (1, 1), video mode 3.
  explicit MemoryConsole(int columns = 80, int rows = 25);

  /// Queues keys as DOS codes: a character, or 0 followed by a scan code.
  void QueueKeys(std::string_view codes);
  void QueueKey(std::uint8_t code);
  void QueueExtended(std::uint8_t scanCode);
  /// Keys still queued.
  std::size_t KeysLeft() const;

  /// Text of a row (columns 1..n), trailing blanks kept.
  std::string RowText(int row) const;
  /// What reached standard output after UseStandardOutput, as CP437 bytes.
  const std::string& StandardOutput() const;
  /// Every character written through Write/WriteLine, in order, whether it
  /// went to the screen or to standard output: the "teletype" view.
  const std::string& Transcript() const;
  /// Per character of Transcript(), the attribute it was written in.
  const std::vector<std::uint8_t>& TranscriptAttributes() const;
  /// Tones made (hertz), in order.
  const std::vector<int>& Tones() const;
  int CursorStart() const;
  int CursorEnd() const;
  bool InFullScreen() const;

  // Console
  void Write(std::string_view text) override;
  void WriteLine(std::string_view text = {}) override;
  std::uint8_t CurrentAttribute() const override;
  void SetAttribute(std::uint8_t attribute) override;
  void SetForeground(std::uint8_t colour) override;
  void SetBackground(std::uint8_t colour) override;
  void Highlight() override;
  void RestoreNormal() override;
  std::uint8_t NormalAttribute() const override;
  void ClearScreen() override;
  void MoveCursor(int column, int row) override;
  int CursorX() const override;
  int CursorY() const override;
  std::uint8_t GetKey() override;  // an empty queue acts as Ctrl-Break
  bool KeyWaiting() override;
  void Tone(int hertz) override;
  void Pause(int milliseconds) override;
  void ToneOff() override;
  void SetCursorShape(int startLine, int endLine) override;
  void SetVideoMode(std::uint8_t mode) override;
  std::uint8_t VideoMode() const override;
  int Columns() const override;
  int RowsMinus1() const override;
  void UseStandardOutput() override;
  bool UsingStandardOutput() const override;
  void SetDirectWrite(bool on) override;
  void BeginFullScreen() override;
  void PutCell(int column, int row, std::uint8_t ch, std::uint8_t attribute) override;
  std::uint8_t CellChar(int column, int row) const override;
  std::uint8_t CellAttr(int column, int row) const override;
  void Flush() override;

 private:
  void Put(std::uint8_t ch);
  void Scroll();
  int columns_, rows_;
  std::vector<std::uint8_t> chars_, attrs_;
  int x_ = 1, y_ = 1;
  std::uint8_t attribute_ = 7, normal_ = 7, mode_ = 3;
  bool stdout_ = false, fullScreen_ = false;
  int cursorStart_ = 6, cursorEnd_ = 7;
  std::deque<std::uint8_t> keys_;
  std::string stdoutText_, transcript_;
  std::vector<std::uint8_t> transcriptAttrs_;
  std::vector<int> tones_;
};
