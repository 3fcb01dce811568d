// The /O sort of the file table (members move with their MemberInfo).
#pragma once

#include "lister/context.h"

void SortTable(Lister& lister);
/// The same sort; `maxDepth` receives the deepest level of the
/// partitioning's recursion (1 when the table needed no recursive call, or
/// no partitioning: a table of distinct names).
void SortTable(Lister& lister, int& maxDepth);
/// The same sort of a list of entries of its own (no members).
void SortEntries(std::vector<FileEntry>& entries, SortOrder order);
