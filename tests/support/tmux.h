// A tmux server of the test's own, for driving programs on a real terminal.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

namespace testsupport {

class Tmux {
 public:
  /// A server on a socket of its own; `tag` names it in `tmux ls`.
  explicit Tmux(const std::string& tag = "pelmora");
  ~Tmux();
  Tmux(const Tmux&) = delete;
  Tmux& operator=(const Tmux&) = delete;

  /// Starts `script` (a shell script file) in an 80 x 25 window, in a
  /// UTF-8 locale (LC_ALL) unless the script sets another.
  bool Start(const std::string& window, const std::filesystem::path& script);
  bool Keys(const std::string& window, const std::string& keys);
  /// The window's text; with `escapes` its colours as SGR sequences too;
  /// with `history` the lines scrolled off it as well.
  std::string Capture(const std::string& window, bool escapes = false, bool history = false);
  /// A tmux format expanded for the window, line end taken off.
  std::string Format(const std::string& window, const std::string& format);
  /// Everything written to the window from now on goes to `file` as well.
  bool Record(const std::string& window, const std::filesystem::path& file);
  /// Waits until the window shows `text`; false when it never does.
  bool WaitForText(const std::string& window, const std::string& text);

  /// Polls `done` until it holds or a generous minute has passed (the
  /// machine may be busy; nothing here measures speed).
  static bool WaitUntil(const std::function<bool()>& done);

 private:
  std::string Base() const;
  int Command(const std::string& args);
  std::string Output(const std::string& args);
  std::string socket_;
};

/// Waits for the shell script of a tmux window to note its program's exit
/// code in dir/rc and returns it ("0\n"); empty when it never does.
std::string ExitCodeIn(const std::filesystem::path& dir);

/// Colours of a cell as the terminal holds them, in ANSI numbering (1 red,
/// 4 blue, 9 bright red ...); -1 is the terminal's default.
struct Colours {
  int fg = -1, bg = -1;
  bool bold = false;
};
/// The colours in force where `text` first shows in a capture with escapes.
bool ColoursAt(const std::string& screen, const std::string& text, Colours& found);

}  // namespace testsupport
