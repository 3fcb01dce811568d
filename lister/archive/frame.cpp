// The archive pass: which entries are archives, the title line above each
// one, opening it, the parse, the messages, the member tables filled from
// what the parser found, and the helpers the parsers share (stored paths,
// ratios, centred text).
#include <algorithm>
#include <array>
#include <bit>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include "lister/archive/archive.h"
#include "lister/archive/archive_io.h"
#include "lister/descriptions.h"
#include "lister/render.h"
#include "lister/scan.h"
#include "lister/sort.h"
#include "lister/summary.h"
#include "lister/textout.h"
#include "platform/cp437.h"
#include "platform/dospath.h"
#include "platform/shortnames.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr std::uint8_t kNormal = 7;

std::uint8_t MessageAttribute(const Settings& settings) { return settings.mono ? 15 : 14; }

int PerRow(const Lister& lister) { return lister.layout.perRow > 0 ? lister.layout.perRow : 1; }

/// Counts a line of its own (a title or a notice) for the page stops: the
/// counter goes on to the start of the next row, or a whole row further
/// when it already stands at a row start.
void CountLine(Lister& lister) {
  auto perRow = static_cast<std::uint32_t>(PerRow(lister));
  lister.state.entryCounter += perRow - lister.state.entryCounter % perRow;
}

/// Ends a row of members the renderer left open (a grid's last, partly
/// filled row).
void EndOpenRow(Lister& lister) {
  if (lister.state.entryCounter % static_cast<std::uint32_t>(PerRow(lister)) != 0) {
    lister.con.WriteLine();
  }
}

/// An archive kind: the extensions that pick it (after the dot, upper
/// case, each followed by a blank), its parser and the column title of its
/// member comments.
struct ArchiveKind {
  std::string_view extensions;
  ArchiveParser parser;
  std::string_view commentTitle;
  bool zipSignature = false;  // only a file that starts with a local header
};

constexpr std::string_view kZipComments = "  Zip File comment:                   ";
[[maybe_unused]] constexpr std::string_view kNoComments = "  File comment:                       ";
constexpr ArchiveKind kKinds[] = {
    // ZIP and the formats built on it (Java and Android packages, Python
    // wheels, browser add-ons, e-books, office documents, comic books,
    // NuGet and Visual Studio packages), by their short names' extensions.
    {"ZIP JAR WAR EAR APK WHL XPI EPU ODT ODS ODP CBZ NUP VSI ", &ParseZip, kZipComments},
    // Today's office documents share their short extensions with the older
    // binary ones, which are not archives: the first bytes decide.
    {"DOC XLS PPT ", &ParseZip, kZipComments, true},
#if PELMORA_LIBARCHIVE
    {"TAR TGZ TBZ TXZ TZS 7Z RAR CAB ISO CPI DEB RPM ", &ParseWithLibarchive, kNoComments},
    {"GZ BZ2 XZ ZST LZ LZ4 ", &ParseStreamWithLibarchive, kNoComments},
#endif
    {"ARJ ", &ParseArj, "  Arj File comment:                   "},
    {"LZH LHA ", &ParseLzh, "  Lzh File comment:                   "},
};

/// Calls `take` with each extension of a kind.
template <typename Take>
constexpr void ForEachExtension(const ArchiveKind& kind, Take take) {
  for (std::size_t at = 0; at < kind.extensions.size();) {
    std::size_t end = kind.extensions.find(' ', at);
    if (end == std::string_view::npos) end = kind.extensions.size();
    take(kind.extensions.substr(at, end - at));
    at = end + 1;
  }
}

/// An extension of one to three bytes as one number: its bytes from the
/// low end, each passed through `map`, and its length above them (so that
/// no key is 0).
template <typename Map = std::identity>
constexpr std::uint32_t ExtensionKey(std::string_view extension, Map map = {}) {
  const auto byte = [&](std::size_t i) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(map(extension[i]))) << (8 * i);
  };
  std::uint32_t key = static_cast<std::uint32_t>(extension.size()) << 24 | byte(0);
  if (extension.size() > 1) key |= byte(1);
  if (extension.size() > 2) key |= byte(2);
  return key;
}

