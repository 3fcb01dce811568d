// Screen text as plain text for a file or a pipe: every byte as its code
// page 437 glyph in UTF-8, a DOS line end (13 10) as one line feed, 7 and 8
// as they are. A 13 is held back until the next byte shows whether it ends
// a line.
#pragma once

#include <string>
#include <string_view>

class PlainText {
 public:
  /// Glyphs outside ASCII as their ASCII stand-ins (a terminal whose code
  /// set is not UTF-8) when `on`.
  void SetAsciiOnly(bool on) { asciiOnly_ = on; }
  /// Appends the plain form of `bytes` to `out`.
  void Append(std::string_view bytes, std::string& out);
  /// Appends host text (UTF-8, its controls already made '?') as it stands,
  /// after a 13 still held back.
  void AppendHost(std::string_view text, std::string& out);
  /// At the end of the text: appends a 13 still held back.
  void Finish(std::string& out);

 private:
  bool heldCr_ = false;
  bool asciiOnly_ = false;
};
