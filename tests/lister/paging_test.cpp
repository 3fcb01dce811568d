// Page stops: when they come, the prompt, the keys that answer it, and the
// reserve of rows kept for the header and the summary.
#include <gtest/gtest.h>

#include <string>

#include "lister/paging.h"
#include "lister/render.h"
#include "output_fixture.h"

using outputtest::Count;
using outputtest::ListerBench;

namespace {

const std::string kPrompt = "  Press any key to continue ...   ";

void AddFiles(ListerBench& b, int n) {
  for (int i = 0; i < n; ++i) b.Add("F" + std::to_string(i) + ".DAT", 10);
}

// Lines (row ends) written before the first prompt.
std::size_t LinesBeforePrompt(const std::string& text) {
  const std::size_t at = text.find(kPrompt);
  return at == std::string::npos ? 0 : Count(std::string_view(text).substr(0, at), "\r\n");
}

TEST(PageStep, WhenTheScreenIsFull) {
  struct StopCase {
    int columns;
    bool attributes;
    int rows;
    std::int16_t reserve;
    std::uint32_t counterBefore;
    bool stops;
  };
  const StopCase cases[] = {
      {4, false, 25, 4, 83, true},   // 84 div 4 = 21 > 20
      {4, false, 25, 4, 82, false},
      {4, true, 25, 4, 62, true},    // three to a row: 63 div 3 = 21
      {4, true, 25, 4, 61, false},
      {7, true, 25, 2, 137, true},   // six to a row: 138 div 6 = 23 > 22
      {7, true, 25, 2, 136, false},
      {1, false, 50, 4, 45, true},   // the 46th entry on a 50-row screen
      {1, false, 50, 4, 44, false},
      {2, false, 25, 5, 39, true},   // 40 div 2 = 20 > 19
      {2, false, 25, 5, 38, false},
  };
  for (const StopCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.columns) + " columns, counter " + std::to_string(c.counterBefore));
    ListerBench b(80, c.rows);
    b.lister.settings.pageStops = true;
    b.lister.settings.columns = static_cast<std::uint8_t>(c.columns);
    b.lister.settings.showAttributes = c.attributes;
    b.lister.state.pageReserve = c.reserve;
    b.lister.state.entryCounter = c.counterBefore;
    b.lister.table.entryCount = 1000;
    b.con.QueueKey(' ');
    PageStep(b.Laid(), 500);
    EXPECT_EQ(Count(b.Text(), kPrompt), c.stops ? 1u : 0u);
    EXPECT_EQ(b.lister.state.entryCounter, c.stops ? 0u : c.counterBefore + 1);
    EXPECT_EQ(b.con.KeysLeft(), c.stops ? 0u : 1u);
  }
}

TEST(PageStep, ReserveAfterAStopLeavesRoomForTheSummary) {
  // 4 columns on 25 rows: R = 20, so a screenful is 80 entries.
  struct ReserveCase {
    std::int32_t entryCount, index;
    std::int16_t reserve;
  };
  const ReserveCase cases[] = {{200, 83, 2}, {164, 83, 2}, {163, 83, 5}, {84, 83, 5}};
  for (const ReserveCase& c : cases) {
    ListerBench b;
    b.lister.settings.pageStops = true;
    b.lister.state.entryCounter = 83;
    b.lister.table.entryCount = c.entryCount;
    b.con.QueueKey('x');
    PageStep(b.Laid(), c.index);
    EXPECT_EQ(b.lister.state.pageReserve, c.reserve) << c.entryCount;
  }
}

TEST(PageStop, EightyFourEntriesInFourColumnsStopOnceAtTheEnd) {
  for (int n : {83, 84}) {
    ListerBench b;
    AddFiles(b, n);
    b.lister.settings.pageStops = true;
    b.con.QueueKey('\r');
    RenderListing(b.Laid());
    const std::string& t = b.Text();
    if (n == 83) {
      EXPECT_EQ(Count(t, kPrompt), 0u);
      continue;
    }
    EXPECT_EQ(Count(t, kPrompt), 1u);
    EXPECT_EQ(t.substr(t.size() - kPrompt.size() - 7), "\r\n   " + kPrompt + "\r\n");
    EXPECT_EQ(b.con.KeysLeft(), 0u);
    EXPECT_EQ(b.lister.state.pageReserve, 5);
  }
}

