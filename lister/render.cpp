// The listing renderer: grids of one to nine columns, bare and full-path
// lists, the summary-only walk, and the member columns of archive listings.
#include "lister/render.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "lister/descriptions.h"
#include "lister/paging.h"
#include "lister/scan.h"
#include "lister/textout.h"
#include "platform/cp437.h"
#include "platform/shortnames.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr char kBar = '\xB3';  // vertical line of the DOS character set
constexpr char kMonths[] = "JanFebMarAprMayJunJulAugSepOctNovDec";

// Views into the entry's name.
struct NameParts {
  std::string_view name;  // at most 8 characters
  std::string_view ext;   // at most 3
};

// Name part: before the first '.', or the whole name when it has none or
// begins with one; at most 8 characters. Extension part: up to three
// characters after that '.'.
NameParts SplitName(const ShortString<12>& name) {
  const std::string_view full = name.view();
  const std::size_t dot = shortnames::FirstDot(name);
  const char* const data = full.data();
  if (dot == 0 || dot >= full.size()) return {{data, std::min<std::size_t>(full.size(), 8)}, {}};
  return {{data, std::min<std::size_t>(dot, 8)}, {data + dot + 1, std::min<std::size_t>(full.size() - dot - 1, 3)}};
}

// What every byte of a name shows as in a listing: a control character as
// '?', and in the lower-case table capitals as small letters first.
class ShownBytes {
 public:
  ShownBytes() {
    for (int b = 0; b < 256; ++b) {
      const auto c = static_cast<char>(b);
      plain_[static_cast<std::size_t>(b)] = Shown(c);
      lower_[static_cast<std::size_t>(b)] = Shown(Cp437Lower(c));
    }
  }
  const char* Table(bool lower) const { return lower ? lower_.data() : plain_.data(); }

 private:
  static char Shown(char c) {
    const auto u = static_cast<unsigned char>(c);
    return u < 32 || u == 127 ? '?' : c;
  }
  std::array<char, 256> plain_{}, lower_{};
};

// The same for every listing: made once, never changed.
const ShownBytes& TheShownBytes() {
  static const ShownBytes kShown;
  return kShown;
}

bool IsDirectory(const FileEntry& e) { return (e.attr & attr::Directory) != 0; }

bool Taken(const ListingState& state, const FileEntry& e) {
  switch (state.pass) {
    case 1: return IsDirectory(e);
    case 2: return !IsDirectory(e);
    default: return true;
  }
}

// The colour table as a small hash of extensions: every cell looks its
// extension up here instead of running through the table's 60 entries.
// The first entry that fits wins, as it would in a walk of the table: an
// entry fits an extension of its own length and letters, and an entry "ME"
// also fits the names READ and README whatever their extension.
class ExtensionColours {
 public:
  explicit ExtensionColours(const ColorBlock& block) : norm_(block.norm) {
    std::size_t n = 0;
    for (const ExtColor& entry : block.entries) {
      const std::size_t length = entry.length > 3 ? 3 : entry.length;
      const std::uint32_t key = Key(entry.ext, length);
      if (length == 2 && entry.ext[0] == 'M' && entry.ext[1] == 'E' && meEntry_ < 0)
        meEntry_ = static_cast<int>(n);
      std::size_t slot = Slot(key);
      while (used_[slot] && keys_[slot] != key) slot = (slot + 1) % kSlots;
      if (!used_[slot]) {
        used_[slot] = true;
        keys_[slot] = key;
        entry_[slot] = static_cast<std::uint8_t>(n);
        colour_[slot] = entry.color;
      }
      ++n;
    }
    if (meEntry_ >= 0) meColour_ = block.entries[meEntry_].color;
  }

  std::uint8_t Of(const NameParts& parts) const {
    const std::uint32_t key = Key(parts.ext.data(), parts.ext.size());
    std::size_t slot = Slot(key);
    while (used_[slot] && keys_[slot] != key) slot = (slot + 1) % kSlots;
    const int found = used_[slot] ? entry_[slot] : kNone;
    if (meEntry_ >= 0 && meEntry_ < found && (parts.name == "READ" || parts.name == "README"))
      return meColour_;
    return found != kNone ? colour_[slot] : norm_;
  }

 private:
  static constexpr std::size_t kSlots = 128;  // over twice the table's 60 entries
  static constexpr int kNone = 1000;

  // Length (at most 3) and letters in one number.
  static std::uint32_t Key(const char* ext, std::size_t length) {
    const auto letter = [ext](std::size_t i) { return std::uint32_t{static_cast<unsigned char>(ext[i])}; };
    std::uint32_t key = static_cast<std::uint32_t>(length) << 24;
    switch (length) {
      case 3: key |= letter(2) << 16; [[fallthrough]];
      case 2: key |= letter(1) << 8; [[fallthrough]];
      case 1: key |= letter(0); break;
      default: break;
    }
    return key;
  }
  static std::size_t Slot(std::uint32_t key) { return (key * 0x9E3779B1u) >> 25; }

  std::array<std::uint32_t, kSlots> keys_{};
  std::array<std::uint8_t, kSlots> entry_{};
  std::array<std::uint8_t, kSlots> colour_{};
  std::array<bool, kSlots> used_{};
  std::uint8_t norm_;
  int meEntry_ = -1;
  std::uint8_t meColour_ = 0;
};

}  // namespace

struct RenderTables {
  explicit RenderTables(const ColorBlock& colourBlock) : block(&colourBlock), colours(colourBlock) {}
  const ColorBlock* block;  // what they were worked out from
  ExtensionColours colours;
};

namespace {

// The attribute a cell starts in, decided before anything of it is written.
std::uint8_t CellColour(const Lister& lister, const ExtensionColours& colours, const FileEntry& e,
                        const NameParts& parts) {
  const bool members = lister.state.archiveMode;
  if (lister.settings.mono) {
    std::uint8_t colour = 7;
    if (parts.ext == "COM" || parts.ext == "EXE") colour = 15;
    if (IsDirectory(e) && !members) colour = 0x70;
    return colour;
  }
  const ColorBlock& block = *lister.colors;
  std::uint8_t colour = colours.Of(parts);
  if (!members) {
    const bool hidden = (e.attr & attr::Hidden) != 0;
    if (hidden) colour = block.hidd;
    if (IsDirectory(e)) colour = hidden ? static_cast<std::uint8_t>(block.hidd + 0x70) : block.dirs;
  }
  return colour;
}

// Text is built in one buffer per cell part (or line) and written with one
// call per colour: these append to it without temporaries. The buffer has
// fixed room, more than the longest line the renderer builds (a folder of
// 255 characters and a name of 12): appending never allocates. The batch
// below gathers lines in one until its room runs short, so the room is
// also how much text goes to the console per write where the colour does
// not change (a plain listing): many lines per write.
class LineText {
 public:
  void clear() { size_ = 0; }
  bool empty() const { return size_ == 0; }
  std::size_t size() const { return size_; }
  std::string_view view() const { return {data_, size_}; }
  operator std::string_view() const { return view(); }  // NOLINT: written as it stands

