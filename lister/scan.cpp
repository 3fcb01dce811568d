// The directory scan: the volume label, then every entry that matches the
// listing path and the attribute selection, into the file table.
#include "lister/scan.h"

#include <new>

#include "lister/descriptions.h"
#include "lister/summary.h"
#include "lister/wildcard.h"
#include "platform/dospath.h"

namespace {

// Attribute masks for the entry search: with hidden and system entries, or
// without them (the search leaves out what the mask does not name).
constexpr std::uint8_t kMaskAll = attr::ReadOnly | attr::Hidden | attr::System |
                                  attr::Directory | attr::Archive;
constexpr std::uint8_t kMaskVisible = attr::ReadOnly | attr::Directory | attr::Archive;

// A label longer than 8 characters comes back from the search as a name
// with a dot after the eighth character; the label is the 11 characters
// without that dot.
void ReadVolumeLabel(Lister& lister, std::string_view path) {
  FindData fd;
  if (lister.dos.FindFirst(path, attr::VolumeLabel, fd) != 0) return;
  const std::string_view name = fd.name.view();
  ShortString<11> label(name.substr(0, 8));
  if (name.size() > 9) label += name.substr(9);
  lister.volumeLabel = label;
}

// Appends the entry a search found, made in its place at the table's end
// while the room reserved lasts; AddEntry otherwise.
bool AddFound(FileTable& table, const FindData& fd) {
  const auto fill = [&fd](FileEntry& entry) {
    entry.attr = fd.attr;
    entry.time = fd.time;
    entry.size = fd.size;
    entry.name = fd.name;
  };
  std::vector<FileEntry>& entries = table.entries;
  if (entries.size() != static_cast<std::size_t>(table.entryCount) || entries.size() == entries.capacity() ||
      table.entryCount >= FileTable::kCapacity) {
    FileEntry entry;
    fill(entry);
    return AddEntry(table, entry);
  }
  fill(entries.emplace_back());  // within the capacity: no allocation
  ++table.entryCount;
  return true;
}

}  // namespace

bool AddEntry(FileTable& table, const FileEntry& entry) {
  if (table.entryCount >= FileTable::kCapacity) return false;
  try {
    // The vector holds exactly the counted entries.
    if (table.entries.size() != static_cast<std::size_t>(table.entryCount))
      table.entries.resize(static_cast<std::size_t>(table.entryCount));
    table.entries.push_back(entry);
  } catch (const std::bad_alloc&) {
    // No memory for another record: the table ends here, as at its cap.
    return false;
  }
  ++table.entryCount;
  return true;
}

void KeepHostName(FileTable& table, std::int32_t index, std::string_view hostName) {
  if (index < 0 || index >= table.entryCount || static_cast<std::size_t>(index) >= table.entries.size()) return;
  try {
    table.hostNames.emplace_back(hostName);
  } catch (const std::bad_alloc&) {
    return;  // the entry shows without its host name
  }
  table.entries[static_cast<std::size_t>(index)].hostName = static_cast<std::uint16_t>(table.hostNames.size());
}

std::string_view HostNameOf(const FileTable& table, const FileEntry& entry) {
  if (entry.hostName == 0 || entry.hostName > table.hostNames.size()) return {};
  return table.hostNames[entry.hostName - 1u];
}

void SetListingPath(Lister& lister, std::string_view path) {
  lister.settings.path = path;
  lister.listingDir = dospath::DirectoryPart(lister.settings.path.view());
}

void ScanDirectory(Lister& lister) {
  const DosPath path = lister.settings.path;
  ScanDirectory(lister, std::span<const DosPath>(&path, 1));
}

void ScanDirectory(Lister& lister, std::span<const DosPath> paths) {
  Settings& s = lister.settings;
  lister.table.entries.clear();
  lister.table.entryCount = 0;
  lister.table.hostNames.clear();
  lister.volumeLabel.clear();
  // Room for the whole table at once: it never moves while it fills, and
  // only the part filled is ever touched.
  try {
    lister.table.entries.reserve(static_cast<std::size_t>(FileTable::kCapacity));
  } catch (const std::bad_alloc&) {
    // The table then grows as entries come, as far as memory allows.
  }

  if (!paths.empty()) ReadVolumeLabel(lister, paths.front().view());

  const std::uint8_t mask = (s.showHidden || s.attrFilter) ? kMaskAll : kMaskVisible;
  FindData fd;
  fd.withHostName = s.longNames;  // read only for the listing's long names
  int result = FindFirstMatching(lister, paths, mask, fd);
  lister.state.searchResult = result;
  while (result == 0 && lister.table.entryCount < FileTable::kCapacity) {
    if (!s.attrFilter || (fd.attr & s.attrMask) == s.attrRequired) {
      if (!AddFound(lister.table, fd)) break;
      const FileEntry& entry = lister.table.entries.back();
      if (s.longNames) KeepHostName(lister.table, lister.table.entryCount - 1, fd.hostName);
      if (entry.size == kUnknownSize) ++lister.state.unknownDetails;
      AccountEntry(lister, entry);  // every entry taken is listed
    }
    result = FindNextMatching(lister, fd);
  }
  lister.state.tableFull = lister.table.entryCount >= FileTable::kCapacity;
  lister.state.listedTotal += lister.table.entryCount;
  lister.state.listingEntries = lister.table.entryCount;

  BuildDescriptionIndex(lister);
}

void FreeTable(Lister& lister) {
  lister.table.entries.clear();
  lister.table.entryCount = 0;
  lister.table.hostNames.clear();
  lister.members.records.clear();
}