TEST(PageStop, PromptIndentAndColours) {
  for (bool attributes : {false, true}) {
    ListerBench b;
    AddFiles(b, 90);
    b.lister.settings.pageStops = true;
    b.lister.settings.showAttributes = attributes;
    b.con.QueueKey('y');
    RenderListing(b.Laid());
    const std::string& t = b.Text();
    const std::size_t at = t.find(kPrompt);
    ASSERT_NE(at, std::string::npos);
    // Three blanks before the prompt, three more under /T in 4 columns.
    const std::string indent = attributes ? "      " : "   ";
    EXPECT_EQ(t.substr(at - indent.size() - 2, indent.size() + 2), "\r\n" + indent);
    EXPECT_EQ(LinesBeforePrompt(t), 21u);
    EXPECT_EQ(b.AttrOf(kPrompt), 0x70);
    EXPECT_EQ(b.AttrAt(at - 1) & 0x70, 0);
    EXPECT_EQ(b.AttrAt(at + kPrompt.size()), 7);  // the line end after the key
  }
}

TEST(PageStop, FiftyRowScreenInOneColumn) {
  ListerBench b(80, 50);
  AddFiles(b, 60);
  b.lister.settings.pageStops = true;
  b.lister.settings.columns = 1;
  b.con.QueueKey(' ');
  RenderListing(b.Laid());
  EXPECT_EQ(LinesBeforePrompt(b.Text()), 46u);
  EXPECT_EQ(Count(b.Text(), kPrompt), 1u);
}

TEST(PageStop, EscEndsTheRunAtOnce) {
  ListerBench b;
  AddFiles(b, 200);
  b.lister.settings.pageStops = true;
  b.con.QueueKey(27);
  try {
    RenderListing(b.Laid());
    FAIL() << "Esc did not end the run";
  } catch (const ProgramExit& e) {
    EXPECT_EQ(e.code, 0);
  }
  const std::string& t = b.Text();
  EXPECT_EQ(t.substr(t.size() - kPrompt.size() - 2), kPrompt + "\r\n");
  EXPECT_EQ(t.find("f84 "), std::string::npos);  // nothing after the stop
  EXPECT_NE(t.find("f83 "), std::string::npos);
}

TEST(PageStop, AnExtendedKeyAnswersTwoPrompts) {
  // 84 entries fill the first page, 92 more the second (reserve 2).
  ListerBench b;
  AddFiles(b, 176);
  b.lister.settings.pageStops = true;
  b.con.QueueExtended(0x48);  // Up: 0, then its scan code
  RenderListing(b.Laid());
  EXPECT_EQ(Count(b.Text(), kPrompt), 2u);
  EXPECT_EQ(b.con.KeysLeft(), 0u);

  // A third stop with no key left is a Ctrl-Break.
  ListerBench c;
  AddFiles(c, 176 + 92);
  c.lister.settings.pageStops = true;
  c.con.QueueExtended(0x48);
  try {
    RenderListing(c.Laid());
    FAIL() << "the third prompt passed without a key";
  } catch (const ProgramExit& e) {
    EXPECT_EQ(e.code, 255);
  }
  EXPECT_EQ(Count(c.Text(), kPrompt), 3u);
}

TEST(PageStop, NoStopsWhenTurnedOff) {
  for (int columns = 1; columns <= 9; ++columns) {
    ListerBench b(132, 25);
    AddFiles(b, 300);
    b.lister.settings.columns = static_cast<std::uint8_t>(columns);
    RenderListing(b.Laid());
    EXPECT_EQ(Count(b.Text(), "Press any key"), 0u);
    EXPECT_EQ(Count(b.Text(), "\r\n"), static_cast<std::size_t>(300 / columns)) << columns;
    EXPECT_EQ(b.lister.state.entryCounter, 300u);
  }
}

TEST(PageStop, LineListsStopAfterAScreenOfLines) {
  // In the bare and full-path lists every entry is a line, whatever the
  // column count, so a page holds 21 lines below the header.
  for (bool attributes : {false, true}) {
    ListerBench b;
    AddFiles(b, 30);
    b.lister.settings.pageStops = true;
    b.lister.settings.fullPaths = true;
    b.lister.settings.showAttributes = attributes;
    b.con.QueueKey(' ');
    RenderListing(b.Laid());
    const std::string& t = b.Text();
    EXPECT_EQ(LinesBeforePrompt(t), 21u);
    EXPECT_EQ(Count(t, "\r\n   " + kPrompt), 1u);
    EXPECT_EQ(b.lister.state.pageReserve, 5);
  }
}

TEST(PageStop, RedirectedPromptStillWaitsForAKey) {
  ListerBench b;
  AddFiles(b, 90);
  b.lister.settings.pageStops = true;
  b.con.UseStandardOutput();
  b.con.QueueKey('k');
  RenderListing(b.Laid());
  EXPECT_EQ(Count(b.con.StandardOutput(), kPrompt), 1u);
  EXPECT_EQ(b.con.KeysLeft(), 0u);
}

}  // namespace
