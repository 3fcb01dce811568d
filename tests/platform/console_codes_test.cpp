// Code page 437 glyphs in UTF-8, attributes as terminal colours, and the
// sequence that gives the terminal its own cursor shape back.
#include <gtest/gtest.h>
#include <iconv.h>

#include <set>
#include <string>

#include "platform/cp437.h"
#include "platform/sgr.h"
#include "platform/posix_terminfo.h"

namespace {

// Decodes one UTF-8 character that must fill `s` exactly; -1 when it does not.
long DecodeOne(std::string_view s) {
  if (s.empty()) return -1;
  auto b0 = static_cast<unsigned char>(s[0]);
  std::size_t n = b0 < 0x80 ? 1 : (b0 & 0xE0) == 0xC0 ? 2 : (b0 & 0xF0) == 0xE0 ? 3 : 0;
  if (n == 0 || s.size() != n) return -1;
  long cp = n == 1 ? b0 : n == 2 ? (b0 & 0x1F) : (b0 & 0x0F);
  for (std::size_t i = 1; i < n; ++i) {
    auto b = static_cast<unsigned char>(s[i]);
    if ((b & 0xC0) != 0x80) return -1;
    cp = (cp << 6) | (b & 0x3F);
  }
  long minimum = n == 1 ? 0 : n == 2 ? 0x80 : 0x800;
  return cp < minimum ? -1 : cp;
}

TEST(Cp437, EveryByteIsOnePrintableGlyphAndNoControlByteReachesTheTerminal) {
  std::set<char32_t> seen;
  for (int b = 0; b < 256; ++b) {
    auto byte = static_cast<std::uint8_t>(b);
    std::string_view glyph = Cp437Glyph(byte);
    EXPECT_EQ(DecodeOne(glyph), static_cast<long>(Cp437CodePoint(byte))) << b;
    for (char c : glyph) {
      auto u = static_cast<unsigned char>(c);
      EXPECT_TRUE(u >= 0x20 && u != 0x7F) << "byte " << b << " sends control " << int(u);
    }
    char32_t cp = Cp437CodePoint(byte);
    EXPECT_FALSE(cp >= 0x80 && cp < 0xA0) << "C1 control for byte " << b;
    if (b != 0) {
      EXPECT_TRUE(seen.insert(cp).second) << "two bytes show U+" << std::hex << long(cp);
    }
  }
  EXPECT_EQ(Cp437Glyph(0), " ");  // the empty cell
}

TEST(Cp437, AsciiStandInsArePrintableAsciiAndKeepTheirMeaning) {
  for (int b = 0; b < 256; ++b) {
    std::string_view c = Cp437Ascii(static_cast<std::uint8_t>(b));
    ASSERT_EQ(c.size(), 1u) << b;
    EXPECT_TRUE(c[0] >= 32 && c[0] < 127) << b;
    if (b >= 32 && b < 127) {
      EXPECT_EQ(c[0], static_cast<char>(b)) << b;
    }
  }
  const struct {
    std::uint8_t byte;
    char ascii;
  } cases[] = {{0xB3, '|'}, {0xBA, '|'}, {0xC4, '-'}, {0xCD, '='}, {0xDA, '+'}, {0xCE, '+'},
               {0xB0, '#'}, {0xDB, '#'}, {0x82, 'e'}, {0x8E, 'A'}, {0xA4, 'n'}, {0x9A, 'U'},
               {0xE1, 's'}, {0xAB, '?'}, {0x00, ' '}, {0xFF, ' '}, {0x7F, '^'}, {0x10, '>'}};
  for (const auto& c : cases) EXPECT_EQ(Cp437Ascii(c.byte)[0], c.ascii) << int(c.byte);
}

TEST(Cp437, ControlBytesShowTheirScreenGlyphs) {
  const struct {
    std::uint8_t byte;
    const char* glyph;
  } cases[] = {
      {0x01, "☺"}, {0x03, "♥"}, {0x07, "•"}, {0x08, "◘"}, {0x09, "○"}, {0x0A, "◙"},
      {0x0D, "♪"}, {0x10, "►"}, {0x18, "↑"}, {0x1A, "→"}, {0x1B, "←"}, {0x1F, "▼"},
      {0x7F, "⌂"}, {0xFF, "\u00A0"},
  };
  for (const auto& c : cases) EXPECT_EQ(Cp437Glyph(c.byte), c.glyph) << int(c.byte);
}

TEST(Cp437, PrintableBytesAgreeWithTheSystemConverter) {
  iconv_t cd = iconv_open("UTF-8", "CP437");
  if (cd == reinterpret_cast<iconv_t>(-1)) GTEST_SKIP() << "no CP437 converter here";
  for (int b = 0x20; b < 0x100; ++b) {
    if (b == 0x7F) continue;  // the converter gives the control character
    char in = static_cast<char>(b);
    char out[8] = {};
    char* inp = &in;
    char* outp = out;
    std::size_t inLeft = 1, outLeft = sizeof out;
    ASSERT_NE(iconv(cd, &inp, &inLeft, &outp, &outLeft), static_cast<std::size_t>(-1)) << b;
    EXPECT_EQ(Cp437Glyph(static_cast<std::uint8_t>(b)),
              std::string_view(out, sizeof out - outLeft)) << b;
  }
  iconv_close(cd);
}

TEST(Cp437, TextConvertsByteByByteAndHighBytesComeBack) {
  std::string text("A\x01\r\n\x1b[31m\xB3\xFE", 11);
  std::string expected;
  for (char c : text) expected += Cp437Glyph(static_cast<std::uint8_t>(c));
  EXPECT_EQ(Cp437ToUtf8(text), expected);
  EXPECT_EQ(Cp437ToUtf8(text).find('\x1b'), std::string::npos);
  std::string appended = "x";
  AppendCp437Glyphs(appended, "\xC9\xCD");
  EXPECT_EQ(appended, "x╔═");

  for (int b = 0x80; b < 0x100; ++b)
    EXPECT_EQ(Cp437HighByteOf(Cp437CodePoint(static_cast<std::uint8_t>(b))), b) << b;
  EXPECT_EQ(Cp437HighByteOf(U'A'), 0);
  EXPECT_EQ(Cp437HighByteOf(U'☺'), 0);   // a low control glyph is not typed as a byte
  EXPECT_EQ(Cp437HighByteOf(U'€'), 0);
}

TEST(Cp437, Utf8TextBecomesOneCodePageByteACharacter) {
  const struct {
    std::string_view utf8;
    bool upper;
    std::string_view cp437;
    bool lossless;
  } cases[] = {
      {"readme.txt", true, "README.TXT", true},
      {"readme.txt", false, "readme.txt", true},
      {"caf\u00e9.txt", true, "CAF\x90.TXT", true},      // é to its capital É
      {"caf\u00e9.txt", false, "caf\x82.txt", true},     // é kept as é
      {"na\u00efve.md", true, "NA\x8bVE.MD", true},      // ï has no capital: kept
      {"\u00e0\u00ea\u00ff", true, "\x85\x88\x98", true},
      {"\u00e4\u00f6\u00fc\u00e5\u00e6\u00e7\u00f1", true, "\x8e\x99\x9a\x8f\x92\x80\xa5", true},
      {"\u00c4\u00c9", false, "\x8e\x90", true},       // capitals stay capitals
      {"\u03b1\u00df\u00b1\u2591", true, "\xe0\xe1\xf1\xb0", true},  // Greek, symbols, shades
      {"\u4e2d\u6587.txt", true, "__.TXT", false},       // one '_' a character, not a byte
      {"x\U0001F600y", false, "x_y", false},              // four bytes, one character
      {"\u263a\u2302", false, "__", false},              // glyphs of 01h-1Fh and 7Fh are not typed
      {"\u20ac", true, "_", false},
      {"a\xff" "b", false, "a_b", false},                    // each invalid byte is one '_'
      {"\xe4\xb8z", true, "__Z", false},                 // a sequence cut short
      {"\xc3\xa9\xc3", true, "\x90_", false},
      {"\xc0\xaf", false, "__", false},                  // overlong '/'
      {"\xed\xa0\x80", false, "___", false},            // a surrogate
      {"a_b", true, "A_B", true},                          // a '_' of its own is no loss
      {"*.[ch]\\x:", true, "*.[CH]\\X:", true},         // wildcards and separators stay
  };
  for (const auto& c : cases) {
    bool lossless = !c.lossless;
    EXPECT_EQ(Utf8ToCp437(c.utf8, c.upper, &lossless), c.cp437) << c.utf8;
    EXPECT_EQ(lossless, c.lossless) << c.utf8;
  }
}

TEST(Cp437, CaseMapsTheLettersThatHaveBothForms) {
  const std::string_view small = "az\x82\x84\x94\x81\x86\x91\x87\xa4";
  const std::string_view capital = "AZ\x90\x8e\x99\x9a\x8f\x92\x80\xa5";
  for (std::size_t i = 0; i < small.size(); ++i) {
    EXPECT_EQ(Cp437Upper(small[i]), capital[i]) << i;
    EXPECT_EQ(Cp437Lower(capital[i]), small[i]) << i;
    EXPECT_EQ(Cp437Upper(capital[i]), capital[i]) << i;
    EXPECT_EQ(Cp437Lower(small[i]), small[i]) << i;
  }
  for (char kept : std::string_view("\x8b\x85\x88_.1\xe0\xe4\xe5")) {  // no other form: kept
    EXPECT_EQ(Cp437Upper(kept), kept);
    EXPECT_EQ(Cp437Lower(kept), kept);
  }
}

TEST(Sgr, DosColoursMapToTerminalColours) {
  // DOS blue, green, cyan, red, magenta, brown, grey as the terminal numbers them.
  const int ansi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  for (int c = 0; c < 16; ++c) EXPECT_EQ(AnsiColourOf(c), ansi[c & 7]) << c;

  const struct {
    std::uint8_t attr;
    ColourDepth depth;
    const char* sgr;
  } cases[] = {
      {0x07, ColourDepth::Sixteen, "\x1b[0m"},          // the terminal's own colours
      {0x1E, ColourDepth::Sixteen, "\x1b[0;93;44m"},    // yellow on blue
      {0x4F, ColourDepth::Sixteen, "\x1b[0;97;41m"},    // white on red
      {0x70, ColourDepth::Sixteen, "\x1b[0;30;47m"},    // black on grey
      {0x47, ColourDepth::Sixteen, "\x1b[0;37;41m"},    // grey on red stays grey
      {0x06, ColourDepth::Sixteen, "\x1b[0;33m"},       // brown on the own background
      {0x0B, ColourDepth::Sixteen, "\x1b[0;96m"},       // light cyan
      {0x08, ColourDepth::Sixteen, "\x1b[0;90m"},       // dark grey
      {0x00, ColourDepth::Sixteen, "\x1b[0;30m"},
      {0xF1, ColourDepth::Sixteen, "\x1b[0;34;47;5m"},  // blink, background bits 4-6 only
      {0x87, ColourDepth::Sixteen, "\x1b[0;5m"},
      {0x1E, ColourDepth::Eight, "\x1b[0;1;33;44m"},
      {0x25, ColourDepth::Eight, "\x1b[0;35;42m"},
      {0x0F, ColourDepth::Eight, "\x1b[0;1;37m"},
      {0x1E, ColourDepth::None, ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(SgrFor(c.attr, c.depth), c.sgr) << int(c.attr) << " depth " << int(c.depth);
}

}  // namespace

TEST(CursorShapeReset, BringsBackTheTerminalsOwnShape) {
  struct Case {
    const char* ss;
    const char* se;
    const char* reset;
  };
  const Case cases[] = {
      {"\x1b[%d q", "\x1b[2 q", "\x1b[0 q"},     // a fixed block is no reset
      {"\x1b[%d q", "\x1b[12 q", "\x1b[0 q"},
      {"\x1b[%d q", "", "\x1b[0 q"},             // none given
      {"\x1b[%d q", "\x1b[0 q", "\x1b[0 q"},
      {"\x1b[%d q", "\x1b]112\x07", "\x1b]112\x07"},  // a true reset is kept
      {"", "", ""},                              // no shapes at all
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.se);
    EXPECT_EQ(CursorShapeReset(c.ss, c.se), c.reset);
  }
}
