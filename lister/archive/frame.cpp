// The archive pass: which entries are archives, the title line above each
// one, opening it, the member tables the readers fill, and the helpers they
// share (stored paths, ratios, centred text).
#include <cstddef>
#include <string>

#include "lister/archive/archive.h"
#include "lister/descriptions.h"
#include "lister/render.h"
#include "lister/scan.h"
#include "lister/sort.h"
#include "lister/summary.h"
#include "platform/dospath.h"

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

/// The extension of a name as the archive pass sees it: from the first '.'
/// on, at most 4 characters, upper case.
std::string ArchiveExtension(std::string_view name) {
  std::size_t dot = name.find('.');
  if (dot == std::string_view::npos) return {};
  return UpperText(name.substr(dot, 4));
}

ArchiveReader ReaderFor(std::string_view name) {
  std::size_t dot = name.find('.');
  if (dot == std::string_view::npos) return nullptr;
  std::string_view kind = name.substr(dot + 1);
  if (kind == "ZIP") return &ReadZipArchive;
  if (kind == "ARJ") return &ReadArjArchive;
  if (kind == "LZH" || kind == "LHA") return &ReadLzhArchive;
  return nullptr;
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
    std::string ext = ArchiveExtension(name.view());
    if (ext != ".ZIP" && ext != ".ARJ" && ext != ".LZH" && ext != ".LHA") continue;
    if (list.names.size() >= ArchiveList::kCapacity) {
      list.overflow = true;
      break;
    }
    list.names.push_back(name);
  }
}

void ListArchives(Lister& lister) {
  CollectArchives(lister);
  ListingState& state = lister.state;

  for (std::size_t i = 0; i < lister.archives.names.size(); ++i) {
    const ShortString<12> name = lister.archives.names[i];
    ArchiveReader reader = ReaderFor(name.view());
    if (reader == nullptr) continue;  // lower-case kinds are passed over

    EmptyTables(lister);
    lister.members.overflow = false;
    ClearDescriptions(lister.descriptions);
    lister.currentArchive = static_cast<int>(i);
    if (!reader(lister, name)) continue;

    state.archiveMode = true;
    // Every member read is listed: it counts, and adds its size to the
    // bytes listed (members take no clusters of their own).
    for (std::int32_t m = 0; m < lister.table.entryCount; ++m)
      AccountEntry(lister, lister.table.entries[static_cast<std::size_t>(m)]);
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
  std::string title = "------ " + CenterText(name, 12) + " ------";
  if (lister.layout.columns == 1) {
    con.Write("      ");
    con.SetAttribute(titleAttribute);
    con.Write(title);
    con.SetAttribute(kNormal);
    con.Write("         ");
    if (lister.layout.kind == Layout::Kind::Grid) {
      con.SetAttribute(titleAttribute);
      if (s.archiveComments) {
        con.Write(commentTitle);
      } else if (s.showAttributes) {
        con.Write(" Attr     Method      Size    Ratio  ");
        if (con.Columns() > 80) con.Write("  CRC32   ");
      } else {
        con.Write("  Method      Size    Ratio    CRC32  ");
      }
    }
  } else {
    con.Write(std::string(27, ' '));
    con.SetAttribute(titleAttribute);
    con.Write(title);
  }
  con.SetAttribute(kNormal);
  con.WriteLine();
}

int OpenArchive(Lister& lister, std::string_view name) {
  std::string path = lister.listingDir.str();
  path += name;
  int handle = lister.dos.Open(path, OpenMode::ReadOnly);
  if (handle < 0) {
    Console& con = lister.con;
    con.SetAttribute(MessageAttribute(lister.settings));
    con.Write("  Unable to open " + path + " ! (Read-Only ?)");
    con.SetAttribute(kNormal);
    con.WriteLine();
    return -1;
  }
  EmptyTables(lister);
  CountLine(lister);  // the title line above
  return handle;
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
  info.ratio = MemberRatio(lister.settings, values.packedSize, values.size);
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

SplitPath SplitMemberPath(std::string_view storedPath) {
  std::string path = SlashesToBackslashes(storedPath);
  std::size_t rest = dospath::DirectoryPart(path).size();
  SplitPath result;
  result.memberDir = std::string_view(path).substr(0, rest < 67 ? rest : 67);
  std::string_view file = std::string_view(path).substr(rest);
  std::size_t dot = file.find('.');
  std::string_view base = file.substr(0, dot);
  std::string name(base.substr(0, 8));
  if (dot != std::string_view::npos) name += file.substr(dot, 4);
  result.name = name;
  return result;
}

double MemberRatio(const Settings& settings, std::int64_t packedSize, std::int64_t size) {
  // An empty member (an empty file, a folder entry) has no ratio; it shows
  // as 0.0 whichever way the ratio is asked for.
  if (size <= 0) return 0.0;
  double r = static_cast<double>(packedSize) / static_cast<double>(size) * 100.0;
  return settings.packedRatio ? r : 100.0 - r;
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
