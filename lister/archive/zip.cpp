// ZIP archives: the members from the central directory (attributes and
// comments known), or in sequential mode from the local headers walked from
// the front (first volumes of split archives, which hold no central
// directory).
//
// The records read, little-endian, offsets from the signature:
//
//   end of central directory    central file header      local file header
//   0  50 4B 05 06              0  50 4B 01 02           0  50 4B 03 04
//   10 entries in all           8  flags                 6  flags
//   16 offset of the directory  10 method                8  method
//                               12 DOS time, 14 date     10 DOS time, 12 date
//                               16 CRC-32                14 CRC-32
//                               20 packed, 24 size       18 packed, 22 size
//                               28 name, 30 extra,       26 name, 28 extra
//                               32 comment lengths          lengths
//                               38 DOS attributes
//                               46 name, extra, comment  30 name, extra, data
//
// An extra field is a row of blocks: a 16-bit id, a 16-bit data size, the
// data. The ones read:
//   0x0001 ZIP64 sizes: 64-bit original size, then packed size, each only
//          when the header's 32-bit field holds FFFFFFFF (both in a local
//          header)
//   0x5455 extended time stamp: flags (bit 0: modification time follows),
//          then a signed 32-bit Unix time
//   0x000A NTFS times: 4 reserved bytes, then tags; tag 1 (24 bytes)
//          starts with the modification time in 100 ns since 1601
//   0x5855 old Unix field: access time, then modification time (32 bits)
//   0x7075 Unicode path: version 1, the CRC-32 of the name in the header,
//          the name in UTF-8 (used while that CRC still matches)
//
// ZIP64 end records: a 20-byte locator (50 4B 06 07) right in front of the
// end record holds at offset 8 where the ZIP64 end record (50 4B 06 06)
// stands, whose offset 48 holds the central directory's 64-bit offset.
#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include "lister/archive/archive.h"
#include "lister/archive/archive_io.h"
#include "lister/textout.h"
#include "platform/cp437.h"

using archive_io::ArchiveFile;
using archive_io::Le16;
using archive_io::Le32;
using archive_io::Le64;

