#include "platform/posix_console.h"

#include <fcntl.h>
#include <langinfo.h>
#include <locale.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <locale.h>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "platform/cp437.h"
#include "platform/dos.h"
#include "platform/posix_errors.h"
#include "platform/posix_terminfo.h"

namespace {

constexpr std::size_t kOutputChunk = 64 * 1024;
// The room of an output buffer: a chunk, and the write that makes it full
// (a write is rarely longer than a few lines; standard output takes a
// longer one in pieces). Made once at this size, a buffer is not copied to
// a larger one as it fills.
constexpr std::size_t kOutputRoom = kOutputChunk + 4 * 1024;

// What a signal handler needs to give the terminal back. There is one
// terminal per process, so this record is process-wide; the console that
// took the terminal over fills it before any handler can run, and the
// handlers touch only it, with async-signal-safe calls.
struct TerminalGuard {
  volatile sig_atomic_t active = 0;
  int fd = -1;
  bool haveModes = false;
  termios original{}, quiet{}, raw{};
  volatile sig_atomic_t inAlternate = 0, coloured = 0, cursorHidden = 0, shapeSent = 0;
  volatile sig_atomic_t interrupted = 0, resized = 0, resumed = 0;
  std::array<char, 64> leaveAlternate{}, enterAlternate{}, showCursor{}, hideCursor{}, styleReset{};
};
TerminalGuard g_guard;
PosixConsole* g_console = nullptr;  // the console that took the terminal over

void CopyCap(std::array<char, 64>& to, const std::string& from) {
  std::size_t n = from.size() < to.size() - 1 ? from.size() : 0;  // too long: not sent
  std::memcpy(to.data(), from.data(), n);
  to[n] = '\0';
}

void SafeWrite(int fd, const char* s, std::size_t n) {
  while (n > 0) {
    ssize_t w = write(fd, s, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return;
    s += w;
    n -= static_cast<std::size_t>(w);
  }
}

void SafeWrite(int fd, const char* s) { SafeWrite(fd, s, std::strlen(s)); }

// Writes all of it; 0, or the errno of the failure (EIO when the output
// takes nothing). An output that would block is waited for.
int WriteAll(int fd, const char* s, std::size_t n) {
  while (n > 0) {
    ssize_t w = write(fd, s, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) {
        pollfd p{fd, POLLOUT, 0};
        if (poll(&p, 1, -1) >= 0 || errno == EINTR) continue;
      }
      return errno;
    }
    if (w == 0) return EIO;
    s += w;
    n -= static_cast<std::size_t>(w);
  }
  return 0;
}

// The DOS code a failed write ends the program with: the platform's code
// for the host error, "write fault" when it has none more telling.
int WriteErrorCode(int error) {
  const int code = DosErrorFromErrno(error);
  return code == doserr::GeneralFault ? doserr::WriteFault : code;
}

// Puts the terminal back as found; safe inside a signal handler.
void RestoreTerminalNow() {
  TerminalGuard& g = g_guard;
  if (!g.active || g.fd < 0) return;
  if (g.inAlternate) SafeWrite(g.fd, g.leaveAlternate.data());
  if (g.coloured) SafeWrite(g.fd, "\x1b[0m");
  if (g.shapeSent) SafeWrite(g.fd, g.styleReset.data());
  if (g.cursorHidden) SafeWrite(g.fd, g.showCursor.data());
  if (g.haveModes) tcsetattr(g.fd, TCSANOW, &g.original);
}

// Takes the terminal again after the program was stopped and resumed.
void RetakeTerminalNow() {
  TerminalGuard& g = g_guard;
  if (!g.active || g.fd < 0) return;
  if (g.haveModes) tcsetattr(g.fd, TCSANOW, &g.quiet);
  if (g.inAlternate) SafeWrite(g.fd, g.enterAlternate.data());
  if (g.cursorHidden) SafeWrite(g.fd, g.hideCursor.data());
  g.resumed = 1;  // colours, shape and the full screen are sent again
}

void OnInterrupt(int) {
  if (g_guard.interrupted) {
    // A second Ctrl-C before the first was noticed: the program is not
    // writing or reading keys, so it ends here.
    RestoreTerminalNow();
    SafeWrite(g_guard.fd >= 0 ? g_guard.fd : 2, "^C\r\n");
    _exit(255);
  }
  g_guard.interrupted = 1;
}

void OnTerminate(int sig) {
  RestoreTerminalNow();
  g_guard.active = 0;
  signal(sig, SIG_DFL);
  raise(sig);  // delivered with the default action once the handler returns
}

void OnCrash(int) {
  // Installed with SA_RESETHAND: on return the fault repeats (or abort()
  // raises again) with the default action.
  RestoreTerminalNow();
  g_guard.active = 0;
}

void OnStop(int) {
  int saved = errno;
  RestoreTerminalNow();
  signal(SIGTSTP, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(SIGTSTP);  // stops here until continued
  struct sigaction sa {};
  sa.sa_handler = OnStop;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGTSTP, &sa, nullptr);
  RetakeTerminalNow();
  errno = saved;
}

void OnResize(int) { g_guard.resized = 1; }

void RestoreAtExit() {
  if (g_console) g_console->Restore();
  RestoreTerminalNow();
}

struct InstalledHandler {
  int sig;
  struct sigaction old;
};
std::vector<InstalledHandler> g_installed;

void Install(int sig, void (*handler)(int), int flags, bool keepIgnored) {
  struct sigaction old {};
  if (sigaction(sig, nullptr, &old) != 0) return;
  if (keepIgnored && old.sa_handler == SIG_IGN) return;  // e.g. started with nohup
  struct sigaction sa {};
  sa.sa_handler = handler;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = flags;
  if (sigaction(sig, &sa, nullptr) == 0) g_installed.push_back({sig, old});
}

void InstallHandlers() {
  Install(SIGINT, OnInterrupt, 0, true);  // no restart: a waiting key read wakes up
  for (int sig : {SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGALRM, SIGUSR1, SIGUSR2})
    Install(sig, OnTerminate, 0, true);
  Install(SIGABRT, OnCrash, SA_RESETHAND, false);
#if !defined(__SANITIZE_ADDRESS__)
  // The sanitizers report these faults themselves.
  for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL}) Install(sig, OnCrash, SA_RESETHAND, false);