  LineText& operator+=(char c) {
    if (size_ < kRoom) data_[size_++] = c;
    return *this;
  }
  LineText& operator+=(std::string_view text) { return append(text); }
  LineText& append(std::string_view text) {
    const std::size_t n = std::min(text.size(), kRoom - size_);
    std::memcpy(data_ + size_, text.data(), n);
    size_ += n;
    return *this;
  }
  LineText& append(std::size_t count, char c) {
    const std::size_t n = std::min(count, kRoom - size_);
    std::memset(data_ + size_, c, n);
    size_ += n;
    return *this;
  }
  /// Appends the first `n` (at most N) characters at `text`, which holds
  /// at least N. All N are copied when they fit (a copy of a size known
  /// here costs less); only `n` count.
  template <std::size_t N>
  void AppendFixed(const char* text, std::size_t n) {
    if (kRoom - size_ >= N) {
      std::memcpy(data_ + size_, text, N);
      size_ += n < N ? n : N;
    } else {
      append(std::string_view(text, n < N ? n : N));
    }
  }
  template <std::size_t N>
  void AppendPrefix(const char (&text)[N], std::size_t n) {
    AppendFixed<N>(text, n);
  }
  /// Where `n` more characters can be written, or nullptr when they
  /// would not fit; Grow then counts those written.
  char* Room(std::size_t n) { return kRoom - size_ >= n ? data_ + size_ : nullptr; }
  void Grow(std::size_t n) { size_ += n; }
  char* data() { return data_; }
  /// Where the text ends, to write on from there with a cursor; EndAt then
  /// moves the end to where the cursor stands. The writer makes sure of
  /// the room itself (as with the batch's text, which leaves a piece).
  char* End() { return data_ + size_; }
  void EndAt(const char* end) { size_ = static_cast<std::size_t>(end - data_); }

  static constexpr std::size_t kRoom = 4096;

 private:
  char data_[kRoom];
  std::size_t size_ = 0;
};

// Text for the console gathered while its attribute stays the same and
// written with one call when the attribute changes, when the text would no
// longer fit, and before anything else writes or looks at what was written
// (Flush): the console gets the same characters in the same attributes as
// from a write per piece, for a fraction of the calls.
class Batch {
 public:
  explicit Batch(Console& con)
      : con_(con), joinAttributes_(!con.AttributesShown()), lineFeeds_(joinAttributes_ && con.TakesLines()) {}

  void Add(std::string_view text) {
    ascii_ = false;  // whatever it holds
    if (joinAttributes_) {
      if (text_.size() + text.size() > LineText::kRoom) Flush();
      if (text.size() > LineText::kRoom)
        con_.Write(text);
      else
        text_.append(text);
      return;
    }
    const std::uint8_t attr = con_.CurrentAttribute();
    if (!text_.empty() && (!Joins(attr) || text_.size() + text.size() > LineText::kRoom)) Flush();
    if (text.size() > LineText::kRoom) {
      con_.Write(text);
      return;
    }
    attr_ = attr;
    text_.append(text);
  }
  // (Two characters: far less than a piece.)
  void AddLineEnd() { AsciiText().AppendFixed<2>(lineEnd_, lineEndSize_); }
  /// A line end at `to`, in the gathered text's room; returns its end.
  char* PutLineEnd(char* to) const {
    std::memcpy(to, lineEnd_, 2);
    return to + lineEndSize_;
  }

  /// The gathered text, to append up to kPiece characters to in the
  /// console's current attribute.
  static constexpr std::size_t kPiece = 256;
  LineText& Text() {
    ascii_ = false;  // whatever is appended
    return AsciiText();
  }
  /// The same for a writer that appends printable ASCII only (32 to 126),
  /// or tells NotAscii. (Line ends go through AddLineEnd or PutLineEnd.)
  LineText& AsciiText() {
    if (joinAttributes_) {
      if (LineText::kRoom - text_.size() < kPiece) [[unlikely]] Flush();
      return text_;
    }
    return TextInAttribute();
  }

  // Writes what is gathered in the attribute it was gathered in; the
  // console's attribute stays what it is now. Where the console shows no
  // attributes the text goes in whatever attribute is current, which no
  // one sees: the attributes are not even followed then. (Kept out of line:
  // it runs once per several cells, the callers once per cell.)
  [[gnu::noinline]] void Flush() {
    if (text_.empty()) return;
    if (joinAttributes_) {
      if (lineFeeds_)
        con_.WriteLines(text_, ascii_);
      else
        con_.Write(text_);
      Clear();
      return;
    }
    const std::uint8_t now = con_.CurrentAttribute();
    if (now != attr_) con_.SetAttribute(attr_);
    con_.Write(text_);
    if (now != attr_) con_.SetAttribute(now);
    Clear();
  }
  /// What was appended through AsciiText may hold other bytes (as a name
  /// outside ASCII).
  void NotAscii() { ascii_ = false; }

 private:
  void Clear() {
    text_.clear();
    ascii_ = true;
  }

  // Text() where attributes show: the gathered text is written first when
  // the attribute changed.
  LineText& TextInAttribute() {
    const std::uint8_t attr = con_.CurrentAttribute();
    if (!text_.empty() && (!Joins(attr) || LineText::kRoom - text_.size() < kPiece)) Flush();
    attr_ = attr;
    return text_;
  }

  // Text in `attr` may join the gathered text: same attribute, or the
  // console shows none.
  bool Joins(std::uint8_t attr) const { return attr == attr_ || joinAttributes_; }

