// Runs of several listings on the in-memory platform: several path words,
// sub-folders under /S, and the one summary that closes the run.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lister/driver.h"
#include "lister/wildcard.h"
#include "platform/memory_console.h"
#include "platform/memory_dos.h"

namespace {

// Entries dated 0 show blanks where the date and time stand.
const std::string kNoDate(19, ' ');

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t at; (at = text.find("\r\n", start)) != std::string::npos; start = at + 2)
    lines.push_back(text.substr(start, at - start));
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

// C: (clusters of 2048 bytes, label DISK) holds A.TXT, B.C, C.H, README and
// the tree TOP; D: (clusters of 512 bytes) holds D.TXT.
//
//   TOP\  X.TXT  DIRB\B.TXT  DIRA\(A.C, DEEP\Q.TXT)  HID\H.TXT (hidden)
//         LNK (a link to a folder elsewhere)
struct Runs {
  Runs() : con(80, 25), lister(dos, con) {
    dos.AddDrive('C', "DISK");
    dos.SetDiskFree('C', 1'000'000);
    dos.SetAllocation('C', 4, 512);
    dos.AddDrive('D', "OTHER");
    dos.SetDiskFree('D', 5'000);
    dos.SetAllocation('D', 1, 512);
    dos.SetCurrent('C', "\\");
    dos.AddFile("C:\\", "A.TXT", std::string(10, 'a'));
    dos.AddFile("C:\\", "B.C", std::string(20, 'b'));
    dos.AddFile("C:\\", "C.H", std::string(30, 'c'));
    dos.AddFile("C:\\", "README", std::string(5, 'r'));
    dos.MakeDir("C:\\", "TOP");
    dos.AddFile("C:\\TOP\\", "X.TXT", std::string(100, 'x'));
    dos.MakeDir("C:\\TOP\\", "DIRB");
    dos.AddFile("C:\\TOP\\DIRB\\", "B.TXT", std::string(3000, 'b'));
    dos.MakeDir("C:\\TOP\\", "DIRA");
    dos.AddFile("C:\\TOP\\DIRA\\", "A.C", std::string(1, 'a'));
    dos.MakeDir("C:\\TOP\\DIRA\\", "DEEP");
    dos.AddFile("C:\\TOP\\DIRA\\DEEP\\", "Q.TXT", std::string(2, 'q'));
    dos.MakeDir("C:\\TOP\\", "HID", 0, attr::Directory | attr::Hidden);
    dos.AddFile("C:\\TOP\\HID\\", "H.TXT", std::string(4, 'h'));
    MemoryDos::Entry link;
    link.name = "LNK";
    link.attr = attr::Directory;
    link.link = true;
    dos.AddEntry("C:\\TOP\\", link);
    dos.AddFile("D:\\", "D.TXT", std::string(700, 'd'));
  }

  std::vector<std::string> Run(std::vector<std::string> args) {
    args.insert(args.begin(), "C:\\PELM.EXE");
    dos.SetParams(args);
    try {
      EXPECT_EQ(RunLister(lister), 0);
    } catch (const ProgramExit& e) {
      ADD_FAILURE() << "exit " << e.code;
    }
    return Lines(con.Transcript());
  }

  MemoryDos dos;
  MemoryConsole con;
  Lister lister;
};

// Words of one folder share one listing: an entry that several select
// shows once, in directory order; the header names every pattern.
TEST(SeveralPaths, OneFolderOneListing) {
  Runs r;
  const auto lines = r.Run({"/1", "/-P", "*.TXT", "*.C", "a.txt", "readme"});
  const std::vector<std::string> want = {
      "",
      " Volume (C:): <none>     Size: 10.00 MB",  // the label search takes the first pattern
      " Directory of C:\\*.TXT;*.C;A.TXT;README.",
      "",
      "a        txt       10" + kNoDate,
      "b        c         20" + kNoDate,
      "readme              5" + kNoDate,
      "",
      "         35 bytes (   1k) in 3 files,6,144 bytes allocated.",
      "  1,000,000 bytes ( 976k) free ",
  };
  EXPECT_EQ(lines, want) << r.con.Transcript();
}

// Words of different folders give one listing each, in the order given;
// the volume line comes again only on another drive than the one before.
// The summary adds everything up, each drive's files in its own clusters,
// and shows the first drive's free space.
TEST(SeveralPaths, FoldersInTurnAndOneSummary) {
  Runs r;
  const auto lines = r.Run({"/1", "/-P", "*.H", "TOP\\*.TXT", "D:*.*", "A.*"});
  const std::vector<std::string> want = {
      "",
      " Volume (C:): <none>     Size: 10.00 MB",
      " Directory of C:\\*.H;A.*",
      "",
      "a        txt       10" + kNoDate,
      "c        h         30" + kNoDate,
      "",
      " Directory of C:\\TOP\\*.TXT",
      "",
      "x        txt      100" + kNoDate,
      "",
      " Volume (D:): OTHER     Size: 10.00 MB",
      " Directory of D:\\*.*",
      "",
      "d        txt      700" + kNoDate,
      "",
      "        840 bytes (   1k) in 4 files,7,168 bytes allocated.",
      "  1,000,000 bytes ( 976k) free ",
  };
  EXPECT_EQ(lines, want) << r.con.Transcript();
}

// A listing that selects nothing says so and the run goes on; a grid's
// open last row is closed before the next listing.
TEST(SeveralPaths, EmptyListingAndOpenRows) {
  Runs r;
  const auto lines = r.Run({"/4", "/-P", "/R", "*.ZZZ", "TOP\\*.TXT", "D:\\"});
  ASSERT_GE(lines.size(), 14u) << r.con.Transcript();
  EXPECT_EQ(lines[3], "");
  EXPECT_EQ(lines[4], "No files matching C:\\*.ZZZ");
  EXPECT_EQ(lines[5], "");
  EXPECT_EQ(lines[6], " Directory of C:\\TOP\\*.TXT");
  EXPECT_EQ(lines[7], "");
  EXPECT_EQ(lines[8].rfind("x        txt   1k ", 0), 0u);
  EXPECT_EQ(lines[9], "");
  EXPECT_EQ(lines[10], " Volume (D:): OTHER     Size: 10.00 MB");
}

// /U: the first header, then the summary of everything, nothing between.
TEST(SeveralPaths, SummaryOnly) {
  Runs r;
  const auto lines = r.Run({"/U", "*.C", "D:\\"});
  const std::vector<std::string> want = {
      "",
      " Volume (C:): <none>     Size: 10.00 MB",
      " Directory of C:\\*.C",
      "",
      "",
      "        720 bytes (   1k) in 2 files,3,072 bytes allocated.",
      "  1,000,000 bytes ( 976k) free ",
  };
  EXPECT_EQ(lines, want) << r.con.Transcript();
}

struct TreeCase {
  const char* title;
  std::vector<std::string> args;
  std::vector<std::string> lines;
};

// /S: the folder, then every folder below it, depth first in the
// listing's order; the wildcard chooses the entries, never the folders
// entered, and a folder below with nothing to list is passed over
// silently; hidden folders only with /H; a link is listed, not entered.
TEST(SubFolders, DepthFirstInTheListingsOrder) {
  const TreeCase cases[] = {
      {"directory order",
       {"/S", "/B", "TOP"},
       {"C:\\TOP\\X.TXT", "C:\\TOP\\DIRB", "C:\\TOP\\DIRA", "C:\\TOP\\LNK", "C:\\TOP\\DIRB\\B.TXT",
        "C:\\TOP\\DIRA\\A.C", "C:\\TOP\\DIRA\\DEEP", "C:\\TOP\\DIRA\\DEEP\\Q.TXT", ""}},
      {"by name, hidden ones too",
       {"/S", "/B", "/ON", "/H", "TOP"},
       {"C:\\TOP\\DIRA", "C:\\TOP\\DIRB", "C:\\TOP\\HID", "C:\\TOP\\LNK", "C:\\TOP\\X.TXT", "C:\\TOP\\DIRA\\A.C",
        "C:\\TOP\\DIRA\\DEEP", "C:\\TOP\\DIRA\\DEEP\\Q.TXT", "C:\\TOP\\DIRB\\B.TXT", "C:\\TOP\\HID\\H.TXT", ""}},
      {"a wildcard",
       {"/S", "/B", "/O-N", "/A", "TOP\\*.TXT"},
       {"C:\\TOP\\X.TXT", "C:\\TOP\\HID\\H.TXT", "C:\\TOP\\DIRB\\B.TXT", "C:\\TOP\\DIRA\\DEEP\\Q.TXT", ""}},
      {"/A-H keeps out hidden folders",
       {"/S", "/B", "/A-H", "TOP\\*.TXT"},
       {"C:\\TOP\\X.TXT", "C:\\TOP\\DIRB\\B.TXT", "C:\\TOP\\DIRA\\DEEP\\Q.TXT", ""}},
  };
  for (const TreeCase& c : cases) {
    SCOPED_TRACE(c.title);
    Runs r;
    EXPECT_EQ(r.Run(c.args), c.lines) << r.con.Transcript();
  }
}

// Each folder of a tree has its own header, and the summary counts every
// entry listed, the links "." and ".." of each folder included.
TEST(SubFolders, HeadersAndOneSummary) {
  Runs r;
  const auto lines = r.Run({"/S", "/1", "/-P", "/R", "TOP\\DIRA"});
  const std::vector<std::string> want = {
      "",
      " Volume (C:): DISK     Size: 10.00 MB",
      " Directory of C:\\TOP\\DIRA\\*.*",
      "",
      ".            <DIR>   " + kNoDate,
      "..           <DIR>   " + kNoDate,
      "a        c          1" + kNoDate,
      "DEEP         <DIR>   " + kNoDate,
      "",
      " Directory of C:\\TOP\\DIRA\\DEEP\\*.*",
      "",
      ".            <DIR>   " + kNoDate,
      "..           <DIR>   " + kNoDate,
      "q        txt        2" + kNoDate,
      "",
      "          3 bytes (   1k) in 7 files,4,096 bytes allocated.",
      "  1,000,000 bytes ( 976k) free ",
  };
  EXPECT_EQ(lines, want) << r.con.Transcript();
}

// Each folder looks for its own DESCRIPT.ION: one without it lists without
// descriptions, and the next folder shows its own.
TEST(SubFolders, DescriptionsPerFolder) {
  Runs r;
  r.dos.AddFile("C:\\TOP\\DIRA\\DEEP\\", "DESCRIPT.ION", "q.txt the deep one\r\n");
  const auto lines = r.Run({"/S", "/D", "/-P", "TOP\\DIRA\\[A-Z].*"});
  ASSERT_GE(lines.size(), 10u) << r.con.Transcript();
  EXPECT_EQ(lines[4], "a        c          1" + kNoDate);
  EXPECT_EQ(lines[8], "q        txt        2" + kNoDate + " the deep one");
}

}  // namespace