#endif
  Install(SIGTSTP, OnStop, SA_RESTART, true);
  Install(SIGWINCH, OnResize, SA_RESTART, false);
  static bool atExitDone = false;
  if (!atExitDone) {
    std::atexit(RestoreAtExit);
    atExitDone = true;
  }
}

void UninstallHandlers() {
  for (auto it = g_installed.rbegin(); it != g_installed.rend(); ++it)
    sigaction(it->sig, &it->old, nullptr);
  g_installed.clear();
}

int EnvNumber(const char* name) {
  const char* v = std::getenv(name);
  if (!v || !*v) return 0;
  char* end = nullptr;
  long n = std::strtol(v, &end, 10);
  if (*end != '\0' || n < 1 || n > 100000) return 0;
  return static_cast<int>(n);
}

// True when the character set of the locale the environment names is
// UTF-8. The process's locale is left alone; the thread takes the named
// one for the question only (nl_langinfo_l gives the C locale's answer in
// a statically linked program). A locale the system does not have is
// judged by its name.
bool Utf8Locale() {
  bool utf8 = false;
  if (const locale_t named = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr));
      named != static_cast<locale_t>(nullptr)) {
    const locale_t previous = uselocale(named);
    const char* codeset = nl_langinfo(CODESET);
    utf8 = codeset != nullptr && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
    uselocale(previous);
    freelocale(named);
  } else {
    const char* name = nullptr;
    for (const char* var : {"LC_ALL", "LC_CTYPE", "LANG"}) {
      const char* v = std::getenv(var);
      if (v && *v) {
        name = v;
        break;
      }
    }
    if (name) {
      std::string lower(name);
      for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
      utf8 = lower.find("utf-8") != std::string::npos || lower.find("utf8") != std::string::npos;
    }
  }
  return utf8;
}

}  // namespace

