// The volume header and the closing summary, and the running totals.
#pragma once

#include "lister/context.h"

void PrintHeader(Lister& lister);
void AccountEntry(Lister& lister, const FileEntry& entry);
void PrintSummary(Lister& lister);
