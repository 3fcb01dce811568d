// Lists one archive of the given kind through the whole archive pass: the
// title line, the real reader, the sort, the member comments and the
// renderer, then the summary over what was counted.
#pragma once

#include "fuzz_support.h"
#include "lister/archive/archive.h"
#include "lister/render.h"
#include "lister/summary.h"

inline void FuzzOneArchive(const char* fileName, const std::uint8_t* data, std::size_t size,
                           std::uint8_t options) {
  FuzzRun run;
  Settings& s = run.lister->settings;
  // The option byte picks switches so that every reader path is reached.
  s.archives = true;
  s.columns = (options & 1) ? 1 : 4;
  s.showAttributes = (options & 2) != 0;
  s.descriptions = (options & 4) != 0;
  s.archiveComments = (options & 4) != 0;
  s.zipSequential = (options & 8) != 0;
  s.packedRatio = (options & 16) != 0;
  s.fullPaths = (options & 32) != 0;
  s.mono = (options & 64) != 0;
  if (options & 128) s.sortOrder = static_cast<SortOrder>(1 + (options >> 1) % 6);
  if (s.archiveComments) run.lister->descriptions.created = true;
  run.lister->layout = MakeLayout(s);

  run.AddFile(fileName, data, size);
  FileEntry archive;
  archive.attr = attr::Archive;
  archive.size = static_cast<std::int64_t>(size);
  archive.name = fileName;
  run.lister->table.entries.push_back(archive);
  run.lister->table.entryCount = 1;
  try {
    ListArchives(*run.lister);
    PrintSummary(*run.lister);
  } catch (const ProgramExit&) {
  }
  CheckPlainText(run.con);
}
