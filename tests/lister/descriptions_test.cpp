// The description index: DESCRIPT.ION files as read, the sort, the lookup
// and the records added for archive members.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "lister/descriptions.h"
#include "output_fixture.h"

using outputtest::ListerBench;

namespace {

// Loads `data` as C:\DESCRIPT.ION into a fresh index.
struct Loaded {
  // Each Loaded owns its own bench, so a loaded file never carries over into the next case.
  explicit Loaded(const std::string& data) {
    b.dos.AddFile("C:\\", "DESCRIPT.ION", data);
    LoadDescriptions(b.lister, "C:\\DESCRIPT.ION");
  }
  const DescriptionIndex& index() const { return b.lister.descriptions; }
  ListerBench b;
};

TEST(DescriptionFile, LinesBecomeNamesAndTexts) {
  struct LineCase {
    std::string line;
    const char* name;
    std::string text;
  };
  // The name is the first word upper-cased and cut to 12 characters. Exactly one blank separates
  // it from the text, so a second blank stays in the text. Text is cut to 90 characters, and
  // quotes do not group words. A line with no blank, or starting with one, gives an empty name.
  const LineCase cases[] = {
      {"readme.txt  Read this first", "README.TXT", " Read this first"},
      {"VERYLONGNAME.TXT notes", "VERYLONGNAME", "notes"},
      {"A.TXT " + std::string(120, 'd'), "A.TXT", std::string(90, 'd')},
      {"\"my file.txt\" quoted", "\"MY", "file.txt\" quoted"},
      {"nodescription", "", "nodescription"},
      {" leading blank", "", "leading blank"},
      {"x.c \t tab and trailing  ", "X.C", "\t tab and trailing  "},
      {"", "", ""},
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.line);
    Loaded l(c.line + "\r\n");
    // Records are numbered from 1, so records[1] holds the only line. Even an empty line makes one
    // record.
    ASSERT_EQ(l.index().count(), 1);
    EXPECT_EQ(l.index().records[1].name, c.name);
    EXPECT_EQ(l.index().records[1].text, c.text);
  }
}

TEST(DescriptionFile, LineEndsAndLongLines) {
  // CRLF and a lone LF both end a line, a lone CR stays inside the text, and a last line without
  // an ending still counts. The 300-character line keeps 90 characters and drops the rest, so the
  // count is 5, not 6.
  Loaded l("A.TXT one\r\nB.TXT two\nC.TXT " + std::string(300, 'x') + "\r\nD.TXT lone\rcr\r\nE.TXT last");
  ASSERT_EQ(l.index().count(), 5);
  const auto text = [&](const char* name) {
    // FindDescription returns the record's number, which indexes records directly.
    return l.index().records[static_cast<std::size_t>(FindDescription(l.index(), name))].text.str();
  };
  EXPECT_EQ(text("A.TXT"), "one");
  EXPECT_EQ(text("B.TXT"), "two");
  EXPECT_EQ(text("C.TXT"), std::string(90, 'x'));  // the rest of the long line is not a line of its own
  EXPECT_EQ(text("D.TXT"), "lone\rcr");
  EXPECT_EQ(text("E.TXT"), "last");
}

// Of 12000 lines only the first 9999 are kept in file order. "n09999" is found despite its lower
// case, while N10000, the first line past the cut, gives 0, the not-found answer.
TEST(DescriptionFile, AtMost9999Records) {
  std::string data;
  for (int i = 1; i <= 12000; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "N%05d", i);
    data += std::string(name) + " line " + std::to_string(i) + "\r\n";
  }
  Loaded l(data);
  EXPECT_EQ(l.index().count(), 9999);
  EXPECT_NE(FindDescription(l.index(), "n09999"), 0);
  EXPECT_EQ(FindDescription(l.index(), "N10000"), 0);
}

