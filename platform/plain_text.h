// Screen text as plain text for a file or a pipe: every byte as its code
// page 437 glyph in UTF-8, a DOS line end (13 10) as one line feed, 7 and 8
// as they are. A 13 is held back until the next byte shows whether it ends
// a line.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

class PlainText {
 public:
  /// Glyphs outside ASCII as their ASCII stand-ins (a terminal whose code
  /// set is not UTF-8) when `on`.
  void SetAsciiOnly(bool on) {
    asciiOnly_ = on;
    decideAsciiOnly_ = nullptr;
  }
  /// The same, decided by `asciiOnly` when the first glyph outside ASCII is
  /// written (it is called at most once, and not at all for ASCII text).
  void DecideAsciiOnly(std::function<bool()> asciiOnly) { decideAsciiOnly_ = std::move(asciiOnly); }
  /// The most bytes Append writes for `n` bytes: 3 for a glyph, one for a
  /// 13 held back from before, and 16 for a group of bytes stored whole
  /// (only the bytes that belong to the text count).
  static constexpr std::size_t RoomFor(std::size_t n) { return 3 * n + 1 + 16; }

  /// Appends the plain form of `bytes` to `out`.
  void Append(std::string_view bytes, std::string& out);
  /// Writes the plain form of `bytes` from `to`, which has room for
  /// RoomFor(bytes.size()) bytes; returns the end of what was written.
  char* Append(std::string_view bytes, char* to);
  /// The same for `bytes` whose line ends are a 10 alone: the plain form
  /// of the text with every 10 in it as 13 10. Lines of printable ASCII
  /// are that form already and are copied as they stand; `printable` says
  /// that they are, known to the writer (not looked at again).
  char* AppendLines(std::string_view bytes, char* to, bool printable);
  /// Appends host text (UTF-8, its controls already made '?') as it stands,
  /// after a 13 still held back.
  void AppendHost(std::string_view text, std::string& out);
  /// At the end of the text: appends a 13 still held back.
  void Finish(std::string& out);
  /// The same at `to`, which has room for a byte; returns the end.
  char* Finish(char* to);

 private:
  bool AsciiOnly();

  bool heldCr_ = false;
  bool asciiOnly_ = false;
  std::function<bool()> decideAsciiOnly_;  // set: asciiOnly_ not yet decided
};
