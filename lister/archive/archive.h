// The archive pass (/Z): title lines, the member tables, and the readers of
// ZIP, ARJ and LZH archives behind one contract.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "lister/context.h"

void ListArchives(Lister& lister);
void CollectArchives(Lister& lister);

/// A reader: prints the title line, opens and walks the archive, fills the
/// table. True: the table holds the members to render; false: a message
/// line has been printed and nothing is to be rendered.
using ArchiveReader = bool (*)(Lister& lister, const ShortString<12>& name);
bool ReadZipArchive(Lister& lister, const ShortString<12>& name);
bool ReadArjArchive(Lister& lister, const ShortString<12>& name);
bool ReadLzhArchive(Lister& lister, const ShortString<12>& name);

void PrintArchiveHeader(Lister& lister, std::string_view name, std::string_view commentTitle);
/// Opens listingDir + name; prints the failure line itself. Handle or -1.
int OpenArchive(Lister& lister, std::string_view name);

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
/// Appends a member and its MemberInfo; false (nothing added) when full.
bool AddMember(Lister& lister, const MemberValues& values);

struct SplitPath {
  ShortString<79> memberDir;
  ShortString<12> name;
};
SplitPath SplitMemberPath(std::string_view storedPath);
double MemberRatio(const Settings& settings, std::int64_t packedSize, std::int64_t size);
std::string CenterText(std::string_view text, std::size_t width);
std::string SlashesToBackslashes(std::string_view text);