PosixConsoleSetup DetectPosixConsole() {
  PosixConsoleSetup s;
  s.takeOverTerminal = true;
  int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd >= 0 && isatty(fd)) {
    s.terminal = true;
    s.screenFd = s.keyFd = fd;
    s.ownFds = true;
    winsize ws{};
    if (ioctl(fd, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0) {
      s.columns = ws.ws_col;
      s.rows = ws.ws_row;
    }
    TerminalCaps caps = LoadTerminalCaps(fd);
    if (caps.known) {
      s.colours = caps.colours >= 16 ? ColourDepth::Sixteen
                  : caps.colours >= 8 ? ColourDepth::Eight : ColourDepth::None;
      s.enterAlternate = caps.enterAlternate;
      s.leaveAlternate = caps.enterAlternate.empty() ? std::string() : caps.leaveAlternate;
      if (!caps.hideCursor.empty()) s.hideCursor = caps.hideCursor;
      if (!caps.showCursor.empty()) s.showCursor = caps.showCursor;
      s.cursorStyle = caps.cursorStyle;
      s.cursorStyleReset = caps.cursorStyleReset;
      for (const auto& [bytes, key] : caps.keys) s.keys.AddSequence(bytes, key);
    }
  } else {
    if (fd >= 0) close(fd);
  }
  s.outputRedirected = !isatty(STDOUT_FILENO);
  if (s.outputRedirected) s.columns = 80;  // the terminal's width means nothing to a file
  s.asciiOnly.reset();  // looked up on first need
  if (int c = EnvNumber("COLUMNS")) s.columns = c;
  if (int r = EnvNumber("LINES")) s.rows = r;
  if (const char* nc = std::getenv("NO_COLOR"); nc && *nc) s.colours = ColourDepth::None;
  return s;
}

PosixConsole::PosixConsole(PosixConsoleSetup setup)
    : ScreenConsole(setup.columns, setup.rows), setup_(std::move(setup)) {
  // The terminal's cursor is taken to stand at the start of its last row,
  // where a shell usually leaves it; output then scrolls the screen here
  // as it scrolls the terminal.
  MoveCursor(1, Rows());
  termX_ = 1;
  termY_ = Rows();
  shown_.assign(static_cast<std::size_t>(Columns()) * static_cast<std::size_t>(Rows()), -1);
  screenOut_.reserve(kOutputRoom);
  plain_.DecideAsciiOnly([this] { return AsciiOnly(); });
  plainError_.DecideAsciiOnly([this] { return AsciiOnly(); });
  SetRedirection(setup_.outputRedirected, setup_.terminal);
  if (!setup_.takeOverTerminal || g_console != nullptr) return;
  g_console = this;
  TerminalGuard& g = g_guard;
  g.fd = setup_.terminal ? setup_.screenFd : -1;
  g.haveModes = false;
  if (setup_.terminal && tcgetattr(setup_.keyFd, &g.original) == 0) {
    g.haveModes = true;
    g.quiet = g.original;
    // No echo, no line editing, the keys' bytes as they come (Enter as 13,
    // Ctrl-S and Ctrl-V as keys); Ctrl-C still interrupts.
    g.quiet.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | ECHONL | IEXTEN));
    g.quiet.c_iflag &= static_cast<tcflag_t>(~(ICRNL | INLCR | IGNCR | IXON | ISTRIP));
    g.quiet.c_cc[VMIN] = 1;
    g.quiet.c_cc[VTIME] = 0;
    g.raw = g.quiet;
    g.raw.c_lflag &= static_cast<tcflag_t>(~ISIG);  // Ctrl-C, Ctrl-Z, Ctrl-\ as keys
  }
  CopyCap(g.leaveAlternate, setup_.leaveAlternate);
  CopyCap(g.enterAlternate, setup_.enterAlternate);
  CopyCap(g.showCursor, setup_.showCursor);
  CopyCap(g.hideCursor, setup_.hideCursor);
  CopyCap(g.styleReset, setup_.cursorStyleReset);
  for (volatile sig_atomic_t* flag : {&g.inAlternate, &g.coloured, &g.cursorHidden, &g.shapeSent,
                                      &g.interrupted, &g.resized, &g.resumed})
    *flag = 0;
  g.active = 1;
  InstallHandlers();
  if (g.haveModes) tcsetattr(setup_.keyFd, TCSANOW, &g.quiet);
}

