// The colour block as it lies in the built pelm file: found by its marker,
// the marker's only occurrence, and all 314 bytes as delivered.
#include <gtest/gtest.h>

#include <string>

#include "support/test_support.h"

namespace {

// The delivered block, written out here on its own so that a slip in the
// lister's table shows as a difference.
std::string DeliveredBytes() {
  std::string b = std::string("\x08\xF5QW\xF7PELM", 9);
  b += '\x07';    // norm
  b += '\x70';    // dirs
  b += '\x01';    // hidd
  b += '\x1B';    // zips
  b += '\x00';    // filler
  const struct {
    const char* ext;
    char color;
  } entries[] = {
      {"EXE", 12}, {"COM", 12}, {"SYS", 14}, {"BAT", 13}, {"BTM", 13}, {"TXT", 3}, {"DOC", 3},  {"ZIP", 6},
      {"ARJ", 6},  {"LZH", 6},  {"PAS", 2},  {"C", 2},    {"CPP", 2},  {"ASM", 2}, {"BAS", 2},  {"GIF", 5},
      {"BMP", 5},  {"PCX", 5},  {"JPG", 5},  {"LBM", 5},  {"TGA", 5},  {"TIF", 5}, {"IMG", 5},  {"ICO", 5},
      {"WPG", 5},  {"QWB", 5},  {"WRI", 3},  {"NFO", 3},  {"INF", 3},  {"DIZ", 3}, {"ME", 3},   {"LHA", 3},
      {"ARC", 6},  {"ZOO", 6},  {"PAK", 6},  {"ICE", 6},  {"SQZ", 6},  {"GZ", 6},  {"XZ", 6},   {"7Z", 6},
      {"TGZ", 6},  {"DEB", 6},  {"JAR", 6},  {"PY", 2},   {"SH", 2},   {"H", 2},   {"JS", 2},   {"MD", 3},
      {"PDF", 3},  {"PNG", 5},
  };
  for (const auto& e : entries) {
    std::string ext(e.ext);
    b += static_cast<char>(ext.size());
    ext.resize(3, '\0');
    b += ext;
    b += e.color;
  }
  for (int n = 51; n <= 60; ++n) b += std::string("\x00\x00\x00\x00\x07", 5);
  return b;
}

TEST(ColorBlockInExecutable, OneMarkerAndTheDeliveredBytes) {
  const std::string exe = testsupport::ReadFile(PELMORA_PELM_EXE);
  ASSERT_FALSE(exe.empty());
  const std::string expected = DeliveredBytes();
  ASSERT_EQ(expected.size(), 314u);

  const std::string marker = expected.substr(1, 8);
  const std::size_t first = exe.find(marker);
  ASSERT_NE(first, std::string::npos) << "no colour block in " << PELMORA_PELM_EXE;
  EXPECT_EQ(exe.find(marker, first + 1), std::string::npos) << "the marker occurs twice";
  ASSERT_GE(first, 1u);
  ASSERT_LE(first - 1 + 314, exe.size());
  const std::string block = exe.substr(first - 1, 314);
  for (std::size_t i = 0; i < block.size(); ++i)
    EXPECT_EQ(static_cast<unsigned char>(block[i]), static_cast<unsigned char>(expected[i])) << "byte " << i;
}

}  // namespace
