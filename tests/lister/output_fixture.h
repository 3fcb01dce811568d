// A lister on an in-memory drive and a virtual screen, for the tests of the
// output phases: entries go straight into the file table, the phases run on
// it, and the transcript shows what was written in which attribute.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "lister/context.h"
#include "lister/render.h"
#include "platform/memory_console.h"
#include "platform/memory_dos.h"

namespace outputtest {

struct ListerBench {
  explicit ListerBench(int columns = 80, int rows = 25) : con(columns, rows), lister(dos, con) {
    dos.AddDrive('C', "DISK");
    lister.settings.path = "C:\\*.*";
    lister.settings.pageStops = false;
    block = *lister.colors;
    lister.colors = &block;
  }

  FileEntry& Add(std::string_view name, std::int64_t size = 0, std::uint8_t attributes = attr::Archive,
                 std::uint32_t time = 0) {
    FileEntry e;
    e.name = name;
    e.size = size;
    e.attr = attributes;
    e.time = time;
    lister.table.entries.push_back(e);
    lister.table.entryCount = static_cast<std::int32_t>(lister.table.entries.size());
    return lister.table.entries.back();
  }

  // Adds a member with its record, as an archive reader leaves it.
  MemberInfo& AddMember(std::string_view name, std::int64_t size, std::uint8_t attributes = 0x20,
                        std::uint32_t time = 0) {
    Add(name, size, attributes, time);
    lister.members.records.resize(lister.table.entries.size());
    return lister.members.records.back();
  }

  /// The lister with the layout its settings ask for, as the driver
  /// chooses it before a listing.
  Lister& Laid() {
    lister.layout = MakeLayout(lister.settings);
    return lister;
  }

  const std::string& Text() const { return con.Transcript(); }

  // Attribute of the character at `offset` of the transcript.
  std::uint8_t AttrAt(std::size_t offset) const { return con.TranscriptAttributes().at(offset); }

  // Every character of the first occurrence of `piece` (searched from
  // `from`) in one attribute: that attribute, or -1 when they differ or
  // the piece is missing.
  int AttrOf(std::string_view piece, std::size_t from = 0) const {
    std::size_t at = Text().find(piece, from);
    if (at == std::string::npos || piece.empty()) return -1;
    std::uint8_t a = AttrAt(at);
    for (std::size_t i = 1; i < piece.size(); ++i)
      if (AttrAt(at + i) != a) return -1;
    return a;
  }

  MemoryDos dos;
  MemoryConsole con;
  Lister lister;
  ColorBlock block{};
};

inline std::size_t Count(std::string_view text, std::string_view piece) {
  std::size_t n = 0;
  for (std::size_t at = text.find(piece); at != std::string_view::npos; at = text.find(piece, at + 1)) ++n;
  return n;
}

}  // namespace outputtest
