// The volume header and the closing summary, and the running totals.
#pragma once

#include <span>

#include "lister/context.h"

/// The header of a listing: an empty line, the volume line (when asked),
/// the "Directory of" line and, unless /U, another empty line. Under /R it
/// first sends all output to standard output; under /B it writes nothing.
void PrintHeader(Lister& lister, bool volumeLine = true);
/// The warning of a listing whose table filled up, and an empty line.
void PrintTableFull(Lister& lister);
void AccountEntry(Lister& lister, const FileEntry& entry);
/// AccountEntry for each member of an archive (the archive pass), in one
/// call: members take no clusters of their own, only their sizes add up.
void AccountMembers(Lister& lister, std::span<const FileEntry> members);
void PrintSummary(Lister& lister);
