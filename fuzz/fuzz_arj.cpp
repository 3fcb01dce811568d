// Fuzzes the ARJ parser directly: the first byte chooses the request (the
// walk, comments, a small capacity), the rest is the archive file.
#include "fuzz_archive_common.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzParser(&ParseArj, "TEST.ARJ", data, size);
  return 0;
}
