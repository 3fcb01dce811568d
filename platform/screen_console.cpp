#include "platform/screen_console.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string>

#include "platform/cp437.h"
#include "platform/dos.h"
#include "platform/textwidth.h"

namespace {
constexpr std::uint8_t kBlank = ' ';
}

ScreenConsole::ScreenConsole(int columns, int rows)
    : columns_(std::clamp(columns, 1, 255)), rows_(std::clamp(rows, 1, 255)) {
  std::size_t cells = static_cast<std::size_t>(columns_) * static_cast<std::size_t>(rows_);
  chars_.assign(cells, kBlank);
  attrs_.assign(cells, 7);
}

void ScreenConsole::Write(std::string_view text) {
  CheckBreak();
  if (text.empty()) return;
  Written(text, attribute_);
  switch (RouteNow()) {
    case Route::Screen:
      if (stream_ == Stream::Output && countingRows_) CountWraps(text);
      for (char c : text) Put(static_cast<std::uint8_t>(c));
      return;
    case Route::StandardOutput:
      if (stream_ == Stream::Output && countingRows_) CountWraps(text);
      ShowStandardOutput(text);
      return;
    case Route::StandardError:
      ShowStandardError(text);
      return;
  }
}

namespace {

// Whether a byte moves the count of text columns other than by one: 13
// returns to the line start, 8 steps back, 10 and 7 take no column.
constexpr bool MovesColumnOtherwise(std::uint8_t b) {
  return b < 14 && ((1u << b) & ((1u << 7) | (1u << 8) | (1u << 10) | (1u << 13))) != 0;
}

// The high bit of every one of the 8 bytes at `p` that is below 14 (7, 8,
// 10 and 13 are); a borrow may also mark a byte after a marked one, never
// one before, so the lowest mark is exact.
std::uint64_t Below14Marks(const char* p) {
  constexpr std::uint64_t kOnes = 0x0101010101010101u, kHigh = 0x8080808080808080u;
  std::uint64_t w;
  std::memcpy(&w, p, sizeof w);
  return (w - 14 * kOnes) & ~w & kHigh;
}

// How many bytes from `at` take one column each, looked at 8 at a time: a
// group with a byte below 14 goes on from that byte (the lowest mark is
// the first byte in memory order on a little-endian machine), the last
// bytes one by one.
std::size_t ColumnRun(std::string_view text, std::size_t at) {
  const std::size_t size = text.size();
  std::size_t n = at;
  if constexpr (std::endian::native == std::endian::little) {
    while (n + 8 <= size) {
      const std::uint64_t marks = Below14Marks(text.data() + n);
      if (marks == 0) {
        n += 8;
        continue;
      }
      n += static_cast<std::size_t>(std::countr_zero(marks)) >> 3;
      if (MovesColumnOtherwise(static_cast<std::uint8_t>(text[n]))) return n - at;
      ++n;  // a control that takes a column like any other character
    }
  }
  while (n < size && !MovesColumnOtherwise(static_cast<std::uint8_t>(text[n]))) ++n;
  return n - at;
}

}  // namespace

// A character that would stand past the last column starts another screen
// row. A line exactly as wide as the screen takes one row: the wrap that
// follows its last character is not counted unless more text follows.
// A run of characters that each take a column is counted at once.
void ScreenConsole::CountWraps(std::string_view text) {
  const auto width = static_cast<std::uint64_t>(columns_);
  std::size_t i = 0;
  while (i < text.size()) {
    std::uint64_t run = ColumnRun(text, i);
    i += run;
    if (run > 0) {
      auto column = static_cast<std::uint64_t>(textColumn_ < 0 ? 0 : textColumn_);
      if (column >= width) {
        // The first character starts a row (also from a column past the
        // last, as after the screen became narrower).
        ++wrappedRows_;
        column = 1;
        --run;
      }
      if (run > 0) {
        // Characters at columns column+1 .. column+run; every one that
        // would stand past the last column starts a row.
        const std::uint64_t last = column + run;
        wrappedRows_ += (last - 1) / width;
        column = (last - 1) % width + 1;
      }
      textColumn_ = static_cast<int>(column);
    }
    if (i == text.size()) break;
    switch (text[i++]) {
      case '\r': textColumn_ = 0; break;
      case '\b': if (textColumn_ > 0) --textColumn_; break;
      default: break;  // 10 and 7
    }
  }
}