  Console& con_;
  bool joinAttributes_;  // the console shows no attributes: texts of any join
  // Lines end with a 10 alone and go out through WriteLines, where the
  // console shows no attributes and takes lines so for less. (Every 10 in
  // the text is a line end: what comes from files has its controls made
  // '?' before it gets here.)
  bool lineFeeds_;
  const char* lineEnd_ = lineFeeds_ ? "\n" : "\r\n";
  std::size_t lineEndSize_ = lineFeeds_ ? 1 : 2;
  // All of the gathered text is known to be printable ASCII and line
  // ends: with line feeds for line ends it is its own plain text.
  bool ascii_ = true;
  LineText text_;
  std::uint8_t attr_ = 0;
};

// ThousandsText into `out`, filled from its end; returns how many
// characters it took (they end at out + kThousandsRoom).
constexpr std::size_t kThousandsRoom = 32;
std::size_t ThousandsTail(std::int64_t value, char* out) {
  const bool negative = value < 0;
  std::uint64_t magnitude = negative ? ~static_cast<std::uint64_t>(value) + 1 : static_cast<std::uint64_t>(value);
  char* const end = out + kThousandsRoom;
  char* p = end;
  // Groups of three digits with their comma, from the last, then the
  // first group's one to three digits.
  while (magnitude >= 1000) {
    const auto group = static_cast<unsigned>(magnitude % 1000);
    magnitude /= 1000;
    p -= 4;
    p[0] = ',';
    p[1] = static_cast<char>('0' + group / 100);
    std::memcpy(p + 2, &kDigitPairs[2 * (group % 100)], 2);
  }
  p = DigitsBefore(p, magnitude);
  if (negative) *--p = '-';
  return static_cast<std::size_t>(end - p);
}

std::size_t ThousandsChars(std::int64_t value, char* out) {
  char text[kThousandsRoom];
  const std::size_t n = ThousandsTail(value, text);
  std::memcpy(out, text + kThousandsRoom - n, n);
  return n;
}

// Exactly 8 lower-case hexadecimal digits at `to`.
constexpr std::array<char, 512> kHexPairs = [] {
  constexpr char kDigits[] = "0123456789abcdef";
  std::array<char, 512> pairs{};
  for (std::size_t b = 0; b < 256; ++b) {
    pairs[2 * b] = kDigits[b >> 4];
    pairs[2 * b + 1] = kDigits[b & 0xF];
  }
  return pairs;
}();

void PutHex(char* to, std::uint32_t value) {
  const auto pair = [value](int byte) { return &kHexPairs[2 * ((value >> (8 * byte)) & 0xFF)]; };
  std::memcpy(to, pair(3), 2);
  std::memcpy(to + 2, pair(2), 2);
  std::memcpy(to + 4, pair(1), 2);
  std::memcpy(to + 6, pair(0), 2);
}

// The smallest value too wide for a field of n digits: 10 to the n (none
// fits a field of none).
constexpr std::array<std::uint64_t, 20> kTooWide = [] {
  std::array<std::uint64_t, 20> limits{};
  std::uint64_t power = 10;
  for (std::size_t n = 1; n < limits.size(); ++n, power *= 10) limits[n] = power;
  return limits;
}();

// The n characters of `text` at `to`, right-aligned with blanks in
// `width`; a wider text is never cut. Returns the end of the field.
char* PutRight(char* to, const char* text, std::size_t n, std::size_t width) {
  if (n < width) {
    std::memset(to, ' ', width - n);
    to += width - n;
  }
  std::memcpy(to, text, n);
  return to + n;
}

// PutNumber for every case: negative, or wider than the field.
[[gnu::noinline]] char* PutAnyNumber(char* to, std::int64_t value, std::size_t width) {
  char digits[24];
  const auto n = static_cast<std::size_t>(std::to_chars(digits, digits + sizeof digits, value).ptr - digits);
  return PutRight(to, digits, n, width);
}

// The digits of the largest value, and room enough for PutNumber.
constexpr std::size_t kMostDigits = 20;
constexpr std::size_t kNumberRoom = 2 * kMostDigits;

// Decimal, right-aligned with blanks in `width` (up to 20), at `to`, which
// has room for kNumberRoom characters; a wider number is never cut.
// Returns the end of the field.
char* PutNumber(char* to, std::int64_t value, std::size_t width) {
  const auto v = static_cast<std::uint64_t>(value);
  // The usual case: the digits fit the field and end at its end, written
  // two at a time over blanks.
  if (value >= 0 && (width == kMostDigits || v < kTooWide[width])) [[likely]] {
    std::memset(to, ' ', kMostDigits);
    DigitsBefore(to + width, v);
    return to + width;
  }
  return PutAnyNumber(to, value, width);
}

void PutTwoDigits(char* to, unsigned value) { std::memcpy(to, &kDigitPairs[2 * (value % 100)], 2); }

// The high bit of each of the 8 bytes of `w` below 32 or of 127, the
// bytes AppendPrintable shows as '?'. A borrow may also mark a byte after
// a marked one, never one before: the lowest mark is exact.
constexpr std::uint64_t ControlByteMarks(std::uint64_t w) {
  constexpr std::uint64_t kOnes = 0x0101010101010101u, kHigh = 0x8080808080808080u;
  const std::uint64_t del = w ^ (127 * kOnes);  // a byte of 127 as 0
  return (((w - 32 * kOnes) & ~w) | ((del - kOnes) & ~del)) & kHigh;
}

// Control characters from names and comments become '?'.
void AppendPrintable(LineText& out, std::string_view text) {
  std::size_t i = out.size();
  out.append(text);
  char* const data = out.data();
  // Groups of 8 without a control character are passed over whole.
  for (; i + 8 <= out.size(); i += 8) {
    std::uint64_t w;
    std::memcpy(&w, data + i, sizeof w);
    if (ControlByteMarks(w) != 0) break;
  }
  for (; i < out.size(); ++i) {
    const auto u = static_cast<unsigned char>(data[i]);
    if (u < 32 || u == 127) data[i] = '?';
  }
}

// The same for a short string at `to`, which has room for its whole fixed
// room in words of 8: that room copied at once and looked at 8 bytes at a
// time, the bytes past its end left out. Returns the end of the string.
template <std::size_t N>
char* PutPrintable(char* to, const ShortString<N>& text, bool* ascii = nullptr) {
  constexpr std::uint64_t kHigh = 0x8080808080808080u;
  std::memcpy(to, text.data(), N);
  const std::size_t n = text.size();
  for (std::size_t i = 0; i < n; i += 8) {
    std::uint64_t w;
    std::memcpy(&w, to + i, sizeof w);
    // Marks are exact up to the first byte they mark; the bytes are then
    // looked at one by one, and only those in the string. (Bytes from 128
    // on are looked at there too, for `ascii`.)
    if ((ControlByteMarks(w) | (w & kHigh)) == 0) continue;
    for (std::size_t k = i; k < n && k < i + 8; ++k) {
      const auto u = static_cast<unsigned char>(to[k]);
      if (u < 32 || u == 127) to[k] = '?';
      if (u >= 128 && ascii != nullptr) *ascii = false;
    }
  }
  return to + n;
}

template <std::size_t N>
void AppendPrintable(LineText& out, const ShortString<N>& text) {
  char* const to = out.Room(8 * ((N + 7) / 8));
  if (to == nullptr) {
    AppendPrintable(out, text.view());
    return;
  }
  out.Grow(static_cast<std::size_t>(PutPrintable(to, text) - to));
}

// Letters r, s, h, a for the read-only, system, hidden and archive bits,
// at `to`; returns their end.
char* PutAttributeLetters(char* to, std::uint8_t a) {
  to[0] = (a & attr::ReadOnly) ? 'r' : '.';
  to[1] = (a & attr::System) ? 's' : '.';
  to[2] = (a & attr::Hidden) ? 'h' : '.';
  to[3] = (a & attr::Archive) ? 'a' : '.';
  return to + 4;
}

// A member's ratio for the attribute column: whole percent in 3, '%', the
// whole cut to 4 characters.
void AppendRatioCell(LineText& out, double ratio) {
  char text[kFixedRoom + 3];
  std::memset(text, ' ', 3);
  const std::size_t n = FixedChars(std::round(ratio), 0, text + 3);
  // Right-aligned in 3 (never cut), then '%', the whole cut to 4.
  const char* from = n < 3 ? text + n : text + 3;
  const std::size_t width = n < 3 ? 3 : n;
  if (width >= 4) {
    out.append(std::string_view(from, 4));
  } else {
    out.append(std::string_view(from, width));
    out += '%';
  }
}

// Size in units of 1024, rounded up; never overflows, 0 for a negative size.
std::int64_t KiloUnits(std::int64_t size) {
  if (size <= 0) return 0;
  return (size >> 10) + ((size & 1023) != 0 ? 1 : 0);
}

// The short size of the 4-column (wide) and 7-column layouts at `to`,
// which has room for kKFormRoom characters; returns where it ends.
constexpr std::size_t kKFormRoom = kNumberRoom + 2;
char* PutKForm(char* to, std::int64_t size, bool wide) {
  const std::int64_t k = KiloUnits(size);
  if (k < 1000) {
    to = PutNumber(to, k, 3);
    std::memcpy(to, "k ", 2);
    return to + (wide ? 2 : 1);
  }
  // k / 1024 in whole or tenths, rounded as printf rounds this exact
  // binary fraction (a tie to the even digit); k is at most 2^53.
  const bool tenths = (k >> 10) < 100;
  const std::int64_t scaled = tenths ? k * 10 : k;
  std::int64_t q = scaled >> 10;
  const std::int64_t rest = scaled & 1023;
  if (rest > 512 || (rest == 512 && (q & 1) != 0)) ++q;
  char text[24];
  char* end = std::to_chars(text, text + sizeof text, tenths ? q / 10 : q).ptr;
  if (tenths) {
    *end++ = '.';
    *end++ = static_cast<char>('0' + q % 10);
  }
  to = PutRight(to, text, static_cast<std::size_t>(end - text), 3);
  *to++ = 'M';
  // The same test as on the megabytes themselves: below 10 (tenths) or
  // 1000 (whole) before rounding.
  if (wide && k < (tenths ? 10 * 1024 : 1000 * 1024)) *to++ = ' ';
  return to;
}

// How much of the date and time a cell shows, the same for every cell of
// a listing: the date alone ("  dd-Mon-yy"), with the 24-hour time
// ("  hh:mm"), or in one column with the 12-hour time and the day half.
enum class DateForm : std::uint8_t { DateOnly, WithTime, WithDayHalf };

DateForm DateFormOf(const Settings& settings) {
  const bool one = settings.columns == 1;
  const bool attrsAndDescriptions = settings.showAttributes && settings.descriptions;
  if (attrsAndDescriptions || (!one && settings.showAttributes)) return DateForm::DateOnly;
  return one ? DateForm::WithDayHalf : DateForm::WithTime;
}

// Four characters each, a day or an hour right-aligned in them, for every
// value the packed fields can hold (a day of 0 is never shown).
using Four = std::array<char, 4>;
constexpr Four SmallNumberText(unsigned value) {
  return {' ', ' ', value < 10 ? ' ' : static_cast<char>('0' + value / 10), static_cast<char>('0' + value % 10)};
}
constexpr std::array<Four, 32> kSmallNumberTexts = [] {
  std::array<Four, 32> texts{};
  for (unsigned d = 0; d < 32; ++d) texts[d] = SmallNumberText(d);
  return texts;
}();
// "-Jan" to "-Dec" at 1 to 12.
constexpr std::array<Four, 13> kMonthTexts = [] {
  std::array<Four, 13> texts{};
  for (unsigned m = 1; m <= 12; ++m) texts[m] = {'-', kMonths[3 * m - 3], kMonths[3 * m - 2], kMonths[3 * m - 1]};
  return texts;
}();
// The last two digits of the year at 0 to 127 years from 1980.
constexpr std::array<std::array<char, 2>, 128> kYearDigits = [] {
  std::array<std::array<char, 2>, 128> texts{};
  for (unsigned y = 0; y < 128; ++y) {
    const unsigned shown = (1980 + y) % 100;
    texts[y] = {static_cast<char>('0' + shown / 10), static_cast<char>('0' + shown % 10)};
  }
  return texts;
}();
// The hour on the 12-hour clock (0 as 12, 13 as 1: the five bits may
// also hold 24 to 31, which show as 12 to 19), its day half alongside.
struct HalfDayHour {
  Four text;
  char half;
};
constexpr std::array<HalfDayHour, 32> kHalfDayHours = [] {
  std::array<HalfDayHour, 32> hours{};
  for (unsigned h = 0; h < 32; ++h) {
    const unsigned shown = h == 0 ? 12 : h > 12 ? h - 12 : h;
    hours[h] = {SmallNumberText(shown), h >= 12 ? 'p' : 'a'};
  }
  return hours;
}();

// Date, time and day half of the 1- and 2-column layouts at `to`, which
// has room for kDateTimeRoom characters, a field at a time from the tables
// above; returns where they end.
constexpr std::size_t kDateTimeRoom = 19;
char* PutDateTime(char* to, DateForm form, std::uint32_t packed) {
  const unsigned date = packed >> 16;
  const unsigned time = packed & 0xFFFF;
  const unsigned day = date & 0x1F;
  const unsigned month = (date >> 5) & 0x0F;
  if (day == 0 || month == 0 || month > 12) {
    std::memset(to, ' ', kDateTimeRoom);
    return to + kDateTimeRoom;
  }
  std::memcpy(to, kSmallNumberTexts[day].data(), 4);
  std::memcpy(to + 4, kMonthTexts[month].data(), 4);
  to[8] = '-';
  std::memcpy(to + 9, kYearDigits[date >> 9].data(), 2);
  if (form == DateForm::DateOnly) return to + 11;
  const unsigned hour = time >> 11;
  const unsigned minute = (time >> 5) & 0x3F;
  if (form == DateForm::WithDayHalf) {
    const HalfDayHour& h = kHalfDayHours[hour];
    std::memcpy(to + 11, h.text.data(), 4);
    to[18] = h.half;
  } else {
    std::memcpy(to + 11, kSmallNumberTexts[hour].data(), 4);
  }
  to[15] = ':';
  PutTwoDigits(to + 16, minute);
  return to + (form == DateForm::WithDayHalf ? 19 : 18);
}

std::string Separator(const Settings& settings) {
  const bool t = settings.showAttributes;
  switch (settings.columns) {
    case 2: return t ? std::string(" ") + kBar + " " : std::string(1, kBar);
    case 3: return t ? std::string(1, kBar) + " " : std::string("  ") + kBar + "  ";
    case 4: return t ? std::string("  ") + kBar + " " : std::string(1, kBar) + " ";
    case 5: return std::string(" ") + kBar + " ";
    case 8: return std::string(1, kBar) + "  ";
    default: return std::string(1, kBar);
  }
}

// The width of a grid cell: name, size, date and time, attribute fields
// (the separator after it not counted).
int CellWidth(const Settings& settings) {
  const int columns = settings.columns;
  const bool t = settings.showAttributes;
  int width = columns == 6 ? 12 : 13;
  if (columns <= 3)
    width += columns == 3 && t ? 7 : 8;
  else if (columns == 4)
    width += 5;
  else if (columns == 7)
    width += 4;
  if (columns <= 2) {
    const bool dateOnly = (t && settings.descriptions) || (columns == 2 && t);
    width += dateOnly ? 10 : columns == 1 ? 18 : 17;
  }
  if (t && (columns <= 4 || columns == 7)) width += columns <= 2 ? 6 : columns <= 4 ? 5 : 4;
  return width;
}

#if defined(__SSE2__)
// The name field's usual case for PutNameField: name and extension of
// printable ASCII, shown as they are or, with `lower`, with A to Z as small
// letters (the only bytes below 128 the lower-case table changes). Both go
// in one group of 16 bytes, blanks after each, and are looked at and
// changed at once. False, with nothing written, for any other bytes.
bool PutAsciiNameField(char* to, bool justify, const NameParts& parts, bool lower) {
  constexpr std::uint64_t kBlanks = 0x2020202020202020u;
  std::uint64_t name;
  std::memcpy(&name, parts.name.data(), sizeof name);  // within the short name's 12 bytes
  const std::size_t n = parts.name.size();
  if (n < 8) {
    const std::uint64_t kept = (std::uint64_t{1} << (8 * n)) - 1;
    name = (name & kept) | (kBlanks & ~kept);
  }
  std::uint64_t ext = kBlanks;
  switch (parts.ext.size()) {
    case 3: std::memcpy(&ext, parts.ext.data(), 3); break;
    case 2: std::memcpy(&ext, parts.ext.data(), 2); break;
    case 1: std::memcpy(&ext, parts.ext.data(), 1); break;
    default: break;
  }
  __m128i v = _mm_unpacklo_epi64(_mm_cvtsi64_si128(static_cast<long long>(name)),
                                 _mm_cvtsi64_si128(static_cast<long long>(ext)));
  // A printable byte plus one, taken as signed, is above 32: 127 and up
  // wrap below it.
  if (_mm_movemask_epi8(_mm_cmpgt_epi8(_mm_add_epi8(v, _mm_set1_epi8(1)), _mm_set1_epi8(32))) != 0xFFFF)
    return false;
  if (lower) {
    const __m128i capital =
        _mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8('A' - 1)), _mm_cmpgt_epi8(_mm_set1_epi8('Z' + 1), v));
    v = _mm_or_si128(v, _mm_and_si128(capital, _mm_set1_epi8(0x20)));
  }
  _mm_storel_epi64(reinterpret_cast<__m128i*>(to), v);
  std::memcpy(to + 8, &kBlanks, 5);
  const auto shownExt = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(v, 8)));
  if (justify) {
    std::memcpy(to + 9, &shownExt, 4);
  } else {
    to[n] = '.';
    std::memcpy(to + n + 1, &shownExt, 4);
  }
  return true;
}
#endif

