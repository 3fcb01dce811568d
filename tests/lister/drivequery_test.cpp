// The drive query: free space and cluster size, and the Abort, Retry,
// Ignore prompt answered with scripted keys.
#include <gtest/gtest.h>

#include <string>

#include "lister/drivequery.h"
#include "output_fixture.h"

using outputtest::Count;
using outputtest::ListerBench;

namespace {

// kNotReady is the full message: a blank line, the error with its drive letter, then the question.
// kShort is what a key that is not an answer brings back: the question alone.
const std::string kNotReady = "\r\nDrive not ready (drive A)\r\nAbort, Retry, Ignore ? ";
const std::string kShort = "Abort, Retry, Ignore ? ";

struct PromptCase {
  const char* what;
  int failures;         // DiskFree calls that fail before the drive answers; -1: all
  std::string keys;     // DOS key codes
  std::string expected;
  int exitCode;         // -1: the run goes on
  std::int64_t freeBytes;
  std::uint32_t clusterSize;
};

// Each key is echoed after the prompt and ended with CRLF. R queries the drive again, so a further
// failure shows the whole message. Ignore leaves freeBytes at -2 and clusterSize at 0, and Abort
// exits with code 1. Enter echoes a blank, and an extended key arrives as a zero byte, echoed as a
// blank, followed by a second key.
const PromptCase kPromptCases[] = {
    {"drive answers", 0, "", "", -1, 300000, 2048},
    {"retry succeeds", 1, "R", kNotReady + "R\r\n", -1, 300000, 2048},
    {"lower-case retry", 1, "r", kNotReady + "r\r\n", -1, 300000, 2048},
    {"retry fails again", 2, "RR", kNotReady + "R\r\n" + kNotReady + "R\r\n", -1, 300000, 2048},
    {"ignore", -1, "I", kNotReady + "I\r\n", -1, -2, 0},
    {"lower-case ignore", -1, "i", kNotReady + "i\r\n", -1, -2, 0},
    {"abort", -1, "A", kNotReady + "A\r\n", 1, 0, 0},
    {"lower-case abort", -1, "a", kNotReady + "a\r\n", 1, 0, 0},
    {"another key asks again", -1, "xI", kNotReady + "x\r\n" + kShort + "I\r\n", -1, -2, 0},
    {"Enter is not an answer", -1, "\rI", kNotReady + " \r\n" + kShort + "I\r\n", -1, -2, 0},
    {"an extended key asks twice", -1, std::string("\0;", 2) + "i",
     kNotReady + " \r\n" + kShort + ";\r\n" + kShort + "i\r\n", -1, -2, 0},
    {"retry then abort", 5, "RxA", kNotReady + "R\r\n" + kNotReady + "x\r\n" + kShort + "A\r\n", 1, 0, 0},
};

TEST(DriveQuery, PromptAnsweredWithEveryKindOfKey) {
  for (const PromptCase& c : kPromptCases) {
    SCOPED_TRACE(c.what);
    ListerBench b;
    b.lister.settings.path = "A:\\*.*";
    b.dos.AddDrive('A');
    b.dos.SetDiskFree('A', 300000);
    b.dos.SetAllocation('A', 4, 512);
    if (c.failures < 0)
      b.dos.SetDriveError('A', doserr::DriveNotReady);
    else
      b.dos.FailDiskFree('A', doserr::DriveNotReady, c.failures);
    b.con.QueueKeys(c.keys);
    int code = -1;
    // QueryDriveSpace ends the run by throwing ProgramExit, so code stays -1 only when it returns.
    try {
      QueryDriveSpace(b.lister);
    } catch (const ProgramExit& e) {
      code = e.code;
    }
    EXPECT_EQ(code, c.exitCode);
    EXPECT_EQ(b.Text(), c.expected);
    // Every scripted key must be consumed, so a prompt shown too few times also fails the case.
    EXPECT_EQ(b.con.KeysLeft(), 0u);
    // With 4 sectors of 512 bytes per cluster, a drive that answers gives a cluster size of 2048.
    if (code == -1) {
      EXPECT_EQ(b.lister.state.freeBytes, c.freeBytes);
      EXPECT_EQ(b.lister.state.clusterSize, c.clusterSize);
    }
  }
}

// The error line keeps the console's current colour, here 3. The first letter of each answer word
// is drawn in 15, and the rest of the question in 7.
TEST(DriveQuery, PromptHighlightsTheAnswerLetters) {
  ListerBench b;
  b.lister.settings.path = "A:\\*.*";
  b.dos.AddDrive('A');
  b.dos.FailDiskFree('A', doserr::DriveNotReady, 1);
  b.dos.SetDiskFree('A', 1);
  b.con.SetForeground(3);
  b.con.QueueKeys("R");
  QueryDriveSpace(b.lister);
  const std::string& t = b.Text();
  const std::size_t at = t.find("Abort");
  ASSERT_NE(at, std::string::npos);
  EXPECT_EQ(b.AttrOf("Drive not ready (drive A)"), 3);  // the current colour
  EXPECT_EQ(b.AttrAt(at), 15);
  EXPECT_EQ(b.AttrOf("bort, "), 7);
  EXPECT_EQ(b.AttrAt(t.find("Retry")), 15);
  EXPECT_EQ(b.AttrOf("etry, "), 7);
  EXPECT_EQ(b.AttrAt(t.find("Ignore")), 15);
  EXPECT_EQ(b.AttrOf("gnore ? "), 7);
}

TEST(DriveQuery, ErrorTextFromTheDrive) {
  struct ErrorCase {
    char letter;
    bool mapped;
    int error;
    const char* line;
  };
  const ErrorCase cases[] = {
      {'Q', false, 0, "Invalid drive (drive Q)"},
      {'D', true, doserr::GeneralFault, "General fault (drive D)"},
      {'D', true, 37, "Unkown error (drive D)"},
  };
  for (const ErrorCase& c : cases) {
    ListerBench b;
    b.lister.settings.path = std::string(1, c.letter) + ":\\*.*";
    if (c.mapped) {
      b.dos.AddDrive(c.letter);
      b.dos.SetDriveError(c.letter, c.error);
    }
    b.con.QueueKeys("I");
    QueryDriveSpace(b.lister);
    EXPECT_EQ(b.Text(), "\r\n" + std::string(c.line) + "\r\n" + kShort + "I\r\n");
    EXPECT_EQ(b.lister.state.freeBytes, -2);
  }
}

TEST(DriveQuery, ClusterSizeWithoutLoss) {
  struct ClusterCase {
    std::uint32_t sectors, bytes, cluster;
  };
  // The cluster size is sectors per cluster times bytes per sector. 128 × 512 = 65536 is one past
  // the 16-bit range, so these cases show the product kept whole.
  const ClusterCase cases[] = {{1, 512, 512}, {64, 512, 32768}, {128, 512, 65536}, {8, 4096, 32768}};
  for (const ClusterCase& c : cases) {
    ListerBench b;
    b.dos.SetDiskFree('C', 0);
    b.dos.SetAllocation('C', c.sectors, c.bytes);
    QueryDriveSpace(b.lister);
    EXPECT_EQ(b.lister.state.freeBytes, 0);
    EXPECT_EQ(b.lister.state.clusterSize, c.cluster);
    // A drive that answers prints nothing, and its zero free bytes stay 0, distinct from the -2 of
    // Ignore.
    EXPECT_EQ(b.Text(), "");
  }
}

TEST(DosErrorText, TableAndCodesOutsideIt) {
  struct TextCase {
    int code;
    const char* text;
  };
  const TextCase cases[] = {
      {1, "Invalid function"}, {2, "File not found"}, {5, "Acces denied"},      {14, "Reserved (14)"},
      {15, "Invalid drive"},   {20, "Unkown unit"},   {21, "Drive not ready"},  {36, "Sahring buffer overflow"},
      {37, "Unkown error"},    {0, "Unkown error"},   {-1, "Unkown error"},     {1000, "Unkown error"},
  };
  for (const TextCase& c : cases) EXPECT_EQ(DosErrorText(c.code), c.text) << c.code;
  // Codes 1 to 36 each have their own text of at most 40 characters. The earlier cases show 0,
  // negative codes and codes from 37 up all give the fallback.
  for (int code = 1; code <= 36; ++code) {
    const std::string text = DosErrorText(code);
    EXPECT_FALSE(text.empty());
    EXPECT_LE(text.size(), 40u);
    EXPECT_NE(text, "Unkown error");
  }
  // After a failed FindFirst, the overload taking the DOS object gives the text of its
  // ExtendedError, and that code lies inside the table.
  MemoryDos dos;
  dos.AddDrive('C');
  FindData fd;
  EXPECT_NE(dos.FindFirst("C:\\NOSUCH.TXT", 0x3F, fd), 0);
  EXPECT_EQ(DosErrorText(dos), DosErrorText(dos.ExtendedError()));
  EXPECT_EQ(Count(DosErrorText(dos), "Unkown"), 0u);
}

}  // namespace
