// The console's screen rules, on the in-memory console: cells, cursor,
// wrap, scroll, control characters, attributes, standard output, keys and
// Ctrl-Break, screen cells and full-screen use.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/dos.h"
#include "platform/memory_console.h"

namespace {

// Runs `body` and returns the exit code it ends with, or -1 when it returns.
template <typename F>
int ExitCodeOf(F&& body) {
  try {
    body();
  } catch (const ProgramExit& e) {
    return e.code;
  }
  return -1;
}

TEST(ConsoleScreen, WritesCharactersInTheCurrentAttributeAndAdvances) {
  MemoryConsole con(20, 5);
  con.SetAttribute(0x1E);
  con.Write("ab");
  con.SetAttribute(0x4F);
  con.Write("c");
  EXPECT_EQ(con.RowText(1), "abc                 ");
  EXPECT_EQ(con.CellAttr(1, 1), 0x1E);
  EXPECT_EQ(con.CellAttr(2, 1), 0x1E);
  EXPECT_EQ(con.CellAttr(3, 1), 0x4F);
  EXPECT_EQ(con.CellAttr(4, 1), 7);
  EXPECT_EQ(con.CursorX(), 4);
  EXPECT_EQ(con.CursorY(), 1);
  EXPECT_EQ(con.Transcript(), "abc");
  EXPECT_EQ(con.TranscriptAttributes(), (std::vector<std::uint8_t>{0x1E, 0x1E, 0x4F}));
}

TEST(ConsoleScreen, LastColumnMovesTheCursorToTheNextRowAtOnce) {
  MemoryConsole con(10, 5);
  con.Write("0123456789");
  EXPECT_EQ(con.CursorX(), 1);
  EXPECT_EQ(con.CursorY(), 2);
  // A line end right after a full row therefore leaves an empty row.
  con.WriteLine();
  con.Write("x");
  EXPECT_EQ(con.RowText(1), "0123456789");
  EXPECT_EQ(con.RowText(2), "          ");
  EXPECT_EQ(con.RowText(3), "x         ");
  // A long text flows on over the rows.
  MemoryConsole flow(4, 3);
  flow.Write("abcdefghij");
  EXPECT_EQ(flow.RowText(1), "abcd");
  EXPECT_EQ(flow.RowText(2), "efgh");
  EXPECT_EQ(flow.RowText(3), "ij  ");
  EXPECT_EQ(flow.CursorX(), 3);
  EXPECT_EQ(flow.CursorY(), 3);
}

TEST(ConsoleScreen, HostTextTakesTheCellsATerminalGivesIt) {
  MemoryConsole con(6, 4);
  con.SetAttribute(0x1E);
  con.WriteHostText("caf\u00e9");  // é is a code page byte: one cell holding it
  EXPECT_EQ(con.RowText(1), "caf\x82  ");
  EXPECT_EQ(con.CursorX(), 5);
  con.WriteHostText("\u4e2d");  // wide: two cells, the last column included, then the next row
  EXPECT_EQ(con.RowText(1), "caf\x82??");
  EXPECT_EQ(con.CellAttr(6, 1), 0x1E);
  EXPECT_EQ(con.CursorX(), 1);
  EXPECT_EQ(con.CursorY(), 2);
  // A wide character never starts in the last column: a blank fills it.
  con.WriteHostText("abcde\u6587");
  EXPECT_EQ(con.RowText(2), "abcde ");
  EXPECT_EQ(con.RowText(3), "??    ");
  EXPECT_EQ(con.CursorX(), 3);
  // A combining mark takes no cell; controls and invalid bytes are '?'.
  con.WriteHostText("e\u0301\x1b[2J\xff");
  EXPECT_EQ(con.RowText(3), "??e?[2");
  EXPECT_EQ(con.RowText(4), "J?    ");
  EXPECT_EQ(con.Transcript(), "caf\x82??abcde??e?[2J?");  // (the blank filler is the screen's own)
  // Standard output gets what the screen would hold.
  con.UseStandardOutput();
  con.WriteHostText("\u00c5 \u20ac\n");
  EXPECT_EQ(con.StandardOutput(), "\x8f ??");
}

TEST(ConsoleScreen, ScrollsBelowTheLastRowWithANewRowInTheCurrentAttribute) {
  MemoryConsole con(6, 3);
  con.WriteLine("one");
  con.WriteLine("two");
  con.Write("three");
  con.SetAttribute(0x20);
  con.WriteLine();  // the line feed on the last row scrolls
  EXPECT_EQ(con.RowText(1), "two   ");
  EXPECT_EQ(con.RowText(2), "three ");
  EXPECT_EQ(con.RowText(3), "      ");
  for (int x = 1; x <= 6; ++x) EXPECT_EQ(con.CellAttr(x, 3), 0x20) << x;
  EXPECT_EQ(con.CellAttr(1, 2), 7);
  EXPECT_EQ(con.CursorX(), 1);
  EXPECT_EQ(con.CursorY(), 3);
  // Wrapping out of the bottom-right cell scrolls too.
  con.SetAttribute(0x30);
  con.Write("abcdef");
  EXPECT_EQ(con.RowText(1), "three ");
  EXPECT_EQ(con.RowText(2), "abcdef");
  EXPECT_EQ(con.CellAttr(1, 3), 0x30);
  EXPECT_EQ(con.CursorY(), 3);
  EXPECT_EQ(con.CursorX(), 1);
}

struct ControlCase {
  const char* name;
  std::string text;  // written after the cursor stands at (4, 2)
  int x, y;          // cursor afterwards
  std::string row2;  // row 2 afterwards
  std::size_t tones;
};

class ConsoleControl : public ::testing::TestWithParam<ControlCase> {};

TEST_P(ConsoleControl, MovesTheCursorAsDosDoes) {
  const ControlCase& c = GetParam();
  MemoryConsole con(8, 3);
  con.Write("\r\nabc");
  ASSERT_EQ(con.CursorX(), 4);
  ASSERT_EQ(con.CursorY(), 2);
  con.Write(c.text);
  EXPECT_EQ(con.CursorX(), c.x);
  EXPECT_EQ(con.CursorY(), c.y);
  EXPECT_EQ(con.RowText(2), c.row2);
  EXPECT_EQ(con.Tones().size(), c.tones);
}

INSTANTIATE_TEST_SUITE_P(
    Characters, ConsoleControl,
    ::testing::Values(
        ControlCase{"CarriageReturn", "\r", 1, 2, "abc     ", 0},
        ControlCase{"LineFeedKeepsColumn", "\n", 4, 3, "abc     ", 0},
        ControlCase{"BackspaceMovesOnlyTheCursor", "\b", 3, 2, "abc     ", 0},
        ControlCase{"BackspaceStopsAtColumnOne", "\b\b\b\b\b", 1, 2, "abc     ", 0},
        ControlCase{"BackspaceThenOverwrite", "\bX", 4, 2, "abX     ", 0},
        ControlCase{"BellBeepsAndLeavesTheScreen", "\a", 4, 2, "abc     ", 1},
        ControlCase{"OtherControlBytesAreCharacters", std::string("\t\x1b\x00\x7f", 4), 8, 2,
                    std::string("abc\t\x1b\x00\x7f ", 8), 0},
        ControlCase{"LineFeedOnLastRowScrolls", "\n\n", 4, 3, "        ", 0}),
    [](const ::testing::TestParamInfo<ControlCase>& p) { return std::string(p.param.name); });

TEST(ConsoleScreen, AttributeOperations) {
  struct Case {
    const char* name;
    std::uint8_t start;
    void (*op)(Console&);
    std::uint8_t expected;
  } cases[] = {
      {"foreground keeps background and blink", 0x9A, [](Console& c) { c.SetForeground(0x03); }, 0x93},
      {"foreground uses the low nibble only", 0x10, [](Console& c) { c.SetForeground(0xFE); }, 0x1E},
      {"background sets bits 4-6, keeps blink", 0x8F, [](Console& c) { c.SetBackground(0x02); }, 0xAF},
      {"background uses its low 3 bits", 0x07, [](Console& c) { c.SetBackground(0x0D); }, 0x57},
      {"highlight sets bit 3", 0x41, [](Console& c) { c.Highlight(); }, 0x49},
      {"highlight twice is the same", 0x4F, [](Console& c) { c.Highlight(); c.Highlight(); }, 0x4F},
      {"restore normal", 0xCE, [](Console& c) { c.RestoreNormal(); }, 0x07},
  };
  for (const Case& c : cases) {
    MemoryConsole con;
    con.SetAttribute(c.start);
    c.op(con);
    EXPECT_EQ(con.CurrentAttribute(), c.expected) << c.name;
    EXPECT_EQ(con.NormalAttribute(), 7) << c.name;
  }
}

TEST(ConsoleScreen, MoveCursorInsideTheWindowOnly) {
  MemoryConsole con(10, 4);
  con.MoveCursor(10, 4);
  EXPECT_EQ(con.CursorX(), 10);
  EXPECT_EQ(con.CursorY(), 4);
  const int outside[][2] = {{0, 1}, {11, 1}, {1, 0}, {1, 5}, {-3, -3}};
  for (const auto& p : outside) {
    con.MoveCursor(p[0], p[1]);
    EXPECT_EQ(con.CursorX(), 10) << p[0] << "," << p[1];
    EXPECT_EQ(con.CursorY(), 4) << p[0] << "," << p[1];
  }
  con.MoveCursor(3, 2);
  con.Write("Z");
  EXPECT_EQ(con.CellChar(3, 2), 'Z');
}

TEST(ConsoleScreen, ClearScreenAndVideoMode) {
  MemoryConsole con(5, 2);
  con.Write("hello!!");
  con.SetAttribute(0x1F);
  con.ClearScreen();
  for (int y = 1; y <= 2; ++y)
    for (int x = 1; x <= 5; ++x) {
      EXPECT_EQ(con.CellChar(x, y), ' ');
      EXPECT_EQ(con.CellAttr(x, y), 0x1F);
    }
  EXPECT_EQ(con.CursorX(), 1);
  EXPECT_EQ(con.CursorY(), 1);

  EXPECT_EQ(con.VideoMode(), 3);
  con.Write("xy");
  con.SetVideoMode(7);
  EXPECT_EQ(con.VideoMode(), 7);
  EXPECT_EQ(con.RowText(1), "     ");
  EXPECT_EQ(con.CellAttr(1, 1), 7);  // a mode switch clears to grey on black
  EXPECT_EQ(con.CurrentAttribute(), 0x1F);
  EXPECT_EQ(con.CursorX(), 1);
}

TEST(ConsoleScreen, SizeIsWhatTheBiosReportsAndCapped) {
  MemoryConsole small(40, 12);
  EXPECT_EQ(small.Columns(), 40);
  EXPECT_EQ(small.RowsMinus1(), 11);
  MemoryConsole huge(300, 400);
  EXPECT_EQ(huge.Columns(), 255);
  EXPECT_EQ(huge.RowsMinus1(), 254);
}

TEST(ConsoleScreen, StandardOutputTakesTextWithoutTouchingTheScreen) {
  MemoryConsole con(10, 3);
  con.Write("ab");
  con.UseStandardOutput();
  EXPECT_TRUE(con.UsingStandardOutput());
  con.SetAttribute(0x4E);
  con.WriteLine("0123456789xyz");
  con.Write(std::string("\a\b\x01", 3));
  con.MoveCursor(9, 3);
  con.Write("q");
  EXPECT_EQ(con.StandardOutput(), std::string("0123456789xyz\r\n\a\b\x01q", 19));
  EXPECT_EQ(con.RowText(1), "ab        ");
  EXPECT_EQ(con.RowText(2), "          ");
  EXPECT_EQ(con.RowText(3), "          ");
  EXPECT_TRUE(con.Tones().empty());
  EXPECT_EQ(con.CursorX(), 9);  // the move is kept, but nothing shows it
  EXPECT_EQ(con.Transcript(), "ab" + con.StandardOutput());
  EXPECT_EQ(con.TranscriptAttributes().back(), 0x4E);
}

// The screen rows output took beyond one per line: what page stops count.
TEST(ConsoleScreen, WrappedRowsCountEveryRowALineRunsOnto) {
  struct Case {
    int columns;
    std::vector<std::string> writes;
    std::uint64_t wrapped;
  };
  const std::vector<Case> cases = {
      {4, {"abcd"}, 0},                     // exactly a row: no wrap yet
      {4, {"abcde"}, 1},
      {4, {"abcd", "e"}, 1},                // the wrap waits for the next write
      {4, {"abcd\r\nefgh\r\n"}, 0},
      {4, {"abcdefgh"}, 1},
      {4, {"abcdefghi"}, 2},
      {4, {"abc\bde"}, 0},                  // a backspace gives a column back
      {4, {"\b\babcd"}, 0},                 // but never before the line start
      {4, {"ab\rabcde"}, 1},
      {4, {"ab\a\ncd", "e"}, 1},            // 7 and 10 take no column
      {4, {std::string("\x01\x02\x03\x09\x0b\x0c\x0e\x1f\x00", 9)}, 2},  // glyphs do
      {4, {"\xB3\xC4\xFF\x80\xB3\xC4\xFF\x80\xB3"}, 2},
      {4, {"abcdefg\rhijklmno"}, 2},        // controls inside an 8-byte stretch
      {1, {"abc"}, 2},
      {80, {std::string(1000, 'x')}, 12},
      {80, {std::string(160, 'x'), "\r\n", std::string(81, 'x')}, 2},
  };
  for (const Case& c : cases) {
    for (const bool toStdout : {false, true}) {
      MemoryConsole con(c.columns, 5);
      if (toStdout) con.UseStandardOutput();
      std::string shown;
      for (const std::string& w : c.writes) {
        con.Write(w);
        shown += w;
      }
      EXPECT_EQ(con.WrappedRows(), c.wrapped) << c.columns << " columns: " << shown;
    }
  }
}

// The same count against a character-by-character walk, over text of
// columns and controls cut into writes anywhere.
TEST(ConsoleScreen, WrappedRowsAgreeWithACharacterWalk) {
  const std::string alphabet("aaaaaaaa\r\n\a\b\x01\xB3", 14);
  std::uint32_t seed = 12345;
  auto next = [&seed](std::uint32_t bound) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % bound;
  };
  for (int round = 0; round < 400; ++round) {
    const int columns = 1 + static_cast<int>(next(12));
    MemoryConsole con(columns, 3);
    con.UseStandardOutput();
    int column = 0;
    std::uint64_t expected = 0;
    std::string all;
    for (int piece = static_cast<int>(next(6)); piece >= 0; --piece) {
      std::string text;
      for (std::uint32_t n = next(40); n > 0; --n) text += alphabet[next(14)];
      con.Write(text);
      all += text;
      for (const char ch : text) {
        if (ch == '\r') {
          column = 0;
        } else if (ch == '\b') {
          if (column > 0) --column;
        } else if (ch != '\n' && ch != '\a') {
          if (column >= columns) {
            ++expected;
            column = 0;
          }
          ++column;
        }
      }
    }
    ASSERT_EQ(con.WrappedRows(), expected) << columns << " columns, round " << round;
  }
}

