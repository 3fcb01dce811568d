// LZH and LHA archives: member headers walked from the start of the file,
// each checked by its checksum, each member's packed data jumped over.
// Headers of levels 0 and 1 share the layout read here; level 2 headers
// (the usual kind today) carry a 16-bit size and the name in an extended
// header, and are read by that layout.
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "lister/archive/archive.h"
#include "lister/archive/archive_io.h"
#include "lister/textout.h"
#include "platform/cp437.h"

using archive_io::ArchiveFile;
using archive_io::Le16;
using archive_io::Le32;

namespace {

// A header of levels 0 and 1, offsets from its start (level 2 keeps the
// fields up to offset 20 but holds a 16-bit header size at offset 0 and the
// name in an extended header):
//
//   0  header size H (bytes after the first two)   1  checksum of those bytes
//   2  method id '-lhN-'    7  packed size    11 original size
//   15 time stamp (DOS; Unix in level 2)      20 level
//   21 name length L        22 name (L bytes), CRC-16, extended headers
//   2 + H: the packed data
constexpr std::size_t kHeaderSize = 0;
constexpr std::size_t kChecksum = 1;
constexpr std::size_t kMethodDigit = 5;
constexpr std::size_t kPackedSize = 7;
constexpr std::size_t kOriginalSize = 11;
constexpr std::size_t kStamp = 15;
constexpr std::size_t kLevel = 20;
constexpr std::size_t kNameLength = 21;
constexpr std::size_t kName = 22;
constexpr std::size_t kLevel2FirstExtension = 24;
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

MemberValues LzhMember(const std::uint8_t* h, std::string_view storedName, bool longName) {
  MemberValues values;
  // The stored name is kept whole (its path included) as far as a member
  // name goes; no directory is taken apart from it.
  values.name = PrintableText(storedName.substr(0, 12));
  if (longName) values.longName = Cp437ToUtf8(storedName);
  values.attr = 0xFF;
  values.size = Le32(h + kOriginalSize);
  values.packedSize = Le32(h + kPackedSize);
  values.crc = 0;
  values.methodText = LzhMethodText(h[kMethodDigit]);
  return values;
}

/// Name of a level-2 header from its extended headers, which start at
/// offset 24 with the size of the first one; each extended header is a
/// type byte, its data and the size of the next.
std::string Level2Name(const std::vector<std::uint8_t>& header) {
  std::size_t at = kLevel2FirstExtension;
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

void ParseLzh(ArchiveFile& file, const ParseRequest& options, ArchiveContents& contents) {
  std::vector<std::uint8_t> header;
  std::int64_t position = 0;
  for (;;) {
    header.assign(kShortHeaderMax, 0);
    std::size_t got = file.ReadAt(position, header.data(), header.size());
    if (got == 0) break;
    std::uint8_t headerSize = header[kHeaderSize];
    std::size_t total = Le16(header.data());
    bool level2 = got > kLevel && header[kLevel] == 2 && total >= kLevel2Fixed;
    if (headerSize == 0 && !level2) break;  // end of the archive

    std::int64_t next = 0;
    if (level2) {
      // The whole header, extended headers included, in one read.
      header.assign(total, 0);
      if (file.ReadAt(position, header.data(), header.size()) < total) break;
      MemberValues values = LzhMember(header.data(), Level2Name(header), options.longNames);
      values.time = archive_io::UnixToDosTime(Le32(header.data() + kStamp));
      if (!KeepMember(contents, options, std::move(values))) break;
      next = position + static_cast<std::int64_t>(total) + Le32(header.data() + kPackedSize);
    } else {
      std::size_t headerEnd = 2 + static_cast<std::size_t>(headerSize);
      if (got < headerEnd) break;  // header cut off by the end of the file
      unsigned sum = 0;
      for (std::size_t i = 2; i < headerEnd; ++i) sum += header[i];
      if ((sum & 0xFF) != header[kChecksum]) {
        contents.outcome = ArchiveOutcome::Damaged;
        return;
      }
      // The name: its length byte, then the characters, all inside the
      // header.
      std::size_t nameLength = header[kNameLength];
      std::size_t available = headerEnd > kName ? headerEnd - kName : 0;
      std::string_view stored(reinterpret_cast<const char*>(header.data()) + kName,
                              std::min(nameLength, available));
      MemberValues values = LzhMember(header.data(), stored, options.longNames);
      values.time = Le32(header.data() + kStamp);
      if (!KeepMember(contents, options, std::move(values))) break;
      next = position + static_cast<std::int64_t>(headerEnd) + Le32(header.data() + kPackedSize);
    }
    // Header sizes are at least 1 and every field is unsigned: the next
    // header always lies beyond this one.
    if (next > file.size()) break;
    position = next;
  }
}