constexpr bool EveryExtensionShort() {
  bool short3 = true;
  for (const ArchiveKind& kind : kKinds)
    ForEachExtension(kind, [&short3](std::string_view e) { short3 = short3 && !e.empty() && e.size() <= 3; });
  return short3;
}
static_assert(EveryExtensionShort(), "an extension key holds one to three bytes");

/// The kinds by the keys of their extensions, in slots by a multiplicative
/// hash of the key. The multiplier is picked when the program is built, as
/// the first under which no two extensions share a slot: a lookup looks at
/// one slot. Most names the archive pass looks at are no archive at all.
struct ExtensionSlots {
  static constexpr unsigned kBits = 8;
  std::uint32_t multiplier = 0;
  std::array<std::uint32_t, std::size_t{1} << kBits> keys{};  // 0: a free slot
  std::array<std::uint8_t, std::size_t{1} << kBits> kinds{};  // index into kKinds
  constexpr std::size_t SlotOf(std::uint32_t key) const { return (key * multiplier) >> (32 - kBits); }
};
static_assert(std::size(kKinds) <= 256);

constexpr ExtensionSlots kExtensionSlots = [] {
  for (std::uint32_t multiplier = 0x9E3779B1u;; multiplier += 2) {
    ExtensionSlots slots;
    slots.multiplier = multiplier;
    bool clash = false;
    for (std::size_t k = 0; k < std::size(kKinds); ++k) {
      ForEachExtension(kKinds[k], [&](std::string_view e) {
        const std::uint32_t key = ExtensionKey(e);
        const std::size_t slot = slots.SlotOf(key);
        clash = clash || slots.keys[slot] != 0;
        slots.keys[slot] = key;
        slots.kinds[slot] = static_cast<std::uint8_t>(k);
      });
    }
    if (!clash) return slots;
  }
}();

/// The kind of an extension's key; nullptr for none.
const ArchiveKind* KindOfKey(std::uint32_t key) {
  const std::size_t slot = kExtensionSlots.SlotOf(key);
  return kExtensionSlots.keys[slot] == key ? &kKinds[kExtensionSlots.kinds[slot]] : nullptr;
}

/// The kind of an archive name from the text after its first '.',
/// compared exactly; nullptr for none.
const ArchiveKind* KindOf(const ShortString<12>& name) {
  const std::size_t dot = shortnames::FirstDot(name);
  const std::string_view extension = name.view().substr(std::min(dot + 1, name.size()));
  if (extension.empty() || extension.size() > 3) return nullptr;
  return KindOfKey(ExtensionKey(extension));
}

/// The kind a name would have in upper case: its extension (at most three
/// characters from the first '.' on) upper-cased.
const ArchiveKind* KindOfUpper(const ShortString<12>& name) {
  const std::size_t dot = shortnames::FirstDot(name);
  const std::string_view extension = name.view().substr(std::min(dot + 1, name.size()), 3);
  if (extension.empty()) return nullptr;
  return KindOfKey(ExtensionKey(extension, [](char c) { return Cp437Upper(c); }));
}

/// MemberRatio, where the way it is asked for is known: inline for the loop
/// over every member of every archive.
double Ratio(bool packedRatio, std::int64_t packedSize, std::int64_t size) {
  // An empty member (an empty file, a folder entry) has no ratio; it shows
  // as 0.0 whichever way the ratio is asked for.
  if (size <= 0) return 0.0;
  const double r = static_cast<double>(packedSize) / static_cast<double>(size) * 100.0;
  return packedRatio ? r : 100.0 - r;
}

/// ReadArchive for a name whose kind is known, its window read to `window`.
bool ReadArchiveOfKind(Lister& lister, const ShortString<12>& name, const ArchiveKind& kind,
                       archive_io::WindowStore& window, std::string* closingMessage);

