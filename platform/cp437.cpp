#include "platform/cp437.h"

#include <array>

namespace {

// Byte 0 shows as a blank cell; 255 is the non-breaking blank.
constexpr std::array<char32_t, 256> kCodePoints = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  // 00
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,  // 08
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  // 10
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,  // 18
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027,  // 20
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,  // 28
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,  // 30
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,  // 38
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,  // 40
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,  // 48
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,  // 50
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,  // 58
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,  // 60
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,  // 68
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,  // 70
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302,  // 78
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 88
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // A8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // C8
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // D8
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // E8
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // F8
};

// Holds at most three bytes with no terminating NUL, so a view of it must always use `length`.
struct Utf8Glyph {
  std::array<char, 3> bytes{};
  std::uint8_t length = 0;
};

// Standard UTF-8 of one to three bytes, by the range of the code point. For example, 0xE9 is below
// 0x800, so it gives 0xC0|3 = C3 and then 0x80|0x29 = A9.
constexpr Utf8Glyph Encode(char32_t cp) {
  Utf8Glyph g;
  if (cp < 0x80) {
    g.bytes[0] = static_cast<char>(cp);
    g.length = 1;
  } else if (cp < 0x800) {
    g.bytes[0] = static_cast<char>(0xC0 | (cp >> 6));
    g.bytes[1] = static_cast<char>(0x80 | (cp & 0x3F));
    g.length = 2;
  } else {  // every glyph of the code page lies below U+10000
    g.bytes[0] = static_cast<char>(0xE0 | (cp >> 12));
    g.bytes[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    g.bytes[2] = static_cast<char>(0x80 | (cp & 0x3F));
    g.length = 3;
  }
  return g;
}

// Evaluated at compile time into kGlyphs, so no encoding happens at run time.
constexpr std::array<Utf8Glyph, 256> MakeGlyphs() {
  std::array<Utf8Glyph, 256> glyphs{};
  for (std::size_t i = 0; i < 256; ++i) glyphs[i] = Encode(kCodePoints[i]);
  return glyphs;
}

constexpr std::array<Utf8Glyph, 256> kGlyphs = MakeGlyphs();

// The glyphs of 80h-FFh ordered by code point, for the way back.
struct HighGlyph {
  char32_t cp;
  std::uint8_t byte;
};

// Pairs each code point of bytes 80h-FFh with its byte, then sorts the pairs by code point for the
// binary search in Cp437HighByteOf. The insertion sort is stable. If two bytes ever shared a code
// point, the lower byte would stay first and be the one found.
constexpr std::array<HighGlyph, 128> MakeHighGlyphs() {
  std::array<HighGlyph, 128> t{};
  for (std::size_t i = 0; i < 128; ++i) t[i] = {kCodePoints[i + 128], static_cast<std::uint8_t>(i + 128)};
  for (std::size_t i = 1; i < t.size(); ++i)  // insertion sort: runs once, at compile time
    for (std::size_t j = i; j > 0 && t[j].cp < t[j - 1].cp; --j) {
      const HighGlyph k = t[j];
      t[j] = t[j - 1];
      t[j - 1] = k;
    }
  return t;
}

constexpr std::array<HighGlyph, 128> kHighGlyphs = MakeHighGlyphs();

// ASCII stand-ins for the glyphs outside ASCII, 16 a line: for the control
// bytes 00-1F, then for 80-FF. Letters lose their accents, frames become
// '+', '-', '|' and '=', shades and blocks '#', the rest the nearest sign or
// '?'. 7F (the house) is '^'.
constexpr char kAsciiLow[] =
    " oo*****#o#*****"  // 00
    "><|!PS-|^v><L-^v"  // 10
    ;
constexpr char kAsciiHigh[] =
    "CueaaaaceeeiiiAA"  // 80
    "E??ooouuyOUcLYPf"  // 90
    "aiounNao?--?\?!<>"  // A0
    "###|++++++|+++++"  // B0
    "++++-++++++++=++"  // C0
    "+++++++++++#####"  // D0
    "asGpSsutF??dfe??"  // E0
    "=?><?\?/~o..?n2# "  // F0
    ;
// Each string must hold exactly 16 characters per line plus its NUL, so any entry added or lost
// fails the build. The escape `\?` counts as one character.
static_assert(sizeof kAsciiLow == 33 && sizeof kAsciiHigh == 129);

// Bytes 0-31 come from kAsciiLow, 127 becomes '^', 32-126 stand for themselves, and 128-255 index
// kAsciiHigh at i - 128.
constexpr std::array<char, 256> MakeAscii() {
  std::array<char, 256> table{};
  for (std::size_t i = 0; i < 256; ++i) {
    if (i < 32)
      table[i] = kAsciiLow[i];
    else if (i == 127)
      table[i] = '^';
    else if (i < 128)
      table[i] = static_cast<char>(i);
    else
      table[i] = kAsciiHigh[i - 128];
  }
  return table;
}

constexpr std::array<char, 256> kAscii = MakeAscii();

}  // namespace

