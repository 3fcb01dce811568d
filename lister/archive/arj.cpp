// ARJ archives: the main header skipped, then the file headers walked one
// after the other, each member's packed data jumped over.
//
// A header, little-endian, offsets from its start:
//
//   0  60 EA          header id
//   2  basic size s   bytes from offset 4 to the end of the comment's 0
//   4  first header size (30 in older archives, more in newer ones)
//   7  host OS        8 flags (bit 0: garbled)     9 method
//   10 file type      12 time stamp (DOS, or Unix from a UNIX host)
//   16 packed size    20 original size             24 CRC-32
//   30 file access mode (DOS attributes, or Unix permission bits)
//   4 + first header size: name, 0, comment, 0
//   4 + s: CRC-32 of the basic header, size of the first extended header
//   (0), then the packed data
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

constexpr std::size_t kFixedRead = 34;
constexpr std::int64_t kBasicStart = 4;    // where the basic size counts from
constexpr std::int64_t kBasicTrailer = 6;  // header CRC and extended header size
constexpr std::size_t kBasicSize = 2;
constexpr std::size_t kFirstHeaderSize = 4;
constexpr std::size_t kHostOs = 7;
constexpr std::size_t kFlags = 8;
constexpr std::size_t kMethod = 9;
constexpr std::size_t kFileType = 10;
constexpr std::size_t kStamp = 12;
constexpr std::size_t kPackedSize = 16;
constexpr std::size_t kOriginalSize = 20;
constexpr std::size_t kCrc = 24;
constexpr std::size_t kAccessMode = 30;
constexpr std::size_t kNameKept = 255;
constexpr std::size_t kCommentUsed = 40;
constexpr std::uint8_t kHostUnix = 2;
constexpr std::uint8_t kTypeDirectory = 3;

ShortString<9> ArjMethodText(std::uint8_t method, std::uint8_t flags) {
  static constexpr std::array<std::string_view, 5> kNames = {"Stored  ", "Most    ", "Medium  ",
                                                             "Fast    ", "Fastest "};
  std::string text(1, (flags & 1) ? '*' : ' ');  // bit 0: garbled
  text += method < kNames.size() ? kNames[method] : std::string_view("Unknown ");
  return text;
}

/// A comment as a one-line description: its first 40 characters, each line
/// feed shown as a blank and a small square, except one in the last place
/// used, which is dropped.
std::string CommentDescription(std::string_view comment) {
  std::string_view used = comment.substr(0, kCommentUsed);
  std::string text;
  for (std::size_t i = 0; i < used.size(); ++i) {
    if (used[i] != '\n') {
      text += used[i];
    } else if (i + 1 < used.size()) {
      text += " \xFE";
    }
  }
  return PrintableText(text);
}

/// DOS attributes of a member stored on UNIX: read-only without the
/// owner's write permission, a directory by its ARJ file type.
std::uint8_t UnixModeAttributes(std::uint16_t mode, std::uint8_t fileType) {
  std::uint8_t attributes = 0;
  if ((mode & 0200) == 0) attributes |= attr::ReadOnly;
  if (fileType == kTypeDirectory) attributes |= attr::Directory;
  return attributes;
}

}  // namespace

void ParseArj(ArchiveFile& file, const ParseRequest& options, ArchiveContents& contents) {
  // The main header is not looked into; only its size is needed to find
  // the first file header behind it.
  std::array<std::uint8_t, kFixedRead> fixed{};
  file.ReadAt(0, fixed.data(), fixed.size());
  std::int64_t position = kBasicStart + kBasicTrailer + static_cast<std::int64_t>(Le16(fixed.data() + kBasicSize));

  std::vector<std::uint8_t> rest;  // the basic header after its fixed part
  for (;;) {
    std::size_t got = file.ReadAt(position, fixed.data(), fixed.size());
    if (got == 0) break;
    const std::uint8_t* h = fixed.data();
    std::uint16_t basicSize = Le16(h + kBasicSize);  // 0: the end-of-archive header
    if (basicSize == 0) break;
    if (got < fixed.size() || h[0] != 0x60 || h[1] != 0xEA) {
      // Not a file header: go on with the next bytes of the file.
      position += static_cast<std::int64_t>(got);
      continue;
    }

    // The basic header holds the fixed part (its own size in the first
    // header size byte: 30 in older archives, more in newer ones), the name
    // and the comment, each ended by a 0 byte.
    std::int64_t nameStart = kBasicStart + static_cast<std::int64_t>(h[kFirstHeaderSize]);
    std::int64_t headerEnd = kBasicStart + static_cast<std::int64_t>(basicSize);
    std::size_t restLength = nameStart < headerEnd ? static_cast<std::size_t>(headerEnd - nameStart) : 0;
    rest.resize(restLength);
    std::size_t restGot = file.ReadAt(position + nameStart, rest.data(), rest.size());
    auto nameEnd = std::find(rest.begin(), rest.begin() + static_cast<std::ptrdiff_t>(restGot), 0);
    auto nameLength = static_cast<std::size_t>(nameEnd - rest.begin());
    if (nameLength == restGot && restGot < restLength) break;  // name cut off by the end of the file

    std::string storedPath(reinterpret_cast<const char*>(rest.data()),
                           std::min(nameLength, kNameKept));
    MemberValues values;
    SetMemberPath(values, storedPath);
    if (options.longNames) values.longName = Cp437ToUtf8(storedPath);
    // Archives made on UNIX hold a Unix time and Unix permission bits;
    // both are turned into what a DOS archive would hold.
    std::uint32_t stamp = Le32(h + kStamp);
    if (h[kHostOs] == kHostUnix) {
      values.time = archive_io::UnixToDosTime(stamp);
      values.attr = UnixModeAttributes(Le16(h + kAccessMode), h[kFileType]);
    } else {
      values.time = stamp;
      values.attr = h[kAccessMode];
    }
    values.size = Le32(h + kOriginalSize);
    values.packedSize = Le32(h + kPackedSize);
    values.crc = Le32(h + kCrc);
    values.methodText = ArjMethodText(h[kMethod], h[kFlags]);

    std::string description;
    std::int64_t commentLength = static_cast<std::int64_t>(basicSize) - h[kFirstHeaderSize] - 2 -
                                 static_cast<std::int64_t>(nameLength);
    if (options.comments && commentLength > 0) {
      std::size_t from = std::min(nameLength + 1, restGot);
      std::size_t count = std::min(static_cast<std::size_t>(commentLength), restGot - from);
      description = CommentDescription(
          std::string_view(reinterpret_cast<const char*>(rest.data()) + from, count));
    }
    if (!KeepMember(contents, options, std::move(values), std::move(description))) break;

    // Behind the basic header: its CRC and the size of the first extended
    // header, then the packed data. The size is not 0 here, so the walk
    // always moves on.
    std::int64_t next = position + headerEnd + kBasicTrailer + static_cast<std::int64_t>(Le32(h + kPackedSize));
    if (next > file.size()) break;
    position = next;
  }
}