PosixConsole::~PosixConsole() {
  Restore();
  if (setup_.ownFds) {
    close(setup_.screenFd);
    if (setup_.keyFd != setup_.screenFd) close(setup_.keyFd);
  }
}

void PosixConsole::Restore() {
  if (restored_) return;
  restored_ = true;
  EndFullScreen();
  if (setup_.terminal) {
    if (!UsingStandardOutput()) MoveTo(CursorX(), CursorY());
    if (termAttr_ >= 0) Emit("\x1b[0m");
    if (shapeSent_) Emit(setup_.cursorStyleReset);
    if (cursorHidden_) Emit(setup_.showCursor);
  }
  StdoutFilledTo(plain_.Finish(StdoutRoom(1)));
  FlushScreenBuffer();
  FlushStdoutBuffer();
  std::string errorTail;
  plainError_.Finish(errorTail);
  if (!errorTail.empty()) WriteAll(setup_.stderrFd, errorTail.data(), errorTail.size());
  if (g_console == this) {
    if (g_guard.haveModes) tcsetattr(setup_.keyFd, TCSANOW, &g_guard.original);
    g_guard.active = 0;
    g_console = nullptr;
    UninstallHandlers();
  }
}

// --- Output buffers.

void PosixConsole::Emit(std::string_view bytes) {
  screenOut_ += bytes;
  if (screenOut_.size() >= kOutputChunk) FlushScreenBuffer();
}

// Whether glyphs outside ASCII go out as ASCII stand-ins; the locale is
// asked the first time.
bool PosixConsole::AsciiOnly() {
  if (!setup_.asciiOnly) setup_.asciiOnly = !Utf8Locale();
  return *setup_.asciiOnly;
}

// A glyph of one byte is ASCII already, its own stand-in.
std::string_view PosixConsole::Glyph(std::uint8_t ch) {
  const std::string_view glyph = Cp437Glyph(ch);
  return glyph.size() == 1 || !AsciiOnly() ? glyph : Cp437Ascii(ch);
}

void PosixConsole::EmitGlyph(std::uint8_t ch) { Emit(Glyph(ch)); }

void PosixConsole::EmitNumber(const char* prefix, int n, char suffix) {
  char buf[24];
  int len = std::snprintf(buf, sizeof buf, "%s%d%c", prefix, n, suffix);
  if (len > 0) Emit(std::string_view(buf, static_cast<std::size_t>(len)));
}

void PosixConsole::FlushScreenBuffer() {
  Send(setup_.screenFd, screenOut_);
  screenOut_.clear();
}

void PosixConsole::FlushStdoutBuffer() {
  Send(setup_.stdoutFd, std::string_view(stdoutOut_.get(), stdoutSize_));
  stdoutSize_ = 0;
}

// Room for `n` bytes (at most kOutputRoom) at the end of what standard
// output's buffer holds, after writing that out when they would not fit.
char* PosixConsole::StdoutRoom(std::size_t n) {
  if (kOutputRoom - stdoutSize_ < n || !stdoutOut_) MakeStdoutRoom();
  return stdoutOut_.get() + stdoutSize_;
}

void PosixConsole::MakeStdoutRoom() {
  if (stdoutOut_)
    FlushStdoutBuffer();
  else
    stdoutOut_ = std::make_unique_for_overwrite<char[]>(kOutputRoom);
}

// The buffer holds what was written into its room up to `end`.
void PosixConsole::StdoutFilledTo(const char* end) { stdoutSize_ = static_cast<std::size_t>(end - stdoutOut_.get()); }

