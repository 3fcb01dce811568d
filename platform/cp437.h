// Code page 437, the character set of the DOS text screen: every byte is
// one character cell and shows one glyph, the control bytes 0-31 and 127
// included (a face, card suits, arrows, a house). The host terminal gets
// these glyphs in UTF-8, so no byte of data can act on the terminal.
#pragma once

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
char Cp437Upper(char c);
/// Lower case in code page 437: A-Z and the capitals É Ä Ö Ü Å Æ Ç Ñ.
char Cp437Lower(char c);

/// UTF-8 text (host names, command-line words) in code page 437, one byte
/// per character: ASCII as it is; a character that the code page shows at
/// 80h-FFh as that byte; any other character, and each byte that is not
/// valid UTF-8, as '_'. With `upper`, letters become their capitals where
/// the code page has one (a-z, and é to É; ï and à stay). `lossless`, when
/// given, tells whether no '_' stands for something else.
std::string Utf8ToCp437(std::string_view utf8, bool upper, bool* lossless = nullptr);
