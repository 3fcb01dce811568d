// ZIP archives: the members from the central directory (attributes and
// comments known), or in sequential mode from the local headers walked from
// the front (first volumes of split archives, which hold no central
// directory).
//
// The records read, little-endian, offsets from the signature:
//
//   end of central directory    central file header      local file header
//   0  50 4B 05 06              0  50 4B 01 02           0  50 4B 03 04
//   16 offset of the directory  8  flags                 6  flags
//                               10 method                8  method
//                               12 DOS time, 14 date     10 DOS time, 12 date
//                               16 CRC-32                14 CRC-32
//                               20 packed, 24 size       18 packed, 22 size
//                               28 name, 30 extra,       26 name, 28 extra
//                               32 comment lengths          lengths
//                               38 DOS attributes
//                               46 name, extra, comment  30 name, extra, data
#include <algorithm>
#include <array>
#include <cstdint>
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

namespace end_record {
constexpr std::size_t kSize = 22;
constexpr std::size_t kDirectoryOffset = 16;
}  // namespace end_record

namespace central {
constexpr std::size_t kSize = 46;
constexpr std::size_t kFlags = 8;
constexpr std::size_t kMethod = 10;
constexpr std::size_t kTime = 12;
constexpr std::size_t kDate = 14;
constexpr std::size_t kCrc = 16;
constexpr std::size_t kPacked = 20;
constexpr std::size_t kSize32 = 24;
constexpr std::size_t kNameLength = 28;
constexpr std::size_t kExtraLength = 30;
constexpr std::size_t kCommentLength = 32;
constexpr std::size_t kAttributes = 38;
}  // namespace central

namespace local {
constexpr std::size_t kSize = 30;
constexpr std::size_t kFlags = 6;
constexpr std::size_t kMethod = 8;
constexpr std::size_t kTime = 10;
constexpr std::size_t kDate = 12;
constexpr std::size_t kCrc = 14;
constexpr std::size_t kPacked = 18;
constexpr std::size_t kSize32 = 22;
constexpr std::size_t kNameLength = 26;
constexpr std::size_t kExtraLength = 28;
}  // namespace local

constexpr std::uint16_t kFlagEncrypted = 1;
constexpr std::uint16_t kFlagDescriptor = 8;
constexpr std::int64_t kDescriptorSize = 16;  // signature, CRC, two sizes
constexpr std::size_t kSearchWindow = 4096;
constexpr std::size_t kWindowOverlap = 10;
constexpr std::size_t kNameKept = 255;
constexpr std::size_t kCommentKept = 90;  // what a description holds

bool HasSignature(const std::uint8_t* p, std::uint8_t third, std::uint8_t fourth) {
  return p[0] == 0x50 && p[1] == 0x4B && p[2] == third && p[3] == fourth;
}

/// First position in the first `count` bytes of `window` (at most 4092)
/// where the four signature bytes stand, or -1.
std::int64_t FindSignature(const std::vector<std::uint8_t>& window, std::size_t count,
                           std::uint8_t third, std::uint8_t fourth) {
  for (std::size_t i = 0; i + 4 <= count && i <= kSearchWindow - 4; ++i) {
    if (HasSignature(window.data() + i, third, fourth)) return static_cast<std::int64_t>(i);
  }
  return -1;
}

ShortString<9> ZipMethodText(std::uint16_t method, std::uint16_t flags) {
  std::string_view name;
  switch (method) {
    case 0: name = "Stored  "; break;
    case 1: name = "Shrunk  "; break;
    case 6: name = "Imploded"; break;
    case 8: {
      static constexpr std::array<std::string_view, 4> kDeflate = {"DeflateN", "DeflateX",
                                                                   "DeflateF", "DeflateS"};
      name = kDeflate[(flags >> 1) & 3];
      break;
    }
    default: name = "Unknown "; break;
  }
  std::string text(1, (flags & kFlagEncrypted) ? '*' : ' ');
  text += name;
  return text;
}

