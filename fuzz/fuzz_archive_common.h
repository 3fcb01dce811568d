// Lists one archive of the given kind through the real reader and renderer.
#pragma once

#include "fuzz_support.h"
#include "lister/archive/archive.h"
#include "lister/render.h"

inline void FuzzOneArchive(const char* fileName, ArchiveReader reader, const std::uint8_t* data,
                           std::size_t size, std::uint8_t options) {
  FuzzRun run;
  if (size > 0) {
    // The first byte picks switches so that every reader path is reached.
    run.lister->settings.columns = (options & 1) ? 1 : 4;
    run.lister->settings.showAttributes = (options & 2) != 0;
    run.lister->settings.descriptions = (options & 4) != 0;
    run.lister->settings.archiveComments = (options & 4) != 0;
    run.lister->settings.zipSequential = (options & 8) != 0;
    run.lister->settings.packedRatio = (options & 16) != 0;
    run.lister->settings.fullPaths = (options & 32) != 0;
    run.lister->settings.mono = (options & 64) != 0;
  }
  run.AddFile(fileName, data, size);
  if (run.lister->settings.archiveComments) run.lister->descriptions.created = true;
  try {
    if (reader(*run.lister, ShortString<12>(fileName))) {
      run.lister->state.archiveMode = true;
      RenderListing(*run.lister);
    }
  } catch (const ProgramExit&) {
  }
  CheckPlainText(run.con);
}
