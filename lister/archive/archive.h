// The archive pass (/Z): which entries are archives, the title lines, the
// messages and the member tables; and the parsers of the archive formats,
// which only read a file and report what it holds.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lister/context.h"

namespace archive_io {
class ArchiveFile;
}

void ListArchives(Lister& lister);
void CollectArchives(Lister& lister);

/// What one member of an archive shows. A packed size of kUnknownPacked
/// (solid archives, compressed streams) shows as '-' in the packed size and
/// ratio columns.
constexpr std::int64_t kUnknownPacked = -1;
struct MemberValues {
  ShortString<12> name;
  std::uint8_t attr = 0xFF;
  std::uint32_t time = 0;
  std::int64_t size = 0;
  std::int64_t packedSize = 0;
  std::uint32_t crc = 0;
  ShortString<9> methodText;
  ShortString<79> memberDir;
  std::string longName;  // the whole stored name, folders included, in UTF-8 (shown under /E)
};

enum class ArchiveOutcome {
  Members,    // the members found (possibly none)
  NotOfKind,  // not an archive of the parser's kind (no index, no known format)
  Damaged,    // a header the format rejects, or a read that failed part way
};

struct ParseRequest;

/// What a parser found. The members are kept as the rows the listing's
/// tables hold (the file table's entries and the member table's records,
/// index-parallel), so that the pass hands them over whole instead of
/// copying them; a member's ratio is left to the pass, which knows how the
/// listing shows it.
struct ArchiveContents {
  ArchiveOutcome outcome = ArchiveOutcome::Members;
  std::vector<FileEntry> entries;
  std::vector<MemberInfo> infos;
  // Index-parallel as well, only when the request asks for them: each
  // member's whole stored name in UTF-8, and the text of its description
  // as the format prepares it (empty: none).
  std::vector<std::string> longNames;
  std::vector<std::string> comments;
  bool overflow = false;  // the archive held more members than were kept
  std::string detail;     // what went wrong, where the format says (untrusted)

  std::size_t size() const { return entries.size(); }
  bool empty() const { return entries.empty(); }
};

/// The parts of a new member for a parser to fill; longName and comment
/// are null where the request does not ask for them.
struct MemberRow {
  FileEntry& entry;
  MemberInfo& info;
  std::string* longName;
  std::string* comment;
};

/// A new, empty member at the end of the lists, or nothing (overflow set,
/// the walk ends) when the request's capacity is reached. Defined below
/// ParseRequest, inline: every member of every archive is made here.
inline std::optional<MemberRow> NewMember(ArchiveContents& contents, const ParseRequest& request);
/// The same for a member whose values are ready: false when it was not
/// kept.
bool KeepMember(ArchiveContents& contents, const ParseRequest& request, MemberValues values,
                std::string comment = {});

/// What a parse is asked for. Progress is called now and then during long
/// reads with the bytes read so far (only by parsers that read whole
/// streams).
struct ParseRequest {
  bool sequential = false;  // ZIP: walk the local headers (/&)
  bool comments = false;    // read member comments
  bool longNames = true;    // fill each member's longName (shown only under /E)
  std::size_t capacity = MemberInfoTable::kCapacity;
  std::string_view archiveName;  // the archive's own name, no directory
  void (*progress)(void* context, std::int64_t done) = nullptr;
  void* progressContext = nullptr;
};

inline std::optional<MemberRow> NewMember(ArchiveContents& contents, const ParseRequest& request) {
  if (contents.entries.size() >= request.capacity) {
    contents.overflow = true;
    return std::nullopt;
  }
  MemberRow row{contents.entries.emplace_back(), contents.infos.emplace_back(), nullptr, nullptr};
  if (request.longNames) row.longName = &contents.longNames.emplace_back();
  if (request.comments) row.comment = &contents.comments.emplace_back();
  return row;
}

/// A parser: reads the archive and puts its members and the outcome in
/// `contents`, which comes with empty lists (their room may be lent by the
/// caller) and the outcome Members. It prints nothing and touches no table.
using ArchiveParser = void (*)(archive_io::ArchiveFile& file, const ParseRequest& options,
                               ArchiveContents& contents);
void ParseZip(archive_io::ArchiveFile& file, const ParseRequest& options, ArchiveContents& contents);
void ParseArj(archive_io::ArchiveFile& file, const ParseRequest& options, ArchiveContents& contents);
void ParseLzh(archive_io::ArchiveFile& file, const ParseRequest& options, ArchiveContents& contents);
#if PELMORA_LIBARCHIVE
/// Every other common format (tar and its compressed forms, 7z, RAR, CAB,
/// ISO 9660, cpio, ar, RPM) through libarchive.
void ParseWithLibarchive(archive_io::ArchiveFile& file, const ParseRequest& options,
                         ArchiveContents& contents);
/// The same, where a single compressed file (not a tar stream) is also
/// taken: one member, named after the archive without its extension.
void ParseStreamWithLibarchive(archive_io::ArchiveFile& file, const ParseRequest& options,
                               ArchiveContents& contents);
#endif

/// Lists one archive of listingDir: title line, opening, parse, messages,
/// and the tables filled. True: the tables hold the members to render;
/// `closingMessage` then gets a line to show after them, when the archive
/// could be read only in part (without it, that line is shown at once).
bool ReadArchive(Lister& lister, const ShortString<12>& name,
                 std::string* closingMessage = nullptr);

void PrintArchiveHeader(Lister& lister, std::string_view name, std::string_view commentTitle);
/// Opens listingDir + name for reading: handle or -1. Every file of the pass
/// is opened here.
int OpenArchiveFile(Lister& lister, const ShortString<12>& name);
/// OpenArchiveFile for the archive under its title line: prints the failure
/// line itself and counts the title line for the page stops.
int OpenArchive(Lister& lister, const ShortString<12>& name);

/// Appends a member and its MemberInfo; false (nothing added) when full.
bool AddMember(Lister& lister, const MemberValues& values);

struct SplitPath {
  ShortString<79> memberDir;
  ShortString<12> name;
};
SplitPath SplitMemberPath(std::string_view storedPath);
/// SplitMemberPath straight into a member's folder and name, each control
/// character shown as '?' (as PrintableText would show it).
void SetMemberPath(MemberValues& values, std::string_view storedPath);
void SetMemberPath(ShortString<12>& name, ShortString<79>& memberDir, std::string_view storedPath);
double MemberRatio(const Settings& settings, std::int64_t packedSize, std::int64_t size);
std::string CenterText(std::string_view text, std::size_t width);
std::string SlashesToBackslashes(std::string_view text);