TEST(DescriptionFile, EmptyOrMissing) {
  Loaded empty("");
  EXPECT_EQ(empty.index().count(), 0);
  EXPECT_EQ(FindDescription(empty.index(), "README"), 0);
  // records[0] stays an empty record, so reading the text of a failed lookup yields an empty
  // string.
  EXPECT_EQ(empty.index().records[0].text, "");

  // Loading from a path that does not exist still empties the index, dropping the record added
  // before.
  ListerBench b;
  AddDescription(b.lister.descriptions, "OLD", "stale");
  LoadDescriptions(b.lister, "C:\\NOWHERE\\DESCRIPT.ION");
  EXPECT_EQ(b.lister.descriptions.count(), 0);
}

TEST(DescriptionIndex, LookupIgnoresCaseAndSortKeepsBytes) {
  ListerBench b;
  DescriptionIndex& index = b.lister.descriptions;
  // Each record's text is its own name as added, so the text shows which record a lookup hit.
  for (const char* name : {"read.me", "ZZ.TXT", "abc", "B.TXT", "M"}) AddDescription(index, name, name);
  SortDescriptions(index);
  std::vector<std::string> order;
  for (std::int32_t i = 1; i <= index.count(); ++i) order.push_back(index.records[static_cast<std::size_t>(i)].name.str());
  // Lower-case names sort after every upper-case one.
  EXPECT_EQ(order, (std::vector<std::string>{"B.TXT", "M", "ZZ.TXT", "abc", "read.me"}));
  EXPECT_EQ(index.records[static_cast<std::size_t>(FindDescription(index, "b.txt"))].text, "B.TXT");
  EXPECT_EQ(index.records[static_cast<std::size_t>(FindDescription(index, "zz.txt"))].text, "ZZ.TXT");
  // A lookup matches the whole name, not a prefix, and an empty name finds nothing.
  EXPECT_EQ(FindDescription(index, "M.TXT"), 0);
  EXPECT_EQ(FindDescription(index, ""), 0);
  // The search compares upper-cased names over a table sorted by bytes: a
  // lower-case record between upper-case neighbours in the upper-cased
  // order is not met.
  EXPECT_EQ(FindDescription(index, "READ.ME"), 0);

  // With only lower-case names, byte order and upper-cased order agree, so the search now reaches
  // "read.me".
  ListerBench lower;
  for (const char* name : {"zip.txt", "read.me", "abc"}) AddDescription(lower.lister.descriptions, name, name);
  SortDescriptions(lower.lister.descriptions);
  EXPECT_EQ(lower.lister.descriptions.records[static_cast<std::size_t>(FindDescription(lower.lister.descriptions, "READ.ME"))].text,
            "read.me");
}

// Two records share X.TXT. The lookup returns one of them without a set choice, so only the name
// is checked.
TEST(DescriptionIndex, DuplicatesAnswerWithOneOfThem) {
  Loaded l("X.TXT first\r\nA.TXT a\r\nX.TXT second\r\n");
  const std::int32_t found = FindDescription(l.index(), "x.txt");
  ASSERT_NE(found, 0);
  EXPECT_EQ(l.index().records[static_cast<std::size_t>(found)].name, "X.TXT");
}

TEST(DescriptionIndex, ShellSortOrdersAnyInput) {
  // The fixed seed makes the names the same on every run. They mix upper case, lower case,
  // punctuation and a byte above 127, so only a byte compare gives the expected order.
  std::mt19937 random(7);
  for (int n : {0, 1, 2, 3, 17, 500}) {
    ListerBench b;
    DescriptionIndex& index = b.lister.descriptions;
    std::vector<std::string> names;
    for (int i = 0; i < n; ++i) {
      std::string name;
      const int length = 1 + static_cast<int>(random() % 12);
      for (int k = 0; k < length; ++k) name += static_cast<char>("AB.z\xE9_"[random() % 6]);
      names.push_back(name);
      AddDescription(index, name, std::to_string(i));
    }
    SortDescriptions(index);
    std::vector<std::string> sorted;
    for (std::int32_t i = 1; i <= index.count(); ++i) sorted.push_back(index.records[static_cast<std::size_t>(i)].name.str());
    // Names are 1 to 12 characters (random() % 12 + 1), so none is cut. The expected order uses
    // the same byte compare the sort is held to.
    std::sort(names.begin(), names.end(), [](const std::string& x, const std::string& y) {
      return ShortString<12>::CompareBytes(x, y) < 0;
    });
    EXPECT_EQ(sorted, names) << n;
    // Every record still carries its own text.
    for (std::int32_t i = 1; i <= index.count(); ++i) {
      const auto& r = index.records[static_cast<std::size_t>(i)];
      EXPECT_EQ(r.name.str(), names[static_cast<std::size_t>(i - 1)]);
    }
  }
}

