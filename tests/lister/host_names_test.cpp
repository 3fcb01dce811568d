// Host names beyond ASCII: the DOS names made of them, the words that find
// them, and the host names a listing shows beside the 8.3 ones under /E.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lister/descriptions.h"
#include "lister/driver.h"
#include "lister/render.h"
#include "lister/scan.h"
#include "output_fixture.h"
#include "platform/memory_console.h"
#include "platform/memory_dos.h"

using outputtest::ListerBench;

namespace {

struct RunBench {
  RunBench() : con(80, 25), lister(dos, con) {
    dos.AddDrive('C', "DISK");
    dos.SetCurrent('C', "\\");
  }

  // Runs the lister with these words; its output as code page text, the
  // empty line that ends a bare listing left out.
  std::string Run(std::vector<std::string> words) {
    words.insert(words.begin(), "C:\\PELM.EXE");
    dos.SetParams(words);
    try {
      RunLister(lister);
    } catch (const ProgramExit&) {
    }
    std::string out = con.StandardOutput();
    while (out.size() >= 4 && out.compare(out.size() - 4, 4, "\r\n\r\n") == 0) out.resize(out.size() - 2);
    return out;
  }

  MemoryDos dos;
  MemoryConsole con;
  Lister lister;
};

TEST(HostNames, DosNamesInCodePage437) {
  struct Case {
    const char* host;
    const char* dos;
  };
  // The bare listing: name, '.', the extension padded to 4.
  const Case cases[] = {
      {"caf\u00e9.txt", "CAF\x90.TXT "},                 // é upper-cased to É: a valid 8.3 name, no alias
      {"na\u00efve.md", "NA\x8bVE.MD  "},                 // ï has no capital: kept as it is
      {"\u00c4rger.doc", "\x8eRGER.DOC "},               // a capital stays
      {"\u00e0\u00ea\u00f1", "\x85\x88\xa5"},           // à and ê kept, ñ to Ñ
      {"\u4e2d\u6587.txt", "__~1.TXT "},                 // each character the page lacks is one '_'
      {"x\U0001F600.txt", "X_~1.TXT "},
      {"caf\xe9.txt", "CAF_~1.TXT "},                    // an invalid byte is one '_'
      {"a\u263ab.txt", "A_B~1.TXT "},                    // a glyph of 01h-1Fh is not a name character
      {"r\u00e9sum\u00e9 final.pdf", "R\x90SUM\x90~1.PDF "},  // kept letters in an alias
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.host);
    RunBench b;
    b.dos.AddHostFile("C:\\", c.host, "data");
    const std::string out = b.Run({"/B", "/R"});
    EXPECT_EQ(out, std::string(c.dos) + "\r\n");
  }
}

TEST(HostNames, WordsAreConvertedAndHostFoldersFoundByTheirHostNames) {
  struct Case {
    std::vector<std::string> words;
    const char* listed;  // the bare listing
  };
  const Case cases[] = {
      {{"caf\u00e9.txt"}, "CAF\x90.TXT \r\n"},
      {{"caf*"}, "CAF\x90.TXT \r\n"},
      {{"CAF\u00c9.TXT"}, "CAF\x90.TXT \r\n"},
      {{"*\u00e9*"}, "CAF\x90.TXT \r\n"},
      {{"\u00dcber Ordner"}, "INNER.TXT \r\n"},           // a host folder by its host name
      {{"\u00dcber Ordner/inn*"}, "INNER.TXT \r\n"},
      {{"\u00dc" "BEROR~1\\"}, "INNER.TXT \r\n"},          // and by its alias
      {{"\u4e2d\u6587"}, "__~1\r\n"},                     // a file by a host name the page lacks
      {{"\u4e2d*"}, "__~1\r\n"},                           // "_*" as a pattern
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.words[0]);
    RunBench b;
    b.dos.AddHostFile("C:\\", "caf\u00e9.txt", "x");
    b.dos.AddHostFile("C:\\", "plain.txt", "x");
    b.dos.AddHostFile("C:\\", "\u4e2d\u6587", "x");
    b.dos.MakeHostDir("C:\\", "\u00dcber Ordner");
    b.dos.AddHostFile("C:\\\x9a" "BEROR~1\\", "inner.txt", "x");
    std::vector<std::string> words = c.words;
    words.push_back("/B");
    words.push_back("/R");
    EXPECT_EQ(b.Run(words), c.listed);
  }
  // A switch that is not known is named as typed.
  RunBench b;
  b.Run({"/\u00e9"});
  EXPECT_NE(b.con.Transcript().find("Invalid option: \x82"), std::string::npos);
}

TEST(HostNames, TheTableKeepsHostNamesOnlyWhenTheyAreShown) {
  for (bool longNames : {false, true}) {
    SCOPED_TRACE(longNames);
    RunBench b;
    b.dos.AddHostFile("C:\\", "caf\u00e9.txt", "x");
    b.dos.AddHostFile("C:\\", "Meeting Notes.txt", "x");
    b.lister.settings.path = "C:\\*.*";
    b.lister.settings.longNames = longNames;
    ScanDirectory(b.lister);
    ASSERT_EQ(b.lister.table.entryCount, 2);
    if (!longNames) {
      EXPECT_TRUE(b.lister.table.hostNames.empty());
      EXPECT_EQ(HostNameOf(b.lister.table, b.lister.table.entries[0]), "");
      continue;
    }
    std::vector<std::string> hosts;
    for (const FileEntry& e : b.lister.table.entries) hosts.emplace_back(HostNameOf(b.lister.table, e));
    EXPECT_EQ(hosts, (std::vector<std::string>{"caf\u00e9.txt", "Meeting Notes.txt"}));
    FreeTable(b.lister);
    EXPECT_TRUE(b.lister.table.hostNames.empty());
  }
}

