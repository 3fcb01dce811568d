// LZH and LHA archives: member headers walked from the start of the file,
// each checked by its checksum, each member's packed data jumped over.
// Headers of levels 0 and 1 share the layout read here; level 2 headers
// (the usual kind today) carry a 16-bit size and the name in an extended
// header, and are read by that layout.
#include <algorithm>
#include <array>
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "lister/archive/archive.h"
#include "lister/archive/archive_io.h"
#include "lister/textout.h"
#include "platform/cp437.h"

using archive_io::ArchiveFile;
using archive_io::Le16;
using archive_io::Le32;

namespace {

constexpr std::string_view kCommentTitle = "  Lzh File comment:                   ";
// Levels 0 and 1: the size byte, the checksum and up to 255 header bytes.
constexpr std::size_t kShortHeaderMax = 2 + 255;
// Level 2: the fixed part before the first extended header.
constexpr std::size_t kLevel2Fixed = 26;
constexpr std::uint8_t kExtFileName = 0x01;

ShortString<9> LzhMethodText(std::uint8_t digit) {
  static constexpr std::array<std::string_view, 6> kNames = {
      " Stored  ", " Frozen 1", " Frozen 2", " Frozen 3", " Frozen 4", " Frozen 5"};
  if (digit >= '0' && digit <= '5') return kNames[digit - '0'];
  return " Unknown ";
}

MemberValues LzhMember(const std::uint8_t* h, std::string_view storedName) {
  MemberValues values;
  // The stored name is kept whole (its path included) as far as a member
  // name goes; no directory is taken apart from it.
  values.name = PrintableText(storedName.substr(0, 12));
  values.longName = Cp437ToUtf8(storedName);
  values.attr = 0xFF;
  values.size = Le32(h + 11);
  values.packedSize = Le32(h + 7);
  values.crc = 0;
  values.methodText = LzhMethodText(h[5]);
  return values;
}

/// Name of a level-2 header from its extended headers, which start at
/// offset 24 with the size of the first one; each extended header is a
/// type byte, its data and the size of the next.
std::string Level2Name(const std::vector<std::uint8_t>& header) {
  std::size_t at = 24;
  std::size_t extSize = Le16(header.data() + at);
  at += 2;
  std::string name;
  while (extSize >= 3 && at + extSize <= header.size()) {
    if (header[at] == kExtFileName) {
      name.assign(reinterpret_cast<const char*>(header.data()) + at + 1, extSize - 3);
    }
    std::size_t nextSize = Le16(header.data() + at + extSize - 2);
    at += extSize;
    extSize = nextSize;
  }
  return name;
}

}  // namespace

bool ReadLzhArchive(Lister& lister, const ShortString<12>& name) {
  PrintArchiveHeader(lister, name.view(), kCommentTitle);
  int handle = OpenArchive(lister, name.view());
  if (handle < 0) return false;
  ArchiveFile file(lister.dos, handle);
  tzset();  // for the Unix times some headers hold

  std::vector<std::uint8_t> header;
  std::int64_t position = 0;
  for (;;) {
    header.assign(kShortHeaderMax, 0);
    std::size_t got = file.ReadAt(position, header.data(), header.size());
    if (got == 0) break;
    std::uint8_t headerSize = header[0];
    std::size_t total = Le16(header.data());
    bool level2 = got > 20 && header[20] == 2 && total >= kLevel2Fixed;
    if (headerSize == 0 && !level2) break;  // end of the archive

    std::int64_t next = 0;
    if (level2) {
      // The whole header, extended headers included, in one read.
      header.assign(total, 0);
      if (file.ReadAt(position, header.data(), header.size()) < total) break;
      MemberValues values = LzhMember(header.data(), Level2Name(header));
      values.time = archive_io::UnixToDosTime(Le32(header.data() + 15));
      if (!AddMember(lister, values)) break;
      next = position + static_cast<std::int64_t>(total) + Le32(header.data() + 7);
    } else {
      std::size_t headerEnd = 2 + static_cast<std::size_t>(headerSize);
      if (got < headerEnd) break;  // header cut off by the end of the file
      unsigned sum = 0;
      for (std::size_t i = 2; i < headerEnd; ++i) sum += header[i];
      if ((sum & 0xFF) != header[1]) {
        Console& con = lister.con;
        con.SetAttribute(lister.settings.mono ? 15 : 14);
        con.Write("  Chekcsum error in header of " + lister.listingDir.str() + name.str());
        con.SetAttribute(7);
        con.WriteLine();
        return false;
      }
      // The name: a length byte at offset 21, then the characters, all
      // inside the header.
      std::size_t nameLength = header[21];
      std::size_t available = headerEnd > 22 ? headerEnd - 22 : 0;
      std::string_view stored(reinterpret_cast<const char*>(header.data()) + 22,
                              std::min(nameLength, available));
      MemberValues values = LzhMember(header.data(), stored);
      values.time = Le32(header.data() + 15);
      if (!AddMember(lister, values)) break;
      next = position + static_cast<std::int64_t>(headerEnd) + Le32(header.data() + 7);
    }
    // Header sizes are at least 1 and every field is unsigned: the next
    // header always lies beyond this one.
    if (next > file.size()) break;
    position = next;
  }
  return true;
}