void Message(Lister& lister, std::string_view text) {
  Console& con = lister.con;
  con.SetAttribute(MessageAttribute(lister.settings));
  con.Write(text);
  con.SetAttribute(kNormal);
  con.WriteLine();
}

void EmptyTables(Lister& lister) {
  lister.table.entries.clear();
  lister.table.entryCount = 0;
  lister.table.hostNames.clear();
  lister.members.records.clear();
}

void Notice(Lister& lister, std::string_view text) {
  Console& con = lister.con;
  EndOpenRow(lister);
  con.SetAttribute(MessageAttribute(lister.settings));
  con.Write(text);
  con.SetAttribute(kNormal);
  con.WriteLine();
  CountLine(lister);
}

}  // namespace

void CollectArchives(Lister& lister) {
  ArchiveList& list = lister.archives;
  list.names.clear();
  list.overflow = false;
  for (std::int32_t i = 0; i < lister.table.entryCount; ++i) {
    const ShortString<12>& name = lister.table.entries[i].name;
    if (KindOfUpper(name) == nullptr) continue;
    if (list.names.size() >= ArchiveList::kCapacity) {
      list.overflow = true;
      break;
    }
    list.names.push_back(name);
  }
}

void ListArchives(Lister& lister) {
  tzset();  // for the Unix times that archives hold
  CollectArchives(lister);
  ListingState& state = lister.state;
  archive_io::WindowStore window;  // lent to every archive in turn

  for (std::size_t i = 0; i < lister.archives.names.size(); ++i) {
    const ShortString<12> name = lister.archives.names[i];
    const ArchiveKind* kind = KindOf(name);
    if (kind == nullptr) continue;  // lower-case kinds are passed over

    EmptyTables(lister);
    lister.members.overflow = false;
    ClearDescriptions(lister.descriptions);
    lister.currentArchive = static_cast<int>(i);
    std::string closingMessage;
    if (!ReadArchiveOfKind(lister, name, *kind, window, &closingMessage)) continue;

    state.archiveMode = true;
    // Every member read is listed: it counts, and adds its size to the
    // bytes listed (members take no clusters of their own).
    AccountMembers(lister, std::span<const FileEntry>(lister.table.entries)
                               .first(static_cast<std::size_t>(lister.table.entryCount)));
    state.listedTotal += lister.table.entryCount;
    state.listingEntries += lister.table.entryCount;
    SortTable(lister);
    if (lister.settings.archiveComments) SortDescriptions(lister.descriptions);
    state.pass = 0;
    RenderListing(lister);
    if (lister.members.overflow) {
      Notice(lister, "  Too many members to display !! (max=" +
                         std::to_string(MemberInfoTable::kCapacity) + ")");
    }
    if (!closingMessage.empty()) Notice(lister, closingMessage);
  }
  if (lister.archives.overflow) {
    Notice(lister, "  Too many archives to display !! (max=" +
                       std::to_string(ArchiveList::kCapacity) + ")");
  }
}

