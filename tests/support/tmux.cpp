/*
 * Drives a tmux server of its own by building command lines that all start with one socket name
 * and an empty configuration, and handing them to the shell: through system when only success
 * matters and through popen when the output is wanted. The server lasts as long as the object, and
 * the destructor kills it. WaitUntil polls a condition every 50 ms for up to a minute and serves
 * both the wait for text and the wait for an exit code. ColoursAt follows the SGR sequences of a
 * captured screen to find the colours in force where some text begins.
 */
#include "support/tmux.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <thread>
#include <vector>

#include "support/test_support.h"

namespace testsupport {

// The random suffix keeps the servers of tests run side by side apart.
Tmux::Tmux(const std::string& tag) : socket_(tag + "-" + std::to_string(std::random_device{}())) {}

Tmux::~Tmux() { Command("kill-server"); }

bool Tmux::Start(const std::string& window, const std::filesystem::path& script) {
  // A UTF-8 locale for the programs unless the script sets another.
  return Command("new-session -d -x 80 -y 25 -s " + window + " 'LC_ALL=C.UTF-8 sh " + script.string() +
                 "'") == 0;
}

bool Tmux::Keys(const std::string& window, const std::string& keys) {
  // The keys string is passed on as send-keys arguments, so it may hold tmux key names as well as
  // text.
  return Command("send-keys -t " + window + " " + keys) == 0;
}

std::string Tmux::Capture(const std::string& window, bool escapes, bool history) {
  // "-S -" starts the capture at the first line of the history.
  return Output("capture-pane -p " + std::string(escapes ? "-e " : "") + (history ? "-S - " : "") + "-t " +
                window);
}

std::string Tmux::Format(const std::string& window, const std::string& format) {
  std::string s = Output("display-message -p -t " + window + " '" + format + "'");
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
  return s;
}

bool Tmux::Record(const std::string& window, const std::filesystem::path& file) {
  return Command("pipe-pane -o -t " + window + " 'cat > " + file.string() + "'") == 0;
}

bool Tmux::WaitForText(const std::string& window, const std::string& text) {
  return WaitUntil([&] { return Capture(window).find(text) != std::string::npos; });
}

bool Tmux::WaitUntil(const std::function<bool()>& done) {
  // One more check after the deadline, so a condition met during the last sleep still counts.
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < giveUp) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return done();
}

std::string Tmux::Base() const { return "tmux -L " + socket_ + " -f /dev/null "; }

// All output is discarded; the result is the shell's status, 0 on success.
int Tmux::Command(const std::string& args) { return std::system((Base() + args + " >/dev/null 2>&1").c_str()); }

std::string Tmux::Output(const std::string& args) {
  std::string out;
  // Error output is discarded, and a failed popen gives an empty string.
  if (FILE* p = popen((Base() + args + " 2>/dev/null").c_str(), "r")) {
    char buf[4096];
    std::size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
  }
  return out;
}

std::string ExitCodeIn(const std::filesystem::path& dir) {
  std::string rc;
  Tmux::WaitUntil([&] {
    // Only a file ending in a line end counts, so an rc file caught half written is read again.
    rc = std::filesystem::exists(dir / "rc") ? ReadFile(dir / "rc") : "";
    return !rc.empty() && rc.back() == '\n';
  });
  return rc;
}

bool ColoursAt(const std::string& screen, const std::string& text, Colours& found) {
  Colours now;
  std::size_t i = 0;
  while (i < screen.size()) {
    // The text is compared before any escape is handled, so the first place it shows wins with the
    // colours set up to there.
    if (screen.compare(i, text.size(), text) == 0) {
      found = now;
      return true;
    }
    if (screen[i] == '\x1b' && i + 1 < screen.size() && screen[i + 1] == '[') {
      // The sequence is taken to run to the next 'm'; when there is none the search stops with
      // false.
      const std::size_t end = screen.find('m', i);
      if (end == std::string::npos) break;
      std::vector<int> codes;
      std::string number;
      for (std::size_t k = i + 2; k <= end; ++k) {
        if (screen[k] == ';' || screen[k] == 'm') {
          // An empty parameter counts as 0, so "\x1b[m" resets and "\x1b[;1m" gives 0 and then 1.
          codes.push_back(number.empty() ? 0 : std::atoi(number.c_str()));
          number.clear();
        } else {
          number += screen[k];
        }
      }
      for (std::size_t k = 0; k < codes.size(); ++k) {
        const int c = codes[k];
        if (c == 0) now = Colours{};
        else if (c == 1) now.bold = true;
        else if (c == 22) now.bold = false;
        else if (c >= 30 && c <= 37) now.fg = c - 30;
        else if (c == 39) now.fg = -1;
        else if (c >= 40 && c <= 47) now.bg = c - 40;
        else if (c == 49) now.bg = -1;
        else if (c >= 90 && c <= 97) now.fg = c - 90 + 8;
        else if (c >= 100 && c <= 107) now.bg = c - 100 + 8;
        else if ((c == 38 || c == 48) && k + 2 < codes.size() && codes[k + 1] == 5) {
          (c == 38 ? now.fg : now.bg) = codes[k + 2];
          // For 38;5;n or 48;5;n the colour is index n, and the two parameters after the 38 or 48
          // are skipped.
          k += 2;
        }
      }
      i = end + 1;
      continue;
    }
    ++i;
  }
  return false;
}

}  // namespace testsupport
