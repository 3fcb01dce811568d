#include "platform/plain_text.h"

#include <bit>
#include <cassert>
#include <cstdint>
#include <cstring>

#include "platform/cp437.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// The high bit of every one of the 8 bytes of `w` that is not printable
// ASCII (below 32, or 127 and above). A borrow or carry may also mark a
// byte after a marked one, never one before: the lowest mark is exact.
constexpr std::uint64_t OtherByteMarks(std::uint64_t w) {
  constexpr std::uint64_t kOnes = 0x0101010101010101u, kHigh = 0x8080808080808080u;
  return (((w - 32 * kOnes) & ~w) | w | (w + kOnes)) & kHigh;
}

constexpr bool Printable(std::uint8_t b) { return b >= 32 && b < 127; }

// A DOS line end (13 10) at `p`.
bool LineEndAt(const char* p, const char* end) { return *p == '\r' && end - p >= 2 && p[1] == '\n'; }

// Copies the printable ASCII at `p` (up to `end`) to `to` and moves both on
// past it, to the first byte of another kind or the end. The bytes go 16
// or 8 at a time: a group is stored whole, and the output moves on by the
// printable bytes at its start (the first mark in memory order is the
// lowest on a little-endian machine); the last bytes go one by one. In
// runs of 16 a DOS line end, the usual end of a run, is written as its line
// feed on the way, and the copy goes on after it.
void CopyPrintable(const char*& p, const char* end, char*& to) {
#if defined(__SSE2__)
  // Taken as signed, a printable byte is above 31 (which leaves out 128 to
  // 255) and not 127.
  const __m128i space = _mm_set1_epi8(31), del = _mm_set1_epi8(127);
  // Copies the 16 bytes at `from` to `at`; the bit of each that is not
  // printable.
  const auto copy16 = [&](const char* from, char* at) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(at), v);
    const __m128i printable = _mm_andnot_si128(_mm_cmpeq_epi8(v, del), _mm_cmpgt_epi8(v, space));
    return ~static_cast<unsigned>(_mm_movemask_epi8(printable)) & 0xFFFFu;
  };
  const char* start = p;  // from here on input and output go in step
  while (end - p >= 16) {
    if (const unsigned others = copy16(p, to); others != 0) {
      const auto n = static_cast<std::size_t>(std::countr_zero(others));
      p += n;
      to += n;
      if (!LineEndAt(p, end)) return;
      *to++ = '\n';
      p += 2;
      start = p;
      continue;
    }
    p += 16;
    to += 16;
  }
  if (p != end && end - start >= 16) {
    // The last 16 bytes, overlapping printable ones of this run that were
    // copied as they are: stored again, their bits clear.
    const char* const from = end - 16;
    const auto back = static_cast<std::size_t>(p - from);
    const unsigned others = copy16(from, to - back);
    const auto n = others != 0 ? static_cast<std::size_t>(std::countr_zero(others)) : 16u;
    to += n - back;
    p = from + n;
    return;
  }
#endif
  if constexpr (std::endian::native == std::endian::little) {
    while (end - p >= 8) {
      std::uint64_t w;
      std::memcpy(&w, p, sizeof w);
      std::memcpy(to, &w, sizeof w);
      if (const std::uint64_t marks = OtherByteMarks(w); marks != 0) {
        const auto n = static_cast<std::size_t>(std::countr_zero(marks)) >> 3;
        p += n;
        to += n;
        return;
      }
      p += 8;
      to += 8;
    }
  }
  while (p != end && Printable(static_cast<std::uint8_t>(*p))) *to++ = *p++;
}

// Copies `bytes` to `to` (which has room for 16 more) and tells whether
// every byte is printable ASCII (32 to 126) or a 10: text that is its own
// plain form once its line ends are a 10 alone. Where it is not, what was
// copied counts for nothing.
bool CopyPrintableLines(std::string_view bytes, char* to) {
  const char* p = bytes.data();
  const char* const end = p + bytes.size();
#if defined(__SSE2__)
  if (end - p >= 16) {
    // A printable byte plus one, taken as signed, is above 32: 127 and up
    // wrap below it. The groups' bits are gathered over 64 bytes and looked
    // at once for them; the last group overlaps the one before.
    const __m128i one = _mm_set1_epi8(1), space = _mm_set1_epi8(32), lf = _mm_set1_epi8(10);
    const auto copy = [&](const char* from) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(to + (from - bytes.data())), v);
      return _mm_or_si128(_mm_cmpgt_epi8(_mm_add_epi8(v, one), space), _mm_cmpeq_epi8(v, lf));
    };
    for (; end - p >= 64; p += 64) {
      const __m128i all = _mm_and_si128(_mm_and_si128(copy(p), copy(p + 16)), _mm_and_si128(copy(p + 32), copy(p + 48)));
      if (_mm_movemask_epi8(all) != 0xFFFF) return false;
    }
    for (; end - p > 16; p += 16)
      if (_mm_movemask_epi8(copy(p)) != 0xFFFF) return false;
    return _mm_movemask_epi8(copy(end - 16)) == 0xFFFF;
  }
