// ARJ archives: the main header skipped, then the file headers walked one
// after the other, each member's packed data jumped over.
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
#include "lister/descriptions.h"

using archive_io::ArchiveFile;
using archive_io::Le16;
using archive_io::Le32;

namespace {

constexpr std::string_view kCommentTitle = "  Arj File comment:                   ";
constexpr std::size_t kFixedRead = 34;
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

bool ReadArjArchive(Lister& lister, const ShortString<12>& name) {
  PrintArchiveHeader(lister, name.view(), kCommentTitle);
  int handle = OpenArchive(lister, name.view());
  if (handle < 0) return false;
  ArchiveFile file(lister.dos, handle);
  tzset();  // for the Unix times some headers hold

  // The main header is not looked into; only its size is needed to find
  // the first file header behind it.
  std::array<std::uint8_t, kFixedRead> fixed{};
  file.ReadAt(0, fixed.data(), fixed.size());
  std::int64_t position = 10 + static_cast<std::int64_t>(Le16(fixed.data() + 2));

  std::vector<std::uint8_t> rest;  // the basic header after its fixed part
  for (;;) {
    std::size_t got = file.ReadAt(position, fixed.data(), fixed.size());
    if (got == 0) break;
    const std::uint8_t* h = fixed.data();
    std::uint16_t basicSize = Le16(h + 2);  // 0: the end-of-archive header
    if (basicSize == 0) break;
    if (got < fixed.size() || h[0] != 0x60 || h[1] != 0xEA) {
      // Not a file header: go on with the next bytes of the file.
      position += static_cast<std::int64_t>(got);
      continue;
    }

    // The basic header holds the fixed part (its own size at offset 4:
    // 30 in older archives, more in newer ones), the name and the comment,
    // each ended by a 0 byte.
    std::int64_t nameStart = 4 + static_cast<std::int64_t>(h[4]);
    std::int64_t headerEnd = 4 + static_cast<std::int64_t>(basicSize);
    std::size_t restLength = nameStart < headerEnd ? static_cast<std::size_t>(headerEnd - nameStart) : 0;
    rest.resize(restLength);
    std::size_t restGot = file.ReadAt(position + nameStart, rest.data(), rest.size());
    auto nameEnd = std::find(rest.begin(), rest.begin() + static_cast<std::ptrdiff_t>(restGot), 0);
    auto nameLength = static_cast<std::size_t>(nameEnd - rest.begin());
    if (nameLength == restGot && restGot < restLength) break;  // name cut off by the end of the file

    std::string storedPath(reinterpret_cast<const char*>(rest.data()),
                           std::min(nameLength, kNameKept));
    SplitPath split = SplitMemberPath(PrintableText(storedPath));
    MemberValues values;
    values.name = split.name;
    values.memberDir = split.memberDir;
    values.longName = Cp437ToUtf8(storedPath);
    // Archives made on UNIX hold a Unix time and Unix permission bits;
    // both are turned into what a DOS archive would hold.
    std::uint32_t stamp = Le32(h + 12);
    if (h[7] == kHostUnix) {
      values.time = archive_io::UnixToDosTime(stamp);
      values.attr = UnixModeAttributes(Le16(h + 30), h[10]);
    } else {
      values.time = stamp;
      values.attr = h[30];
    }
    values.size = Le32(h + 20);
    values.packedSize = Le32(h + 16);
    values.crc = Le32(h + 24);
    values.methodText = ArjMethodText(h[9], h[8]);
    if (!AddMember(lister, values)) break;

    std::int64_t commentLength = static_cast<std::int64_t>(basicSize) - h[4] - 2 -
                                 static_cast<std::int64_t>(nameLength);
    if (lister.settings.archiveComments && commentLength > 0) {
      std::size_t from = std::min(nameLength + 1, restGot);
      std::size_t count = std::min(static_cast<std::size_t>(commentLength), restGot - from);
      std::string_view comment(reinterpret_cast<const char*>(rest.data()) + from, count);
      // Filed under the upper-case name: the index is sorted by its bytes and
      // searched upper-cased, so a lower-case name would never be found.
      AddDescription(lister.descriptions, UpperText(values.name.view()),
                     CommentDescription(comment));
    }

    // Behind the basic header: its 4-byte CRC and the 2-byte size of the
    // first extended header, then the packed data. The size is not 0 here,
    // so the walk always moves on.
    std::int64_t next = position + headerEnd + 6 + static_cast<std::int64_t>(Le32(h + 16));
    if (next > file.size()) break;
    position = next;
  }
  return true;
}
