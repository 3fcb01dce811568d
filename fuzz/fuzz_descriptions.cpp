// Fuzzes the DESCRIPT.ION loader, the lookup by name, and the one-column
// listing that prints the descriptions found.
#include <string>

#include "fuzz_support.h"
#include "lister/descriptions.h"
#include "lister/render.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzRun run;
  run.AddFile("DESCRIPT.ION", data, size);
  run.lister->descriptions.created = true;
  LoadDescriptions(*run.lister, "C:\\DESCRIPT.ION");
  const auto& index = run.lister->descriptions;
  if (index.count() < 0 || index.count() > 9999) __builtin_trap();
  // Every stored name must be found again, whatever its case.
  for (std::int32_t i = 1; i <= index.count(); ++i) {
    const auto& record = index.records[static_cast<std::size_t>(i)];
    std::int32_t found = FindDescription(index, record.name.view());
    if (found < 1 || found > index.count()) __builtin_trap();
    if (index.records[static_cast<std::size_t>(found)].name.view() != record.name.view()) {
      __builtin_trap();
    }
  }
  std::string probe(reinterpret_cast<const char*>(data), size < 12 ? size : 12);
  std::int32_t any = FindDescription(index, probe);
  if (any < 0 || any > index.count()) __builtin_trap();

  // List the first names in one column with their descriptions.
  Lister& lister = *run.lister;
  lister.settings.columns = 1;
  lister.settings.descriptions = true;
  lister.layout = MakeLayout(lister.settings);
  for (std::int32_t i = 1; i <= index.count() && i <= 50; ++i) {
    FileEntry e;
    e.attr = attr::Archive;
    e.size = i;
    e.name = index.records[static_cast<std::size_t>(i)].name;
    lister.table.entries.push_back(e);
  }
  lister.table.entryCount = static_cast<std::int32_t>(lister.table.entries.size());
  try {
    RenderListing(lister);
  } catch (const ProgramExit&) {
  }
  CheckPlainText(run.con);
  return 0;
}
