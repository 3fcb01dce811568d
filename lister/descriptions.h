// 4DOS descriptions from DESCRIPT.ION, and member comments of archives.
#pragma once

#include <string>
#include <string_view>

#include "lister/context.h"

/// The scan's description step: with /D in one column, loads DESCRIPT.ION
/// from the listed folder or turns /D off.
void BuildDescriptionIndex(Lister& lister);
void LoadDescriptions(Lister& lister, std::string_view path);
void SortDescriptions(DescriptionIndex& index);
/// Index 1..count of a record with that name (compared upper-cased), or 0.
std::int32_t FindDescription(const DescriptionIndex& index, std::string_view name);
void AddDescription(DescriptionIndex& index, std::string_view name, std::string_view text);
/// Leaves only the empty answer. Nothing writes that record (the records
/// are sorted and added after it), so an index that holds it alone is clear
/// already: the archive pass clears before every archive, most of them
/// without comments.
inline void ClearDescriptions(DescriptionIndex& index) {
  if (index.records.size() == 1) return;
  index.records.resize(1);
  index.records[0] = DescriptionRecord{};
}
std::string UpperText(std::string_view text);
std::string StripBlanks(std::string_view text);