namespace {

// Page stops run on across listings: the headers between them count as
// rows, a stop never falls inside a grid row, and a header that would
// leave no room for a row of entries comes after a stop.
TEST(SeveralPaths, PageStopsAcrossListings) {
  Runs r;
  for (int i = 0; i < 30; ++i) r.dos.AddFile("C:\\TOP\\DIRB\\", "F" + std::to_string(i) + ".X", "");
  for (int i = 0; i < 40; ++i) r.dos.AddFile("D:\\", "G" + std::to_string(i) + ".X", "");
  r.con.QueueKeys("     ");
  const auto lines = r.Run({"/4", "/P", "TOP\\DIRB", "D:\\"});
  EXPECT_EQ(r.con.KeysLeft(), 4u) << r.con.Transcript();
  std::size_t prompt = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].find("Press any key") == std::string::npos) continue;
    prompt = i;
    // The prompt stands on a line of its own after a full row.
    EXPECT_EQ(lines[i], "     Press any key to continue ...   ") << i;
    std::size_t cells = 0;
    for (std::size_t at = lines[i - 1].find("0k"); at != std::string::npos; at = lines[i - 1].find("0k", at + 1))
      ++cells;
    EXPECT_EQ(cells, 4u) << lines[i - 1];
  }
  ASSERT_GT(prompt, 0u) << r.con.Transcript();
  // 4 header lines, 9 rows of the folder, 4 more header lines (counted
  // as 4 rows of the 20 a page holds), then 8 rows of the next.
  EXPECT_EQ(prompt, 4u + 9 + 4 + 8) << r.con.Transcript();
}

}  // namespace