// A run that will not ask again stops the count; the text itself goes on
// to the screen or standard output as before.
TEST(ConsoleScreen, WrappedRowsStayOnceCountingStops) {
  for (const bool toStdout : {false, true}) {
    MemoryConsole stopped(4, 5), counting(4, 5);
    for (MemoryConsole* con : {&stopped, &counting}) {
      if (toStdout) con->UseStandardOutput();
      con->Write("abcdefghi");
      ASSERT_EQ(con->WrappedRows(), 2u);
      if (con == &stopped) con->StopCountingWrappedRows();
      con->Write("\r\nabcdefghi");
      con->WriteHostText("\xC3\xA9t\xC3\xA9 long name");
    }
    EXPECT_EQ(stopped.WrappedRows(), 2u);
    EXPECT_EQ(counting.WrappedRows(), 7u);
    EXPECT_EQ(stopped.StandardOutput(), counting.StandardOutput());
    EXPECT_EQ(stopped.Transcript(), counting.Transcript());
    for (int row = 1; row <= 5; ++row) EXPECT_EQ(stopped.RowText(row), counting.RowText(row)) << row;
  }
}

TEST(ConsoleKeys, ExtendedKeysGiveZeroThenTheScanCode) {
  MemoryConsole con;
  con.QueueKeys(std::string("a\0H", 3));
  con.QueueExtended(81);
  con.QueueKey(27);
  EXPECT_EQ(con.GetKey(), 'a');
  EXPECT_EQ(con.GetKey(), 0);
  EXPECT_TRUE(con.KeyWaiting());  // the scan code is buffered
  EXPECT_EQ(con.GetKey(), 72);
  EXPECT_EQ(con.GetKey(), 0);
  EXPECT_EQ(con.GetKey(), 81);
  EXPECT_EQ(con.GetKey(), 27);
  EXPECT_EQ(con.KeysLeft(), 0u);
}