// The name field of a grid cell, its bytes as `shown` gives them: name and
// extension in columns of 9 and 4 (3 in six columns), or joined by a '.'
// (/-J); 13 characters (12 in six columns) either way. Written at `to`,
// which has room for 13; returns the field's end. `parts` are SplitName's
// of a short name, `shown` the table of `lower`. `ascii` is made false
// where the field may hold bytes outside printable ASCII.
char* PutNameField(char* to, const Settings& settings, const NameParts& parts, bool lower, const char* shown,
                   bool& ascii) {
#if defined(__SSE2__)
  if constexpr (std::endian::native == std::endian::little) {
    if (PutAsciiNameField(to, settings.justify, parts, lower)) return to + (settings.columns == 6 ? 12 : 13);
  }
#endif
  ascii = false;
  char field[13];
  std::memset(field, ' ', sizeof field);
  std::size_t at = 0;
  for (const char c : parts.name) field[at++] = shown[static_cast<unsigned char>(c)];
  if (settings.justify)
    at = 9;
  else
    field[at++] = '.';
  for (const char c : parts.ext) field[at++] = shown[static_cast<unsigned char>(c)];
  std::memcpy(to, field, sizeof field);
  return to + (settings.columns == 6 ? 12 : 13);
}

// A name in the bare list: name and extension in columns of 9 and 4, or
// name, '.', and the extension padded to 4 (none without an extension).
void AppendBareName(LineText& out, bool justify, const NameParts& parts, const char* shown) {
  char field[13];
  std::memset(field, ' ', sizeof field);
  std::size_t at = 0;
  for (const char c : parts.name) field[at++] = shown[static_cast<unsigned char>(c)];
  std::size_t length = at;
  if (justify) {
    at = 9;
    length = 13;
  } else if (!parts.ext.empty()) {
    field[at++] = '.';
    length = at + 4;
  }
  for (const char c : parts.ext) field[at++] = shown[static_cast<unsigned char>(c)];
  out.AppendPrefix(field, length);
}

