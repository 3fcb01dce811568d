// The directory scan: volume label and the matching entries into the table.
#pragma once

#include <span>
#include <string_view>

#include "lister/context.h"

/// Makes `path` the listing's path (Settings.path) and its folder, up to
/// the last '\' or ':', the listing's folder (listingDir).
void SetListingPath(Lister& lister, std::string_view path);
/// Reads the volume label and the entries that match Settings.path into
/// the table, adds them to the run's count and totals, and loads the
/// folder's descriptions when asked.
void ScanDirectory(Lister& lister);
/// The same for several paths of one folder: an entry is taken once when
/// any of them selects it; the first names the volume label search.
void ScanDirectory(Lister& lister, std::span<const DosPath> paths);
/// Appends an entry (no-op at capacity); returns false when full.
bool AddEntry(FileTable& table, const FileEntry& entry);
/// Releases every entry (and, with them, the member records).
void FreeTable(Lister& lister);
/// Keeps a host name for the table's entry at `index` (below entryCount).
void KeepHostName(FileTable& table, std::int32_t index, std::string_view hostName);
/// The host name kept for an entry; empty when none was kept.
std::string_view HostNameOf(const FileTable& table, const FileEntry& entry);
