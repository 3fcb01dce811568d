// Code page 437, the character set of the DOS text screen: every byte is
// one character cell and shows one glyph, the control bytes 0-31 and 127
// included (a face, card suits, arrows, a house). The host terminal gets
// these glyphs in UTF-8, so no byte of data can act on the terminal.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

/// The Unicode code point of the glyph that the byte shows on screen.
char32_t Cp437CodePoint(std::uint8_t byte);
/// The same glyph in UTF-8 (1 to 3 bytes).
std::string_view Cp437Glyph(std::uint8_t byte);
/// The glyph's ASCII stand-in, for terminals whose code set is not UTF-8:
/// one printable ASCII character (a byte from 32 to 126 stands for itself).
std::string_view Cp437Ascii(std::uint8_t byte);
/// Appends the glyph of every byte of `text` to `out`.
void AppendCp437Glyphs(std::string& out, std::string_view text);
/// The glyphs of every byte of `text`.
std::string Cp437ToUtf8(std::string_view text);
/// The byte from 128 to 255 whose glyph is the code point; 0 when no byte
/// of that range shows it.
std::uint8_t Cp437HighByteOf(char32_t cp);

/// What NextUtf8 gives for a byte that does not begin a valid character.
inline constexpr char32_t kInvalidUtf8 = 0xFFFFFFFF;
/// The UTF-8 character at `text[at]` (`at` below the size): its code point,
/// `at` moved past it. A byte that does not begin a well-formed character
/// (a stray continuation byte, a sequence cut short, an overlong form, a
/// surrogate, a value past U+10FFFF) gives kInvalidUtf8 and moves `at` by
/// that one byte only.
char32_t NextUtf8(std::string_view text, std::size_t& at);

/// Upper case in code page 437: a-z and the small letters whose capital the
/// code page holds (é ä ö ü å æ ç ñ); every other byte is kept.
constexpr char Cp437Upper(char c);
/// Lower case in code page 437: A-Z and the capitals É Ä Ö Ü Å Æ Ç Ñ.
constexpr char Cp437Lower(char c);

/// UTF-8 text (host names, command-line words) in code page 437, one byte
/// per character: ASCII as it is; a character that the code page shows at
/// 80h-FFh as that byte; any other character, and each byte that is not
/// valid UTF-8, as '_'. With `upper`, letters become their capitals where
/// the code page has one (a-z, and é to É; ï and à stay). `lossless`, when
/// given, tells whether no '_' stands for something else.
std::string Utf8ToCp437(std::string_view utf8, bool upper, bool* lossless = nullptr);

// Case is looked up in two tables, inline: names are upper-cased a byte at
// a time in loops over whole folders.
namespace cp437_case {

// The letters of 80h-FFh that have their capital in the code page.
inline constexpr std::array<std::array<std::uint8_t, 2>, 8> kCasePairs = {{
    {0x82, 0x90},  // é É
    {0x84, 0x8E},  // ä Ä
    {0x94, 0x99},  // ö Ö
    {0x81, 0x9A},  // ü Ü
    {0x86, 0x8F},  // å Å
    {0x91, 0x92},  // æ Æ
    {0x87, 0x80},  // ç Ç
    {0xA4, 0xA5},  // ñ Ñ
}};

constexpr std::array<std::uint8_t, 256> MakeCaseTable(bool upper) {
  std::array<std::uint8_t, 256> t{};
  for (std::size_t i = 0; i < 256; ++i) t[i] = static_cast<std::uint8_t>(i);
  for (std::size_t c = 'a'; c <= 'z'; ++c) {
    if (upper)
      t[c] = static_cast<std::uint8_t>(c - 32);
    else
      t[c - 32] = static_cast<std::uint8_t>(c);
  }
  for (const auto& pair : kCasePairs) {
    if (upper)
      t[pair[0]] = pair[1];
    else
      t[pair[1]] = pair[0];
  }
  return t;
}

inline constexpr std::array<std::uint8_t, 256> kUpper = MakeCaseTable(true);
inline constexpr std::array<std::uint8_t, 256> kLower = MakeCaseTable(false);

}  // namespace cp437_case

constexpr char Cp437Upper(char c) { return static_cast<char>(cp437_case::kUpper[static_cast<std::uint8_t>(c)]); }
constexpr char Cp437Lower(char c) { return static_cast<char>(cp437_case::kLower[static_cast<std::uint8_t>(c)]); }