// Four entries with host names: a folder, a file whose name converts
// without loss, one with an alias, and one whose characters the code page
// lacks.
void AddNamed(ListerBench& b) {
  const struct {
    const char* dos;
    const char* host;
    std::uint8_t attributes;
  } entries[] = {
      {"DOCS.", "Docs", attr::Directory},
      {"CAF\x90.TXT", "caf\u00e9.txt", attr::Archive},
      {"MEETIN~1.TXT", "Meeting Notes.txt", attr::Archive},
      {"__~1.", "\u4e2d\u6587", attr::Archive},
  };
  for (const auto& e : entries) {
    b.Add(e.dos, 10, e.attributes);
    KeepHostName(b.lister.table, b.lister.table.entryCount - 1, e.host);
  }
}

TEST(LongNames, EachLayout) {
  struct Case {
    const char* layout;
    void (*set)(Settings&);
    std::string expected;
  };
  const std::string day(19, ' ');
  const std::string dir = "<DIR>   ";
  const std::string ten = "      10";
  const Case cases[] = {
      {"one column",
       [](Settings& s) { s.columns = 1; },
       "DOCS         " + dir + day + " Docs\r\n" +                       //
           "caf\x82     txt " + ten + day + " caf\x82.txt\r\n" +          // é shows as its glyph
           "meetin~1 txt " + ten + day + " Meeting Notes.txt\r\n" +     //
           "__~1         " + ten + day + " ????\r\n"},                   // two wide characters
      {"one column with attributes",
       [](Settings& s) {
         s.columns = 1;
         s.showAttributes = true;
       },
       "DOCS         " + dir + day + "  .... Docs\r\n" +               //
           "caf\x82     txt " + ten + day + "  ...a caf\x82.txt\r\n" +  //
           "meetin~1 txt " + ten + day + "  ...a Meeting Notes.txt\r\n" + "__~1         " + ten + day +
           "  ...a ????\r\n"},
      {"bare",
       [](Settings& s) {
         s.bare = true;
         s.justify = false;
       },
       "Docs\r\ncaf\x82.txt\r\nMeeting Notes.txt\r\n????\r\n"},
      {"full paths",
       [](Settings& s) {
         s.fullPaths = true;
         s.columns = 1;
       },
       "/home/ann/w/Docs\r\n/home/ann/w/caf\x82.txt\r\n/home/ann/w/Meeting Notes.txt\r\n/home/ann/w/????\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.layout);
    ListerBench b;
    b.dos.SetHostRoot('C', "/home/ann/w");
    SetListingPath(b.lister, "C:\\*.*");
    b.lister.settings.longNames = true;
    c.set(b.lister.settings);
    AddNamed(b);
    RenderListing(b.Laid());
    EXPECT_EQ(b.Text(), c.expected);
    EXPECT_EQ(b.lister.state.entryCounter, 4u);
    if (b.lister.settings.columns == 1 && !b.lister.settings.fullPaths) {
      // The host name takes the entry's colour: the folder's and the text file's.
      EXPECT_EQ(b.AttrOf("Docs"), b.AttrOf("DOCS"));
      EXPECT_EQ(b.AttrOf("Meeting Notes.txt"), b.AttrOf("meetin~1 txt"));
    }
  }

  // The grids keep their 8.3 names: the same output with /E as without.
  for (int columns : {2, 4, 5, 7}) {
    SCOPED_TRACE(columns);
    std::string shown[2];
    for (bool longNames : {false, true}) {
      ListerBench b(132, 25);
      b.lister.settings.columns = static_cast<std::uint8_t>(columns);
      b.lister.settings.longNames = longNames;
      AddNamed(b);
      RenderListing(b.Laid());
      shown[longNames] = b.Text();
    }
    EXPECT_EQ(shown[1], shown[0]);
    EXPECT_EQ(shown[1].find("Meeting"), std::string::npos);
  }
}

TEST(LongNames, AfterTheDescriptionAndForArchiveMembers) {
  ListerBench b;
  b.lister.settings.columns = 1;
  b.lister.settings.longNames = true;
  b.lister.settings.descriptions = true;
  AddNamed(b);
  AddDescription(b.lister.descriptions, "CAF\x90.TXT", "coffee");
  SortDescriptions(b.lister.descriptions);
  RenderListing(b.Laid());
  EXPECT_NE(b.Text().find(" coffee caf\x82.txt\r\n"), std::string::npos) << b.Text();

  // A member shows its whole stored name, folders included, after the
  // member columns; /B and /F show it alone.
  for (int layout = 0; layout < 3; ++layout) {
    SCOPED_TRACE(layout);
    ListerBench m;
    m.lister.state.archiveMode = true;
    m.lister.settings.longNames = true;
    m.lister.settings.columns = 1;
    m.lister.settings.bare = layout == 1;
    m.lister.settings.fullPaths = layout == 2;
    MemberInfo& info = m.AddMember("\x9a" "BER.TXT", 100);
    info.methodText = " Stored  ";
    info.packedSize = 100;
    info.memberDir = "docs\\";
    KeepHostName(m.lister.table, 0, "docs/\u00dcber.txt");
    RenderListing(m.Laid());
    if (layout == 0)
      EXPECT_NE(m.Text().find("     <none>  docs/\x9a" "ber.txt\r\n"), std::string::npos) << m.Text();
    else
      EXPECT_EQ(m.Text(), "docs/\x9a" "ber.txt\r\n");
  }
}

}  // namespace