// The text in room for N, blanks after it (what fits of it when longer).
template <std::size_t N>
std::array<char, N> FixedSeparator(std::string_view text) {
  std::array<char, N> bytes;
  bytes.fill(' ');
  std::memcpy(bytes.data(), text.data(), std::min(N, text.size()));
  return bytes;
}

class Renderer {
 public:
  explicit Renderer(Lister& lister)
      : l_(lister), s_(lister.settings), layout_(lister.layout), con_(lister.con), batch_(lister.con) {}

  void Run();

 private:
  void EmptyTable();
  void LineWalk();
  void GridWalk();
  void Cell(std::int32_t index, const FileEntry& e);
  bool QuietColours() const;
  void CellColours(const FileEntry& e, const NameParts& parts, bool separated);
  void Tail(const NameParts& parts, bool lower, std::int32_t index);
  void MemberColumns(std::int32_t index);
  void MemberRowEnd(std::int32_t index);
  void MakeTailVisible();
  bool LongLine(const FileEntry& e);
  void EntryDone(std::int32_t index);
  const std::string& HostFolder();
  // The counted entries, never more than the table holds.
  std::int32_t EntriesToWalk() const {
    const auto held = static_cast<std::int64_t>(l_.table.entries.size());
    return static_cast<std::int32_t>(std::min<std::int64_t>(l_.table.entryCount, held));
  }