#endif
  for (; p != end; ++p, ++to) {
    if (!Printable(static_cast<std::uint8_t>(*p)) && *p != '\n') return false;
    *to = *p;
  }
  return true;
}

// The same without the copy, for checks.
[[maybe_unused]] bool PrintableLines(std::string_view bytes) {
  for (const char c : bytes)
    if (!Printable(static_cast<std::uint8_t>(c)) && c != '\n') return false;
  return true;
}

}  // namespace

char* PlainText::AppendLines(std::string_view bytes, char* to, bool printable) {
  if (!heldCr_) {
    if (printable) {
      assert(PrintableLines(bytes));
      std::memcpy(to, bytes.data(), bytes.size());
      return to + bytes.size();
    }
    // Printable lines are their own plain form.
    if (CopyPrintableLines(bytes, to)) return to + bytes.size();
    // Without a 13 among them a 10 alone is a line end as 13 10 is: the
    // bytes convert as they are.
    if (bytes.find('\r') == std::string_view::npos) return Append(bytes, to);
  }
  // A 13 held back or in the text: line by line with its 13 put back, so
  // that a 13 of the text stays what it is before the line end.
  for (std::size_t at = 0; at < bytes.size();) {
    const std::size_t lf = bytes.find('\n', at);
    if (lf == std::string_view::npos) return Append(bytes.substr(at), to);
    to = Append(bytes.substr(at, lf - at), to);
    to = Append("\r\n", to);
    at = lf + 1;
  }
  return to;
}

void PlainText::Append(std::string_view bytes, std::string& out) {
  const std::size_t start = out.size();
  out.resize(start + RoomFor(bytes.size()));
  char* const end = Append(bytes, out.data() + start);
  out.resize(static_cast<std::size_t>(end - out.data()));
}

char* PlainText::Append(std::string_view bytes, char* to) {
  const char* p = bytes.data();
  const char* const end = p + bytes.size();
  while (p != end) {
    if (!heldCr_) {
      // A run of printable ASCII is its own glyphs: copied as it stands.
      CopyPrintable(p, end, to);
      if (p == end) break;
      // The DOS line end, the usual end of a run, at once.
      if (LineEndAt(p, end)) {
        *to++ = '\n';
        p += 2;
        continue;
      }
    }
    const char c = *p++;
    const auto b = static_cast<std::uint8_t>(c);
    if (b == 13) {
      if (heldCr_) *to++ = '\r';
      heldCr_ = true;
      continue;
    }
    if (b == 10) {
      heldCr_ = false;
      *to++ = '\n';
      continue;
    }
    if (heldCr_) {
      *to++ = '\r';
      heldCr_ = false;
    }
    if (b == 7 || b == 8 || Printable(b)) {
      *to++ = c;
    } else {
      // A glyph of one byte is ASCII already, its own stand-in.
      const std::string_view glyph = Cp437Glyph(b);
      const std::string_view shown = glyph.size() == 1 || !AsciiOnly() ? glyph : Cp437Ascii(b);
      std::memcpy(to, shown.data(), shown.size());
      to += shown.size();
    }
  }
  return to;
}

bool PlainText::AsciiOnly() {
  if (decideAsciiOnly_) {
    asciiOnly_ = decideAsciiOnly_();
    decideAsciiOnly_ = nullptr;
  }
  return asciiOnly_;
}

void PlainText::Finish(std::string& out) {
  if (heldCr_) out += '\r';
  heldCr_ = false;
}

char* PlainText::Finish(char* to) {
  if (heldCr_) *to++ = '\r';
  heldCr_ = false;
  return to;
}

void PlainText::AppendHost(std::string_view text, std::string& out) {
  Finish(out);
  out += text;
}