void PrintArchiveHeader(Lister& lister, std::string_view name, std::string_view commentTitle) {
  Console& con = lister.con;
  const Settings& s = lister.settings;
  std::uint8_t titleAttribute = s.mono ? 0x70 : lister.colors->zips;
  con.SetAttribute(kNormal);
  EndOpenRow(lister);
  // "------ ", the name centred in 12, " ------", built in place.
  constexpr std::size_t kNameRoom = 64;
  char titleText[7 + kNameRoom + 7];
  std::string longTitle;
  std::string_view title;
  if (name.size() <= kNameRoom) {
    const std::size_t lead = name.size() < 12 ? (12 - name.size()) / 2 : 0;
    const std::size_t field = name.size() + lead < 12 ? 12 : name.size() + lead;
    std::memset(titleText, ' ', sizeof titleText);
    std::memcpy(titleText, "------", 6);
    std::memcpy(titleText + 7 + lead, name.data(), name.size());
    std::memcpy(titleText + 7 + field + 1, "------", 6);
    title = std::string_view(titleText, 7 + field + 7);
  } else {
    longTitle = "------ " + CenterText(name, 12) + " ------";
    title = longTitle;
  }
  // The pieces in their attributes. Where the console shows no attribute
  // (plain text for a file or a pipe) they are joined with the line end
  // and written at once, as far as the line's room goes.
  constexpr std::size_t kLineRoom = 160;
  char line[kLineRoom];
  std::size_t length = 0;
  const bool join = !con.AttributesShown();
  const auto put = [&](std::uint8_t attribute, std::string_view text) {
    if (join && text.size() <= kLineRoom - length) {
      std::memcpy(line + length, text.data(), text.size());
      length += text.size();
      return;
    }
    if (length > 0) {  // the room ran out: what is joined goes first
      con.Write(std::string_view(line, length));
      length = 0;
    }
    con.SetAttribute(attribute);
    con.Write(text);
  };
  if (lister.layout.columns == 1) {
    put(kNormal, "      ");
    put(titleAttribute, title);
    put(kNormal, "         ");
    if (lister.layout.kind == Layout::Kind::Grid) {
      if (s.archiveComments) {
        put(titleAttribute, commentTitle);
      } else if (s.showAttributes) {
        put(titleAttribute, " Attr     Method      Size    Ratio  ");
        if (con.Columns() > 80) put(titleAttribute, "  CRC32   ");
      } else {
        put(titleAttribute, "  Method      Size    Ratio    CRC32  ");
      }
    }
  } else {
    put(kNormal, std::string_view("                           ", 27));
    put(titleAttribute, title);
  }
  con.SetAttribute(kNormal);
  if (length + 2 <= kLineRoom) {
    std::memcpy(line + length, "\r\n", 2);
    con.Write(std::string_view(line, length + 2));
  } else {
    con.Write(std::string_view(line, length));
    con.WriteLine();
  }
}

int OpenArchiveFile(Lister& lister, const ShortString<12>& name) {
  // The one place where the pass opens a file. The folder's path and the
  // name are joined on the stack (every archive of a listing comes here),
  // in room for the longest of each.
  const std::string_view dir = lister.listingDir.view();
  char path[DosFolder::capacity() + ShortString<12>::capacity()];
  std::memcpy(path, dir.data(), dir.size());
  std::memcpy(path + dir.size(), name.data(), name.size());
  return lister.dos.Open(std::string_view(path, dir.size() + name.size()), OpenMode::ReadOnly);
}

int OpenArchive(Lister& lister, const ShortString<12>& name) {
  int handle = OpenArchiveFile(lister, name);
  if (handle < 0) {
    Message(lister, "  Unable to open " + lister.listingDir.str() + name.str() +
                        " ! (Read-Only ?)");
    return -1;
  }
  EmptyTables(lister);
  CountLine(lister);  // the title line above
  return handle;
}

namespace {

/// True when the file starts with a ZIP local header; a file that cannot be
/// opened or read counts as none.
bool StartsWithZipHeader(Lister& lister, const ShortString<12>& name, archive_io::WindowStore& window) {
  int handle = OpenArchiveFile(lister, name);
  if (handle < 0) return false;
  archive_io::ArchiveFile file(lister.dos, handle, window);
  std::uint8_t start[4] = {};
  return file.ReadAt(0, start, sizeof start) == sizeof start && start[0] == 'P' &&
         start[1] == 'K' && start[2] == 3 && start[3] == 4;
}

}  // namespace

namespace {

/// The progress figure of a long read: shown on a watched terminal once a
/// read has taken half a second, written over by what follows.
struct Progress {
  Lister& lister;
  std::int64_t total = 0;
  std::chrono::steady_clock::time_point start{};  // set by Watch
  std::chrono::steady_clock::time_point shownAt{};
  std::size_t shownLength = 0;

  /// Lets the parser report to Report from now on.
  void Watch(ParseRequest& options) {
    start = std::chrono::steady_clock::now();
    options.progress = &Report;
    options.progressContext = this;
  }

