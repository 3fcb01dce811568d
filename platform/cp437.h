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
/// Appends the glyph of every byte of `text` to `out`.
void AppendCp437Glyphs(std::string& out, std::string_view text);
/// The glyphs of every byte of `text`.
std::string Cp437ToUtf8(std::string_view text);
/// The byte from 128 to 255 whose glyph is the code point; 0 when no byte
/// of that range shows it.
std::uint8_t Cp437HighByteOf(char32_t cp);
