// The directory scan: volume label and the matching entries into the table.
#pragma once

#include "lister/context.h"

void ScanDirectory(Lister& lister);
/// Appends an entry (no-op at capacity); returns false when full.
bool AddEntry(FileTable& table, const FileEntry& entry);
/// Releases every entry (and, with them, the member records).
void FreeTable(Lister& lister);
/// Keeps a host name for the table's entry at `index` (below entryCount).
void KeepHostName(FileTable& table, std::int32_t index, std::string_view hostName);
/// The host name kept for an entry; empty when none was kept.
std::string_view HostNameOf(const FileTable& table, const FileEntry& entry);