TEST(ConsoleKeys, ScriptedKeysWaitForTheReadTypeAheadIsSeenAndFlushed) {
  MemoryConsole con;
  con.QueueTypeAhead("xy");
  con.QueueKeys("Y");
  EXPECT_TRUE(con.KeyWaiting());
  while (con.KeyWaiting()) con.GetKey();  // a flush drops what was typed ahead
  EXPECT_EQ(con.KeysLeft(), 1u);
  EXPECT_FALSE(con.KeyWaiting());
  EXPECT_EQ(con.GetKey(), 'Y');
}

TEST(ConsoleKeys, CtrlBreakWritesCaretCAndEndsWith255) {
  struct Case {
    const char* name;
    void (*script)(MemoryConsole&);
    std::string keysRead;  // keys GetKey returns before the break
  } cases[] = {
      {"empty queue", [](MemoryConsole&) {}, ""},
      {"keys run out", [](MemoryConsole& c) { c.QueueKeys("ab"); }, "ab"},
      {"Ctrl-C character", [](MemoryConsole& c) { c.QueueKeys("a\x03z"); }, "a"},
  };
  for (const Case& c : cases) {
    MemoryConsole con(20, 4);
    con.Write("x");
    c.script(con);
    std::string got;
    int code = ExitCodeOf([&] {
      for (;;) got += static_cast<char>(con.GetKey());
    });
    EXPECT_EQ(code, 255) << c.name;
    EXPECT_EQ(got, c.keysRead) << c.name;
    EXPECT_EQ(con.Transcript(), "x^C\r\n") << c.name;
    EXPECT_EQ(con.RowText(1), "x^C                 ") << c.name;
    EXPECT_EQ(con.CursorY(), 2) << c.name;
  }
}