void ScreenConsole::WriteHostText(std::string_view text) {
  CheckBreak();
  if (text.empty()) return;
  struct Glyph {
    std::string_view bytes;
    std::uint8_t cell;
    int width;
  };
  std::vector<Glyph> glyphs;
  std::string cells, shown;  // what the screen holds, what a terminal gets
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t from = at;
    const char32_t cp = NextUtf8(text, at);
    Glyph g{text.substr(from, at - from), '?', 1};
    if (cp == kInvalidUtf8 || IsTerminalControl(cp)) {
      g.bytes = "?";
    } else {
      g.width = columns_ < 2 ? std::min(TerminalCells(cp), 1) : TerminalCells(cp);
      if (cp < 0x80) {
        g.cell = static_cast<std::uint8_t>(cp);
      } else if (const std::uint8_t b = Cp437HighByteOf(cp)) {
        g.cell = b;
      }
    }
    cells.append(static_cast<std::size_t>(g.width), static_cast<char>(g.cell));
    shown += g.bytes;
    glyphs.push_back(g);
  }
  Written(cells, attribute_);
  const Route route = RouteNow();
  if (stream_ == Stream::Output && countingRows_ && route != Route::StandardError) CountWraps(cells);
  switch (route) {
    case Route::StandardOutput:
      ShowHostStandardOutput(shown, cells);
      return;
    case Route::StandardError:
      ShowStandardError(cells);
      return;
    case Route::Screen:
      for (const Glyph& g : glyphs) PutGlyph(g.bytes, g.cell, g.width);
      return;
  }
}

void ScreenConsole::PutGlyph(std::string_view glyph, std::uint8_t cell, int width) {
  if (width == 0) {
    ShowGlyph(x_, y_, glyph, 0, attribute_);
    return;
  }
  if (width == 2 && x_ == columns_) Put(' ');  // a wide character does not start in the last column
  for (int k = 0; k < width; ++k) {
    const std::size_t i = Index(x_ + k, y_);
    chars_[i] = cell;
    attrs_[i] = attribute_;
  }
  ShowGlyph(x_, y_, glyph, width, attribute_);
  for (int k = 0; k < width; ++k) Advance();
}

// The text and its line end as one write where they fit a small buffer:
// the same characters in the same attribute as two writes, for half the
// work per line.
void ScreenConsole::WriteLine(std::string_view text) {
  constexpr std::size_t kRoom = 256;
  if (text.size() > kRoom - 2) {
    Write(text);
    Write("\r\n");
    return;
  }
  char line[kRoom];
  if (!text.empty()) std::memcpy(line, text.data(), text.size());
  line[text.size()] = '\r';
  line[text.size() + 1] = '\n';
  Write(std::string_view(line, text.size() + 2));
}

void ScreenConsole::Put(std::uint8_t ch) {
  switch (ch) {
    case 7:
      ShowBell();
      return;
    case 8:
      if (x_ > 1) --x_;
      ShowBackspace();
      return;
    case 10:
      ShowLineFeed(NewRow());
      return;
    case 13:
      x_ = 1;
      ShowCarriageReturn();
      return;
    default:
      break;
  }
  std::size_t i = Index(x_, y_);
  chars_[i] = ch;
  attrs_[i] = attribute_;
  ShowChar(x_, y_, ch, attribute_);
  Advance();
}

void ScreenConsole::Advance() {
  if (x_ < columns_) {
    ++x_;
  } else {
    x_ = 1;
    ShowWrap(NewRow());
  }
}

bool ScreenConsole::NewRow() {
  if (y_ < rows_) {
    ++y_;
    return false;
  }
  std::size_t row = static_cast<std::size_t>(columns_);
  std::size_t keep = chars_.size() - row;
  std::memmove(chars_.data(), chars_.data() + row, keep);
  std::memmove(attrs_.data(), attrs_.data() + row, keep);
  std::fill(chars_.begin() + static_cast<std::ptrdiff_t>(keep), chars_.end(), kBlank);
  std::fill(attrs_.begin() + static_cast<std::ptrdiff_t>(keep), attrs_.end(), attribute_);
  return true;
}

