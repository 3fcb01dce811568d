/*
 * Turns a DOS attribute into one SGR escape sequence, using AnsiColourOf for each colour number.
 */
#include "platform/sgr.h"

int AnsiColourOf(int dosColour) {
  // Swaps bits 0 and 2 of the DOS colour: blue 1 becomes 4, and red 4 becomes 1.
  static constexpr int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  return kAnsi[dosColour & 7];
}

std::string SgrFor(std::uint8_t attribute, ColourDepth depth) {
  if (depth == ColourDepth::None) return {};
  int fg = attribute & 0x0F;
  int bg = (attribute >> 4) & 0x07;
  bool bright = fg >= 8;
  std::string s = "\x1b[0";
  if (bright && depth == ColourDepth::Eight) s += ";1";
  // Grey on black adds no colour code, so attribute 7 gives "\x1b[0m".
  if (fg != 7 || bg != 0) {
    s += ';';
    s += std::to_string((bright && depth == ColourDepth::Sixteen ? 90 : 30) + AnsiColourOf(fg));
  }
  if (bg != 0) {
    s += ';';
    s += std::to_string(40 + AnsiColourOf(bg));
  }
  if (attribute & 0x80) s += ";5";
  s += 'm';
  return s;
}