  static void Report(void* context, std::int64_t done) {
    auto* p = static_cast<Progress*>(context);
    const auto now = std::chrono::steady_clock::now();
    if (now - p->start < std::chrono::milliseconds(500)) return;
    if (p->shownLength > 0 && now - p->shownAt < std::chrono::milliseconds(100)) return;
    p->shownAt = now;
    std::string text = "  " + ThousandsText(done) + " of " + ThousandsText(p->total) + " bytes read";
    const auto width = static_cast<std::size_t>(std::max(p->lister.con.Columns() - 1, 1));
    if (text.size() > width) text.resize(width);
    p->Write(text);
  }

  void Write(const std::string& text) {
    Console& con = lister.con;
    con.SetAttribute(kNormal);
    std::string line = text;
    if (line.size() < shownLength) line.append(shownLength - line.size(), ' ');
    con.Write(line + "\r");
    con.Flush();
    shownLength = text.size();
  }

  /// Blanks the figure so that the listing starts on a clean line.
  void Clear() {
    if (shownLength > 0) Write("");
  }
};

}  // namespace

bool ReadArchive(Lister& lister, const ShortString<12>& name, std::string* closingMessage) {
  const ArchiveKind* kind = KindOf(name);
  archive_io::WindowStore window;
  return kind != nullptr && ReadArchiveOfKind(lister, name, *kind, window, closingMessage);
}

namespace {

/// Puts what a parser found into the emptied tables: the members' rows
/// moved in whole, their ratios worked out as the listing shows them, and
/// their long names and comments filed.
void TakeMembers(Lister& lister, ArchiveContents& contents) {
  FileTable& table = lister.table;
  // The tables never take more than they hold (the request's capacity
  // says so already).
  const auto most = static_cast<std::size_t>(std::min(MemberInfoTable::kCapacity, FileTable::kCapacity));
  if (contents.entries.size() > most || contents.infos.size() != contents.entries.size()) {
    lister.members.overflow = true;
    contents.entries.resize(std::min(most, std::min(contents.entries.size(), contents.infos.size())));
    contents.infos.resize(contents.entries.size());
  }
  const std::size_t count = contents.entries.size();
  table.entries = std::move(contents.entries);
  table.entryCount = static_cast<std::int32_t>(count);
  lister.members.records = std::move(contents.infos);
  const bool packedRatio = lister.settings.packedRatio;
  for (std::size_t i = 0; i < count; ++i) {
    MemberInfo& info = lister.members.records[i];
    if (info.packedSize >= 0) info.ratio = Ratio(packedRatio, info.packedSize, table.entries[i].size);
  }
  if (lister.settings.longNames && contents.longNames.size() >= count) {
    contents.longNames.resize(count);
    table.hostNames = std::move(contents.longNames);
    for (std::size_t i = 0; i < count; ++i) table.entries[i].hostName = static_cast<std::uint16_t>(i + 1);
  }
  if (lister.settings.archiveComments && contents.comments.size() >= count) {
    for (std::size_t i = 0; i < count; ++i) {
      // Filed under the upper-case name: the index is sorted by its bytes
      // and searched upper-cased, so a lower-case name would never be found.
      if (!contents.comments[i].empty())
        AddDescription(lister.descriptions, UpperText(table.entries[i].name.view()), contents.comments[i]);
    }
  }
  if (contents.overflow) lister.members.overflow = true;
}

bool ReadArchiveOfKind(Lister& lister, const ShortString<12>& name, const ArchiveKind& kind,
                       archive_io::WindowStore& window, std::string* closingMessage) {
  // Passed over without a line when it is not a ZIP archive after all.
  if (kind.zipSignature && !StartsWithZipHeader(lister, name, window)) return false;
  PrintArchiveHeader(lister, name.view(), kind.commentTitle);
  int handle = OpenArchive(lister, name);
  if (handle < 0) return false;

  ParseRequest options;
  options.sequential = lister.settings.zipSequential;
  options.comments = lister.settings.archiveComments;
  options.capacity = static_cast<std::size_t>(
      std::min(MemberInfoTable::kCapacity, FileTable::kCapacity));
  options.archiveName = name.view();
  options.longNames = lister.settings.longNames;
  // The parser fills the tables' own (emptied) lists, which keep their
  // room from one archive to the next, and hands them back.
  ArchiveContents contents;
  contents.entries = std::move(lister.table.entries);
  contents.infos = std::move(lister.members.records);
  {
    archive_io::ArchiveFile file(lister.dos, handle, window);
    Progress progress{lister, file.size()};
    const Console& con = lister.con;
    if (con.OnTerminal() && !con.UsingStandardOutput() && !lister.settings.redirect) progress.Watch(options);
    kind.parser(file, options, contents);
    progress.Clear();
  }
  TakeMembers(lister, contents);
  if (contents.outcome == ArchiveOutcome::NotOfKind && kind.parser == &ParseZip) {
    Message(lister, "  Can't find index !  ( Multi-volume?  Use /Z& )");
    return false;
  }
  if (contents.outcome == ArchiveOutcome::Damaged && kind.parser == &ParseLzh) {
    Message(lister, "  Chekcsum error in header of " + lister.listingDir.str() + name.str());
    return false;
  }
  if (contents.outcome != ArchiveOutcome::Members) {
    // What the members found so far are followed by: the reason the read
    // ended, as libarchive gives it.
    std::string text = "  Can't read " + lister.listingDir.str() + name.str() + " !  ( " +
                       PrintableText(contents.detail) + " )";
    const bool found = lister.table.entryCount > 0;  // the members handed over
    if (!found || closingMessage == nullptr) {
      Message(lister, text);
      return found;
    }
    *closingMessage = text;
  }
  return true;
}

}  // namespace

