// Fuzzes the whole archive pass: the first byte chooses the switches, the
// second the kind of archive (and so the parser), the rest is the file.
#include "fuzz_archive_common.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const char* const kNames[] = {"TEST.ZIP", "TEST.ARJ", "TEST.LZH", "TEST.DOC",
                                       "TEST.TGZ", "TEST.GZ",  "TEST.7Z",  "TEST.ISO"};
  if (size < 2) return 0;
  const char* name = kNames[data[1] % (sizeof kNames / sizeof kNames[0])];
  FuzzOneArchive(name, data + 2, size - 2, data[0]);
  return 0;
}
