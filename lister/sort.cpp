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

// Every record's place in the order as one number pair, worked out once
// before the sort: comparing two pairs gives what comparing the records
// gives (less, or neither less), so the partitioning makes the same moves.
// The low 28 bits of `low` carry the record's index and are not compared
// (a table holds far fewer records).
struct SortKey {
  std::uint64_t high;
  std::uint64_t low;
};

constexpr int kIndexBits = 28;
constexpr std::uint64_t kIndexMask = (std::uint64_t{1} << kIndexBits) - 1;

bool KeyLess(const SortKey& a, const SortKey& b) {
  if (a.high != b.high) return a.high < b.high;
  return (a.low >> kIndexBits) < (b.low >> kIndexBits);
}

// Names in byte order of unsigned codes; of two names where one begins the
// other, the shorter comes first. The first eight bytes, then the next four
// with the length below them: where the bytes read agree up to the end of
// the shorter name (a zero read past its end meeting a zero byte of the
// other), the length decides. Descending orders take the complement.
SortKey KeyOf(SortOrder order, const FileEntry& e, std::size_t index) {
  SortKey key{0, index};
  switch (order) {
    case SortOrder::NameAscending:
    case SortOrder::NameDescending: {
      const ShortString<12>& name = e.name;
      key.high = FirstEight(name);
      const std::uint64_t rest = name.size() > 8 ? LastFour(name) : 0;
      key.low |= (rest << 32 | std::uint64_t{name.size()} << kIndexBits);
      if (order == SortOrder::NameDescending) {
        key.high = ~key.high;
        key.low ^= ~kIndexMask;
      }
      break;
    }
    // Signed sizes as unsigned numbers in the same order.
    case SortOrder::SizeAscending: key.high = static_cast<std::uint64_t>(e.size) ^ (std::uint64_t{1} << 63); break;
    case SortOrder::SizeDescending: key.high = ~(static_cast<std::uint64_t>(e.size) ^ (std::uint64_t{1} << 63)); break;
    // The packed date and time, date in the high half, read unsigned so
    // that dates from 2044 on sort after the earlier ones.
    case SortOrder::TimeAscending: key.high = e.time; break;
    case SortOrder::TimeDescending: key.high = ~std::uint64_t{e.time}; break;
    case SortOrder::None: break;
  }
  return key;
}

struct Sorter {
  std::vector<SortKey> keys;
  int maxDepth = 0;

  // Sorts keys l..r. Of the two parts a partition leaves, the smaller
  // is sorted by a recursive call and the larger by the next round of the
  // loop, so the depth stays within log2 of the count. The parts do not
  // overlap, so the order in which they are sorted changes nothing.
  void QuickSort(std::int32_t l, std::int32_t r, int depth) {
    if (depth > maxDepth) maxDepth = depth;
    SortKey* const k = keys.data();
    while (l < r) {
      std::int32_t i = l;
      std::int32_t j = r;
      // A copy: the test compares against the pivot record itself, not
      // against whatever the exchanges later put in its slot.
      const SortKey pivot = k[l + (r - l) / 2];
      do {
        while (i < r && KeyLess(k[i], pivot)) ++i;
        while (j > l && KeyLess(pivot, k[j])) --j;
        if (i <= j) {
          std::swap(k[i], k[j]);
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

// Puts at every place k the entry (and member) that stood at keys[k]'s
// index, moving each once along the cycles of the permutation. The keys'
// indexes are used up as marks of the places done.
void Arrange(std::vector<SortKey>& keys, std::vector<FileEntry>& entries, std::vector<MemberInfo>* members) {
  auto indexAt = [&keys](std::size_t k) { return static_cast<std::size_t>(keys[k].low & kIndexMask); };
  auto done = [&keys](std::size_t k) { keys[k].low = (keys[k].low & ~kIndexMask) | k; };
  for (std::size_t start = 0; start < keys.size(); ++start) {
    std::size_t from = indexAt(start);
    if (from == start) continue;
    const FileEntry entry = entries[start];
    const MemberInfo member = members ? (*members)[start] : MemberInfo{};
    std::size_t at = start;
    while (from != start) {
      entries[at] = entries[from];
      if (members) (*members)[at] = (*members)[from];
      done(at);
      at = from;
      from = indexAt(at);
    }
    entries[at] = entry;
    if (members) (*members)[at] = member;
    done(at);
  }
}

// Sorts the first `count` entries (and members, when given) in `order`;
// the deepest recursion in `maxDepth`.
void Sort(std::vector<FileEntry>& entries, std::vector<MemberInfo>* members, std::size_t count, SortOrder order,
          int& maxDepth) {
  Sorter sorter;
  sorter.keys.reserve(count);
  for (std::size_t k = 0; k < count; ++k) sorter.keys.push_back(KeyOf(order, entries[k], k));
  sorter.QuickSort(0, static_cast<std::int32_t>(count) - 1, 1);
  maxDepth = sorter.maxDepth;
  Arrange(sorter.keys, entries, members);
}

}  // namespace

void SortTable(Lister& lister, int& maxDepth) {
  maxDepth = 0;
  FileTable& table = lister.table;
  const SortOrder order = lister.settings.sortOrder;
  if (table.entryCount <= 0 || order == SortOrder::None) return;
  if (table.entries.size() < static_cast<std::size_t>(table.entryCount)) return;
  const auto count = static_cast<std::size_t>(table.entryCount);
  const bool withMembers = lister.state.archiveMode && lister.members.records.size() >= count;
  Sort(table.entries, withMembers ? &lister.members.records : nullptr, count, order, maxDepth);
}

void SortEntries(std::vector<FileEntry>& entries, SortOrder order) {
  if (entries.size() < 2 || order == SortOrder::None) return;
  int depth = 0;
  Sort(entries, nullptr, entries.size(), order, depth);
}

void SortTable(Lister& lister) {
  int depth = 0;
  SortTable(lister, depth);
}
