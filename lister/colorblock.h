// The colour block: four base colours and 60 extensions with a colour each,
// stored byte for byte in the lister's initialised data so that the colour
// tool can find it in the executable file by its marker and rewrite it.
#pragma once

#include <cstdint>

struct ExtColor {
  std::uint8_t length;  // 0..3; 0 marks an empty entry
  char ext[3];          // upper case, no dot; bytes past `length` carry no meaning
  std::uint8_t color;   // text attribute
};

struct ColorBlock {
  std::uint8_t marker[9];  // length byte 8, then F5 'Q' 'W' F7 'P' 'E' 'L' 'M'
  std::uint8_t norm;       // file whose extension fits no entry
  std::uint8_t dirs;       // directory
  std::uint8_t hidd;       // hidden entry
  std::uint8_t zips;       // archive title line
  std::uint8_t filler;     // written back unchanged by the colour tool
  ExtColor entries[60];
};

static_assert(sizeof(ExtColor) == 5, "ExtColor is 5 bytes in the file");
static_assert(sizeof(ColorBlock) == 314, "ColorBlock is 314 bytes in the file");

inline constexpr int kColorBlockSize = 314;
/// The eight marker bytes after the length byte.
inline constexpr unsigned char kColorMarker[8] = {0xF5, 'Q', 'W', 0xF7, 'P', 'E', 'L', 'M'};

/// The block as this executable holds it (read from memory at run time).
const ColorBlock& EmbeddedColorBlock();
/// The table as delivered, built in code (for tests and the colour tool's
/// tests); byte-identical to what a fresh build embeds.
ColorBlock DeliveredColorBlock();
