// The /O sort: a quicksort with the middle record as pivot and crossing
// indices. Equal records end in the order the partitioning leaves them in
// (the sort is not stable), so this order of steps is part of what a
// listing shows.
#include "lister/sort.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <utility>

namespace {

// Bytes of a name as numbers that order as the bytes do: 8 from its start,
// then 4 from its ninth byte (all within its 12), the bytes past the name's
// end read as zero.
std::uint64_t FirstEight(const ShortString<12>& name) {
  std::uint64_t v;
  std::memcpy(&v, name.data(), sizeof v);
  if constexpr (std::endian::native == std::endian::little) v = __builtin_bswap64(v);
  const std::size_t n = name.size();
  return n >= 8 ? v : v & ~(~std::uint64_t{0} >> (8 * n));
}

std::uint32_t LastFour(const ShortString<12>& name) {
  std::uint32_t v;
  std::memcpy(&v, name.data() + 8, sizeof v);
  if constexpr (std::endian::native == std::endian::little) v = __builtin_bswap32(v);
  const std::size_t n = name.size() - 8;  // 1..4
  return n >= 4 ? v : v & ~(~std::uint32_t{0} >> (8 * n));
}

// Byte order of unsigned codes; of two names where one begins the other,
// the shorter comes first. When the bytes compared agree up to the end of
// the shorter name, it is the beginning of the other: a zero read past its
// end meets a zero byte of the other, or they would differ.
int CompareNames(const ShortString<12>& a, const ShortString<12>& b) {
  const std::uint64_t x = FirstEight(a);
  const std::uint64_t y = FirstEight(b);
  if (x != y) return x < y ? -1 : 1;
  if (a.size() > 8 && b.size() > 8) {
    const std::uint32_t p = LastFour(a);
    const std::uint32_t q = LastFour(b);
    if (p != q) return p < q ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

bool SortCompare(SortOrder order, const FileEntry& a, const FileEntry& b) {
  switch (order) {
    case SortOrder::NameAscending: return CompareNames(a.name, b.name) < 0;
    case SortOrder::NameDescending: return CompareNames(a.name, b.name) > 0;
    case SortOrder::SizeAscending: return a.size < b.size;
    case SortOrder::SizeDescending: return a.size > b.size;
    // The packed date and time, date in the high half, read unsigned so
    // that dates from 2044 on sort after the earlier ones.
    case SortOrder::TimeAscending: return a.time < b.time;
    case SortOrder::TimeDescending: return a.time > b.time;
    case SortOrder::None: break;
  }
  return false;
}

struct Sorter {
  std::vector<FileEntry>& entries;
  std::vector<MemberInfo>* members;  // moved with the entries when given
  SortOrder order;
  int maxDepth = 0;

  void Exchange(std::int32_t i, std::int32_t j) {
    std::swap(entries[static_cast<std::size_t>(i)], entries[static_cast<std::size_t>(j)]);
    if (members) std::swap((*members)[static_cast<std::size_t>(i)], (*members)[static_cast<std::size_t>(j)]);
  }

  // Sorts entries l..r. Of the two parts a partition leaves, the smaller
  // is sorted by a recursive call and the larger by the next round of the
  // loop, so the depth stays within log2 of the count. The parts do not
  // overlap, so the order in which they are sorted changes nothing.
  void QuickSort(std::int32_t l, std::int32_t r, int depth) {
    if (depth > maxDepth) maxDepth = depth;
    const auto& e = entries;
    while (l < r) {
      std::int32_t i = l;
      std::int32_t j = r;
      // A copy: the test compares against the pivot record itself, not
      // against whatever the exchanges later put in its slot.
      const FileEntry pivot = e[static_cast<std::size_t>(l + (r - l) / 2)];
      do {
        while (i < r && SortCompare(order, e[static_cast<std::size_t>(i)], pivot)) ++i;
        while (j > l && SortCompare(order, pivot, e[static_cast<std::size_t>(j)])) --j;
        if (i <= j) {
          Exchange(i, j);
          ++i;
          --j;
        }
      } while (i <= j);

      if (j - l < r - i) {
        if (l < j) QuickSort(l, j, depth + 1);
        l = i;
      } else {
        if (i < r) QuickSort(i, r, depth + 1);
        r = j;
      }
    }
  }
};

}  // namespace

void SortTable(Lister& lister, int& maxDepth) {
  maxDepth = 0;
  FileTable& table = lister.table;
  const SortOrder order = lister.settings.sortOrder;
  if (table.entryCount <= 0 || order == SortOrder::None) return;
  if (table.entries.size() < static_cast<std::size_t>(table.entryCount)) return;
  const bool withMembers =
      lister.state.archiveMode &&
      lister.members.records.size() >= static_cast<std::size_t>(table.entryCount);
  Sorter sorter{table.entries, withMembers ? &lister.members.records : nullptr, order};
  sorter.QuickSort(0, table.entryCount - 1, 1);
  maxDepth = sorter.maxDepth;
}

void SortEntries(std::vector<FileEntry>& entries, SortOrder order) {
  if (entries.size() < 2 || order == SortOrder::None) return;
  Sorter sorter{entries, nullptr, order};
  sorter.QuickSort(0, static_cast<std::int32_t>(entries.size()) - 1, 1);
}

void SortTable(Lister& lister) {
  int depth = 0;
  SortTable(lister, depth);
}
