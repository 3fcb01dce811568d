// Drives the archive parsers directly on an in-memory file, and lists one
// archive of a given kind through the whole archive pass: the title line,
// the parser, the sort, the member comments and the renderer, then the
// summary over what was counted.
#pragma once

#include <string>

#include "fuzz_support.h"
#include "lister/archive/archive.h"
#include "lister/archive/archive_io.h"
#include "lister/render.h"
#include "lister/summary.h"

/// Runs one parser on the bytes after the first, which picks the request.
/// Traps when the parser keeps more members than asked, hands back lists
/// that are not index-parallel (long names and comments only when asked),
/// or a name, folder or comment holding a control character.
inline void FuzzParser(ArchiveParser parse, const char* fileName, const std::uint8_t* data,
                       std::size_t size) {
  if (size == 0) return;
  MemoryDos dos;
  dos.AddDrive('C', "DISK");
  dos.AddFile("C:\\", fileName, std::string(reinterpret_cast<const char*>(data) + 1, size - 1));
  int handle = dos.Open(std::string("C:\\") + fileName, OpenMode::ReadOnly);
  if (handle < 0) __builtin_trap();
  archive_io::ArchiveFile file(dos, handle);
  ParseRequest request;
  request.sequential = (data[0] & 1) != 0;
  request.comments = (data[0] & 2) != 0;
  request.capacity = (data[0] & 4) != 0 ? 3 : MemberInfoTable::kCapacity;
  request.archiveName = fileName;
  ArchiveContents contents;
  parse(file, request, contents);
  const std::size_t count = contents.entries.size();
  if (count > request.capacity || contents.infos.size() != count) __builtin_trap();
  if (contents.longNames.size() != (request.longNames ? count : 0)) __builtin_trap();
  if (contents.comments.size() != (request.comments ? count : 0)) __builtin_trap();
  auto plain = [](std::string_view text) {
    for (char c : text) {
      if (static_cast<unsigned char>(c) < 32 || c == 127) return false;
    }
    return true;
  };
  for (std::size_t i = 0; i < count; ++i) {
    if (!plain(contents.entries[i].name.view()) || !plain(contents.infos[i].memberDir.view()) ||
        (request.comments && !plain(contents.comments[i]))) {
      __builtin_trap();
    }
  }
}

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
  run.lister->layout = MakeLayout(*run.lister);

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