TEST(ConsoleKeys, CtrlBreakInFullScreenLandsOnTheUsersScreen) {
  MemoryConsole con(10, 3);
  con.Write("dir");
  con.BeginFullScreen();
  con.ClearScreen();
  con.PutCell(1, 1, 'E', 0x1F);
  EXPECT_EQ(ExitCodeOf([&] { con.GetKey(); }), 255);
  EXPECT_FALSE(con.InFullScreen());
  EXPECT_EQ(con.RowText(1), "dir^C     ");
  EXPECT_EQ(con.CursorY(), 2);
}

TEST(ConsoleKeys, ScanCodeThreeIsAKeyNotABreak) {
  MemoryConsole con;
  con.QueueExtended(3);  // Ctrl+2 gives 0, 3
  EXPECT_EQ(con.GetKey(), 0);
  EXPECT_EQ(con.GetKey(), 3);
}

TEST(ConsoleKeys, BreakEmptiesTheKeyBufferAndGoesToStandardOutputUnderIt) {
  MemoryConsole con;
  con.UseStandardOutput();
  con.QueueKeys("\x03");
  con.QueueTypeAhead("abc");
  EXPECT_EQ(ExitCodeOf([&] { con.GetKey(); }), 255);
  EXPECT_EQ(con.StandardOutput(), "^C\r\n");
  EXPECT_FALSE(con.KeyWaiting());
}

