// The colour block of the lister: the 314 bytes the colour tool finds in the
// executable file by their marker and rewrites in place.
//
// The block is one non-const global with constant initialisation, so the
// delivered values sit byte for byte in the executable's initialised data
// and every read goes to memory: a patched file shows its colours at the
// next run. The true marker bytes are written nowhere else in the program:
// the copy built in code for tests keeps them veiled until run time, so the
// first occurrence of the marker in the file is the block's own.
#include "lister/colorblock.h"

#include <cstddef>

namespace {

struct Delivered {
  const char* ext;
  std::uint8_t color;
};

// Entries 1 to 50, in the colours of their families: 1 to 37 from DOS
// days, 38 to 50 for the files common on the host today (archives brown,
// sources green, documents cyan, pictures magenta). 51 to 60 are empty and
// light grey, free for the user; a name without an extension takes the
// first of them.
constexpr Delivered kDeliveredEntries[] = {
    {"EXE", 12}, {"COM", 12}, {"SYS", 14}, {"BAT", 13}, {"BTM", 13}, {"TXT", 3},
    {"DOC", 3},  {"ZIP", 6},  {"ARJ", 6},  {"LZH", 6},  {"PAS", 2},  {"C", 2},
    {"CPP", 2},  {"ASM", 2},  {"BAS", 2},  {"GIF", 5},  {"BMP", 5},  {"PCX", 5},
    {"JPG", 5},  {"LBM", 5},  {"TGA", 5},  {"TIF", 5},  {"IMG", 5},  {"ICO", 5},
    {"WPG", 5},  {"QWB", 5},  {"WRI", 3},  {"NFO", 3},  {"INF", 3},  {"DIZ", 3},
    {"ME", 3},   {"LHA", 3},  {"ARC", 6},  {"ZOO", 6},  {"PAK", 6},  {"ICE", 6},
    {"SQZ", 6},
    {"GZ", 6},   {"XZ", 6},   {"7Z", 6},   {"TGZ", 6},  {"DEB", 6},  {"JAR", 6},
    {"PY", 2},   {"SH", 2},   {"H", 2},    {"JS", 2},   {"MD", 3},   {"PDF", 3},
    {"PNG", 5},
};
constexpr std::size_t kDeliveredCount = sizeof(kDeliveredEntries) / sizeof(kDeliveredEntries[0]);
static_assert(kDeliveredCount == 50);

// The delivered block with every marker byte XORed with `veil`. Only ever
// evaluated at compile time.
constexpr ColorBlock BuildBlock(std::uint8_t veil) {
  ColorBlock block{};
  block.marker[0] = 8;
  for (std::size_t i = 0; i < 8; ++i)
    block.marker[1 + i] = static_cast<std::uint8_t>(kColorMarker[i] ^ veil);
  block.norm = 7;
  block.dirs = 0x70;
  block.hidd = 1;
  block.zips = 0x1B;
  block.filler = 0;
  for (std::size_t n = 0; n < 60; ++n) {
    ExtColor& e = block.entries[n];
    e.length = 0;
    e.ext[0] = e.ext[1] = e.ext[2] = 0;
    e.color = 7;
    if (n < kDeliveredCount) {
      const char* s = kDeliveredEntries[n].ext;
      while (s[e.length] != '\0') {
        e.ext[e.length] = s[e.length];
        ++e.length;
      }
      e.color = kDeliveredEntries[n].color;
    }
  }
  return block;
}

constexpr std::uint8_t kVeil = 0x5A;
constexpr ColorBlock kVeiledBlock = BuildBlock(kVeil);

}  // namespace

// The block itself: initialised data, read at run time, patched on disk by
// the colour tool.
constinit ColorBlock pelmColorBlock = BuildBlock(0);

const ColorBlock& EmbeddedColorBlock() { return pelmColorBlock; }

ColorBlock DeliveredColorBlock() {
  // A volatile read keeps the compiler from unveiling the marker at build
  // time, which would put a second copy of it into the code.
  volatile std::uint8_t veilSource = kVeil;
  const std::uint8_t veil = veilSource;
  ColorBlock block = kVeiledBlock;
  for (std::size_t i = 1; i < 9; ++i)
    block.marker[i] = static_cast<std::uint8_t>(block.marker[i] ^ veil);
  return block;
}