// After a write to an output failed nothing more goes to it; the program
// ends at its next write, key read or flush (see CheckBreak and Flush). The
// other output still gets what gives the terminal back.
void PosixConsole::Send(int fd, std::string_view bytes) {
  if (bytes.empty() || (fd == setup_.screenFd && screenFailed_) || (fd == setup_.stdoutFd && stdoutFailed_))
    return;
  const int error = WriteAll(fd, bytes.data(), bytes.size());
  if (error == 0) return;
  if (fd == setup_.screenFd) screenFailed_ = true;
  if (fd == setup_.stdoutFd) stdoutFailed_ = true;
  if (writeError_ == 0) writeError_ = WriteErrorCode(error);
}

// Plain text to standard output (plain_text.h), written straight into the
// buffer; a long text goes in pieces whose plain text surely fits it.
void PosixConsole::PlainToStdout(std::string_view bytes) {
  constexpr std::size_t kPiece = (kOutputRoom - PlainText::RoomFor(0)) / 3;
  for (; bytes.size() > kPiece; bytes.remove_prefix(kPiece)) PlainToStdout(bytes.substr(0, kPiece));
  StdoutFilledTo(plain_.Append(bytes, StdoutRoom(PlainText::RoomFor(bytes.size()))));
  if (stdoutSize_ >= kOutputChunk) FlushStdoutBuffer();
}

// The same for text whose line ends are a 10 alone (WriteLines).
void PosixConsole::PlainLinesToStdout(std::string_view bytes, bool printable) {
  constexpr std::size_t kPiece = (kOutputRoom - PlainText::RoomFor(0)) / 3;
  for (; bytes.size() > kPiece; bytes.remove_prefix(kPiece)) PlainLinesToStdout(bytes.substr(0, kPiece), printable);
  StdoutFilledTo(plain_.AppendLines(bytes, StdoutRoom(PlainText::RoomFor(bytes.size())), printable));
  if (stdoutSize_ >= kOutputChunk) FlushStdoutBuffer();
}

// Where Write would take the text to standard output and nothing else
// looks at it, the lines go there as plain text directly; elsewhere (the
// screen, counted rows) as Write takes them.
void PosixConsole::WriteLines(std::string_view text, bool printable) {
  if (!WritingToStandardOutputOnly()) {
    ScreenConsole::WriteLines(text, printable);
    return;
  }
  CheckBreak();
  if (!text.empty()) PlainLinesToStdout(text, printable);
}

// Host text in plain output: its UTF-8 as it stands (the console already
// made its controls '?'), after a 13 held back.
void PosixConsole::PlainHost(std::string_view text) {
  StdoutFilledTo(plain_.Finish(StdoutRoom(1)));
  while (!text.empty()) {
    const std::size_t n = std::min(text.size(), kOutputRoom);
    std::memcpy(StdoutRoom(n), text.data(), n);
    stdoutSize_ += n;
    text.remove_prefix(n);
  }
  if (stdoutSize_ >= kOutputChunk) FlushStdoutBuffer();
}

void PosixConsole::UseStandardOutput() {
  if (UsingStandardOutput()) return;
  if (setup_.terminal) {
    MoveTo(CursorX(), CursorY());
    if (termAttr_ >= 0) {
      Emit("\x1b[0m");
      termAttr_ = -1;
    }
  }
  FlushScreenBuffer();  // what the screen got so far comes first
  ScreenConsole::UseStandardOutput();
}

void PosixConsole::ShowStandardOutput(std::string_view bytes) { PlainToStdout(bytes); }

// Written at once, after everything standard output holds so far, so that
// the two joined read in the order a screen would show them. A failure to
// write here is not the output's: it leaves the exit code alone.
void PosixConsole::ShowStandardError(std::string_view bytes) {
  FlushStdoutBuffer();
  std::string out;
  plainError_.Append(bytes, out);
  if (!out.empty()) WriteAll(setup_.stderrFd, out.data(), out.size());
}

void PosixConsole::ShowHostStandardOutput(std::string_view text, std::string_view /*cells*/) {
  PlainHost(text);
}

// --- The terminal's cursor and rendition.

