// The /O sort: the orders, the exact placement of equal entries, members
// moving with their records, and the depth of the recursion.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "lister/sort.h"
#include "platform/memory_console.h"
#include "platform/memory_dos.h"

namespace {

FileEntry Entry(const std::string& name, std::int64_t size = 0, std::uint32_t time = 0,
                std::uint8_t attributes = attr::Archive) {
  FileEntry e;
  e.name = name;
  e.size = size;
  e.time = time;
  e.attr = attributes;
  return e;
}

struct SortBench {
  SortBench() : lister(dos, con) {}
  void Fill(const std::vector<FileEntry>& entries) {
    lister.table.entries = entries;
    lister.table.entryCount = static_cast<std::int32_t>(entries.size());
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& e : lister.table.entries) names.push_back(e.name.str());
    return names;
  }
  int Sort(SortOrder order) {
    lister.settings.sortOrder = order;
    int depth = 0;
    SortTable(lister, depth);
    return depth;
  }
  MemoryDos dos;
  MemoryConsole con;
  Lister lister;
};

// The partition as a plain recursion, both parts recursed into in turn.
// The table's sort must leave every record where this leaves it.
template <typename Less>
void ReferenceQuickSort(std::vector<FileEntry>& a, int l, int r, Less less, int depth, int& maxDepth) {
  maxDepth = std::max(maxDepth, depth);
  int i = l, j = r;
  const FileEntry pivot = a[(l + r) / 2];
  do {
    while (less(a[i], pivot)) ++i;
    while (less(pivot, a[j])) --j;
    if (i <= j) {
      std::swap(a[i], a[j]);
      ++i;
      --j;
    }
  } while (i <= j);
  if (l < j) ReferenceQuickSort(a, l, j, less, depth + 1, maxDepth);
  if (i < r) ReferenceQuickSort(a, i, r, less, depth + 1, maxDepth);
}

bool SameRecords(const std::vector<FileEntry>& a, const std::vector<FileEntry>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t k = 0; k < a.size(); ++k) {
    if (a[k].name.view() != b[k].name.view() || a[k].size != b[k].size || a[k].time != b[k].time) return false;
  }
  return true;
}