  // The colour lookup, made when the first cell of the run needs it.
  const ExtensionColours& Colours() {
    if (colours_ == nullptr) {
      if (!l_.renderTables || l_.renderTables->block != l_.colors)
        l_.renderTables = std::make_shared<const RenderTables>(*l_.colors);
      colours_ = &l_.renderTables->colours;
    }
    return *colours_;
  }

  Lister& l_;
  const Settings& s_;
  const Layout& layout_;
  Console& con_;
  LineText out_;  // the part of a cell, or the line, being built
  Batch batch_;   // what is built, on its way to the console
  std::string hostFolder_;  // the listing's host folder with a final '/', found on first need
  bool hostFolderKnown_ = false;
  const ExtensionColours* colours_ = nullptr;
  const ShownBytes& shown_ = TheShownBytes();
  const DateForm dateForm_ = DateFormOf(s_);
  // The separator in fixed room, for a copy of a known size (any longer
  // separator goes through the batch).
  static constexpr std::size_t kSeparatorRoom = 8;
  std::array<char, kSeparatorRoom> separator_ = FixedSeparator<kSeparatorRoom>(layout_.separator);
  const std::size_t separatorSize_ = layout_.separator.size();
  const bool separatorAscii_ = std::ranges::all_of(layout_.separator, [](char c) { return c >= 32 && c < 127; });
  // The grid sets no colours per cell: see GridWalk.
  const bool quietColours_ = QuietColours();
  // Rows of archive members in one column: the cell, then the member's
  // columns.
  const bool memberRows_ = l_.state.archiveMode && layout_.columns == 1;
  std::int32_t lastCell_ = -1;  // the last cell of the walk, when quietColours_
  bool lastSeparated_ = false;  // and whether a separator followed it
};

void Renderer::Run() {
  if (l_.table.entryCount <= 0) {
    EmptyTable();
    return;
  }
  switch (layout_.kind) {
    case Layout::Kind::SummaryOnly: break;  // nothing is written
    case Layout::Kind::Bare:
    case Layout::Kind::FullPaths: LineWalk(); break;
    case Layout::Kind::Grid: GridWalk(); break;
  }
  batch_.Flush();
}

// After every listed entry. A page stop looks at the rows written so far
// and may write its prompt: what is gathered goes first.
void Renderer::EntryDone(std::int32_t index) {
  if (s_.pageStops) batch_.Flush();
  PageStep(l_, index);
}

void Renderer::EmptyTable() {
  con_.SetForeground(s_.mono ? 15 : 12);
  if (l_.state.archiveMode) {
    std::string_view name;
    if (l_.currentArchive >= 0 && static_cast<std::size_t>(l_.currentArchive) < l_.archives.names.size())
      name = l_.archives.names[static_cast<std::size_t>(l_.currentArchive)].view();
    con_.Write("No matching files in " + PrintableText(name));
  } else {
    con_.Write("No files matching " + PrintableText(s_.path.view()));
  }
  con_.WriteLine();
}

void Renderer::LineWalk() {
  con_.SetForeground(7);
  const std::int32_t n = EntriesToWalk();
  for (std::int32_t i = 0; i < n; ++i) {
    const FileEntry& e = l_.table.entries[static_cast<std::size_t>(i)];
    if (!Taken(l_.state, e)) continue;
    const NameParts parts = SplitName(e.name);
    if (parts.name == "." || parts.name == "..") {
      // the links write nothing
    } else if (LongLine(e)) {
      batch_.AddLineEnd();
    } else {
      out_.clear();
      if (layout_.kind == Layout::Kind::FullPaths) {
        std::string_view name = e.name.view();
        if (!name.empty() && name.back() == '.') name.remove_suffix(1);
        std::string_view dir = l_.listingDir.view();
        if (l_.state.archiveMode && static_cast<std::size_t>(i) < l_.members.records.size())
          dir = l_.members.records[static_cast<std::size_t>(i)].memberDir.view();
        AppendPrintable(out_, dir);
        AppendPrintable(out_, name);
        batch_.Add(out_);
      } else {
        AppendBareName(batch_.Text(), s_.justify, parts, shown_.Table(false));
      }
      batch_.AddLineEnd();
    }
    EntryDone(i);
  }
}

// The line of an entry under /E: its host name, after the listing's host
// folder in the full-path layout (/F, and /B under /S); an archive
// member's whole stored name either way. False
// (nothing written) when no host name was kept for it.
bool Renderer::LongLine(const FileEntry& e) {
  if (!s_.longNames) return false;
  const std::string_view host = HostNameOf(l_.table, e);
  if (host.empty()) return false;
  batch_.Flush();
  if (layout_.kind == Layout::Kind::FullPaths && !l_.state.archiveMode) {
    // A host path may be longer than any DOS line: kept in a string.
    std::string line = HostFolder();
    line += host;
    con_.WriteHostText(line);
  } else {
    con_.WriteHostText(host);
  }
  return true;
}

const std::string& Renderer::HostFolder() {
  if (!hostFolderKnown_) {
    hostFolderKnown_ = true;
    hostFolder_ = l_.dos.HostPath(l_.listingDir.view());
    if (hostFolder_.empty()) hostFolder_ = Cp437ToUtf8(l_.listingDir.view());  // not on a host folder
    else if (hostFolder_.back() != '/') hostFolder_ += '/';
  }
  return hostFolder_;
}