char32_t Cp437CodePoint(std::uint8_t byte) { return kCodePoints[byte]; }

// The view points into static storage and stays valid for the whole run.
std::string_view Cp437Glyph(std::uint8_t byte) {
  const Utf8Glyph& g = kGlyphs[byte];
  return {g.bytes.data(), g.length};
}

std::string_view Cp437Ascii(std::uint8_t byte) { return {&kAscii[byte], 1}; }

void AppendCp437Glyphs(std::string& out, std::string_view text) {
  for (char c : text) {
    const Utf8Glyph& g = kGlyphs[static_cast<std::uint8_t>(c)];
    out.append(g.bytes.data(), g.length);
  }
}

std::string Cp437ToUtf8(std::string_view text) {
  std::string out;
  // Each input byte gives at least one output byte, so the input size is a lower bound. Bytes from
  // 80h upwards grow the string further.
  out.reserve(text.size());
  AppendCp437Glyphs(out, text);
  return out;
}

// A lower-bound binary search over the 128 sorted pairs. For example, a code point above every
// entry ends with lo = 128 and gives 0. Only the upper half is searched, so a code point that only
// a byte below 80h shows also gives 0.
std::uint8_t Cp437HighByteOf(char32_t cp) {
  if (cp < 0x80) return 0;
  std::size_t lo = 0, hi = kHighGlyphs.size();
  while (lo < hi) {
    const std::size_t mid = (lo + hi) / 2;
    if (kHighGlyphs[mid].cp < cp)
      lo = mid + 1;
    else
      hi = mid;
  }
  return lo < kHighGlyphs.size() && kHighGlyphs[lo].cp == cp ? kHighGlyphs[lo].byte : 0;
}

char32_t NextUtf8(std::string_view text, std::size_t& at) {
  const auto b = static_cast<std::uint8_t>(text[at]);
  if (b < 0x80) {
    ++at;
    return b;
  }
  // The lead byte gives the length and the lowest value that needs it.
  std::size_t need;
  char32_t cp, lowest;
  // C0h and C1h are left out because they could only start overlong two-byte forms. F5h-FFh are
  // left out because they would lead past U+10FFFF.
  if (b >= 0xC2 && b <= 0xDF) {
    need = 2, cp = b & 0x1Fu, lowest = 0x80;
  } else if (b >= 0xE0 && b <= 0xEF) {
    need = 3, cp = b & 0x0Fu, lowest = 0x800;
  } else if (b >= 0xF0 && b <= 0xF4) {
    need = 4, cp = b & 0x07u, lowest = 0x10000;
  } else {
    ++at;
    return kInvalidUtf8;
  }
  // Cannot underflow, because the caller keeps `at` below the size.
  if (text.size() - at < need) {
    ++at;
    return kInvalidUtf8;
  }
  for (std::size_t k = 1; k < need; ++k) {
    const auto c = static_cast<std::uint8_t>(text[at + k]);
    if ((c & 0xC0) != 0x80) {
      ++at;
      return kInvalidUtf8;
    }
    cp = (cp << 6) | (c & 0x3Fu);
  }
  // Catches the overlong forms the lead-byte ranges let through. For example, E0 80 80 decodes to
  // 0, which is below 0x800.
  if (cp < lowest || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    // Moving by one byte only lets the next call start again at the following byte, so each bad
    // byte is reported separately.
    ++at;
    return kInvalidUtf8;
  }
  at += need;
  return cp;
}

std::string Utf8ToCp437(std::string_view utf8, bool upper, bool* lossless) {
  std::string out;
  out.reserve(utf8.size());
  bool whole = true;
  for (std::size_t at = 0; at < utf8.size();) {
    const char32_t cp = NextUtf8(utf8, at);
    std::uint8_t b;
    if (cp < 0x80) {
      b = static_cast<std::uint8_t>(cp);
    } else {
      // An invalid sequence is sent down the same path as a character missing from the code page,
      // so each bad byte becomes its own '_'.
      b = cp == kInvalidUtf8 ? 0 : Cp437HighByteOf(cp);
      if (b == 0) {
        b = '_';
        whole = false;
      }
    }
    // The case is applied after mapping, so '_' and ASCII control bytes pass through unchanged.
    out += upper ? Cp437Upper(static_cast<char>(b)) : static_cast<char>(b);
  }
  if (lossless) *lossless = whole;
  return out;
}
