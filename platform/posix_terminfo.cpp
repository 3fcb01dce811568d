/*
 * Loads the terminfo entry for the terminal on fd with setupterm, copies what is needed into
 * TerminalCaps as plain strings, and frees the entry with del_curterm, so no curses state outlives
 * the call; with no entry the caps stay unknown.
 */
#include "platform/posix_terminfo.h"

#include <curses.h>
#include <term.h>

#include <cstring>

namespace {

// A string capability, or empty when the terminal has none.
std::string Str(const char* name) {
  char* value = tigetstr(const_cast<char*>(name));
  // tigetstr gives (char*)-1 for a name that is no string capability and null for one the terminal
  // lacks; both become empty.
  if (value == nullptr || value == reinterpret_cast<char*>(-1)) return {};
  return value;
}

// The description's strings may carry padding marks ("$<5>") meant for
// slow terminals; they are not to be sent.
std::string WithoutPadding(std::string s) {
  // The search resumes at p after the erase, so back-to-back marks all go; an unclosed "$<" stays.
  for (std::size_t p = s.find("$<"); p != std::string::npos; p = s.find("$<", p)) {
    std::size_t end = s.find('>', p);
    if (end == std::string::npos) break;
    s.erase(p, end - p + 1);
  }
  return s;
}

// "ESC [ n SP q" with a number other than 0: one fixed cursor shape.
bool SetsFixedShape(std::string_view s) {
  // Needs at least "ESC [", one digit and " q": "\x1b[2 q" passes, but "\x1b[0 q" does not.
  if (s.size() < 5 || s.substr(0, 2) != "\x1b[" || s.substr(s.size() - 2) != " q") return false;
  const std::string_view number = s.substr(2, s.size() - 4);
  bool nonZero = false;
  for (char c : number) {
    if (c < '0' || c > '9') return false;
    nonZero = nonZero || c != '0';
  }
  return nonZero;
}

}  // namespace

std::string CursorShapeReset(std::string_view ss, std::string_view se) {
  if (!se.empty() && !SetsFixedShape(se)) return std::string(se);
  // Here se is missing or sets a fixed shape; with no style capability, se is given back as it is.
  return ss.empty() ? std::string(se) : std::string("\x1b[0 q");
}

TerminalCaps LoadTerminalCaps(int fd) {
  TerminalCaps caps;
  int err = 0;
  if (setupterm(nullptr, fd, &err) != OK) return caps;
  caps.known = true;
  caps.colours = tigetnum(const_cast<char*>("colors"));
  caps.enterAlternate = WithoutPadding(Str("smcup"));
  caps.leaveAlternate = WithoutPadding(Str("rmcup"));
  caps.hideCursor = WithoutPadding(Str("civis"));
  caps.showCursor = WithoutPadding(Str("cnorm"));
  // The style capability takes one parameter, written as %p1%d.
  std::string ss = Str("Ss");
  // The template is kept only with a %p1%d and no % code after it, turned into a plain %d; any
  // other form leaves no cursor style.
  if (std::size_t p = ss.find("%p1%d"); p != std::string::npos && ss.find('%', p + 5) == std::string::npos)
    caps.cursorStyle = ss.replace(p, 5, "%d");
  caps.cursorStyleReset = CursorShapeReset(caps.cursorStyle, Str("Se"));

  static const struct {
    const char* name;
    DecodedKey key;
  } kKeys[] = {
      {"kcuu1", {scan::Up, true}},    {"kcud1", {scan::Down, true}},
      {"kcub1", {scan::Left, true}},  {"kcuf1", {scan::Right, true}},
      {"khome", {scan::Home, true}},  {"kend", {scan::End, true}},
      {"kpp", {scan::PgUp, true}},    {"knp", {scan::PgDn, true}},
      {"kich1", {scan::Ins, true}},   {"kdch1", {scan::Del, true}},
      {"kcbt", {scan::ShiftTab, true}},
      {"kf1", {59, true}}, {"kf2", {60, true}}, {"kf3", {61, true}}, {"kf4", {62, true}},
      {"kf5", {63, true}}, {"kf6", {64, true}}, {"kf7", {65, true}}, {"kf8", {66, true}},
      {"kf9", {67, true}}, {"kf10", {68, true}}, {"kf11", {scan::F11, true}},
      {"kf12", {scan::F12, true}},
      {"kPRV5", {scan::CtrlPgUp, true}}, {"kNXT5", {scan::CtrlPgDn, true}},
  };
  for (const auto& k : kKeys) {
    std::string bytes = Str(k.name);
    // Keys the description does not define are left out.
    if (!bytes.empty()) caps.keys.emplace_back(std::move(bytes), k.key);
  }
  del_curterm(cur_term);
  return caps;
}