/// Reads `length` bytes at `position`, keeping the first `keep`. False when
/// the file ends inside them.
bool ReadText(ArchiveFile& file, std::int64_t position, std::uint16_t length, std::size_t keep,
              std::string& text) {
  if (position + length > file.size()) return false;
  keep = std::min<std::size_t>(length, keep);
  text.assign(keep, '\0');
  return file.ReadAt(position, text.data(), keep) == keep;
}

/// A member from its stored name: code page 437, or UTF-8 when the
/// header's flag bit 11 says so.
MemberValues MemberFromPath(const std::string& storedPath, std::uint16_t flags) {
  MemberValues values;
  values.longName = (flags & 0x0800) != 0 ? storedPath : Cp437ToUtf8(storedPath);
  SplitPath split = SplitMemberPath(PrintableText(storedPath));
  values.name = split.name;
  values.memberDir = split.memberDir;
  return values;
}

/// Finds the end-of-central-directory record and returns the central
/// directory's offset. False when there is none in the last 4096 bytes.
bool FindCentralDirectory(ArchiveFile& file, std::int64_t& offset) {
  std::array<std::uint8_t, end_record::kSize> record{};
  const std::int64_t size = file.size();
  const auto recordSize = static_cast<std::int64_t>(end_record::kSize);
  if (size >= recordSize &&
      file.ReadAt(size - recordSize, record.data(), record.size()) == record.size() &&
      HasSignature(record.data(), 5, 6)) {
    offset = Le32(record.data() + end_record::kDirectoryOffset);
    return true;
  }
  // An archive comment follows the record: search the last window.
  std::int64_t windowStart = size > static_cast<std::int64_t>(kSearchWindow)
                                 ? size - static_cast<std::int64_t>(kSearchWindow)
                                 : 0;
  std::vector<std::uint8_t> window(kSearchWindow);
  std::size_t got = file.ReadAt(windowStart, window.data(), window.size());
  std::int64_t at = FindSignature(window, got, 5, 6);
  if (at < 0) return false;
  // A record cut off by the end of the file gives no usable offset: the
  // walk then starts past the end and finds nothing.
  file.ReadAt(windowStart + at, record.data(), record.size());
  offset = at + static_cast<std::int64_t>(end_record::kDirectoryOffset) + 4 <=
                   static_cast<std::int64_t>(got)
               ? Le32(record.data() + end_record::kDirectoryOffset)
               : size;
  return true;
}

void WalkCentralDirectory(ArchiveFile& file, std::int64_t position, const ParseRequest& options,
                          ArchiveContents& contents) {
  std::array<std::uint8_t, central::kSize> header{};
  std::string storedPath;
  std::string comment;
  while (file.ReadAt(position, header.data(), header.size()) == header.size() &&
         HasSignature(header.data(), 1, 2)) {
    const std::uint8_t* h = header.data();
    std::uint16_t nameLength = Le16(h + central::kNameLength);
    std::uint16_t extraLength = Le16(h + central::kExtraLength);
    std::uint16_t commentLength = Le16(h + central::kCommentLength);
    std::int64_t namePosition = position + static_cast<std::int64_t>(central::kSize);
    if (!ReadText(file, namePosition, nameLength, kNameKept, storedPath)) break;

    MemberValues values = MemberFromPath(storedPath, Le16(h + central::kFlags));
    values.attr = h[central::kAttributes];
    values.time = (static_cast<std::uint32_t>(Le16(h + central::kDate)) << 16) |
                  Le16(h + central::kTime);
    values.size = Le32(h + central::kSize32);
    values.packedSize = Le32(h + central::kPacked);
    values.crc = Le32(h + central::kCrc);
    values.methodText = ZipMethodText(Le16(h + central::kMethod), Le16(h + central::kFlags));

    std::int64_t commentPosition = namePosition + nameLength + extraLength;
    comment.clear();
    if (options.comments && commentLength > 0) {
      comment.assign(std::min<std::size_t>(commentLength, kCommentKept), '\0');
      comment.resize(file.ReadAt(commentPosition, comment.data(), comment.size()));
      comment = PrintableText(comment);
    }
    if (!KeepMember(contents, options.capacity, values, comment)) break;
    // Every field is unsigned and the fixed part is not empty: the next
    // header always lies beyond this one.
    position = commentPosition + commentLength;
  }
}

