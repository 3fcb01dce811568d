// Fuzzes the LZH reader: the first byte chooses the switches, the rest is
// the archive file, listed by the whole archive pass.
#include "fuzz_archive_common.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  FuzzOneArchive("TEST.LZH", data + 1, size - 1, data[0]);
  return 0;
}
