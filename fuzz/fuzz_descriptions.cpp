// Fuzzes the DESCRIPT.ION loader and the lookup by name.
#include <string>

#include "fuzz_support.h"
#include "lister/descriptions.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzRun run;
  run.AddFile("DESCRIPT.ION", data, size);
  run.lister->descriptions.created = true;
  LoadDescriptions(*run.lister, "C:\\DESCRIPT.ION");
  const auto& index = run.lister->descriptions;
  // Every stored name must be found again, whatever its case.
  for (std::int32_t i = 1; i <= index.count(); ++i) {
    std::int32_t found = FindDescription(index, index.records[static_cast<std::size_t>(i)].name.view());
    if (found < 1 || found > index.count()) __builtin_trap();
  }
  std::string probe(reinterpret_cast<const char*>(data), size < 12 ? size : 12);
  std::int32_t any = FindDescription(index, probe);
  if (any < 0 || any > index.count()) __builtin_trap();
  return 0;
}