void PosixConsole::MoveTo(int column, int row) {
  int cols = Columns();
  if (termX_ == column && termY_ == row && termX_ <= cols) return;
  if (InFullScreen() || termY_ < 1) {
    char buf[32];
    int len = std::snprintf(buf, sizeof buf, "\x1b[%d;%dH", row, column);
    Emit(std::string_view(buf, static_cast<std::size_t>(len)));
  } else {
    // On the user's screen only moves relative to where the cursor stands
    // are safe: its row on the terminal is not known.
    int dy = row - termY_;
    if (dy < 0) EmitNumber("\x1b[", -dy, 'A');
    if (dy > 0) EmitNumber("\x1b[", dy, 'B');
    if (column == 1)
      Emit("\r");
    else
      EmitNumber("\x1b[", column, 'G');
  }
  termX_ = column;
  termY_ = row;
}

void PosixConsole::UseAttribute(std::uint8_t attr) {
  if (setup_.colours == ColourDepth::None || termAttr_ == attr) return;
  Emit(SgrFor(attr, setup_.colours));
  termAttr_ = attr;
  if (g_console == this) g_guard.coloured = 1;
}

// --- What the screen is told.

void PosixConsole::ShowChar(int column, int row, std::uint8_t ch, std::uint8_t attr) {
  if (!setup_.terminal) {
    char c = static_cast<char>(ch);
    PlainToStdout(std::string_view(&c, 1));
    return;
  }
  if (InFullScreen()) return;
  MoveTo(column, row);
  UseAttribute(attr);
  EmitGlyph(ch);
  termX_ = column + 1;  // past the last column: the terminal holds a deferred wrap
}

void PosixConsole::ShowGlyph(int column, int row, std::string_view glyph, int width, std::uint8_t attr) {
  if (!setup_.terminal) {
    PlainHost(glyph);
    return;
  }
  if (InFullScreen()) return;
  if (width > 0) MoveTo(column, row);  // a mark of width 0 goes on the character before it
  UseAttribute(attr);
  Emit(glyph);
  if (width > 0) termX_ = column + width;
}

void PosixConsole::ShowWrap(bool scrolled) {
  if (!LineMode()) return;
  // DOS moves on at once; the terminal is made to follow, so its deferred
  // wrap never shows. A new row at the bottom takes the current colours.
  if (scrolled) UseAttribute(CurrentAttribute());
  Emit("\r\n");
  termX_ = 1;
  termY_ = CursorY();
}

void PosixConsole::ShowCarriageReturn() {
  if (!setup_.terminal) PlainToStdout("\r");
  // On the terminal the cursor is moved when something needs it there.
}

void PosixConsole::ShowLineFeed(bool scrolled) {
  if (!setup_.terminal) {
    PlainToStdout("\n");
    return;
  }
  if (InFullScreen()) return;
  // The terminal's cursor goes to the row the line feed leaves (its column
  // does not matter), then down one row, scrolling at the bottom.
  MoveTo(termX_ >= 1 && termX_ <= Columns() ? termX_ : 1, CursorY() - (scrolled ? 0 : 1));
  if (scrolled) UseAttribute(CurrentAttribute());
  Emit("\n");  // may also return the cursor to column 1, so it is set again below
  termX_ = 0;
  termY_ = CursorY();
  MoveTo(CursorX(), CursorY());
}

void PosixConsole::ShowBackspace() {
  if (!setup_.terminal) PlainToStdout("\b");
}

void PosixConsole::ShowBell() {
  if (!setup_.terminal)
    PlainToStdout("\a");
  else
    Emit("\a");
}

void PosixConsole::ShowClear(std::uint8_t attr) {
  if (!LineMode()) return;
  UseAttribute(attr);
  Emit("\x1b[H\x1b[2J");
  termX_ = 1;
  termY_ = 1;
}

void PosixConsole::ShowCell(int column, int row) {
  if (!LineMode()) return;
  MoveTo(column, row);
  UseAttribute(AttrAt(column, row));
  EmitGlyph(CharAt(column, row));
  termX_ = column + 1;
}

