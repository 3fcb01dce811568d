// The directory scan: volume label and the matching entries into the table.
#pragma once

#include "lister/context.h"

void ScanDirectory(Lister& lister);
/// Appends an entry (no-op at capacity); returns false when full.
bool AddEntry(FileTable& table, const FileEntry& entry);
/// Releases every entry (and, with them, the member records).
void FreeTable(Lister& lister);
