// The order of a folder's name table: byte order of the host names, a name
// before every longer name it begins, whatever the names share; and a
// search by DOS name finding the same entry whatever was searched before.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <random>
#include <string>
#include <vector>

#include "platform/name_table.h"

namespace {

std::vector<std::string> SealedOrder(const std::vector<std::string>& names) {
  NameTable table;
  for (const std::string& name : names) table.Add(name);
  table.Seal();
  std::vector<std::string> order;
  for (const NameEntry& e : table.Entries()) order.emplace_back(table.Host(e));
  return order;
}

TEST(NameTableOrder, ByteOrderWithLongSharedBeginnings) {
  std::vector<std::string> names = {
      "b", "a", "ab", "abcdefgh", "abcdefg", "abcdefghi", "abcdefgh1", "abcdefgh12345678",
      "abcdefgh12345678x", "abcdefgh1234567", "\xE9t\xE9", "\x7F", "Z", "~", ".hidden", "abcdefgh12345679",
  };
  std::mt19937 random(5);
  // Runs of names that agree in their first 8, 16 and 24 bytes.
  for (const char* stem : {"a rather long file name number ", "LongProjectName_", "report.", "x"}) {
    for (int i = 0; i < 300; ++i) names.push_back(stem + std::to_string(random() % 100000));
  }
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  std::vector<std::string> shuffled = names;
  std::shuffle(shuffled.begin(), shuffled.end(), random);
  EXPECT_EQ(SealedOrder(shuffled), names);
}

TEST(NameTableOrder, RandomNamesOfFewLetters) {
  std::mt19937 random(11);
  for (int round = 0; round < 50; ++round) {
    std::vector<std::string> names;
    for (int i = 0; i < 200; ++i) {
      std::string name;
      const std::size_t length = 1 + random() % 40;
      while (name.size() < length) name += "ab\xFF"[random() % 3];
      names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    std::vector<std::string> shuffled = names;
    std::shuffle(shuffled.begin(), shuffled.end(), random);
    ASSERT_EQ(SealedOrder(shuffled), names) << "round " << round;
  }
}

// Every entry found by its DOS name (as given and in lower case) in several
// orders of searching: in table order, backwards, by a stride, with a name
// that is absent and an entry that cannot be looked at in between.
TEST(NameTableFind, SameEntryWhateverWasSearchedBefore) {
  NameTable table;
  NameEntry read;
  read.state = NameEntry::State::Read;
  std::vector<std::string> names = {"a", "b.c", "file1.txt", "file2.txt", "Long Name Here.txt", "long name here.doc",
                                    "x.tar.gz", "README", "zz.TOP",
                                    // DOS names with the bytes next to the letters, and with a code
                                    // page letter whose low seven bits are those of a lower-case
                                    // letter (0xE1, from the host's "ß"): upper case keeps them.
                                    "{x}`y` long name.txt", "stra\xC3\x9F" "e.txt",
                                    // DOS names of every length from 1 to 12.
                                    "ab", "abcd", "ab.cd", "ab.def", "abc.def", "abcd.efg", "abcdefgh",
                                    "abcde.fgh", "abcdef.ghi", "abcdefg.hij"};
  for (int i = 0; i < 40; ++i) names.push_back("archive" + std::to_string(i) + ".zip");
  for (const std::string& name : names) table.Add(name, read);
  table.Seal();
  std::vector<NameEntry>& entries = table.Entries();
  const std::size_t count = entries.size();
  NameEntry& unread = entries[count / 2];
  unread.state = NameEntry::State::Pending;

  auto check = [&](std::size_t i) {
    NameEntry* expected = &entries[i] == &unread ? nullptr : &entries[i];
    std::string dos(entries[i].dos.view());
    EXPECT_EQ(table.Find(dos), expected) << dos;
    std::transform(dos.begin(), dos.end(), dos.begin(), [](char c) { return static_cast<char>(std::tolower(c)); });
    EXPECT_EQ(table.Find(dos), expected) << dos;
  };
  for (std::size_t i = 0; i < count; ++i) check(i);
  for (std::size_t i = count; i-- > 0;) check(i);
  for (std::size_t i = 0; i < count * 7; i += 7) {
    check(i % count);
    EXPECT_EQ(table.Find("NOSUCH.TXT"), nullptr);
  }
}

}  // namespace
