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

// Puts at every place k the entry (and member) that stood at index(k),
// moving each once along the cycles of the permutation; done(k) marks a
// place done by making index(k) give k.
template <typename Index, typename Done>
void ArrangeBy(std::size_t count, Index index, Done done, std::vector<FileEntry>& entries,
               std::vector<MemberInfo>* members) {
  for (std::size_t start = 0; start < count; ++start) {
    std::size_t from = index(start);
    if (from == start) continue;
    const FileEntry entry = entries[start];
    const MemberInfo member = members ? (*members)[start] : MemberInfo{};
    std::size_t at = start;
    while (from != start) {
      entries[at] = entries[from];
      if (members) (*members)[at] = (*members)[from];
      done(at);
      at = from;
      from = index(at);
    }
    entries[at] = entry;
    if (members) (*members)[at] = member;
    done(at);
  }
}

// The same for sort keys, whose indexes are used up as the marks.
void Arrange(std::vector<SortKey>& keys, std::vector<FileEntry>& entries, std::vector<MemberInfo>* members) {
  ArrangeBy(
      keys.size(), [&keys](std::size_t k) { return static_cast<std::size_t>(keys[k].low & kIndexMask); },
      [&keys](std::size_t k) { keys[k].low = (keys[k].low & ~kIndexMask) | k; }, entries, members);
}

// Where no two names are equal there is only one sorted order, and any
// sort finds the partitioning's result. Names of one folder always differ.
// The entries' indexes are put in the order of their names a byte at a
// time, most significant first: a radix sort, far cheaper than
// comparisons on the thousands of names of a large folder, that reads the
// names where they stand and moves only small slots, so that it needs
// little memory beside the table. A slot holds an entry's index in its low
// 16 bits and, above them, a window of six of its name's digits: those
// that the levels of the sort in hand order by, so that six levels take
// one read of the names.
template <bool kDescending>
class NameRadix {
 public:
  explicit NameRadix(const std::vector<FileEntry>& entries) : entries_(entries) {}

  static constexpr std::size_t kMaxCount = std::size_t{1} << 16;

  /// Sorts the slots (made with Slot); false when two names are equal.
  bool Sort(std::vector<std::uint64_t>& slots) {
    Load(slots.data(), slots.size(), 0);
    Radix(slots.data(), slots.size(), 0, 0);
    return distinct_;
  }
  static std::uint64_t Slot(std::size_t index) { return index; }
  static std::size_t IndexOf(std::uint64_t slot) { return static_cast<std::size_t>(slot & 0xFFFFu); }

 private:
  // A name's digits: its 12 bytes, those past its end read as zero, then
  // its length, so that of two names where one begins the other the
  // shorter comes first; the complements for the descending order.
  static constexpr std::size_t kDigits = 13;
  static constexpr std::size_t kWindow = 6;  // digits a slot holds
  static constexpr int kIndexBits = 16;
  static constexpr std::size_t kFew = 16;  // so few slots are sorted by insertion

  // All digits of a slot's name as two numbers: digits 0 to 7, then 8 to
  // 12 and three zeros (complemented in the descending order).
  struct Digits {
    std::uint64_t high;
    std::uint64_t low;
  };
  Digits DigitsOf(std::uint64_t slot) const {
    const ShortString<12>& name = entries_[IndexOf(slot)].name;
    std::uint64_t high = FirstEight(name);
    std::uint64_t low = (name.size() > 8 ? std::uint64_t{LastFour(name)} << 32 : 0) | std::uint64_t{name.size()} << 24;
    if constexpr (kDescending) {
      high = ~high;
      low = ~low;
    }
    return {high, low};
  }

  // Puts into the n slots the window of their names' digits from digit
  // `base` on (0, 6 or 12).
  void Load(std::uint64_t* slots, std::size_t n, std::size_t base) const {
    if (base == 0) {
      // The first window lies in the first eight digits: no look at the rest.
      for (std::size_t k = 0; k < n; ++k) {
        std::uint64_t top = FirstEight(entries_[IndexOf(slots[k])].name);
        if constexpr (kDescending) top = ~top;
        slots[k] = (top >> kIndexBits) << kIndexBits | (slots[k] & 0xFFFFu);
      }
      return;
    }
    for (std::size_t k = 0; k < n; ++k) {
      const Digits d = DigitsOf(slots[k]);
      const std::uint64_t top = base < 8 ? d.high << (8 * base) | d.low >> (64 - 8 * base) : d.low << (8 * (base - 8));
      slots[k] = (top >> kIndexBits) << kIndexBits | (slots[k] & 0xFFFFu);
    }
  }

  // Of two names equal before the window: less than 0, 0 or more than 0
  // as the first sorts before, with or after the second. The windows
  // decide most pairs.
  int Compare(std::uint64_t a, std::uint64_t b) const {
    const std::uint64_t x = a >> kIndexBits, y = b >> kIndexBits;
    if (x != y) return x < y ? -1 : 1;
    const Digits p = DigitsOf(a), q = DigitsOf(b);
    if (p.high != q.high) return p.high < q.high ? -1 : 1;
    if (p.low != q.low) return p.low < q.low ? -1 : 1;
    return 0;
  }