namespace {

// A folder whose path would pass what a search reaches is not entered: a
// line says so and the walk goes on with the next folder.
TEST(SubFolders, PathTooLongToList) {
  Runs r;
  // Folders nested until one's path passes the widest a search reaches.
  std::string dir = "C:\\TOP\\DIRB\\";
  std::string lastEntered;
  for (int depth = 0; dir.size() <= kSearchFolderWidth; ++depth) {
    const std::string name = "LEVEL" + std::to_string(depth % 10) + "XY";
    r.dos.MakeDir(dir, name);
    lastEntered = dir + name;
    dir += name + "\\";
  }
  r.dos.AddFile(dir, "LOST.TXT", "");
  const auto lines = r.Run({"/S", "/B", "TOP\\DIRB"});
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[lines.size() - 3], lastEntered) << r.con.Transcript();
  EXPECT_EQ(lines[lines.size() - 2], "  Path too long to list: " + dir) << r.con.Transcript();
  EXPECT_EQ(r.con.Transcript().find("LOST"), std::string::npos);
}

}  // namespace

namespace {

// The header of a shared listing shows as many patterns as fit; ";..."
// stands for the rest, which are listed all the same.
TEST(SeveralPaths, LongHeaderIsCut) {
  Runs r;
  std::vector<std::string> args = {"/B"};
  for (int i = 0; i < 60; ++i) {
    const std::string name = "FILE" + std::to_string(i) + ".TXT";
    r.dos.AddFile("C:\\TOP\\", name, "");
    args.push_back("TOP\\" + name);
  }
  r.Run(args);
  EXPECT_EQ(r.lister.settings.path.view().substr(r.lister.settings.path.size() - 4), ";...");
  EXPECT_EQ(r.lister.settings.path.view().substr(0, 20), "C:\\TOP\\FILE0.TXT;FIL");
  EXPECT_EQ(r.lister.state.listedTotal, 60);
}

}  // namespace