void PosixConsole::ShowFullScreen(bool on) {
  if (!setup_.terminal) return;
  bool guarded = g_console == this;
  if (on) {
    if (!setup_.enterAlternate.empty()) Emit(setup_.enterAlternate);
    if (guarded) g_guard.inAlternate = setup_.enterAlternate.empty() ? 0 : 1;
    Emit("\x1b[0m\x1b[H\x1b[2J");
    termAttr_ = -1;
    termX_ = termY_ = 0;  // unknown: the next move is absolute
    std::fill(shown_.begin(), shown_.end(), -1);
    return;
  }
  Emit("\x1b[0m");
  termAttr_ = -1;
  if (!setup_.leaveAlternate.empty()) {
    Emit(setup_.leaveAlternate);
    // The terminal puts its cursor back where it stood before.
    termX_ = CursorX();
    termY_ = CursorY();
  } else {
    Emit("\x1b[H\x1b[2J");
    termX_ = termY_ = 1;
  }
  if (guarded) g_guard.inAlternate = 0;
}

void PosixConsole::DrawFullScreen() {
  if (g_guard.resized && g_console == this) {
    g_guard.resized = 0;
    Emit("\x1b[0m\x1b[H\x1b[2J");
    termAttr_ = -1;
    std::fill(shown_.begin(), shown_.end(), -1);
  }
  const int cols = Columns();
  std::size_t i = 0;
  for (int y = 1; y <= Rows(); ++y) {
    for (int x = 1; x <= cols; ++x, ++i) {
      std::uint8_t ch = CharAt(x, y), attr = AttrAt(x, y);
      int cell = ch | (attr << 8);
      if (shown_[i] == cell) continue;
      MoveTo(x, y);
      UseAttribute(attr);
      EmitGlyph(ch);
      shown_[i] = cell;
      termX_ = x + 1;
    }
  }
}

void PosixConsole::ShowCursorAt() {
  if (!setup_.terminal || (UsingStandardOutput() && !InFullScreen())) return;
  MoveTo(CursorX(), CursorY());
}

void PosixConsole::Flush() {
  if (setup_.terminal) {
    if (InFullScreen()) DrawFullScreen();
    ShowCursorAt();
  }
  FlushScreenBuffer();
  FlushStdoutBuffer();
  if (writeError_ != 0) throw ProgramExit{writeError_};
}

void PosixConsole::WriteNotice(std::string_view line) {
  // What the screen has so far goes first, so that the notice stands below
  // it; a notice that cannot be written is not worth ending the run for.
  FlushScreenBuffer();
  std::string text(line);
  text += '\n';
  WriteAll(setup_.noticeFd, text.data(), text.size());
}

// --- Tones and the cursor's shape.

void PosixConsole::Tone(int /*hertz*/) {
  if (setup_.terminal) Emit("\a");  // the terminal has one sound: its bell
}

void PosixConsole::Pause(int milliseconds) {
  Flush();
  if (milliseconds <= 0) return;
  timespec ts{milliseconds / 1000, static_cast<long>(milliseconds % 1000) * 1000000L};
  while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
  }
}

void PosixConsole::ToneOff() {}

void PosixConsole::SetCursorShape(int startLine, int endLine) {
  if (!setup_.terminal) return;
  bool guarded = g_console == this;
  if (startLine & 0x20) {  // the BIOS hides the cursor with this bit
    if (!setup_.hideCursor.empty()) Emit(setup_.hideCursor);
    cursorHidden_ = true;
    if (guarded) g_guard.cursorHidden = 1;
    return;
  }
  if (cursorHidden_) {
    Emit(setup_.showCursor);
    cursorHidden_ = false;
    if (guarded) g_guard.cursorHidden = 0;
  }
  if (setup_.cursorStyle.empty()) return;
  // Three scan lines or more look like a block; fewer like an underline.
  int style = (endLine - startLine >= 2 || startLine > endLine) ? 2 : 4;
  char buf[64];
  int len = std::snprintf(buf, sizeof buf, setup_.cursorStyle.c_str(), style);
  if (len > 0 && static_cast<std::size_t>(len) < sizeof buf)
    Emit(std::string_view(buf, static_cast<std::size_t>(len)));
  shapeSent_ = true;
  if (guarded) g_guard.shapeSent = 1;
}

