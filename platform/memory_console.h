// A console on a virtual screen of cells, for tests: exact characters and
// attributes, scripted keys, captured standard output.
//
// Scripted keys are keys the user presses when the program waits for one:
// GetKey takes them in order, but KeyWaiting does not see them, so a
// routine that first drops the keys typed ahead (a flush before a
// question) does not eat the answer. Keys queued with QueueTypeAhead are
// already waiting in the key buffer: KeyWaiting sees them and a flush drops
// them. When no key is left, GetKey acts as Ctrl-Break ("^C", a line end,
// ProgramExit{255}); so does the character 3 (Ctrl-C).
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "platform/screen_console.h"

class MemoryConsole : public ScreenConsole {
 public:
  /// The pitch recorded for a 7 written to the screen.
  static constexpr int kBellHertz = 800;

  /// A screen of `columns` x `rows` cells, all blank in attribute 7, cursor
  /// at (1, 1), video mode 3.
  explicit MemoryConsole(int columns = 80, int rows = 25);

  /// Queues keys as DOS codes: a character, or 0 followed by a scan code.
  void QueueKeys(std::string_view codes);
  void QueueKey(std::uint8_t code);
  void QueueExtended(std::uint8_t scanCode);
  /// Queues keys that are already waiting in the key buffer (typed ahead).
  void QueueTypeAhead(std::string_view codes);
  /// Keys still queued (codes, the 0 of an extended key counted).
  std::size_t KeysLeft() const;

  /// Text of a row (columns 1..n), trailing blanks kept.
  std::string RowText(int row) const;
  /// What reached standard output after UseStandardOutput, as CP437 bytes.
  const std::string& StandardOutput() const;
  /// Acts as if standard output were a pipe or a file, with a terminal to
  /// ask questions on (`terminal`) or none (questions go to standard error).
  void RedirectOutput(bool terminal) { SetRedirection(true, terminal); }
  /// What reached standard error, as CP437 bytes.
  const std::string& StandardError() const { return stderrText_; }
  /// Every character written through Write/WriteLine, in order, whether it
  /// went to the screen or to standard output: the "teletype" view.
  const std::string& Transcript() const;
  /// Per character of Transcript(), the attribute it was written in.
  const std::vector<std::uint8_t>& TranscriptAttributes() const;
  /// Tones made (hertz), in order; a 7 written to the screen adds kBellHertz.
  const std::vector<int>& Tones() const;
  /// Sum of all Pause calls in milliseconds (nothing really waits).
  long long PausedMilliseconds() const { return paused_; }
  int CursorStart() const;
  int CursorEnd() const;
  /// From now on acts as a console whose attributes no one sees, like
  /// plain text for a file: writers may then join texts of any attributes.
  void HideAttributes() { attributesHidden_ = true; }
  bool AttributesShown() const override { return !attributesHidden_; }
  /// Times Flush was called.
  int Flushes() const { return flushes_; }
  /// Every line given to WriteNotice, each ended by a line break.
  const std::string& Notices() const { return notices_; }

  // Console (the rest comes from ScreenConsole)
  void Tone(int hertz) override;
  void Pause(int milliseconds) override;
  void ToneOff() override;
  void SetCursorShape(int startLine, int endLine) override;
  void Flush() override;
  void WriteNotice(std::string_view line) override;

 protected:
  std::optional<Key> ReadKey() override;
  bool KeyReady() override;
  void DropTypeAhead() override;
  void Written(std::string_view text, std::uint8_t attr) override;
  void ShowStandardOutput(std::string_view bytes) override;
  void ShowStandardError(std::string_view bytes) override { stderrText_ += bytes; }
  void ShowBell() override;

 private:
  struct QueuedCode {
    std::uint8_t code;
    bool typeAhead;
  };
  void Queue(std::string_view codes, bool typeAhead);

  std::deque<QueuedCode> keys_;
  std::string stdoutText_, stderrText_, transcript_, notices_;
  std::vector<std::uint8_t> transcriptAttrs_;
  std::vector<int> tones_;
  int cursorStart_ = 6, cursorEnd_ = 7;
  long long paused_ = 0;
  int flushes_ = 0;
  bool attributesHidden_ = false;
};