bool KeepMember(ArchiveContents& contents, const ParseRequest& request, MemberValues values,
                std::string comment) {
  const std::optional<MemberRow> row = NewMember(contents, request);
  if (!row) return false;
  row->entry.attr = values.attr;
  row->entry.time = values.time;
  row->entry.size = values.size;
  row->entry.name = values.name;
  row->info.packedSize = values.packedSize;
  row->info.methodText = values.methodText;
  row->info.crc = values.crc;
  row->info.memberDir = values.memberDir;
  if (row->longName != nullptr) *row->longName = std::move(values.longName);
  if (row->comment != nullptr) *row->comment = std::move(comment);
  return true;
}

bool AddMember(Lister& lister, const MemberValues& values) {
  FileTable& table = lister.table;
  std::int32_t index = table.entryCount;
  if (index >= MemberInfoTable::kCapacity || index >= FileTable::kCapacity) {
    lister.members.overflow = true;
    return false;
  }
  FileEntry entry;
  entry.attr = values.attr;
  entry.time = values.time;
  entry.size = values.size;
  entry.name = values.name;
  MemberInfo info;
  info.packedSize = values.packedSize;
  info.methodText = values.methodText;
  info.crc = values.crc;
  info.ratio = values.packedSize < 0 ? 0.0 : MemberRatio(lister.settings, values.packedSize, values.size);
  info.memberDir = values.memberDir;

  auto slot = static_cast<std::size_t>(index);
  if (table.entries.size() > slot) {
    table.entries[slot] = entry;
  } else {
    table.entries.resize(slot);
    table.entries.push_back(entry);
  }
  auto& records = lister.members.records;
  if (records.size() > slot) {
    records[slot] = info;
  } else {
    records.resize(slot);
    records.push_back(info);
  }
  table.entryCount = index + 1;
  if (lister.settings.longNames) KeepHostName(table, index, values.longName);
  return true;
}