// Where the console shows no colours, and nothing between the cells looks
// at them (a page stop, a host name, a description or an archive comment
// after the cell), a cell's colours are seen by nothing but what comes
// after the walk, and only the last cell's are left then. (The columns of
// an archive member after its cell only make what they leave visible: the
// walk's end does that for the last.)
bool Renderer::QuietColours() const {
  if (con_.AttributesShown() || s_.pageStops || s_.longNames) return false;
  if (layout_.columns != 1) return true;
  return !s_.descriptions && !(l_.state.archiveMode && s_.archiveComments);
}

void Renderer::GridWalk() {
  const std::int32_t n = EntriesToWalk();
  for (std::int32_t i = 0; i < n; ++i) Cell(i, l_.table.entries[static_cast<std::size_t>(i)]);
  // Where the cells set no colours, the console is left in those the last
  // cell would have left it in.
  if (lastCell_ >= 0) {
    const FileEntry& e = l_.table.entries[static_cast<std::size_t>(lastCell_)];
    CellColours(e, SplitName(e.name), lastSeparated_);
    if (memberRows_) MakeTailVisible();
  }
}

// The colours a cell sets, all at once: those it is written in, then the
// separator's after it when `separated`.
void Renderer::CellColours(const FileEntry& e, const NameParts& parts, bool separated) {
  con_.SetAttribute(CellColour(l_, Colours(), e, parts));
  const bool hasSize = layout_.columns <= 4 || layout_.columns == 7;
  if (hasSize && IsDirectory(e) && !l_.state.archiveMode) con_.SetAttribute(l_.colors->dirs);
  con_.SetBackground(0);
  if (separated) con_.SetForeground(s_.mono ? 15 : 10);
}

void Renderer::Cell(std::int32_t index, const FileEntry& e) {
  const bool members = l_.state.archiveMode;
  const int columns = layout_.columns;

  if (!Taken(l_.state, e)) return;
  const NameParts parts = SplitName(e.name);
  const bool lower = s_.lowerCase && (!IsDirectory(e) || members);
  const bool coloured = !quietColours_;
  std::uint8_t colour = 0;
  if (coloured) {
    colour = CellColour(l_, Colours(), e, parts);
    con_.SetAttribute(colour);
  }
  // The cell goes straight to the batch, in another attribute from the
  // size field of a folder on. Its name, size, date and attribute fields
  // are written with a cursor: the batch's text has room for a piece, far
  // more than they take. (An archive member's ratio is appended to the
  // text itself.)
  static_assert(13 + kKFormRoom + kDateTimeRoom + 6 + kSeparatorRoom <= Batch::kPiece);
  LineText* text = &batch_.AsciiText();
  bool asciiName = true;
  char* to = PutNameField(text->End(), s_, parts, lower, shown_.Table(lower), asciiName);
  if (!asciiName) batch_.NotAscii();

  // Size, date and time, attributes: the fields after the size field keep
  // the attribute it leaves.
  const bool dirCell = IsDirectory(e) && !members;
  // An entry seen by name only: its size shows as '?', its date blank.
  const bool unknown = !members && e.size == kUnknownSize;
  const bool hasSize = columns <= 4 || columns == 7;
  if (hasSize && dirCell && coloured) {
    text->EndAt(to);
    con_.SetAttribute(l_.colors->dirs);
    text = &batch_.AsciiText();
    to = text->End();
  }
  if (hasSize) {
    if (columns == 4) {
      if (dirCell) {
        std::memcpy(to, "<DIR>", 5);
        to += 5;
      } else if (unknown) {
        std::memcpy(to, "   ? ", 5);
        to += 5;
      } else {
        to = PutKForm(to, e.size, true);
      }
    } else if (columns == 7) {
      std::memcpy(to, dirCell ? "<D> " : "   ?", 4);
      to = dirCell || unknown ? to + 4 : PutKForm(to, e.size, false);
    } else {
      const std::size_t width = columns == 3 && s_.showAttributes ? 7 : 8;
      if (dirCell) {
        std::memcpy(to, "<DIR>   ", 8);  // blanks after it up to the width
        to += width;
      } else if (unknown) {
        std::memset(to, ' ', width - 1);
        to[width - 1] = '?';
        to += width;
      } else {
        to = PutNumber(to, e.size, width);
      }
    }
  }
  if (columns <= 2) to = PutDateTime(to, dateForm_, e.time);
  if (s_.showAttributes && hasSize) {
    if (columns <= 2) {
      std::memcpy(to, "  ", 2);
      to += 2;
    } else if (columns <= 4) {
      *to++ = ' ';
    }
    if (members && columns != 1) {
      text->EndAt(to);
      const bool known = static_cast<std::size_t>(index) < l_.members.records.size();
      const MemberInfo* m = known ? &l_.members.records[static_cast<std::size_t>(index)] : nullptr;
      if (m != nullptr && m->packedSize < 0) {
        *text += "   -";  // no packed size, so no ratio
      } else {
        AppendRatioCell(*text, m != nullptr ? m->ratio : 0.0);
      }
      to = text->End();
    } else if (members && e.attr == 0xFF) {
      std::memcpy(to, "????", 4);
      to += 4;
    } else {
      to = PutAttributeLetters(to, e.attr);
    }
  }
  const bool rowGoesOn =
      columns != 1 && (l_.state.entryCounter + 1) % static_cast<std::uint32_t>(layout_.perRow) != 0;
  if (!coloured) {
    lastCell_ = index;
    lastSeparated_ = rowGoesOn;
    // Nothing comes between the cells (no tail, no host name): the
    // separator or the line end goes on with the cursor.
    if (!rowGoesOn || separatorSize_ <= separator_.size()) {
      if (rowGoesOn) {
        std::memcpy(to, separator_.data(), separator_.size());
        to += separatorSize_;
        if (!separatorAscii_) batch_.NotAscii();
      } else if (memberRows_) {
        // An archive member's columns end its row.
        text->EndAt(to);
        MemberRowEnd(index);
        return;
      } else {
        to = batch_.PutLineEnd(to);
      }
      text->EndAt(to);
      EntryDone(index);
      return;
    }
  }
  text->EndAt(to);
  if (coloured) con_.SetBackground(0);

  if (columns == 1 || rowGoesOn) {
    if (columns == 1) {
      Tail(parts, lower, index);
      if (s_.longNames) {
        // The host name ends the row, in the entry's colour.
        if (const std::string_view host = HostNameOf(l_.table, e); !host.empty()) {
          batch_.Add(" ");
          batch_.Flush();
          con_.SetAttribute(colour);
          con_.WriteHostText(host);
          con_.SetBackground(0);
        }
      }
      batch_.AddLineEnd();
    } else {
      if (coloured) con_.SetForeground(s_.mono ? 15 : 10);
      batch_.Add(layout_.separator);
    }
  } else {
    batch_.AddLineEnd();
  }
  EntryDone(index);
}

