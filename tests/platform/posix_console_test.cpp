// The host console over files and pipes: plain text without a terminal,
// the terminal stream's DOS wrap, colours and full-screen drawing, keys
// from a byte stream and the end of input as Ctrl-Break.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "platform/dos.h"
#include "platform/posix_console.h"

namespace {

// A file in memory that a console writes into.
class Capture {
 public:
  Capture() : fd_(memfd_create("console-capture", MFD_CLOEXEC)) {}
  ~Capture() { close(fd_); }
  int fd() const { return fd_; }
  std::string Text() const {
    std::string s;
    char buf[4096];
    off_t at = 0;
    for (ssize_t n; (n = pread(fd_, buf, sizeof buf, at)) > 0; at += n)
      s.append(buf, static_cast<std::size_t>(n));
    return s;
  }

 private:
  int fd_;
};

// Keys as a closed pipe holding the given bytes.
int KeyPipe(const std::string& bytes) {
  int p[2];
  if (pipe(p) != 0) return -1;
  EXPECT_EQ(write(p[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  close(p[1]);
  return p[0];
}

PosixConsoleSetup Plain(const Capture& out, int keyFd = -1) {
  PosixConsoleSetup s;
  s.screenFd = s.stdoutFd = out.fd();
  s.keyFd = keyFd;
  s.terminal = false;
  s.columns = 10;
  s.rows = 4;
  return s;
}

PosixConsoleSetup Terminal(const Capture& screen, const Capture& out, int keyFd = -1) {
  PosixConsoleSetup s;
  s.screenFd = screen.fd();
  s.stdoutFd = out.fd();
  s.keyFd = keyFd;
  s.terminal = true;
  s.columns = 10;
  s.rows = 4;
  return s;
}

template <typename F>
int ExitCodeOf(F&& body) {
  try {
    body();
  } catch (const ProgramExit& e) {
    return e.code;
  }
  return -1;
}

TEST(PosixConsolePlain, TextGoesOutAsGlyphsWithUnixLineEndsAndNothingElse) {
  Capture out;
  {
    PosixConsole con(Plain(out));
    EXPECT_FALSE(con.OnTerminal());
    con.SetAttribute(0x1E);
    con.WriteLine("abcdefghijKL");  // longer than a row: no line break is added
    con.MoveCursor(5, 2);           // cursor moves do not show
    con.Write(std::string("\x01\x1b[2J\x7f\xb0", 7));
    con.Write("x\ry\r\r\nz\a\b");
    con.ClearScreen();
    con.PutCell(1, 1, '#', 0x4F);
    con.Tone(440);
  }
  EXPECT_EQ(out.Text(), "abcdefghijKL\n" + Cp437ToUtf8(std::string("\x01\x1b", 2)) + "[2J" +
                            Cp437ToUtf8("\x7f\xb0") + "x\ry\r\nz\a\b");
}

TEST(PosixConsolePlain, LongWritesGiveWhatByteByByteWritesGive) {
  // Every byte at every place of two 8-byte words inside printable text:
  // written whole to standard output, and one cell at a time to the screen.
  std::string text;
  for (int byte = 0; byte < 256; ++byte) {
    for (std::size_t at = 0; at < 16; ++at) {
      std::string piece = "ABCDEFGHIJKLMNOPQRSTUVWX";
      piece[at + 3] = static_cast<char>(byte);
      text += piece;
    }
  }
  Capture whole, cells;
  {
    PosixConsole con(Plain(whole));
    con.UseStandardOutput();
    con.Write(text);
  }
  {
    PosixConsole con(Plain(cells));
    for (char c : text) con.Write(std::string_view(&c, 1));
  }
  EXPECT_EQ(whole.Text(), cells.Text());
  EXPECT_GT(whole.Text().size(), text.size());  // the glyphs above 127 take more than a byte
}

TEST(PosixConsolePlain, ShortWritesGiveWhatByteByByteWritesGive) {
  // Writes of 1 to 20 bytes with one other byte at every place, the line
  // ends among them, each written whole and one byte at a time.
  std::vector<std::string> writes;
  for (std::size_t length = 1; length <= 20; ++length) {
    for (std::size_t at = 0; at < length; ++at) {
      for (const char odd : {'\x01', '\r', '\n', '\a', '\b', '\x1f', '\x7f', '\x80', '\xb3', '\xff', ' '}) {
        std::string piece(length, 'a');
        for (std::size_t k = 0; k < length; ++k) piece[k] = static_cast<char>('a' + k);
        piece[at] = odd;
        writes.push_back(piece);
      }
    }
  }
  Capture whole, bytes;
  {
    PosixConsole con(Plain(whole));
    con.UseStandardOutput();
    for (const std::string& w : writes) con.Write(w);
  }
  {
    PosixConsole con(Plain(bytes));
    con.UseStandardOutput();
    for (const std::string& w : writes)
      for (char c : w) con.Write(std::string_view(&c, 1));
  }
  EXPECT_EQ(whole.Text(), bytes.Text());
  EXPECT_NE(whole.Text().find("\rb"), std::string::npos);  // a 13 not before a 10 stays
}

// Without a code set given, the locale the environment names decides, when
// the first glyph outside ASCII is written (not when the console starts).
TEST(PosixConsolePlain, CodeSetComesFromTheLocaleAtTheFirstGlyph) {
  const char* const before = std::getenv("LC_ALL");
  const std::string saved = before ? before : "";
  struct Case {
    const char* atStart;
    const char* atFirstGlyph;
    bool glyphs;
  };
  for (const Case& c : {Case{"C", "C.UTF-8", true}, Case{"C.UTF-8", "C", false}, Case{"C", "xx_YY.utf8", true}}) {
    setenv("LC_ALL", c.atStart, 1);
    Capture out;
    {
      PosixConsoleSetup setup = Plain(out);
      setup.asciiOnly.reset();
      PosixConsole con(setup);
      con.UseStandardOutput();
      con.Write("plain ASCII\r\n");
      setenv("LC_ALL", c.atFirstGlyph, 1);
      con.Write("\xB3");
      setenv("LC_ALL", c.atStart, 1);  // decided already
      con.Write("\xC4");
    }
    const std::string expected = c.glyphs ? Cp437ToUtf8("\xB3\xC4")
                                          : std::string(Cp437Ascii(0xB3)) + std::string(Cp437Ascii(0xC4));
    EXPECT_EQ(out.Text(), "plain ASCII\n" + expected) << c.atStart << " then " << c.atFirstGlyph;
  }
  if (before)
    setenv("LC_ALL", saved.c_str(), 1);
  else
    unsetenv("LC_ALL");
}

TEST(PosixConsolePlain, StandardOutputSwitchKeepsTheOrderAndAHeldReturn) {
  Capture out;
  {
    PosixConsole con(Plain(out));
    con.Write("one\r");
    con.UseStandardOutput();
    con.Write("\ntwo\r");  // the 13 at the very end is written when the console closes
  }
  EXPECT_EQ(out.Text(), "one\ntwo\r");
}

// Text whose line ends are a 10 alone, written with WriteLines, gives what
// the same text with 13 10 gives through Write: printable lines, glyphs, a
// 13 of the text before a line end or held back from the write before,
// controls, text of every length around the copy's groups of 16 and 64,
// and text longer than the output's buffer; printable lines also when the
// writer says they are. Where rows are counted, the count is the same too.
TEST(PosixConsolePlain, LinesEndingInALineFeedGiveWhatDosLineEndsGive) {
  const auto dos = [](std::string_view text) {
    std::string out;
    for (const char c : text) {
      if (c == '\n') out += '\r';
      out += c;
    }
    return out;
  };
  std::string longLines;
  for (int i = 0; i < 30000; ++i) longLines += "file" + std::to_string(i) + "  txt     1280\n";
  struct Case {
    std::string before;  // written with Write first
    std::string lines;
  };
  std::vector<Case> cases = {
      {"", "FILE1    TXT     1280   4-Mar-21\nFILE2    TXT     2560   4-Mar-21\n"},
      {"", std::string("NAME\xB3" "EXT\n\x82t\x8E\n", 12)},
      {"", "a\r\nb\rc\n"},
      {"x\r", "next\n"},
      {"x\r", "\nafter a held return"},
      {"", std::string("\x01\x1b[2J\x7f\n", 8)},
      {"", longLines},
  };
  for (std::size_t length = 1; length <= 70; ++length) {
    std::string text(length, 'q');
    text[length / 2] = '\n';
    cases.push_back({"", text});
    text[length - 1] = length % 2 == 0 ? '\xB3' : '\x7f';
    cases.push_back({"", text});
  }
  for (const bool counted : {false, true}) {
    for (const Case& c : cases) {
      const bool printable = std::ranges::all_of(c.lines, [](char b) { return b == '\n' || (b >= 32 && b < 127); });
      Capture viaWrite, viaLines;
      std::uint64_t rowsViaWrite = 0, rowsViaLines = 0;
      {
        PosixConsole con(Plain(viaWrite));
        con.UseStandardOutput();
        if (!counted) con.StopCountingWrappedRows();
        con.Write(c.before);
        con.Write(dos(c.lines));
        rowsViaWrite = con.WrappedRows();
      }
      {
        PosixConsole con(Plain(viaLines));
        con.UseStandardOutput();
        if (!counted) con.StopCountingWrappedRows();
        EXPECT_EQ(con.TakesLines(), !counted);
        con.Write(c.before);
        con.WriteLines(c.lines, printable);
        rowsViaLines = con.WrappedRows();
      }
      EXPECT_EQ(viaLines.Text(), viaWrite.Text()) << c.lines.substr(0, 80);
      EXPECT_EQ(rowsViaLines, rowsViaWrite);
    }
  }
}

// Host text and plain text far longer than the output's buffer, between
// held returns: all of it, in order.
TEST(PosixConsolePlain, TextLongerThanTheBufferGoesOutWhole) {
  std::string host;
  for (int i = 0; i < 40000; ++i) host += i % 7 == 0 ? "\xC3\xA9" : "h";
  const std::string glyphs(100000, '\xB3');
  Capture out;
  {
    PosixConsole con(Plain(out));
    con.UseStandardOutput();
    con.Write("one\r");
    con.WriteHostText(host);
    con.Write("\r");
    con.Write(glyphs);
    con.Write("\r\ntwo");
  }
  EXPECT_EQ(out.Text(), "one\r" + host + "\r" + Cp437ToUtf8(glyphs) + "\ntwo");
}

// /dev/full takes nothing: every write fails as on a full disk.
TEST(PosixConsoleWriteFailure, EndsTheProgramWithTheDosCodeOfTheFailure) {
  const int full = open("/dev/full", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(full, 0);
  struct Case {
    const char* what;
    bool terminal;
    std::size_t length;
  } cases[] = {
      {"short text, failing when flushed", false, 10},
      {"several chunks, failing while written", false, 300000},
      {"standard output beside a terminal", true, 300000},
  };
  for (const auto& c : cases) {
    Capture screen;
    PosixConsoleSetup setup = c.terminal ? Terminal(screen, screen) : Plain(screen);
    setup.stdoutFd = full;
    if (!c.terminal) setup.screenFd = full;
    {
      PosixConsole con(setup);
      con.UseStandardOutput();
      EXPECT_EQ(ExitCodeOf([&] {
                  con.Write(std::string(c.length, 'x'));
                  con.Write("y");
                  con.Flush();
                }),
                39)
          << c.what;
      EXPECT_EQ(con.WriteError(), 39) << c.what;
      // Whatever the program writes next ends it the same way.
      EXPECT_EQ(ExitCodeOf([&] { con.WriteLine("after"); }), 39) << c.what;
    }
    // The terminal beside it got none of the text.
    EXPECT_EQ(screen.Text().find_first_of("xy"), std::string::npos) << c.what;
  }
  close(full);
}

TEST(PosixConsoleWriteFailure, OutputThatWorksIsNoFailure) {
  Capture out;
  PosixConsole con(Plain(out));
  con.Write(std::string(300000, 'x'));
  con.Flush();
  EXPECT_EQ(con.WriteError(), 0);
  EXPECT_EQ(out.Text().size(), 300000u);
}

TEST(PosixConsoleKeys, KeysFromAByteStreamThenCtrlBreakAtItsEnd) {
  Capture out;
  PosixConsole con(Plain(out, KeyPipe("a\x1b[A\x1bOP\r\x1b")));
  EXPECT_FALSE(con.KeyWaiting());  // piped keys come only when awaited
  std::string got;
  int code = ExitCodeOf([&] {
    for (;;) got += std::to_string(con.GetKey()) + " ";
  });
  EXPECT_EQ(code, 255);
  EXPECT_EQ(got, "97 0 72 0 59 13 27 ");
  con.Flush();
  EXPECT_EQ(out.Text(), "^C\n");
}

TEST(PosixConsoleKeys, CtrlCFromTheInputBreaksAndDropsWhatFollows) {
  Capture out;
  PosixConsole con(Plain(out, KeyPipe("x\x03yz")));
  con.Write("Wait");
  EXPECT_EQ(con.GetKey(), 'x');
  EXPECT_EQ(ExitCodeOf([&] { con.GetKey(); }), 255);
  con.Flush();
  EXPECT_EQ(out.Text(), "Wait^C\n");
}

TEST(PosixConsoleKeys, EmptyInputIsCtrlBreakAtOnce) {
  Capture out;
  PosixConsole con(Plain(out, KeyPipe("")));
  EXPECT_EQ(ExitCodeOf([&] { con.GetKey(); }), 255);
}

// Positions of the bytes below 0x20 in a terminal stream, other than the
// Esc of a sequence and the 13, 10 and 7 the console means to send.
std::string StrayControls(const std::string& s) {
  std::string stray;
  for (std::size_t i = 0; i < s.size(); ++i) {
    auto c = static_cast<unsigned char>(s[i]);
    if (c == 0x1b) {
      // skip a CSI sequence whole
      std::size_t j = i + 1;
      if (j < s.size() && s[j] == '[') {
        ++j;
        while (j < s.size() && static_cast<unsigned char>(s[j]) < 0x40) ++j;
        i = j;
        continue;
      }
      stray += "ESC@" + std::to_string(i) + " ";
    } else if ((c < 0x20 && c != '\r' && c != '\n' && c != '\a') || c == 0x7f) {
      stray += std::to_string(c) + "@" + std::to_string(i) + " ";
    }
  }
  return stray;
}

TEST(PosixConsoleTerminal, EveryByteReachesTheTerminalAsAGlyph) {
  Capture screen, out;
  std::string all;
  for (int b = 0; b < 256; ++b)
    if (b != 7 && b != 8 && b != 10 && b != 13) all += static_cast<char>(b);
  {
    PosixConsole con(Terminal(screen, out));
    con.Write(all);
  }
  std::string s = screen.Text();
  EXPECT_EQ(StrayControls(s), "");
  // Every glyph is there, in order.
  std::size_t at = 0;
  for (char c : all) {
    std::string_view g = Cp437Glyph(static_cast<std::uint8_t>(c));
    std::size_t found = s.find(g, at);
    ASSERT_NE(found, std::string::npos) << int(static_cast<unsigned char>(c));
    at = found + g.size();
  }
  EXPECT_TRUE(out.Text().empty());
}

TEST(PosixConsoleTerminal, AFullRowMovesTheTerminalOnAtOnce) {
  Capture screen, out;
  {
    PosixConsoleSetup s = Terminal(screen, out);
    s.colours = ColourDepth::None;
    PosixConsole con(std::move(s));
    con.Write("0123456789");  // exactly one row of 10
    con.WriteLine();          // so this line end leaves an empty row
    con.Write("B");
  }
  std::string s = screen.Text();
  // The row is followed by an explicit return and line feed, so the
  // terminal's deferred wrap never decides where "B" goes.
  std::size_t row = s.find("0123456789");
  ASSERT_NE(row, std::string::npos);
  std::size_t b = s.find('B', row);
  ASSERT_NE(b, std::string::npos);
  std::string between = s.substr(row + 10, b - row - 10);
  EXPECT_EQ(between.substr(0, 2), "\r\n") << between;
  EXPECT_EQ(std::count(between.begin(), between.end(), '\n'), 2) << between;
}

TEST(PosixConsoleTerminal, HostTextReachesTheTerminalAsItsOwnCharacters) {
  Capture screen, out, plain;
  {
    PosixConsoleSetup s = Terminal(screen, out);
    s.colours = ColourDepth::None;
    PosixConsole con(std::move(s));
    con.WriteHostText("caf\u00e9 \u4e2d\u6587");  // 9 cells: the row goes on
    con.Write("!");                                   // the tenth cell fills the row
    con.Write("B");
    con.WriteLine();
    con.WriteHostText("\x1b[2J\xc2\x9b\xff\u202e");  // ESC, the C1 CSI, an invalid byte, a bidi override
  }
  const std::string s = screen.Text();
  EXPECT_EQ(StrayControls(s), "");
  const std::size_t row = s.find("caf\u00e9 \u4e2d\u6587!");
  ASSERT_NE(row, std::string::npos) << s;
  // The row is full after the '!': the terminal is moved on before "B".
  EXPECT_EQ(s.substr(row + std::string("caf\u00e9 \u4e2d\u6587!").size(), 3), "\r\nB");
  EXPECT_NE(s.find("?[2J???"), std::string::npos) << s;
  EXPECT_EQ(s.find("\xc2\x9b"), std::string::npos);

  {
    PosixConsole con(Plain(plain));
    con.Write("one\r");
    con.WriteHostText("\u00e9\x07");
    con.WriteLine();
    con.UseStandardOutput();
    con.WriteHostText("\u4e2d");
  }
  EXPECT_EQ(plain.Text(), "one\r\u00e9?\n\u4e2d");
}

TEST(PosixConsoleTerminal, ColoursAreSentWhenTheAttributeChangesAndResetAtTheEnd) {
  Capture screen, out;
  {
    PosixConsole con(Terminal(screen, out));
    con.SetAttribute(0x1E);
    con.Write("ab");
    con.SetAttribute(0x4F);
    con.Write("c");
    con.SetAttribute(0x1E);
    con.Write("d");
  }
  std::string s = screen.Text();
  const std::string yellowOnBlue = SgrFor(0x1E, ColourDepth::Sixteen);
  const std::string whiteOnRed = SgrFor(0x4F, ColourDepth::Sixteen);
  EXPECT_NE(s.find(yellowOnBlue + "ab" + whiteOnRed + "c" + yellowOnBlue + "d"), std::string::npos)
      << s;
  EXPECT_EQ(s.substr(s.size() - 4), "\x1b[0m");

  Capture screen2, out2;
  {
    PosixConsoleSetup setup = Terminal(screen2, out2);
    setup.colours = ColourDepth::None;  // NO_COLOR
    PosixConsole con(std::move(setup));
    con.SetAttribute(0x1E);
    con.Write("ab");
  }
  EXPECT_EQ(screen2.Text().find("m"), std::string::npos) << screen2.Text();
}

TEST(PosixConsoleTerminal, StandardOutputTakesPlainTextAndTheScreenGetsNoMore) {
  Capture screen, out;
  {
    PosixConsole con(Terminal(screen, out));
    con.SetAttribute(0x0E);
    con.Write("head");
    con.UseStandardOutput();
    con.SetAttribute(0x1C);
    con.WriteLine("0123456789ABC");
    con.MoveCursor(1, 1);
    con.Write("\x10");
  }
  EXPECT_EQ(out.Text(), "0123456789ABC\n" + Cp437ToUtf8("\x10"));
  std::string s = screen.Text();
  EXPECT_NE(s.find("head"), std::string::npos);
  EXPECT_EQ(s.find("0123"), std::string::npos);
  EXPECT_EQ(s.find(SgrFor(0x1C, ColourDepth::Sixteen)), std::string::npos);
}

// A writer joins texts of different attributes only where none is seen:
// what goes to standard output or standard error as plain text.
TEST(PosixConsoleTerminal, AttributesShowWhereTextReachesTheScreen) {
  Capture screen, out;
  PosixConsoleSetup setup = Terminal(screen, out);
  setup.outputRedirected = true;
  PosixConsole con(std::move(setup));
  EXPECT_TRUE(con.AttributesShown());
  con.UseStandardOutput();
  EXPECT_FALSE(con.AttributesShown());
  {
    StreamScope question(con, Stream::Question);  // asked on the terminal
    EXPECT_TRUE(con.AttributesShown());
  }
  {
    StreamScope error(con, Stream::Error);  // standard error
    EXPECT_FALSE(con.AttributesShown());
  }
  con.BeginFullScreen();
  EXPECT_TRUE(con.AttributesShown());
  con.EndFullScreen();
  EXPECT_FALSE(con.AttributesShown());
}

TEST(PosixConsoleTerminal, FullScreenDrawsChangedCellsOnTheAlternateScreen) {
  Capture screen, out;
  PosixConsoleSetup setup = Terminal(screen, out);
  setup.enterAlternate = "<ALT>";
  setup.leaveAlternate = "</ALT>";
  setup.colours = ColourDepth::None;
  PosixConsole con(std::move(setup));
  con.Write("user");
  con.Flush();
  std::size_t before = screen.Text().size();
  con.BeginFullScreen();
  con.ClearScreen();
  con.Flush();
  std::string first = screen.Text().substr(before);
  EXPECT_EQ(first.rfind("<ALT>", 0), 0u) << first;
  for (int row = 1; row <= 4; ++row)  // the whole screen is drawn once
    EXPECT_NE(first.find("\x1b[" + std::to_string(row) + ";1H          "), std::string::npos) << first;
  // Then only what changes, and the cursor.
  std::size_t mark = screen.Text().size();
  con.PutCell(3, 2, 'Q', 0x1F);
  con.PutCell(11, 2, 'R', 0x1F);  // past the right edge: row 3, column 1
  con.MoveCursor(4, 2);
  con.Flush();
  EXPECT_EQ(screen.Text().substr(mark), "\x1b[2;3HQ\x1b[3;1HR\x1b[2;4H");
  mark = screen.Text().size();
  con.Flush();
  EXPECT_EQ(screen.Text().substr(mark), "");
  con.Write("ab");  // at the cursor, where the terminal stands already: no move
  con.Flush();
  EXPECT_EQ(screen.Text().substr(mark), "ab");
  con.EndFullScreen();
  con.Flush();
  std::string last = screen.Text().substr(mark);
  EXPECT_NE(last.find("</ALT>"), std::string::npos) << last;
  EXPECT_EQ(con.CellChar(1, 4), 'u');  // the screen from before is back
}

}  // namespace
