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

// `count` bytes of a name from `at` (at most 8, all within its 12) as a
// number that orders as the bytes do; the bytes past the name's end read
// as zero.
std::uint64_t NameBytes(const ShortString<12>& name, std::size_t at, std::size_t count) {
  std::uint64_t v = 0;
  std::memcpy(&v, name.data() + at, count);
  if constexpr (std::endian::native == std::endian::little) v = __builtin_bswap64(v);
  const std::size_t inName = name.size() > at ? name.size() - at : 0;
  if (inName < 8) v &= ~(~std::uint64_t{0} >> (8 * inName));
  return v;
}

// Byte order of unsigned codes; of two names where one begins the other,
// the shorter comes first. Compared 8 bytes, then the last 4, at a time:
// when those agree up to the end of the shorter name, the shorter name is
// the beginning of the other (a zero byte read past its end meets a zero
// byte of the other, or they would differ).
int CompareNames(const ShortString<12>& a, const ShortString<12>& b) {
  for (const std::size_t at : {std::size_t{0}, std::size_t{8}}) {
    const std::size_t count = at == 0 ? 8 : 4;
    const std::uint64_t x = NameBytes(a, at, count);
    const std::uint64_t y = NameBytes(b, at, count);
    if (x != y) return x < y ? -1 : 1;
    if (a.size() <= at + count || b.size() <= at + count) break;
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
  Lister& lister;
  SortOrder order;
  bool withMembers;
  int maxDepth = 0;

  void Exchange(std::int32_t i, std::int32_t j) {
    auto& e = lister.table.entries;
    std::swap(e[static_cast<std::size_t>(i)], e[static_cast<std::size_t>(j)]);
    if (withMembers) {
      auto& m = lister.members.records;
      std::swap(m[static_cast<std::size_t>(i)], m[static_cast<std::size_t>(j)]);
    }
  }

  // Sorts entries l..r. Of the two parts a partition leaves, the smaller
  // is sorted by a recursive call and the larger by the next round of the
  // loop, so the depth stays within log2 of the count. The parts do not
  // overlap, so the order in which they are sorted changes nothing.
  void QuickSort(std::int32_t l, std::int32_t r, int depth) {
    if (depth > maxDepth) maxDepth = depth;
    const auto& e = lister.table.entries;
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
  Sorter sorter{lister, order, withMembers};
  sorter.QuickSort(0, table.entryCount - 1, 1);
  maxDepth = sorter.maxDepth;
}

void SortTable(Lister& lister) {
  int depth = 0;
  SortTable(lister, depth);
}