// A cell may leave black on black behind (a directory in the default
// colours); what follows it in the row is then written in light grey.
void Renderer::MakeTailVisible() {
  if ((con_.CurrentAttribute() & 0x0F) == 0) con_.SetForeground(7);
}

void Renderer::Tail(const NameParts& parts, bool lower, std::int32_t index) {
  if (s_.descriptions || (s_.archiveComments && l_.state.archiveMode)) {
    if (l_.descriptions.count() > 0) {
      std::string key(parts.name);
      if (!parts.ext.empty()) key += "." + std::string(parts.ext);
      if (lower)
        for (char& c : key) c = Cp437Lower(c);
      const std::int32_t found = FindDescription(l_.descriptions, key);
      std::string_view text = l_.descriptions.records[static_cast<std::size_t>(found)].text.view();
      if (con_.Columns() <= 80 && text.size() > 38) text = text.substr(0, 38);
      MakeTailVisible();
      batch_.Add(" " + PrintableText(text));
    }
    return;
  }
  if (l_.state.archiveMode) MemberColumns(index);
}

// The rest of a member's row after its cell where no colours are set.
void Renderer::MemberRowEnd(std::int32_t index) {
  MemberColumns(index);
  batch_.AddLineEnd();
  EntryDone(index);
}

// Method, packed size, ratio and CRC of a member in the one-column layout.
void Renderer::MemberColumns(std::int32_t index) {
  static const MemberInfo kNone{};
  const MemberInfo& m = static_cast<std::size_t>(index) < l_.members.records.size()
                            ? l_.members.records[static_cast<std::size_t>(index)]
                            : kNone;
  // The columns go straight to the batch, in the colour they are shown in
  // (made visible at the walk's end where no one sees colours).
  if (!quietColours_) MakeTailVisible();
  // Written with a cursor: the batch's text has room for a piece, far
  // more than the columns take, the widest figures included.
  static_assert(3 + 16 + kThousandsRoom + 7 + kFixedRoom + 12 <= Batch::kPiece);
  LineText& s = batch_.AsciiText();
  char* to = s.End();
  if (s_.showAttributes) {
    std::memcpy(to, "  ", 2);
    to += 2;
  }
  *to++ = ' ';
  bool ascii = true;
  to = PutPrintable(to, m.methodText, &ascii);
  if (!ascii) batch_.NotAscii();
  if (m.packedSize < 0) {
    // Solid archives and compressed streams keep no packed size per
    // member: a '-' right-aligned in each field.
    constexpr std::string_view kNoFigures = "         -      - ";
    std::memcpy(to, kNoFigures.data(), kNoFigures.size());
    to += kNoFigures.size();
  } else {
    if (m.packedSize < 1000) {
      // No comma: the digits over the field's blanks.
      std::memset(to, ' ', 10);
      DigitsBefore(to + 10, static_cast<std::uint64_t>(m.packedSize));
      to += 10;
    } else {
      // Right-aligned by taking the blanks in front of it in its buffer
      // along: as a rule a copy of the field's fixed width, a wider
      // figure whole.
      char text[kThousandsRoom];
      std::memset(text, ' ', sizeof text);
      const std::size_t n = ThousandsTail(m.packedSize, text);
      if (n <= 10) {
        std::memcpy(to, text + kThousandsRoom - 10, 10);
        to += 10;
      } else {
        std::memcpy(to, text + kThousandsRoom - n, n);
        to += n;
      }
    }
    if (PutTenthsField7(to, m.ratio)) {
      to += 7;
    } else {
      char fixed[kFixedRoom];
      to = PutRight(to, fixed, FixedChars(m.ratio, 1, fixed), 7);
    }
    *to++ = '%';
  }
  if (!(s_.showAttributes && con_.Columns() <= 80)) {
    if (m.crc == 0) {
      constexpr std::string_view kNoCrc = "     <none> ";
      std::memcpy(to, kNoCrc.data(), kNoCrc.size());
      to += kNoCrc.size();
    } else {
      std::memset(to, ' ', 3);
      PutHex(to + 3, m.crc);
      to += 11;
    }
  }
  s.EndAt(to);
}

}  // namespace

void RenderListing(Lister& lister) { Renderer(lister).Run(); }

Layout MakeLayout(const Settings& settings, int screenColumns) {
  Layout layout;
  layout.columns = settings.columns < 1 ? 1 : settings.columns;
  layout.fullRow = EntriesPerRow(settings);
  layout.perRow = layout.fullRow;
  if (settings.summaryOnly) {
    layout.kind = Layout::Kind::SummaryOnly;
  } else if (settings.fullPaths || (settings.bare && settings.subdirs)) {
    // Names from several folders need their folder in front.
    layout.kind = Layout::Kind::FullPaths;
  } else if (settings.bare) {
    layout.kind = Layout::Kind::Bare;
  } else {
    layout.kind = Layout::Kind::Grid;
    layout.separator = Separator(settings);
    // On a screen too narrow for a whole row, as many of the same cells
    // as fit (at least one): a row of n cells is n cells and n - 1
    // separators wide.
    if (layout.perRow > 1) {
      const int cell = CellWidth(settings);
      const auto separator = static_cast<int>(layout.separator.size());
      if (layout.perRow * cell + (layout.perRow - 1) * separator > screenColumns)
        layout.perRow = std::clamp((screenColumns + separator) / (cell + separator), 1, layout.perRow);
    }
  }
  return layout;
}

Layout MakeLayout(const Lister& lister) { return MakeLayout(lister.settings, lister.con.Columns()); }

int EntriesPerRow(const Settings& settings) {
  if (settings.showAttributes && settings.columns == 4) return 3;
  if (settings.showAttributes && settings.columns == 7) return 6;
  return settings.columns < 1 ? 1 : settings.columns;
}

std::string ThousandsText(std::int64_t value) {
  char text[kThousandsRoom];
  return std::string(text, ThousandsChars(value, text));
}

std::string HexText(std::uint32_t value) {
  char text[8];
  PutHex(text, value);
  return std::string(text, 8);
}

std::string LowerText(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = Cp437Lower(c);
  return out;
}