namespace {

namespace end_record {
constexpr std::size_t kSize = 22;
constexpr std::size_t kEntries = 10;
constexpr std::size_t kDirectoryOffset = 16;
}  // namespace end_record

// The central and local headers' tables are types, so that the code both
// walks share takes either.
struct central {
  static constexpr std::uint8_t kSignature[2] = {1, 2};  // after "PK"
  static constexpr std::size_t kSize = 46;
  static constexpr std::size_t kFlags = 8;
  static constexpr std::size_t kMethod = 10;
  static constexpr std::size_t kTime = 12;
  static constexpr std::size_t kDate = 14;
  static constexpr std::size_t kCrc = 16;
  static constexpr std::size_t kPacked = 20;
  static constexpr std::size_t kSize32 = 24;
  static constexpr std::size_t kNameLength = 28;
  static constexpr std::size_t kExtraLength = 30;
  static constexpr std::size_t kCommentLength = 32;
  static constexpr std::size_t kAttributes = 38;
};

struct local {
  static constexpr std::uint8_t kSignature[2] = {3, 4};
  static constexpr std::size_t kSize = 30;
  static constexpr std::size_t kFlags = 6;
  static constexpr std::size_t kMethod = 8;
  static constexpr std::size_t kTime = 10;
  static constexpr std::size_t kDate = 12;
  static constexpr std::size_t kCrc = 14;
  static constexpr std::size_t kPacked = 18;
  static constexpr std::size_t kSize32 = 22;
  static constexpr std::size_t kNameLength = 26;
  static constexpr std::size_t kExtraLength = 28;
};

namespace zip64 {
constexpr std::size_t kLocatorSize = 20;
constexpr std::size_t kLocatorRecordOffset = 8;
constexpr std::size_t kEndSize = 56;
constexpr std::size_t kEndDirectoryOffset = 48;
}  // namespace zip64

namespace extra {
constexpr std::uint16_t kZip64 = 0x0001;
constexpr std::uint16_t kNtfs = 0x000A;
constexpr std::uint16_t kExtendedTime = 0x5455;
constexpr std::uint16_t kOldUnix = 0x5855;
constexpr std::uint16_t kUnicodePath = 0x7075;
constexpr std::uint16_t kNtfsTimes = 1;
constexpr std::int64_t kNtfsTicks = 10000000;          // per second
constexpr std::int64_t kNtfsToUnix = 11644473600;      // seconds 1601..1970
}  // namespace extra

constexpr std::uint16_t kFlagEncrypted = 1;
constexpr std::uint16_t kFlagDescriptor = 8;
constexpr std::uint16_t kFlagUtf8 = 0x800;
constexpr std::uint32_t kZip64Mark = 0xFFFFFFFF;
constexpr std::int64_t kDescriptorSize = 16;  // signature, CRC, two sizes
constexpr std::size_t kSearchWindow = 4096;
constexpr std::size_t kWindowOverlap = 10;
constexpr std::size_t kNameKept = 255;
constexpr std::size_t kCommentKept = 90;  // what a description holds

bool HasSignature(const std::uint8_t* p, std::uint8_t third, std::uint8_t fourth) {
  // "PK" and the two bytes, compared as one little-endian word.
  return Le32(p) == (0x4B50u | (std::uint32_t{third} << 16) | (std::uint32_t{fourth} << 24));
}

/// First position in `window` (its first 4096 bytes) where the four
/// signature bytes stand, or -1.
std::int64_t FindSignature(std::span<const std::uint8_t> window, std::uint8_t third,
                           std::uint8_t fourth) {
  const std::size_t count = std::min(window.size(), kSearchWindow);
  for (std::size_t i = 0; i + 4 <= count; ++i) {
    if (HasSignature(window.data() + i, third, fourth)) return static_cast<std::int64_t>(i);
  }
  return -1;
}

/// Sets the method column: the method's name behind a '*' for an encrypted
/// member, else a blank.
inline void SetZipMethodText(ShortString<9>& text, std::uint16_t method, std::uint16_t flags) {
  static constexpr std::size_t kWidth = 9;
  static constexpr char kTexts[16][kWidth + 1] = {
      " Stored  ", " Shrunk  ", " Imploded", " DeflateN", " DeflateX", " DeflateF",
      " DeflateS", " Unknown ", "*Stored  ", "*Shrunk  ", "*Imploded", "*DeflateN",
      "*DeflateX", "*DeflateF", "*DeflateS", "*Unknown "};
  std::size_t k = 7;
  switch (method) {
    case 0: k = 0; break;
    case 1: k = 1; break;
    case 6: k = 2; break;
    case 8: k = 3 + ((flags >> 1) & 3u); break;  // the level of deflation in flag bits 1 and 2
    default: break;
  }
  text.assign(std::string_view(kTexts[(flags & kFlagEncrypted) != 0 ? k + 8 : k], kWidth));
}

/// What an extra field adds to a header: the UTC modification time (from
/// the best block: extended time stamp, then NTFS, then the old Unix
/// field) and the ZIP64 sizes.
struct ExtraValues {
  int timeRank = 0;  // 0 none, 3 extended time stamp, 2 NTFS, 1 old Unix
  std::int64_t unixTime = 0;
  bool haveSize = false, havePacked = false;
  std::uint64_t size = 0, packed = 0;
  // From a Unicode path block that matches the name: a view into the
  // extra field, valid while the header's bytes are.
  std::string_view utf8Name;
};

std::uint32_t Crc32(std::string_view data) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (char c : data) {
    crc ^= static_cast<unsigned char>(c);
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

/// `wantSize` and `wantPacked`: which ZIP64 fields the block holds, in
/// that order.
ExtraValues ReadExtra(const std::uint8_t* data, std::size_t length, bool wantSize,
                      bool wantPacked, std::string_view storedName) {
  ExtraValues v;
  auto offerTime = [&](int rank, std::int64_t seconds) {
    if (rank > v.timeRank) v.timeRank = rank, v.unixTime = seconds;
  };
  std::size_t at = 0;
  while (at + 4 <= length) {
    const std::uint16_t id = Le16(data + at);
    const std::size_t size = Le16(data + at + 2);
    const std::uint8_t* d = data + at + 4;
    if (at + 4 + size > length) break;  // a block cut off: not trusted
    if (id == extra::kZip64) {
      std::size_t used = 0;
      if (wantSize && used + 8 <= size) v.size = Le64(d + used), v.haveSize = true, used += 8;
      if (wantPacked && used + 8 <= size) v.packed = Le64(d + used), v.havePacked = true;
    } else if (id == extra::kExtendedTime && size >= 5 && (d[0] & 1) != 0) {
      offerTime(3, static_cast<std::int32_t>(Le32(d + 1)));
    } else if (id == extra::kNtfs) {
      for (std::size_t t = 4; t + 4 <= size;) {
        const std::uint16_t tag = Le16(d + t);
        const std::size_t tagSize = Le16(d + t + 2);
        if (t + 4 + tagSize > size) break;
        if (tag == extra::kNtfsTimes && tagSize >= 8) {
          const auto ticks = static_cast<std::int64_t>(Le64(d + t + 4) >> 1);
          offerTime(2, ticks / (extra::kNtfsTicks / 2) - extra::kNtfsToUnix);
        }
        t += 4 + tagSize;
      }
    } else if (id == extra::kOldUnix && size >= 8) {
      offerTime(1, static_cast<std::int64_t>(Le32(d + 4)));
    } else if (id == extra::kUnicodePath && size > 5 && d[0] == 1 &&
               Le32(d + 1) == Crc32(storedName)) {
      v.utf8Name = std::string_view(reinterpret_cast<const char*>(d) + 5, size - 5);
    }
    at += 4 + size;
  }
  return v;
}

/// Fills the values a header's extra field changes.
void ApplyExtra(const MemberRow& row, const ExtraValues& extra) {
  if (extra.timeRank > 0) row.entry.time = archive_io::UnixToDosTime(extra.unixTime);
  if (extra.haveSize) row.entry.size = static_cast<std::int64_t>(extra.size & INT64_MAX);
  if (extra.havePacked) row.info.packedSize = static_cast<std::int64_t>(extra.packed & INT64_MAX);
}

std::string StoredText(std::string text, std::uint16_t flags) {
  return (flags & kFlagUtf8) != 0 ? Utf8ToCp437(text, false) : text;
}

/// The whole stored name in UTF-8 (shown under /E): as stored when the
/// header's flag bit 11 says it is UTF-8, from a Unicode path block, else
/// from code page 437.
std::string LongName(std::string_view stored, std::uint16_t flags, const ExtraValues& extra) {
  if ((flags & kFlagUtf8) != 0) return std::string(stored);
  if (!extra.utf8Name.empty()) return std::string(extra.utf8Name);
  return Cp437ToUtf8(stored);
}

/// SetNames where text has to be converted: a name stored in UTF-8, or a
/// request for the whole name.
[[gnu::noinline]] void SetConvertedNames(const MemberRow& row, std::string_view stored,
                                         std::uint16_t flags, const ExtraValues& extra,
                                         std::string& converted) {
  std::string_view path = stored;
  if ((flags & kFlagUtf8) != 0) {
    path = converted = Utf8ToCp437(stored, false);
  } else if (!extra.utf8Name.empty()) {
    path = converted = Utf8ToCp437(extra.utf8Name, false);
  }
  if (row.longName != nullptr) *row.longName = LongName(stored, flags, extra);
  SetMemberPath(row.entry.name, row.info.memberDir, path.substr(0, kNameKept));
}

/// A member's names from its stored name: its path in code page 437 (from
/// UTF-8 when the flag says so or a Unicode path block gives it, made in
/// `converted`; else as stored), and its whole name in UTF-8 when the
/// request asks for it.
inline void SetNames(const MemberRow& row, std::string_view stored, std::uint16_t flags,
                     const ExtraValues& extra, std::string& converted) {
  // Most names are stored in code page 437, and only their folder and 8.3
  // form are shown: those are cut straight from the stored bytes.
  if ((flags & kFlagUtf8) == 0 && extra.utf8Name.empty() && row.longName == nullptr) {
    SetMemberPath(row.entry.name, row.info.memberDir, stored.substr(0, kNameKept));
    return;
  }
  SetConvertedNames(row, stored, flags, extra, converted);
}

/// The central directory's offset from a ZIP64 locator right in front of
/// the end record at `endAt`; -1 when there is none.
std::int64_t Zip64DirectoryOffset(ArchiveFile& file, std::int64_t endAt) {
  std::array<std::uint8_t, zip64::kEndSize> record{};
  const auto locatorSize = static_cast<std::int64_t>(zip64::kLocatorSize);
  if (endAt < locatorSize ||
      file.ReadAt(endAt - locatorSize, record.data(), zip64::kLocatorSize) != zip64::kLocatorSize ||
      !HasSignature(record.data(), 6, 7)) {
    return -1;
  }
  const std::uint64_t recordAt = Le64(record.data() + zip64::kLocatorRecordOffset);
  if (recordAt >= static_cast<std::uint64_t>(file.size()) ||
      file.ReadAt(static_cast<std::int64_t>(recordAt), record.data(), record.size()) != record.size() ||
      !HasSignature(record.data(), 6, 6)) {
    return -1;
  }
  const std::uint64_t offset = Le64(record.data() + zip64::kEndDirectoryOffset);
  return offset < static_cast<std::uint64_t>(file.size()) ? static_cast<std::int64_t>(offset) : -1;
}

/// Finds the end-of-central-directory record and returns the central
/// directory's offset (from the ZIP64 records where the archive has them)
/// and the count of entries the record gives (a hint only: never trusted
/// further than to size the list). False when there is no end record in
/// the last 4096 bytes.
bool FindCentralDirectory(ArchiveFile& file, std::int64_t& offset, std::size_t& entries) {
  const std::int64_t size = file.size();
  const auto recordSize = static_cast<std::int64_t>(end_record::kSize);
  std::int64_t endAt = -1;
  if (const auto record = file.View(size - recordSize, end_record::kSize);
      size >= recordSize && record.size() == end_record::kSize && HasSignature(record.data(), 5, 6)) {
    endAt = size - recordSize;
    offset = Le32(record.data() + end_record::kDirectoryOffset);
    entries = Le16(record.data() + end_record::kEntries);
  } else {
    // An archive comment follows the record: search the last window.
    std::int64_t windowStart = size > static_cast<std::int64_t>(kSearchWindow)
                                   ? size - static_cast<std::int64_t>(kSearchWindow)
                                   : 0;
    const auto window = file.View(windowStart, kSearchWindow);
    const std::size_t got = window.size();
    std::int64_t at = FindSignature(window, 5, 6);
    if (at < 0) return false;
    // A record cut off by the end of the file gives no usable offset: the
    // walk then starts past the end and finds nothing.
    endAt = windowStart + at;
    std::array<std::uint8_t, end_record::kSize> cut{};
    file.ReadAt(endAt, cut.data(), cut.size());
    offset = at + static_cast<std::int64_t>(end_record::kDirectoryOffset) + 4 <=
                     static_cast<std::int64_t>(got)
                 ? Le32(cut.data() + end_record::kDirectoryOffset)
                 : size;
    entries = Le16(cut.data() + end_record::kEntries);
  }
  if (offset == kZip64Mark) {
    std::int64_t wide = Zip64DirectoryOffset(file, endAt);
    if (wide >= 0) offset = wide;
  }
  return true;
}

// A central or local header at `position` with its name and extra field
// behind it: the fixed part, the stored name and what the file holds of
// the extra field (it may end inside that field, not inside the name).
struct HeaderView {
  const std::uint8_t* h;  // the fixed part
  std::string_view storedName;
  const std::uint8_t* extra;
  std::size_t extraKept;
  std::int64_t end;  // where the header ends (its whole extra field behind it)
  std::uint16_t flags;
};

template <typename Header>
std::optional<HeaderView> ViewHeader(ArchiveFile& file, std::int64_t position) {
  // A walk ends at the first place that holds no header, often the end
  // record right behind the last one, too near the end of the file for a
  // header's fixed part: no read is asked for there.
  if (position > file.size() - static_cast<std::int64_t>(Header::kSize)) return std::nullopt;
  auto record = file.View(position, Header::kSize);
  if (record.size() != Header::kSize ||
      !HasSignature(record.data(), Header::kSignature[0], Header::kSignature[1]))
    return std::nullopt;
  const std::uint16_t nameLength = Le16(record.data() + Header::kNameLength);
  const std::uint16_t extraLength = Le16(record.data() + Header::kExtraLength);
  record = file.View(position, Header::kSize + nameLength + extraLength);
  if (record.size() < Header::kSize + nameLength) return std::nullopt;
  const std::uint8_t* h = record.data();
  return HeaderView{h, std::string_view(reinterpret_cast<const char*>(h + Header::kSize), nameLength),
                    h + Header::kSize + nameLength, record.size() - Header::kSize - nameLength,
                    position + static_cast<std::int64_t>(Header::kSize) + nameLength + extraLength,
                    Le16(h + Header::kFlags)};
}

// A member's time, sizes, CRC and method from a central or local header
// (the same fields at offsets of each header's own table).
template <typename Header>
void SetHeaderFields(const MemberRow& row, const std::uint8_t* h, std::uint16_t flags) {
  row.entry.time = (static_cast<std::uint32_t>(Le16(h + Header::kDate)) << 16) | Le16(h + Header::kTime);
  row.entry.size = Le32(h + Header::kSize32);
  row.info.packedSize = Le32(h + Header::kPacked);
  row.info.crc = Le32(h + Header::kCrc);
  SetZipMethodText(row.info.methodText, Le16(h + Header::kMethod), flags);
}

void WalkCentralDirectory(ArchiveFile& file, std::int64_t position, const ParseRequest& options,
                          ArchiveContents& contents) {
  std::string converted;
  for (;;) {
    const std::optional<HeaderView> header = ViewHeader<central>(file, position);
    if (!header) break;
    const std::uint8_t* h = header->h;
    const std::string_view storedName = header->storedName;
    const std::uint16_t flags = header->flags;
    // Most headers have no extra field: nothing to look through then.
    const bool hasExtra = header->extraKept > 0;
    const ExtraValues extraValues =
        hasExtra ? ReadExtra(header->extra, header->extraKept, Le32(h + central::kSize32) == kZip64Mark,
                             Le32(h + central::kPacked) == kZip64Mark, storedName)
                 : ExtraValues{};
    const std::optional<MemberRow> row = NewMember(contents, options);
    if (!row) break;
    SetNames(*row, storedName, flags, extraValues, converted);
    row->entry.attr = h[central::kAttributes];
    SetHeaderFields<central>(*row, h, flags);
    if (hasExtra) ApplyExtra(*row, extraValues);

    const std::uint16_t commentLength = Le16(h + central::kCommentLength);
    const std::int64_t commentPosition = header->end;
    if (row->comment != nullptr && commentLength > 0) {
      // (The header's view ends here: the comment's read may move the window.)
      std::string comment(std::min<std::size_t>(commentLength, kCommentKept), '\0');
      comment.resize(file.ReadAt(commentPosition, comment.data(), comment.size()));
      *row->comment = PrintableText(StoredText(comment, flags));
    }
    // Every field is unsigned and the fixed part is not empty: the next
    // header always lies beyond this one.
    position = commentPosition + commentLength;
  }
}

/// Where the first local header stands: behind the mark of a split
/// archive's first piece, or the first signature from the front. -1: none.
std::int64_t FirstLocalHeader(ArchiveFile& file) {
  if (const auto start = file.View(0, 4); start.size() == 4 && HasSignature(start.data(), 7, 8)) {
    return 4;
  }
  std::int64_t windowStart = 0;
  for (;;) {
    const auto window = file.View(windowStart, kSearchWindow);
    std::int64_t at = FindSignature(window, 3, 4);
    if (at >= 0) return windowStart + at;
    // Overlap the next window so that a signature across the boundary
    // is still seen; each window starts further on than the last.
    if (window.size() <= kWindowOverlap) return -1;
    windowStart += static_cast<std::int64_t>(window.size() - kWindowOverlap);
  }
}

void WalkLocalHeaders(ArchiveFile& file, const ParseRequest& options, ArchiveContents& contents) {
  std::int64_t position = FirstLocalHeader(file);
  if (position < 0) return;
  std::string converted;
  for (;;) {
    const std::optional<HeaderView> header = ViewHeader<local>(file, position);
    if (!header) break;
    const std::uint8_t* h = header->h;
    const std::string_view storedName = header->storedName;
    const std::uint16_t flags = header->flags;
    // A local header's ZIP64 block holds both sizes when either is marked.
    const bool wide = Le32(h + local::kSize32) == kZip64Mark || Le32(h + local::kPacked) == kZip64Mark;
    const bool hasExtra = header->extraKept > 0;
    const ExtraValues extraValues =
        hasExtra ? ReadExtra(header->extra, header->extraKept, wide, wide, storedName) : ExtraValues{};
    const std::optional<MemberRow> row = NewMember(contents, options);
    if (!row) break;
    SetNames(*row, storedName, flags, extraValues, converted);
    row->entry.attr = 0xFF;  // local headers carry no attributes
    SetHeaderFields<local>(*row, h, flags);
    if (hasExtra) ApplyExtra(*row, extraValues);
    const std::int64_t packedSize = row->info.packedSize;

    // A packed size (a ZIP64 one reaches 2^63) that runs past the end of
    // the file ends the walk there, before it is added to the place (the
    // sum could overflow); the member whose header was read stays listed.
    const std::int64_t dataStart = header->end;
    if (packedSize > file.size() - dataStart) break;
    std::int64_t next = dataStart + packedSize;
    // With flag bit 3 the sizes follow the data in a descriptor; when the
    // local header holds the sizes as well, the descriptor (with its
    // signature) is stepped over to reach the next header.
    if ((flags & kFlagDescriptor) != 0) {
      if (const auto mark = file.View(next, 4); mark.size() == 4 && HasSignature(mark.data(), 7, 8)) {
        next += kDescriptorSize;
      }
    }
    if (next > file.size()) break;
    position = next;
  }
}

}  // namespace

void ParseZip(ArchiveFile& file, const ParseRequest& options, ArchiveContents& contents) {
  if (options.sequential) {
    WalkLocalHeaders(file, options, contents);
    return;
  }
  std::int64_t directory = 0;
  std::size_t entries = 0;
  if (!FindCentralDirectory(file, directory, entries)) {
    contents.outcome = ArchiveOutcome::NotOfKind;
    return;
  }
  // Room for the members the end record announces, as far as the
  // directory's bytes could hold them and the request keeps them.
  if (directory >= 0 && directory < file.size()) {
    const auto room = static_cast<std::uint64_t>(file.size() - directory) / central::kSize;
    const auto announced = static_cast<std::size_t>(std::min<std::uint64_t>({entries, options.capacity, room}));
    contents.entries.reserve(announced);
    contents.infos.reserve(announced);
  }
  WalkCentralDirectory(file, directory, options, contents);
}