TEST(ConsoleCells, PutCellLeavesCursorAndAttributeAndRunsOnToTheScreenEnd) {
  MemoryConsole con(4, 3);
  con.MoveCursor(2, 2);
  con.PutCell(3, 1, 'A', 0x1F);
  con.PutCell(5, 1, 'B', 0x2E);   // past the right edge: row 2, column 1
  con.PutCell(4, 3, 'C', 0x4F);   // the last cell
  con.PutCell(5, 3, 'D', 0x4F);   // past the end: dropped
  con.PutCell(1, 4, 'E', 0x4F);   // below the screen: dropped
  con.PutCell(0, 1, 'F', 0x4F);   // left of it: dropped
  EXPECT_EQ(con.RowText(1), "  A ");
  EXPECT_EQ(con.RowText(2), "B   ");
  EXPECT_EQ(con.RowText(3), "   C");
  EXPECT_EQ(con.CellAttr(3, 1), 0x1F);
  EXPECT_EQ(con.CellChar(5, 1), 'B');  // read the same way
  EXPECT_EQ(con.CellAttr(1, 2), 0x2E);
  EXPECT_EQ(con.CellChar(1, 4), 0);
  EXPECT_EQ(con.CursorX(), 2);
  EXPECT_EQ(con.CursorY(), 2);
  EXPECT_EQ(con.CurrentAttribute(), 7);
  EXPECT_TRUE(con.Transcript().empty());
}