void ScreenConsole::SetForeground(std::uint8_t colour) {
  attribute_ = static_cast<std::uint8_t>((attribute_ & 0xF0) | (colour & 0x0F));
}

void ScreenConsole::SetBackground(std::uint8_t colour) {
  attribute_ = static_cast<std::uint8_t>((attribute_ & 0x8F) | ((colour & 0x07) << 4));
}

void ScreenConsole::Highlight() { attribute_ = static_cast<std::uint8_t>(attribute_ | 0x08); }

void ScreenConsole::RestoreNormal() { attribute_ = normal_; }

void ScreenConsole::Clear(std::uint8_t attr) {
  std::fill(chars_.begin(), chars_.end(), kBlank);
  std::fill(attrs_.begin(), attrs_.end(), attr);
  x_ = 1;
  y_ = 1;
  if (!stdout_ || fullScreen_) ShowClear(attr);
}

void ScreenConsole::ClearScreen() { Clear(attribute_); }

void ScreenConsole::MoveCursor(int column, int row) {
  if (column < 1 || column > columns_ || row < 1 || row > rows_) return;
  x_ = column;
  y_ = row;
}

void ScreenConsole::SetVideoMode(std::uint8_t mode) {
  mode_ = mode;
  Clear(7);
}

void ScreenConsole::UseStandardOutput() { stdout_ = true; }

void ScreenConsole::BeginFullScreen() {
  if (fullScreen_) return;
  saved_ = Saved{chars_, attrs_, x_, y_};
  fullScreen_ = true;
  ShowFullScreen(true);
}

void ScreenConsole::EndFullScreen() {
  if (!fullScreen_) return;
  chars_ = std::move(saved_.chars);
  attrs_ = std::move(saved_.attrs);
  x_ = saved_.x;
  y_ = saved_.y;
  saved_ = Saved{};
  fullScreen_ = false;
  ShowFullScreen(false);
}

// Screen memory is one run of cells: a column past the right edge lands on
// the rows below, and only the end of the screen stops a write.
void ScreenConsole::PutCell(int column, int row, std::uint8_t ch, std::uint8_t attribute) {
  if (column < 1 || row < 1) return;
  std::size_t i = Index(column, row);
  if (i >= chars_.size()) return;
  chars_[i] = ch;
  attrs_[i] = attribute;
  auto width = static_cast<std::size_t>(columns_);
  ShowCell(static_cast<int>(i % width) + 1, static_cast<int>(i / width) + 1);
}

std::uint8_t ScreenConsole::CellChar(int column, int row) const {
  if (column < 1 || row < 1) return 0;
  std::size_t i = Index(column, row);
  return i < chars_.size() ? chars_[i] : 0;
}

std::uint8_t ScreenConsole::CellAttr(int column, int row) const {
  if (column < 1 || row < 1) return 0;
  std::size_t i = Index(column, row);
  return i < attrs_.size() ? attrs_[i] : 0;
}

std::uint8_t ScreenConsole::GetKey() {
  CheckBreak();
  if (pendingScan_ >= 0) {
    auto scan = static_cast<std::uint8_t>(pendingScan_);
    pendingScan_ = -1;
    return scan;
  }
  std::optional<Key> key = ReadKey();
  if (!key) Break();
  if (key->extended) {
    pendingScan_ = key->code;
    return 0;
  }
  if (key->code == 3) Break();
  return key->code;
}

bool ScreenConsole::KeyWaiting() {
  CheckBreak();
  return pendingScan_ >= 0 || KeyReady();
}

void ScreenConsole::Break() {
  if (!breaking_) {
    breaking_ = true;
    pendingScan_ = -1;
    DropTypeAhead();
    EndFullScreen();  // the "^C" belongs on the user's screen, which stays
    stream_ = Stream::Question;  // where the user sees it, not in redirected output
    Write("^C\r\n");
  }
  throw ProgramExit{255};
}