// The table sorted by the lister is the reference sort's order of the same
// entries, record for record.
template <typename Less>
::testing::AssertionResult SortsLikeTheReference(const std::vector<FileEntry>& entries, SortOrder order, Less less) {
  std::vector<FileEntry> expected = entries;
  int refDepth = 0;
  ReferenceQuickSort(expected, 0, static_cast<int>(expected.size()) - 1, less, 1, refDepth);
  SortBench b;
  b.Fill(entries);
  b.Sort(order);
  if (SameRecords(b.lister.table.entries, expected)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "the order differs from the reference sort's";
}

using Names = std::vector<std::string>;

TEST(Sort, ByName) {
  SortBench b;
  const std::vector<FileEntry> sub = {Entry("ABC."), Entry("B.TXT"), Entry("AB.TXT"), Entry(".."),
                                      Entry("README."), Entry("A.TXT"), Entry("READMEX."), Entry("."),
                                      Entry("1.DAT"), Entry("_X."), Entry("\x82T.")};
  const Names ascending = {".", "..", "1.DAT", "A.TXT", "AB.TXT", "ABC.", "B.TXT",
                           "README.", "READMEX.", "_X.", "\x82T."};
  b.Fill(sub);
  b.Sort(SortOrder::NameAscending);
  EXPECT_EQ(b.Names(), ascending);

  b.Fill(sub);
  b.Sort(SortOrder::NameDescending);
  Names descending(ascending.rbegin(), ascending.rend());
  EXPECT_EQ(b.Names(), descending);

  // Members keep their stored case; byte order puts upper before lower.
  b.Fill({Entry("b.c"), Entry("B.C"), Entry("a.c"), Entry("A")});
  b.Sort(SortOrder::NameAscending);
  EXPECT_EQ(b.Names(), (Names{"A", "B.C", "a.c", "b.c"}));
}

TEST(Sort, BySizeAndTime) {
  SortBench b;
  const std::uint32_t day1 = (1u << 25) | (1u << 21) | (1u << 16);  // 1981-01-01
  const std::uint32_t day2 = (1u << 25) | (1u << 21) | (2u << 16);  // 1981-01-02
  const std::vector<FileEntry> entries = {
      Entry("MID.", 500, day1 | (12u << 11)),
      Entry("BIG.", 3'000'000'000LL, day1 | (1u << 11)),   // past 2 GB
      Entry("SMALL.", 1, day2),
      Entry("OLD.", 20, 0),
      Entry("NEW.", 7, (70u << 25) | (1u << 21) | (1u << 16)),  // 2050: the high bit of the time
  };
  struct Case {
    SortOrder order;
    Names expected;
  };
  const Case cases[] = {
      {SortOrder::SizeAscending, {"SMALL.", "NEW.", "OLD.", "MID.", "BIG."}},
      {SortOrder::SizeDescending, {"BIG.", "MID.", "OLD.", "NEW.", "SMALL."}},
      {SortOrder::TimeAscending, {"OLD.", "BIG.", "MID.", "SMALL.", "NEW."}},
      {SortOrder::TimeDescending, {"NEW.", "SMALL.", "MID.", "BIG.", "OLD."}},
      {SortOrder::None, {"MID.", "BIG.", "SMALL.", "OLD.", "NEW."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.order));
    b.Fill(entries);
    b.Sort(c.order);
    EXPECT_EQ(b.Names(), c.expected);
  }
  // Sizes compare as signed numbers: an entry seen by name only (its size
  // unknown, the smallest number) first, the largest size last.
  const std::vector<FileEntry> extremes = {Entry("ZERO.", 0), Entry("MAX.", INT64_MAX), Entry("UNK.", kUnknownSize),
                                           Entry("NEG.", -1), Entry("ONE.", 1)};
  b.Fill(extremes);
  b.Sort(SortOrder::SizeAscending);
  EXPECT_EQ(b.Names(), (Names{"UNK.", "NEG.", "ZERO.", "ONE.", "MAX."}));
  b.Fill(extremes);
  b.Sort(SortOrder::SizeDescending);
  EXPECT_EQ(b.Names(), (Names{"MAX.", "ONE.", "ZERO.", "NEG.", "UNK."}));
}

TEST(Sort, SmallTablesAndCountsAreRespected) {
  SortBench b;
  b.Fill({});
  EXPECT_EQ(b.Sort(SortOrder::NameAscending), 0);
  EXPECT_TRUE(b.lister.table.entries.empty());

  b.Fill({Entry("ONLY.")});
  b.Sort(SortOrder::NameDescending);
  EXPECT_EQ(b.Names(), Names{"ONLY."});

  // Only the counted entries are sorted.
  b.Fill({Entry("C."), Entry("B."), Entry("A.")});
  b.lister.table.entryCount = 2;
  b.Sort(SortOrder::NameAscending);
  EXPECT_EQ(b.Names(), (Names{"B.", "C.", "A."}));
}

// Many equal keys: where equal records end is the partitioning's doing, and
// it must be the same as the plain recursion's.
TEST(Sort, EqualEntriesEndWhereThePartitionLeavesThem) {
  std::mt19937 random(12345);
  const SortOrder orders[] = {SortOrder::SizeAscending, SortOrder::SizeDescending, SortOrder::TimeAscending,
                              SortOrder::TimeDescending, SortOrder::NameAscending, SortOrder::NameDescending};
  for (int round = 0; round < 60; ++round) {
    const SortOrder order = orders[round % 6];
    const bool bySize = order == SortOrder::SizeAscending || order == SortOrder::SizeDescending;
    const int n = 1 + static_cast<int>(random() % 300);
    SCOPED_TRACE(::testing::Message() << "round " << round << " order " << static_cast<int>(order) << " n " << n);
    // Few distinct keys; the field the order does not read tells records apart.
    std::vector<FileEntry> entries;
    for (int k = 0; k < n; ++k) {
      const std::string name = std::string(1, static_cast<char>('A' + random() % 4)) + ".";
      const auto size = static_cast<std::int64_t>(random() % 5);
      const auto time = static_cast<std::uint32_t>(random() % 3);
      entries.push_back(Entry(name, bySize ? size : k, bySize ? static_cast<std::uint32_t>(k) : time));
    }
    auto less = [order](const FileEntry& a, const FileEntry& b) {
      switch (order) {
        case SortOrder::SizeAscending: return a.size < b.size;
        case SortOrder::SizeDescending: return a.size > b.size;
        case SortOrder::TimeAscending: return a.time < b.time;
        case SortOrder::TimeDescending: return a.time > b.time;
        case SortOrder::NameAscending: return a.name.compare(b.name) < 0;
        default: return a.name.compare(b.name) > 0;
      }
    };
    EXPECT_TRUE(SortsLikeTheReference(entries, order, less));
  }
}

TEST(Sort, NamesOfEveryLengthAndByteInByteOrder) {
  // Names of 0 to 12 bytes sharing long beginnings, with bytes above 127 and
  // zero bytes, some cut short so that stale bytes lie past their end.
  std::mt19937 random(99);
  const std::string bytes = std::string("AB.~\x82\xFF", 6) + std::string(1, '\0');
  for (int round = 0; round < 40; ++round) {
    const SortOrder order = round % 2 ? SortOrder::NameDescending : SortOrder::NameAscending;
    std::vector<FileEntry> entries;
    for (int k = 0; k < 200; ++k) {
      std::string name;
      const int length = static_cast<int>(random() % 13);
      for (int c = 0; c < length; ++c) name += c < 6 ? 'A' : bytes[random() % bytes.size()];
      FileEntry e = Entry("ZZZZZZZZZZZZ", 0, static_cast<std::uint32_t>(k));
      e.name.clear();  // the Z's stay behind the end
      e.name += name;
      entries.push_back(e);
    }
    auto less = [order](const FileEntry& a, const FileEntry& b) {
      const int c = a.name.view().compare(b.name.view());  // std::string_view: unsigned bytes
      return order == SortOrder::NameAscending ? c < 0 : c > 0;
    };
    EXPECT_TRUE(SortsLikeTheReference(entries, order, less)) << "round " << round;
  }
}

// Large tables of names that all differ, as a folder's are: long shared
// beginnings, every length, bytes above 127, stale bytes past the ends;
// and the same with one name given twice, where the partitioning decides.
TEST(Sort, ManyDistinctNamesInByteOrder) {
  std::mt19937 random(7);
  const std::string bytes = std::string("AB0~.\x82\xFF", 7) + std::string(1, '\0');
  for (int round = 0; round < 8; ++round) {
    const SortOrder order = round % 2 ? SortOrder::NameDescending : SortOrder::NameAscending;
    const int n = round < 4 ? 3000 : FileTable::kCapacity;
    std::vector<FileEntry> entries;
    std::set<std::string> seen;
    while (static_cast<int>(entries.size()) < n) {
      // A prefix shared by many names, then a few random bytes.
      std::string name = std::string(random() % 9, 'F');
      const int length = static_cast<int>(random() % 13);
      while (static_cast<int>(name.size()) < length) name += bytes[random() % bytes.size()];
      name.resize(static_cast<std::size_t>(length));
      if (!seen.insert(name).second) continue;
      FileEntry e = Entry("ZZZZZZZZZZZZ", 0, static_cast<std::uint32_t>(entries.size()));
      e.name.clear();
      e.name += name;
      entries.push_back(e);
    }
    if (round >= 6) entries[entries.size() / 2].name = entries[entries.size() / 3].name;
    auto less = [order](const FileEntry& a, const FileEntry& b) {
      const int c = a.name.view().compare(b.name.view());
      return order == SortOrder::NameAscending ? c < 0 : c > 0;
    };
    EXPECT_TRUE(SortsLikeTheReference(entries, order, less)) << "round " << round;
  }
}

TEST(Sort, MembersMoveWithTheirEntriesInArchiveMode) {
  const std::vector<FileEntry> entries = {Entry("C.", 30), Entry("A.", 10), Entry("D.", 40), Entry("B.", 20),
                                          Entry("E.", 10)};
  // Sizes go through the partitioning, distinct names through the radix sort.
  for (const SortOrder order : {SortOrder::SizeDescending, SortOrder::NameDescending}) {
    for (bool archiveMode : {true, false}) {
      SCOPED_TRACE(archiveMode);
      SortBench b;
      b.Fill(entries);
      b.lister.state.archiveMode = archiveMode;
      for (const FileEntry& e : entries) {
        MemberInfo m;
        m.packedSize = e.size / 10;
        m.crc = static_cast<std::uint32_t>(e.name[0]);
        m.methodText = std::string("M") + e.name[0];
        b.lister.members.records.push_back(m);
      }
      b.Sort(order);
      ASSERT_EQ(b.lister.members.records.size(), entries.size());
      for (std::size_t k = 0; k < entries.size(); ++k) {
        const FileEntry& e = b.lister.table.entries[k];
        const MemberInfo& m = b.lister.members.records[k];
        if (archiveMode) {
          EXPECT_EQ(m.packedSize, e.size / 10) << k;
          EXPECT_EQ(m.crc, static_cast<std::uint32_t>(e.name[0])) << k;
          EXPECT_EQ(m.methodText.str(), std::string("M") + e.name[0]) << k;
        } else {
          EXPECT_EQ(m.crc, static_cast<std::uint32_t>(entries[k].name[0])) << k;
        }
      }
    }
  }
}

// An order that makes the middle record the largest of its range at every
// step, so each partition splits off a single record: built by running the
// partition with values handed out as the pivots are chosen.
std::vector<std::int64_t> MiddlePivotKiller(int n) {
  std::vector<int> slot(n);
  for (int k = 0; k < n; ++k) slot[k] = k;
  std::vector<std::int64_t> value(n, 0);
  std::int64_t next = n;
  int l = 0;
  for (int r = n - 1; r > l; --r) {
    const int m = (l + r) / 2;
    value[slot[m]] = next--;
    // With the pivot the largest, the partition only swaps it to the end.
    std::swap(slot[m], slot[r]);
  }
  value[slot[l]] = next;
  return value;
}

TEST(Sort, AdversarialOrderKeepsTheRecursionShallow) {
  const int n = FileTable::kCapacity;
  const std::vector<std::int64_t> sizes = MiddlePivotKiller(n);
  std::vector<FileEntry> entries;
  for (int k = 0; k < n; ++k) entries.push_back(Entry("F" + std::to_string(k) + ".", sizes[k]));

  // The plain recursion goes about as deep as there are records...
  std::vector<FileEntry> expected = entries;
  int plainDepth = 0;
  ReferenceQuickSort(expected, 0, n - 1, [](const FileEntry& a, const FileEntry& b) { return a.size < b.size; },
                     1, plainDepth);
  ASSERT_GT(plainDepth, n / 2);

  // ...the table's sort stays within twice log2 and gives the same order.
  SortBench b;
  b.Fill(entries);
  const int depth = b.Sort(SortOrder::SizeAscending);
  EXPECT_LE(depth, 2 * static_cast<int>(std::log2(n)));
  EXPECT_TRUE(SameRecords(b.lister.table.entries, expected));
  for (int k = 1; k < n; ++k) ASSERT_LE(b.lister.table.entries[k - 1].size, b.lister.table.entries[k].size);

  // Ordered, reversed and all-equal tables split evenly.
  for (auto fill : {+[](int k, int) { return static_cast<std::int64_t>(k); },
                    +[](int k, int count) { return static_cast<std::int64_t>(count - k); },
                    +[](int, int) { return static_cast<std::int64_t>(7); }}) {
    std::vector<FileEntry> simple;
    for (int k = 0; k < n; ++k) simple.push_back(Entry("F.", fill(k, n)));
    b.Fill(simple);
    EXPECT_LE(b.Sort(SortOrder::SizeAscending), static_cast<int>(std::log2(n)) + 2);
  }
}

}  // namespace