  void Insertion(std::uint64_t* slots, std::size_t n) {
    for (std::size_t k = 1; k < n; ++k) {
      const std::uint64_t slot = slots[k];
      std::size_t to = k;
      for (; to > 0; --to) {
        const int c = Compare(slot, slots[to - 1]);
        if (c == 0) distinct_ = false;
        if (c >= 0) break;
        slots[to] = slots[to - 1];
      }
      slots[to] = slot;
    }
  }

  // Sorts the n slots at `slots`, whose names agree before digit `at` and
  // whose windows start at digit `base`, in place: each slot is swapped
  // straight into the part of the range its digit `at` goes to, and each
  // part is then sorted by the digits after. A window used up gives way to
  // the next six digits. At most 13 levels deep.
  void Radix(std::uint64_t* slots, std::size_t n, std::size_t base, std::size_t at) {
    while (n > kFew) {
      if (at == base + kWindow) {
        if (at >= kDigits) {
          distinct_ = false;  // every digit agrees
          return;
        }
        base = at;
        Load(slots, n, base);
      }
      const int shift = kIndexBits + 8 * static_cast<int>(base + kWindow - 1 - at);
      auto digitOf = [shift](std::uint64_t slot) { return static_cast<unsigned>(slot >> shift) & 0xFFu; };
      // How many names have each value; the AND and the OR of the values
      // bound the lowest and the highest from below and above.
      std::array<std::uint32_t, 256> counts{};
      unsigned lowest = 255, highest = 0;
      for (std::size_t k = 0; k < n; ++k) {
        const unsigned d = digitOf(slots[k]);
        ++counts[d];
        lowest &= d;
        highest |= d;
      }
      while (counts[lowest] == 0) ++lowest;
      while (counts[highest] == 0) --highest;
      if (lowest == highest) {
        // Often several digits all the names share: the windows tell the
        // first that differs (or that none in them does).
        const std::uint64_t first = slots[0] >> kIndexBits;
        std::uint64_t differ = 0;
        for (std::size_t k = 1; k < n; ++k) differ |= (slots[k] >> kIndexBits) ^ first;
        at = differ == 0 ? base + kWindow
                         : base + static_cast<std::size_t>(std::countl_zero(differ << kIndexBits) / 8);
        continue;
      }
      // Where each value's part starts and the next slot of it goes.
      std::array<std::uint32_t, 256> starts, next;
      std::uint32_t sum = 0;
      for (unsigned d = lowest; d <= highest; ++d) {
        starts[d] = next[d] = sum;
        sum += counts[d];
      }
      // Each part in turn is filled: a slot that belongs elsewhere is
      // swapped to its own part's next place, until one that belongs here
      // comes back. Every swap puts one slot where it stays.
      for (unsigned d = lowest; d <= highest; ++d) {
        const std::uint32_t end = starts[d] + counts[d];
        while (next[d] < end) {
          std::uint64_t slot = slots[next[d]];
          for (unsigned t = digitOf(slot); t != d; t = digitOf(slot)) std::swap(slot, slots[next[t]++]);
          slots[next[d]++] = slot;
        }
      }
      for (unsigned d = lowest; d <= highest; ++d)
        if (counts[d] > 1) Radix(slots + starts[d], counts[d], base, at + 1);
      return;
    }
    Insertion(slots, n);
  }

  const std::vector<FileEntry>& entries_;
  bool distinct_ = true;
};

// Sorts the first `count` entries (and members, when given) by name when
// no two names are equal; otherwise leaves all as they were and gives
// false.
template <bool kDescending>
bool SortDistinctNames(std::vector<FileEntry>& entries, std::vector<MemberInfo>* members, std::size_t count) {
  using Radix = NameRadix<kDescending>;
  if (count > Radix::kMaxCount) return false;  // (the partitioning takes any count)
  std::vector<std::uint64_t> slots(count);
  for (std::size_t k = 0; k < count; ++k) slots[k] = Radix::Slot(k);
  if (!Radix(entries).Sort(slots)) return false;
  ArrangeBy(
      count, [&slots](std::size_t k) { return Radix::IndexOf(slots[k]); },
      [&slots](std::size_t k) { slots[k] = Radix::Slot(k); }, entries, members);
  return true;
}

bool SortDistinctNames(std::vector<FileEntry>& entries, std::vector<MemberInfo>* members, std::size_t count,
                       SortOrder order) {
  return order == SortOrder::NameDescending ? SortDistinctNames<true>(entries, members, count)
                                            : SortDistinctNames<false>(entries, members, count);
}

bool NameOrder(SortOrder order) { return order == SortOrder::NameAscending || order == SortOrder::NameDescending; }

// Sorts the first `count` entries (and members, when given) in `order`;
// the deepest recursion in `maxDepth`.
void Sort(std::vector<FileEntry>& entries, std::vector<MemberInfo>* members, std::size_t count, SortOrder order,
          int& maxDepth) {
  maxDepth = 1;
  if (NameOrder(order) && SortDistinctNames(entries, members, count, order)) return;
  // Sizes and times repeat, and so may the names of archive members.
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
