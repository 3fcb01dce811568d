// The archive pass (/Z): which entries are archives, the title lines, the
// messages and the member tables; and the parsers of the archive formats,
// which only read a file and report what it holds.
#pragma once

#include <cstdint>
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

/// One member as a parser found it; `comment` is the text of its
/// description as the format prepares it (empty: none).
struct ParsedMember {
  MemberValues values;
  std::string comment;
};

enum class ArchiveOutcome {
  Members,    // the members found (possibly none)
  NotOfKind,  // not an archive of the parser's kind (no index, no known format)
  Damaged,    // a header the format rejects, or a read that failed part way
};

struct ArchiveContents {
  ArchiveOutcome outcome = ArchiveOutcome::Members;
  std::vector<ParsedMember> members;
  bool overflow = false;  // the archive held more members than were kept
  std::string detail;     // what went wrong, where the format says (untrusted)
};

/// Keeps a member unless the capacity is reached; then sets overflow and
/// returns false (the walk ends).
bool KeepMember(ArchiveContents& contents, std::size_t capacity, MemberValues values,
                std::string comment = {});
/// The same for a member filled in where it is kept: a new member at the
/// end of the list, or null (overflow set, the walk ends) when the
/// capacity is reached.
ParsedMember* NewMember(ArchiveContents& contents, std::size_t capacity);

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

/// A parser: reads the archive and returns its members and the outcome.
/// It prints nothing and touches no table.
using ArchiveParser = ArchiveContents (*)(archive_io::ArchiveFile& file,
                                          const ParseRequest& options);
ArchiveContents ParseZip(archive_io::ArchiveFile& file, const ParseRequest& options);
ArchiveContents ParseArj(archive_io::ArchiveFile& file, const ParseRequest& options);
ArchiveContents ParseLzh(archive_io::ArchiveFile& file, const ParseRequest& options);
#if PELMORA_LIBARCHIVE
/// Every other common format (tar and its compressed forms, 7z, RAR, CAB,
/// ISO 9660, cpio, ar, RPM) through libarchive.
ArchiveContents ParseWithLibarchive(archive_io::ArchiveFile& file, const ParseRequest& options);
/// The same, where a single compressed file (not a tar stream) is also
/// taken: one member, named after the archive without its extension.
ArchiveContents ParseStreamWithLibarchive(archive_io::ArchiveFile& file,
                                          const ParseRequest& options);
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
int OpenArchiveFile(Lister& lister, std::string_view name);
/// OpenArchiveFile for the archive under its title line: prints the failure
/// line itself and counts the title line for the page stops.
int OpenArchive(Lister& lister, std::string_view name);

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
double MemberRatio(const Settings& settings, std::int64_t packedSize, std::int64_t size);
std::string CenterText(std::string_view text, std::size_t width);
std::string SlashesToBackslashes(std::string_view text);