// Adding cuts names to 12 and texts to 90 characters, as loading does. Adds past kCapacity are
// dropped without error, and clearing leaves records[0] empty.
TEST(DescriptionIndex, AddCutsAndStopsAtTheCapacity) {
  ListerBench b;
  DescriptionIndex& index = b.lister.descriptions;
  AddDescription(index, "VERYLONGNAME.TXT", std::string(120, 'c'));
  EXPECT_EQ(index.records[1].name, "VERYLONGNAME");
  EXPECT_EQ(index.records[1].text.size(), 90u);
  for (int i = 0; i < DescriptionIndex::kCapacity + 5; ++i) AddDescription(index, "N" + std::to_string(i), "t");
  EXPECT_EQ(index.count(), DescriptionIndex::kCapacity);
  ClearDescriptions(index);
  EXPECT_EQ(index.count(), 0);
  EXPECT_EQ(index.records[0].name, "");
  EXPECT_EQ(index.records[0].text, "");
}

TEST(DescriptionIndex, BuiltForOneColumnFromTheListedFolder) {
  struct BuildCase {
    const char* what;
    bool descriptions;
    int columns;
    bool archiveComments;
    bool file;
    std::int32_t count;
    bool descriptionsAfter, created;
  };
  // The file is read only with /D on and one column listed. With no file in the listed folder, /D
  // is switched off. With archive comments on, the index is still marked created even with four
  // columns or no file, but it stays empty.
  const BuildCase cases[] = {
      {"one column with a file", true, 1, false, true, 2, true, true},
      {"four columns", true, 4, false, true, 0, true, false},
      {"no file turns /D off", true, 1, false, false, 0, false, false},
      {"no file, archive comments", true, 1, true, false, 0, false, true},
      {"archive comments in four columns", true, 4, true, true, 0, true, true},
      {"no /D", false, 1, false, true, 0, false, false},
  };
  for (const BuildCase& c : cases) {
    SCOPED_TRACE(c.what);
    ListerBench b;
    b.dos.MakeDir("C:\\", "SUB");
    if (c.file)
      b.dos.AddFile("C:\\SUB\\", "DESCRIPT.ION", "A.TXT first\r\nB.TXT second\r\n", 0,
                    attr::Hidden | attr::System | attr::Archive);
    b.dos.AddFile("C:\\", "DESCRIPT.ION", "WRONG.TXT other folder\r\n");
    b.lister.settings.path = "C:\\SUB\\*.TXT";
    b.lister.settings.descriptions = c.descriptions;
    b.lister.settings.columns = static_cast<std::uint8_t>(c.columns);
    b.lister.settings.archiveComments = c.archiveComments;
    BuildDescriptionIndex(b.lister);
    EXPECT_EQ(b.lister.descriptions.count(), c.count);
    EXPECT_EQ(b.lister.settings.descriptions, c.descriptionsAfter);
    EXPECT_EQ(b.lister.descriptions.created, c.created);
    EXPECT_EQ(FindDescription(b.lister.descriptions, "WRONG.TXT"), 0);
  }
}

TEST(DescriptionText, UpperAndStrip) {
  // Only ASCII letters are upper-cased, so the byte 0xE9 passes unchanged. StripBlanks removes
  // spaces but keeps tabs.
  EXPECT_EQ(UpperText("read.me [x] \xE9z"), "READ.ME [X] \xE9Z");
  EXPECT_EQ(StripBlanks(" a b  c "), "abc");
  EXPECT_EQ(StripBlanks("a\tb"), "a\tb");
}

}  // namespace
