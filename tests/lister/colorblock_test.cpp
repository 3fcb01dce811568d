// The colour block the lister carries and the copy built in code.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "lister/colorblock.h"
#include "lister/context.h"
#include "platform/memory_console.h"
#include "platform/memory_dos.h"

namespace {

// DeliveredColorBlock must match the embedded block byte for byte over kColorBlockSize. The header
// is checked as raw bytes: a count byte of 8, then the 8 marker bytes at offsets 1 to 8, four
// colour bytes at 9 to 12 and a zero at 13.
TEST(ColorBlock, EmbeddedBlockIsTheDeliveredOne) {
  const ColorBlock delivered = DeliveredColorBlock();
  EXPECT_EQ(std::memcmp(&EmbeddedColorBlock(), &delivered, kColorBlockSize), 0);
  const auto* bytes = reinterpret_cast<const unsigned char*>(&delivered);
  EXPECT_EQ(bytes[0], 8);
  EXPECT_EQ(std::memcmp(bytes + 1, kColorMarker, 8), 0);
  EXPECT_EQ(bytes[9], 7);      // norm
  EXPECT_EQ(bytes[10], 0x70);  // dirs
  EXPECT_EQ(bytes[11], 1);     // hidd
  EXPECT_EQ(bytes[12], 0x1B);  // zips
  EXPECT_EQ(bytes[13], 0);     // filler
}

// Entries are numbered from 1, so entry n sits at entries[n - 1]. The table checks sample
// extensions with their colours, and includes numbers 51 and 60, which hold no extension.
TEST(ColorBlock, DeliveredEntries) {
  struct EntryCase {
    int number;  // 1 to 60
    std::string ext;
    std::uint8_t color;
  };
  const EntryCase cases[] = {{1, "EXE", 12}, {2, "COM", 12},  {3, "SYS", 14}, {4, "BAT", 13}, {6, "TXT", 3},
                             {8, "ZIP", 6},  {12, "C", 2},    {16, "GIF", 5}, {26, "QWB", 5}, {31, "ME", 3},
                             {32, "LHA", 3}, {37, "SQZ", 6},  {38, "GZ", 6},  {41, "TGZ", 6},
                             {43, "JAR", 6}, {44, "PY", 2},   {46, "H", 2},   {48, "MD", 3},
                             {49, "PDF", 3}, {50, "PNG", 5},  {51, "", 7},    {60, "", 7}};
  const ColorBlock block = DeliveredColorBlock();
  for (const EntryCase& c : cases) {
    const ExtColor& e = block.entries[c.number - 1];
    EXPECT_EQ(std::string(e.ext, e.length), c.ext) << c.number;
    EXPECT_EQ(e.color, c.color) << c.number;
  }
  // Every entry: a length of at most 3, zero bytes past it, black background.
  for (int n = 0; n < 60; ++n) {
    const ExtColor& e = block.entries[n];
    ASSERT_LE(e.length, 3) << n + 1;
    for (int k = e.length; k < 3; ++k) EXPECT_EQ(e.ext[k], 0) << n + 1;
    EXPECT_EQ(e.color & 0xF0, 0) << n + 1;
    // Entries 1 to 50 (indexes 0 to 49) each carry an extension, and entries 51 to 60 are empty.
    // The length says how many bytes of ext are used, so std::string(e.ext, e.length) needs no
    // terminator.
    EXPECT_EQ(e.length == 0, n >= 50) << n + 1;
  }
}

// The lister points at the embedded block itself, so the pointers compare equal, not only the
// bytes.
TEST(ColorBlock, ListerReadsTheBlockInMemory) {
  MemoryDos dos;
  MemoryConsole con;
  Lister lister(dos, con);
  EXPECT_EQ(lister.colors, &EmbeddedColorBlock());
}

}  // namespace