/// Where the first local header stands: behind the mark of a split
/// archive's first piece, or the first signature from the front. -1: none.
std::int64_t FirstLocalHeader(ArchiveFile& file) {
  std::array<std::uint8_t, 4> start{};
  if (file.ReadAt(0, start.data(), start.size()) == start.size() &&
      HasSignature(start.data(), 7, 8)) {
    return 4;
  }
  std::vector<std::uint8_t> window(kSearchWindow);
  std::int64_t windowStart = 0;
  for (;;) {
    std::size_t got = file.ReadAt(windowStart, window.data(), window.size());
    std::int64_t at = FindSignature(window, got, 3, 4);
    if (at >= 0) return windowStart + at;
    // Overlap the next window so that a signature across the boundary
    // is still seen; each window starts further on than the last.
    if (got <= kWindowOverlap) return -1;
    windowStart += static_cast<std::int64_t>(got - kWindowOverlap);
  }
}

void WalkLocalHeaders(ArchiveFile& file, const ParseRequest& options, ArchiveContents& contents) {
  std::int64_t position = FirstLocalHeader(file);
  if (position < 0) return;
  std::array<std::uint8_t, local::kSize> header{};
  std::string storedPath;
  while (file.ReadAt(position, header.data(), header.size()) == header.size() &&
         HasSignature(header.data(), 3, 4)) {
    const std::uint8_t* h = header.data();
    std::uint16_t nameLength = Le16(h + local::kNameLength);
    std::uint16_t extraLength = Le16(h + local::kExtraLength);
    std::uint16_t flags = Le16(h + local::kFlags);
    if (!ReadText(file, position + static_cast<std::int64_t>(local::kSize), nameLength, kNameKept,
                  storedPath)) {
      break;
    }
    MemberValues values = MemberFromPath(storedPath, flags);
    values.attr = 0xFF;  // local headers carry no attributes
    values.time = (static_cast<std::uint32_t>(Le16(h + local::kDate)) << 16) |
                  Le16(h + local::kTime);
    values.size = Le32(h + local::kSize32);
    values.packedSize = Le32(h + local::kPacked);
    values.crc = Le32(h + local::kCrc);
    values.methodText = ZipMethodText(Le16(h + local::kMethod), flags);
    if (!KeepMember(contents, options.capacity, values)) break;

    std::int64_t next = position + static_cast<std::int64_t>(local::kSize) + nameLength +
                        extraLength + Le32(h + local::kPacked);
    // With flag bit 3 the sizes follow the data in a descriptor; when the
    // local header holds the sizes as well, the descriptor (with its
    // signature) is stepped over to reach the next header.
    std::array<std::uint8_t, 4> mark{};
    if ((flags & kFlagDescriptor) != 0 &&
        file.ReadAt(next, mark.data(), mark.size()) == mark.size() &&
        HasSignature(mark.data(), 7, 8)) {
      next += kDescriptorSize;
    }
    if (next > file.size()) break;
    position = next;
  }
}

}  // namespace

ArchiveContents ParseZip(ArchiveFile& file, const ParseRequest& options) {
  ArchiveContents contents;
  if (options.sequential) {
    WalkLocalHeaders(file, options, contents);
    return contents;
  }
  std::int64_t directory = 0;
  if (!FindCentralDirectory(file, directory)) {
    contents.outcome = ArchiveOutcome::NotOfKind;
    return contents;
  }
  WalkCentralDirectory(file, directory, options, contents);
  return contents;
}