namespace {

/// Where the file's name starts in a stored path: after its last '/', '\\'
/// or ':'.
std::size_t FileNameStart(std::string_view storedPath) {
  std::size_t rest = storedPath.size();
  while (rest > 0) {
    const char c = storedPath[rest - 1];
    if (c == '/' || c == '\\' || c == ':') break;
    --rest;
  }
  return rest;
}

/// The 8.3 form of a file's name: up to 8 characters before its first '.',
/// then that '.' and up to 3 more.
void ShortFileName(std::string_view file, ShortString<12>& name) {
  const std::size_t dot = file.find('.');
  name = file.substr(0, dot < 8 ? dot : 8);
  if (dot != std::string_view::npos) name += file.substr(dot, 4);
}

constexpr std::size_t kMemberDirKept = 67;

}  // namespace

SplitPath SplitMemberPath(std::string_view storedPath) {
  const std::size_t rest = FileNameStart(storedPath);
  SplitPath result;
  result.memberDir = storedPath.substr(0, rest < kMemberDirKept ? rest : kMemberDirKept);
  for (std::size_t i = 0; i < result.memberDir.size(); ++i) {
    if (result.memberDir[i] == '/') result.memberDir[i] = '\\';
  }
  ShortFileName(storedPath.substr(rest), result.name);
  return result;
}

namespace {

// What each byte of a stored path shows as: a control character as '?';
// in the folder part a '/' also as '\\'. `mark` tells the bytes that part
// a path ('/', '\\', ':') and the '.' from the rest.
struct ShownPathBytes {
  static constexpr std::uint8_t kPart = 1, kDot = 2;
  std::array<char, 256> name{}, folder{};
  std::array<std::uint8_t, 256> mark{};
  constexpr ShownPathBytes() {
    for (std::size_t b = 0; b < 256; ++b) {
      name[b] = b < 32 || b == 127 ? '?' : static_cast<char>(b);
      folder[b] = b == '/' ? '\\' : name[b];
      mark[b] = b == '/' || b == '\\' || b == ':' ? kPart : b == '.' ? kDot : 0;
    }
  }
};
constexpr ShownPathBytes kShownPath;

}  // namespace

#if defined(__SSE2__)
namespace {

/// SetMemberPath for a stored path of at most 16 bytes, all printable
/// ASCII (as most are): the path is looked at in one group of 16, where
/// one comparison per kind of byte finds every separator and dot at once.
/// False (nothing set) for any other path.
bool SetShortAsciiPath(ShortString<12>& shortName, ShortString<79>& memberDir,
                       std::string_view storedPath) {
  const std::size_t size = storedPath.size();
  if (size > 16) return false;
  // The path at the front of 32 bytes, zeros after it (so that copies of a
  // fixed size from any place in the path stay inside).
  char bytes[32] = {};
  const char* const p = storedPath.data();
  // Two copies of a fixed size that overlap cover every length from that
  // size to twice it; up to 3 bytes, the first, middle and last do.
  if (size >= 8) {
    std::memcpy(bytes, p, 8);
    std::memcpy(bytes + size - 8, p + size - 8, 8);
  } else if (size >= 4) {
    std::memcpy(bytes, p, 4);
    std::memcpy(bytes + size - 4, p + size - 4, 4);
  } else if (size > 0) {
    bytes[0] = p[0];
    bytes[size / 2] = p[size / 2];
    bytes[size - 1] = p[size - 1];
  }
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
  const unsigned inPath = (1u << size) - 1;
  // Taken as signed, a printable byte is above 31 (which leaves out 128 to
  // 255) and not 127.
  const __m128i printable = _mm_andnot_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(127)),
                                             _mm_cmpgt_epi8(v, _mm_set1_epi8(31)));
  if ((~static_cast<unsigned>(_mm_movemask_epi8(printable)) & inPath) != 0) return false;
  const __m128i slashes = _mm_cmpeq_epi8(v, _mm_set1_epi8('/'));
  const __m128i parts = _mm_or_si128(
      slashes, _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('\\')), _mm_cmpeq_epi8(v, _mm_set1_epi8(':'))));
  const auto partMarks = static_cast<unsigned>(_mm_movemask_epi8(parts));
  // The name starts after the last separator; its first '.' after that.
  const std::size_t rest = partMarks == 0 ? 0 : static_cast<std::size_t>(32 - std::countl_zero(partMarks));
  const unsigned dotMarks = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8('.')))) &
                            ~((1u << rest) - 1);
  const std::size_t dot = dotMarks == 0 ? size : static_cast<std::size_t>(std::countr_zero(dotMarks));
  const std::size_t stem = std::min<std::size_t>(dot - rest, 8);
  const std::size_t extension = std::min<std::size_t>(size - dot, 4);
  // Both parts are copied at their fields' full fixed width and then cut to
  // length: a copy of a known size is a few moves, with no call.
  char name[12];
  std::memcpy(name, bytes + rest, 8);
  std::memcpy(name + stem, bytes + dot, 4);
  shortName.assign(std::string_view(name, sizeof name));
  shortName.truncate(stem + extension);
  // The folder part with each '/' as '\\'.
  char dir[16];
  _mm_storeu_si128(reinterpret_cast<__m128i*>(dir),
                   _mm_or_si128(_mm_andnot_si128(slashes, v), _mm_and_si128(slashes, _mm_set1_epi8('\\'))));
  memberDir.assign(std::string_view(dir, sizeof dir));
  memberDir.truncate(rest);
  return true;
}

}  // namespace
#endif

