// The /O sort: a quicksort with the middle record as pivot and crossing
// indices. Equal records end in the order the partitioning leaves them in
// (the sort is not stable), so this order of steps is part of what a
// listing shows. Where no two records compare equal, as the names of one
// folder, the one sorted order is found by a cheaper radix sort instead.
#include "lister/sort.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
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
inline SortKey KeyOf(SortOrder order, const FileEntry& e, std::size_t index) {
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

// Where no two keys compare equal there is only one sorted order, and any
// sort finds the partitioning's result. Names of one folder always differ;
// their keys are put in order a byte at a time, most significant first,
// each key read as one 16-byte number, index included: a radix sort, far
// cheaper than comparisons on the thousands of names of a large folder.
class DistinctSorter {
 public:
  /// Sorts the keys; true when no two neighbours then compare equal, false
  /// when the partitioning has to decide where equal records go.
  static bool Sort(std::vector<SortKey>& keys) {
    Radix(keys.data(), keys.size(), 0);
    for (std::size_t k = 1; k < keys.size(); ++k)
      if (!KeyLess(keys[k - 1], keys[k])) return false;
    return true;
  }

 private:
  static constexpr int kKeyBytes = 16;
  static constexpr std::size_t kFew = 16;  // so few keys are sorted by insertion

  static bool Less(const SortKey& a, const SortKey& b) { return a.high != b.high ? a.high < b.high : a.low < b.low; }

  static void Insertion(SortKey* keys, std::size_t n) {
    for (std::size_t k = 1; k < n; ++k) {
      const SortKey key = keys[k];
      std::size_t at = k;
      for (; at > 0 && Less(key, keys[at - 1]); --at) keys[at] = keys[at - 1];
      keys[at] = key;
    }
  }

  // Where byte `at` of a key, read as one 16-byte number, most
  // significant first, lies in the key's memory.
  static std::size_t ByteOffset(int at) {
    const std::size_t half = at < 8 ? offsetof(SortKey, high) : offsetof(SortKey, low);
    const auto inHalf = static_cast<std::size_t>(at % 8);
    return half + (std::endian::native == std::endian::little ? 7 - inHalf : inHalf);
  }

  // How many leading bytes all n keys share (16 when they are equal).
  static int SharedBytes(const SortKey* keys, std::size_t n) {
    std::uint64_t high = 0, low = 0;
    for (std::size_t k = 1; k < n; ++k) {
      high |= keys[k].high ^ keys[0].high;
      low |= keys[k].low ^ keys[0].low;
    }
    if (high != 0) return std::countl_zero(high) / 8;
    return low != 0 ? 8 + std::countl_zero(low) / 8 : kKeyBytes;
  }

  // Sorts the n keys at `keys`, which agree in their bytes before `at`, in
  // place: each key is swapped straight into the part of the range its
  // byte goes to, and each part is then sorted by the bytes after. At most
  // 16 levels deep.
  static void Radix(SortKey* keys, std::size_t n, int at) {
    // A byte all the keys share orders nothing: the next one is read.
    for (; n > kFew && at < kKeyBytes; ++at) {
      // The byte read straight from each key's bytes in memory.
      const std::size_t offset = ByteOffset(at);
      auto byteOf = [offset](const SortKey& key) {
        return static_cast<unsigned>(reinterpret_cast<const unsigned char*>(&key)[offset]);
      };
      // How many keys have each value; the AND and the OR of the values
      // bound the lowest and the highest from below and above.
      std::array<std::uint32_t, 256> counts{};
      unsigned lowest = 255, highest = 0;
      for (std::size_t k = 0; k < n; ++k) {
        const unsigned b = byteOf(keys[k]);
        ++counts[b];
        lowest &= b;
        highest |= b;
      }
      while (counts[lowest] == 0) ++lowest;
      while (counts[highest] == 0) --highest;
      if (lowest == highest) {
        // Often several such bytes: all of them are passed over at once.
        at = SharedBytes(keys, n) - 1;
        continue;
      }
      // Where each byte value's part starts and the next key of it goes.
      std::array<std::uint32_t, 256> starts, next;
      std::uint32_t sum = 0;
      for (unsigned b = lowest; b <= highest; ++b) {
        starts[b] = next[b] = sum;
        sum += counts[b];
      }
      // Each part in turn is filled: a key that belongs elsewhere is
      // swapped to its own part's next place, until one that belongs here
      // comes back. Every swap puts one key where it stays.
      for (unsigned b = lowest; b <= highest; ++b) {
        const std::uint32_t end = starts[b] + counts[b];
        while (next[b] < end) {
          SortKey key = keys[next[b]];
          for (unsigned d = byteOf(key); d != b; d = byteOf(key)) std::swap(key, keys[next[d]++]);
          keys[next[b]++] = key;
        }
      }
      for (unsigned b = lowest; b <= highest; ++b)
        if (counts[b] > 1) Radix(keys + starts[b], counts[b], at + 1);
      return;
    }
    Insertion(keys, n);
  }
};

bool NameOrder(SortOrder order) { return order == SortOrder::NameAscending || order == SortOrder::NameDescending; }

// Sorts the first `count` entries (and members, when given) in `order`;
// the deepest recursion in `maxDepth`.
void Sort(std::vector<FileEntry>& entries, std::vector<MemberInfo>* members, std::size_t count, SortOrder order,
          int& maxDepth) {
  Sorter sorter;
  sorter.keys.reserve(count);
  for (std::size_t k = 0; k < count; ++k) sorter.keys.push_back(KeyOf(order, entries[k], k));
  maxDepth = 1;
  if (!NameOrder(order) || !DistinctSorter::Sort(sorter.keys)) {
    // Sizes and times repeat, and so may the names of archive members.
    for (std::size_t k = 0; k < count; ++k) sorter.keys[k] = KeyOf(order, entries[k], k);
    sorter.QuickSort(0, static_cast<std::int32_t>(count) - 1, 1);
    maxDepth = sorter.maxDepth;
  }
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