TEST(ConsoleCells, FullScreenGivesTheEarlierScreenBackAtItsEnd) {
  MemoryConsole con(6, 3);
  con.Write("before");
  con.Write("ab");
  con.BeginFullScreen();
  EXPECT_TRUE(con.InFullScreen());
  EXPECT_EQ(con.CellChar(1, 1), 'b');  // the screen is still there to be saved
  con.ClearScreen();
  con.PutCell(1, 1, 'Q', 0x4E);
  con.MoveCursor(5, 3);
  con.EndFullScreen();
  EXPECT_FALSE(con.InFullScreen());
  EXPECT_EQ(con.RowText(1), "before");
  EXPECT_EQ(con.RowText(2), "ab    ");
  EXPECT_EQ(con.CursorX(), 3);
  EXPECT_EQ(con.CursorY(), 2);
  con.Write("!");  // a message after it lands where the user's screen was
  EXPECT_EQ(con.RowText(2), "ab!   ");
  con.EndFullScreen();  // nothing when not in full-screen use
  EXPECT_EQ(con.RowText(2), "ab!   ");
}

TEST(ConsoleMisc, TonesPausesAndCursorShapeAreRecorded) {
  MemoryConsole con;
  con.Tone(500);
  con.Pause(10);
  con.ToneOff();
  con.Write("\a");
  con.SetCursorShape(5, 8);
  EXPECT_EQ(con.Tones(), (std::vector<int>{500, MemoryConsole::kBellHertz}));
  EXPECT_EQ(con.PausedMilliseconds(), 10);
  EXPECT_EQ(con.CursorStart(), 5);
  EXPECT_EQ(con.CursorEnd(), 8);
  EXPECT_EQ(con.CursorX(), 1);  // the bell takes no cell
}

}  // namespace
