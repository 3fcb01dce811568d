// Fuzzes the libarchive path: the first byte chooses the request, the rest
// is the archive file, read with every registered format and filter (and
// as a single compressed file).
#include "fuzz_archive_common.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
#if PELMORA_LIBARCHIVE
  FuzzParser(&ParseStreamWithLibarchive, "TEST.GZ", data, size);
#else
  (void)data;
  (void)size;
#endif
  return 0;
}