// --- Keys.

void PosixConsole::CheckBreak() {
  // Output that could not be written ends the program as a failed file
  // operation does: with the DOS error code.
  if (writeError_ != 0) throw ProgramExit{writeError_};
  if (g_console != this) return;
  if (g_guard.resumed) {
    g_guard.resumed = 0;
    termAttr_ = -1;
    if (InFullScreen()) {
      Emit("\x1b[H\x1b[2J");
      std::fill(shown_.begin(), shown_.end(), -1);
      termX_ = termY_ = 0;
    }
  }
  if (g_guard.interrupted) {
    g_guard.interrupted = 0;
    Break();
  }
}

void PosixConsole::KeyMode(bool on) {
  if (g_console != this || !g_guard.haveModes) return;
  tcsetattr(setup_.keyFd, TCSANOW, on ? &g_guard.raw : &g_guard.quiet);
}

// Reads what the input has and decodes it. With `wait` it blocks until at
// least one key is decoded or the input ends (false then, with no keys
// left); without, it takes only what is there now.
bool PosixConsole::FillKeys(bool wait) {
  auto haveKeys = [this] { return decodedNext_ < decoded_.size(); };
  for (;;) {
    if (haveKeys()) return true;
    if (inputEnded_) {
      if (pendingBytes_.empty()) return false;
      setup_.keys.Decode(pendingBytes_, true, decoded_);
      pendingBytes_.clear();
      continue;
    }
    pollfd p{setup_.keyFd, POLLIN, 0};
    int timeout = !wait ? 0 : pendingBytes_.empty() ? -1 : KeyDecoder::kEscapeWaitMs;
    int r = poll(&p, 1, timeout);
    if (r < 0) {
      if (errno != EINTR) {
        inputEnded_ = true;
        continue;
      }
      CheckBreak();
      if (InFullScreen()) {
        DrawFullScreen();
        ShowCursorAt();
        FlushScreenBuffer();
      }
      continue;
    }
    if (r == 0) {
      if (!wait) return false;
      // Nothing followed within the wait: what is held is complete.
      setup_.keys.Decode(pendingBytes_, true, decoded_);
      pendingBytes_.clear();
      continue;
    }
    char buf[4096];
    ssize_t n = read(setup_.keyFd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) {
        CheckBreak();
        continue;
      }
      if (errno == EAGAIN) continue;
      inputEnded_ = true;
      continue;
    }
    if (n == 0) {
      inputEnded_ = true;
      continue;
    }
    pendingBytes_.append(buf, static_cast<std::size_t>(n));
    pendingBytes_.erase(0, setup_.keys.Decode(pendingBytes_, false, decoded_));
    if (!wait && !haveKeys()) return false;
  }
}

std::optional<ScreenConsole::Key> PosixConsole::ReadKey() {
  if (decodedNext_ >= decoded_.size()) {
    Flush();
    struct RawWhileWaiting {
      PosixConsole& c;
      explicit RawWhileWaiting(PosixConsole& con) : c(con) { c.KeyMode(true); }
      ~RawWhileWaiting() { c.KeyMode(false); }
    } raw(*this);
    if (!FillKeys(true)) return std::nullopt;
  }
  DecodedKey k = decoded_[decodedNext_++];
  if (decodedNext_ == decoded_.size()) {
    decoded_.clear();
    decodedNext_ = 0;
  }
  return Key{k.code, k.extended};
}

bool PosixConsole::KeyReady() {
  if (decodedNext_ < decoded_.size()) return true;
  // Keys from a pipe or file are handed out only when awaited.
  if (!setup_.terminal) return false;
  return FillKeys(false) || !pendingBytes_.empty();
}

void PosixConsole::DropTypeAhead() {
  decoded_.clear();
  decodedNext_ = 0;
  pendingBytes_.clear();
  if (setup_.terminal) tcflush(setup_.keyFd, TCIFLUSH);
}
