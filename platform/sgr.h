// Text attributes as terminal colours (SGR sequences). DOS numbers its
// colours blue 1, green 2, cyan 3, red 4, magenta 5, brown 6, grey 7; the
// terminal's order is red, green, yellow, blue, ... so the bits are swapped.
#pragma once

#include <cstdint>
#include <string>

enum class ColourDepth {
  None,     // no colour at all (NO_COLOR, or a terminal without colours)
  Eight,    // 8 colours: the bright foregrounds through bold
  Sixteen,  // 16 colours: the bright foregrounds as colours 8-15
};

/// The terminal's number (0-7) for a DOS colour (its low 3 bits are used).
int AnsiColourOf(int dosColour);

/// The sequence that makes later text show in `attribute`: foreground from
/// the low nibble, background from bits 4-6, blink from bit 7. Every
/// sequence starts from the default rendition, so none depends on the one
/// before. A black background is the terminal's own background, and grey on
/// it the terminal's own text colour, so that plain text (attribute 7) looks
/// as the user's terminal shows text and coloured text sits on the user's
/// background. Empty for ColourDepth::None.
std::string SgrFor(std::uint8_t attribute, ColourDepth depth);
