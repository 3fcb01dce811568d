// ZIP archives: the members from the central directory (attributes and
// comments known), or with /& from the local headers walked from the front
// (first volumes of split archives, which hold no central directory).
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "lister/archive/archive.h"
#include "lister/archive/archive_io.h"
#include "lister/textout.h"
#include "platform/cp437.h"
#include "lister/descriptions.h"

using archive_io::ArchiveFile;
using archive_io::Le16;
using archive_io::Le32;

namespace {

constexpr std::string_view kCommentTitle = "  Zip File comment:                   ";
constexpr std::size_t kEndRecordSize = 22;
constexpr std::size_t kCentralHeaderSize = 46;
constexpr std::size_t kLocalHeaderSize = 30;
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
  std::string text(1, (flags & 1) ? '*' : ' ');
  text += name;
  return text;
}

/// Reads a stored name of `length` bytes at `position`, keeping its first
/// 255. False when the file ends inside the name.
bool ReadName(ArchiveFile& file, std::int64_t position, std::uint16_t length, std::string& name) {
  if (position + length > file.size()) return false;
  std::size_t keep = std::min<std::size_t>(length, kNameKept);
  name.assign(keep, '\0');
  return file.ReadAt(position, name.data(), keep) == keep;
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
  std::array<std::uint8_t, kEndRecordSize> record{};
  const std::int64_t size = file.size();
  if (size >= static_cast<std::int64_t>(kEndRecordSize) &&
      file.ReadAt(size - static_cast<std::int64_t>(kEndRecordSize), record.data(),
                  record.size()) == record.size() &&
      HasSignature(record.data(), 5, 6)) {
    offset = Le32(record.data() + 16);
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
  offset = at + 20 <= static_cast<std::int64_t>(got) ? Le32(record.data() + 16) : size;
  return true;
}

void WalkCentralDirectory(Lister& lister, ArchiveFile& file, std::int64_t position) {
  std::array<std::uint8_t, kCentralHeaderSize> header{};
  std::string storedPath;
  std::string comment;
  while (file.ReadAt(position, header.data(), header.size()) == header.size() &&
         HasSignature(header.data(), 1, 2)) {
    const std::uint8_t* h = header.data();
    std::uint16_t nameLength = Le16(h + 28);
    std::uint16_t extraLength = Le16(h + 30);
    std::uint16_t commentLength = Le16(h + 32);
    std::int64_t namePosition = position + static_cast<std::int64_t>(kCentralHeaderSize);
    if (!ReadName(file, namePosition, nameLength, storedPath)) break;

    MemberValues values = MemberFromPath(storedPath, Le16(h + 8));
    values.attr = h[38];
    values.time = (static_cast<std::uint32_t>(Le16(h + 14)) << 16) | Le16(h + 12);
    values.size = Le32(h + 24);
    values.packedSize = Le32(h + 20);
    values.crc = Le32(h + 16);
    values.methodText = ZipMethodText(Le16(h + 10), Le16(h + 8));
    if (!AddMember(lister, values)) break;

    std::int64_t commentPosition = namePosition + nameLength + extraLength;
    if (lister.settings.archiveComments && commentLength > 0) {
      comment.assign(std::min<std::size_t>(commentLength, kCommentKept), '\0');
      std::size_t got = file.ReadAt(commentPosition, comment.data(), comment.size());
      if (got > 0) {
        comment.resize(got);
        // Filed under the upper-case name: the index is sorted by its bytes and
        // searched upper-cased, so a lower-case name would never be found.
        AddDescription(lister.descriptions, UpperText(values.name.view()),
                       PrintableText(comment));
      }
    }
    // Every field is unsigned and the fixed part is not empty: the next
    // header always lies beyond this one.
    position = commentPosition + commentLength;
  }
}

void WalkLocalHeaders(Lister& lister, ArchiveFile& file) {
  std::array<std::uint8_t, kLocalHeaderSize> header{};
  std::int64_t position = 0;
  std::array<std::uint8_t, 4> start{};
  if (file.ReadAt(0, start.data(), start.size()) == start.size() &&
      HasSignature(start.data(), 7, 8)) {
    position = 4;  // first piece of a split archive
  } else {
    std::vector<std::uint8_t> window(kSearchWindow);
    std::int64_t windowStart = 0;
    for (;;) {
      std::size_t got = file.ReadAt(windowStart, window.data(), window.size());
      std::int64_t at = FindSignature(window, got, 3, 4);
      if (at >= 0) {
        position = windowStart + at;
        break;
      }
      // Overlap the next window so that a signature across the boundary
      // is still seen; each window starts further on than the last.
      if (got <= kWindowOverlap) return;
      windowStart += static_cast<std::int64_t>(got - kWindowOverlap);
    }
  }

  std::string storedPath;
  while (file.ReadAt(position, header.data(), header.size()) == header.size() &&
         HasSignature(header.data(), 3, 4)) {
    const std::uint8_t* h = header.data();
    std::uint16_t nameLength = Le16(h + 26);
    std::uint16_t extraLength = Le16(h + 28);
    if (!ReadName(file, position + static_cast<std::int64_t>(kLocalHeaderSize), nameLength,
                  storedPath)) {
      break;
    }
    MemberValues values = MemberFromPath(storedPath, Le16(h + 6));
    values.attr = 0xFF;  // local headers carry no attributes
    values.time = (static_cast<std::uint32_t>(Le16(h + 12)) << 16) | Le16(h + 10);
    values.size = Le32(h + 22);
    values.packedSize = Le32(h + 18);
    values.crc = Le32(h + 14);
    values.methodText = ZipMethodText(Le16(h + 8), Le16(h + 6));
    if (!AddMember(lister, values)) break;

    std::int64_t next = position + static_cast<std::int64_t>(kLocalHeaderSize) + nameLength +
                        extraLength + Le32(h + 18);
    // With flag bit 3 the sizes follow the data in a descriptor; when the
    // local header holds the sizes as well, the descriptor (with its
    // signature) is stepped over to reach the next header.
    std::array<std::uint8_t, 4> mark{};
    if ((Le16(h + 6) & 8) != 0 && file.ReadAt(next, mark.data(), mark.size()) == mark.size() &&
        HasSignature(mark.data(), 7, 8)) {
      next += kDescriptorSize;
    }
    if (next > file.size()) break;
    position = next;
  }
}

}  // namespace

bool ReadZipArchive(Lister& lister, const ShortString<12>& name) {
  PrintArchiveHeader(lister, name.view(), kCommentTitle);
  int handle = OpenArchive(lister, name.view());
  if (handle < 0) return false;
  ArchiveFile file(lister.dos, handle);
  if (lister.settings.zipSequential) {
    WalkLocalHeaders(lister, file);
    return true;
  }
  std::int64_t directory = 0;
  if (!FindCentralDirectory(file, directory)) {
    Console& con = lister.con;
    con.SetAttribute(lister.settings.mono ? 15 : 14);
    con.Write("  Can't find index !  ( Multi-volume?  Use /Z& )");
    con.WriteLine();
    return false;
  }
  WalkCentralDirectory(lister, file, directory);
  return true;
}