namespace {

/// SetMemberPath for any stored path, a byte at a time.
[[gnu::noinline]] void SetAnyMemberPath(ShortString<12>& shortName, ShortString<79>& memberDir,
                                        std::string_view storedPath) {
  // Every member of every archive comes through here: the parts are cut
  // out of the stored path and made printable in one copy. The characters
  // that part a path are all printable, so the path splits as its
  // printable form would. One look per byte finds where the file's name
  // starts (after the last '/', '\\' or ':') and builds its 8.3 form as it
  // goes, started over at each part: up to 8 characters before the name's
  // first '.', then that '.' and up to 3 more (as ShortFileName cuts it).
  const std::size_t size = storedPath.size();
  char name[12];
  std::size_t rest = 0, stem = 0, extension = 0;
  bool dotSeen = false;
  for (std::size_t i = 0; i < size; ++i) {
    const auto b = static_cast<unsigned char>(storedPath[i]);
    const std::uint8_t m = kShownPath.mark[b];
    if (m == ShownPathBytes::kPart) {
      rest = i + 1;
      stem = extension = 0;
      dotSeen = false;
    } else if (!dotSeen && m != ShownPathBytes::kDot) {
      if (stem < 8) name[stem++] = kShownPath.name[b];
    } else {
      dotSeen = true;
      if (extension < 4) name[stem + extension++] = kShownPath.name[b];
    }
  }
  shortName.assign(std::string_view(name, stem + extension));

  const std::size_t dirLength = rest < kMemberDirKept ? rest : kMemberDirKept;
  char dir[kMemberDirKept];
  for (std::size_t i = 0; i < dirLength; ++i)
    dir[i] = kShownPath.folder[static_cast<unsigned char>(storedPath[i])];
  memberDir.assign(std::string_view(dir, dirLength));
}

}  // namespace

void SetMemberPath(ShortString<12>& shortName, ShortString<79>& memberDir, std::string_view storedPath) {
#if defined(__SSE2__)
  if (SetShortAsciiPath(shortName, memberDir, storedPath)) return;
#endif
  SetAnyMemberPath(shortName, memberDir, storedPath);
}

void SetMemberPath(MemberValues& values, std::string_view storedPath) {
  SetMemberPath(values.name, values.memberDir, storedPath);
}

double MemberRatio(const Settings& settings, std::int64_t packedSize, std::int64_t size) {
  return Ratio(settings.packedRatio, packedSize, size);
}

std::string CenterText(std::string_view text, std::size_t width) {
  std::size_t lead = text.size() < width ? (width - text.size()) / 2 : 0;
  std::string out(lead, ' ');
  out += text;
  if (out.size() < width) out.append(width - out.size(), ' ');
  return out;
}

std::string SlashesToBackslashes(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c == '/') c = '\\';
  }
  return out;
}
