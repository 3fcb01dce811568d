// Options: the words of the PELM environment variable, then the command-line
// parameters, read into Settings; the path completed at the end.
#include "lister/options.h"

#include <string>
#include <vector>

#include "lister/driver.h"
#include "lister/drivequery.h"
#include "lister/textout.h"
#include "platform/cp437.h"
#include "platform/dospath.h"

namespace {

// A switch word keeps its first 80 characters; a path word is kept whole
// and checked when the path is complete.
using Word = ShortString<80>;

using dospath::Upper;

// '*' and '?', and the '[' of an extended wildcard's set.
bool HasWildcard(std::string_view word) { return word.find_first_of("*?[") != std::string_view::npos; }

bool WideScreen(const Lister& lister) { return lister.con.Columns() > 80; }

std::uint8_t AttributeBit(char upper) {
  switch (upper) {
    case 'R': return attr::ReadOnly;
    case 'H': return attr::Hidden;
    case 'S': return attr::System;
    case 'D': return attr::Directory;
    case 'A': return attr::Archive;
    default: return 0;
  }
}

[[noreturn]] void InvalidOption(Lister& lister, char c) {
  Console& con = lister.con;
  ShowHelp(lister);
  con.SetForeground(lister.settings.mono ? 15 : 14);
  con.WriteLine();
  StreamScope error(con, Stream::Error);
  std::string line = "  Invalid option: ";
  line += c;
  con.Write(line);
  con.SetForeground(7);
  con.WriteLine();
  Terminate(1);
}

// The PELM value split into words: every blank starts a new word and is
// kept in it, then each word loses its blanks, so a run of blanks leaves
// empty words behind (ignored later).
void EnvironmentWords(const Lister& lister, std::vector<std::string>& words) {
  const ShortString<255> value(lister.dos.GetEnv("PELM"));
  if (value.empty()) return;
  std::vector<std::string> raw(1);
  for (char c : value.view()) {
    if (c == ' ') raw.emplace_back();
    raw.back() += c;
  }
  for (const std::string& w : raw) {
    std::string stripped;
    for (char c : w)
      if (c != ' ') stripped += c;
    words.push_back(stripped);
  }
}

// The /O group from the character after the O; returns the index of the
// character that ended it.
std::size_t SortGroup(Settings& s, std::string_view w, std::size_t k, bool on) {
  bool dir = on;
  for (;;) {
    if (k < w.size() && w[k] == ':') ++k;
    if (k < w.size() && (w[k] == '+' || w[k] == '-')) {
      dir = w[k] == '+';
      ++k;
    }
    if (k >= w.size()) return k;
    switch (Upper(w[k])) {
      case 'N':
        s.sortOrder = dir ? SortOrder::NameAscending : SortOrder::NameDescending;
        break;
      case 'S':
        s.sortOrder = dir ? SortOrder::SizeAscending : SortOrder::SizeDescending;
        break;
      case 'T':
      case 'D':
        s.sortOrder = dir ? SortOrder::TimeAscending : SortOrder::TimeDescending;
        s.columns = 1;
        s.pageStops = true;
        break;
      case 'U':
        s.sortOrder = SortOrder::None;
        break;
      case 'G':
        s.groupDirs = dir;
        break;
      default:
        return k;
    }
    ++k;
  }
}

// The /A group from the character after the A; returns the index of the
// character that ended it.
std::size_t AttributeGroup(Settings& s, std::string_view w, std::size_t k, bool on) {
  s.attrFilter = true;
  if (k >= w.size() || AttributeBit(Upper(w[k])) == 0) {
    s.attrMask = 0;
    s.attrRequired = 0;
  }
  bool dir = on;
  for (;;) {
    if (k < w.size() && w[k] == ':') ++k;
    if (k < w.size() && (w[k] == '+' || w[k] == '-')) {
      dir = w[k] == '+';
      ++k;
    }
    if (k >= w.size()) return k;
    const std::uint8_t bit = AttributeBit(Upper(w[k]));
    if (bit == 0) return k;
    s.attrMask = static_cast<std::uint8_t>(s.attrMask | bit);
    if (dir) s.attrRequired = static_cast<std::uint8_t>(s.attrRequired | bit);
    ++k;
  }
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

void SwitchWord(Lister& lister, const Word& word) {
  Settings& s = lister.settings;
  std::string w(word.view());  // /V removes characters from the word
  std::size_t j = 1;
  while (j < w.size()) {
    bool on = true;
    if (w[j] == '-' || w[j] == '+') {
      on = w[j] == '+';
      ++j;
      if (j >= w.size()) break;
    }
    const char typed = w[j];
    const char c = Upper(typed);
    switch (c) {
      case '1': case '2': case '3': case '4': case '5':
      case '6': case '7': case '8': case '9':
        s.columns = static_cast<std::uint8_t>(c - '0');
        s.autoColumns = false;
        break;
      case 'W':
        s.columns = WideScreen(lister) ? 8 : 5;
        break;
      case 'P':
        s.pageStops = on;
        s.pageStopsAsked = on;
        break;
      case 'T':
        s.showAttributes = on;
        if (on) s.showHidden = true;
        break;
      case 'H': s.showHidden = on; break;
      case 'M': s.mono = on; break;
      case 'L': s.lowerCase = on; break;
      case 'C': s.lowerCase = !on; break;
      case 'U': s.summaryOnly = on; break;
      case 'J': s.justify = on; break;
      case 'R': s.redirect = on; break;
      case 'Y': s.autoColumns = on; break;
      case 'X':
        s.autoColumnsWide = on;
        s.autoColumns = on;
        break;
      case 'D':
        s.descriptions = on;
        s.columns = 1;
        s.autoColumns = false;
        if (s.archives && s.descriptions) s.archiveComments = true;
        break;
      case 'B':
        s.bare = on;
        s.justify = !on;
        s.pageStops = !on;
        break;
      case 'F':
        s.fullPaths = on;
        s.justify = !on;
        s.pageStops = !on;
        s.columns = 1;
        break;
      case 'N': s.noDiskSize = on; break;
      case 'Z':
        s.archives = on;
        if (s.archives && s.descriptions) s.archiveComments = true;
        break;
      case 'E': s.longNames = on; break;
      case 'S': s.subdirs = on; break;
      case '&': s.zipSequential = on; break;
      case '%': s.packedRatio = on; break;
      case 'V': {
        // Up to two characters after the V as a decimal number; the V goes
        // with them when they are one, alone otherwise. The character that
        // then follows is passed over, as the loop steps past position j.
        const std::string digits = w.substr(j + 1, 2);
        bool number = !digits.empty();
        for (char d : digits) number = number && IsDigit(d);
        if (number) {
          s.videoMode = static_cast<std::uint16_t>(std::stoi(digits));
          w.erase(j, 1 + digits.size());
        } else {
          s.videoMode = 3;
          w.erase(j, 1);
        }
        break;
      }
      case 'O':
        j = SortGroup(s, w, j + 1, on);
        break;
      case 'A':
        // The character that ended the group and the one after it are
        // passed over.
        j = AttributeGroup(s, w, j + 1, on) + 1;
        break;
      case '+': case '-': case '/':
        break;
      default:
        InvalidOption(lister, typed);
    }
    ++j;
  }
}

[[noreturn]] void RefusePath(Lister& lister, std::string_view why, std::string_view path) {
  std::string line(why);
  line += PrintableText(path);
  lister.con.WriteLine(line);
  Terminate(1);
}

bool IsHostFolder(Lister& lister, std::string_view hostPath) {
  std::uint8_t a = 0;
  return lister.dos.GetAttributes(hostPath, a) == 0 && (a & attr::Directory) != 0;
}

// A word that begins with '/' names a host path rather than switches when it
// holds a further '/' and what stands before its last '/' is an existing
// host folder other than the root ("/usr/share/", "/tmp/x/*.txt").
bool IsHostPathWord(Lister& lister, std::string_view w) {
  const std::size_t last = w.rfind('/');
  return last != std::string_view::npos && last > 1 && IsHostFolder(lister, w.substr(0, last));
}

// The DOS form of a host path word: its folder on the drive that holds it,
// then what follows the folder's '/', looked up by its host name later.
std::string FromHostPath(Lister& lister, std::string_view w) {
  const std::size_t last = w.rfind('/');
  std::string folder = lister.dos.DosPathOfHost(w.substr(0, last));
  if (folder.empty()) RefusePath(lister, "Folder on no drive: ", w.substr(0, last + 1));
  if (folder.back() != '\\') folder += '\\';
  folder += w.substr(last + 1);
  return folder;
}

// A path that starts from its drive's current folder needs that folder: one
// removed while the lister was started in it is reported, never taken for
// another folder.
void CheckCurrentFolder(Lister& lister, std::string_view given) {
  const bool hasDrive = given.size() >= 2 && given[1] == ':';
  const std::string_view rest = hasDrive ? given.substr(2) : given;
  if (!rest.empty() && (rest[0] == '\\' || rest[0] == '/')) return;
  const char drive = hasDrive ? given[0] : static_cast<char>('A' + lister.dos.CurrentDrive() - 1);
  const std::string current = lister.dos.ExpandPath(std::string(1, drive) + ":");
  std::uint8_t a = 0;
  const int err = lister.dos.GetAttributes(current, a);
  if (err == doserr::FileNotFound || err == doserr::PathNotFound)
    RefusePath(lister, DosErrorText(doserr::PathNotFound) + ": ", current);
}

// Makes the path absolute and gives it a wildcard: a folder gets "\*.*",
// a name without extension ".*". An extension longer than the 3 characters
// of a plain one (an extended wildcard such as ".[CH]*") is kept whole. A
// path too wide to carry is refused, never cut. With `exactFiles`, a word
// without wildcards that names an existing file selects that one file: it
// keeps its name as it is, with a final '.' when it has no extension, so
// that FOO does not also select FOO.TXT.
DosPath CompletePath(Lister& lister, std::string_view given, bool exactFiles) {
  CheckCurrentFolder(lister, given);
  std::string path = lister.dos.ExpandPath(given.empty() ? std::string_view(".") : given);
  if (!PathFits(path)) RefusePath(lister, "Path too long: ", path);

  // A last name with '*' or '?' is a pattern (no DOS name holds either),
  // never looked up as a file or folder of its own.
  std::uint8_t a = 0;
  const bool found = !path.empty() && path.back() != '\\' &&
                     !dospath::HasWildcard(dospath::NamePart(path)) &&
                     lister.dos.GetAttributes(path, a) == 0;
  if (found && (a & attr::Directory) != 0) path += '\\';

  const std::string_view p = path;
  const std::string_view dir = dospath::DirectoryPart(p);
  const std::string_view rest = p.substr(dir.size());
  if (exactFiles && found && (a & attr::Directory) == 0 && !HasWildcard(given)) {
    std::string exact(path);
    if (rest.find('.') == std::string_view::npos) exact += '.';
    if (!PathFits(exact)) RefusePath(lister, "Path too long: ", exact);
    return DosPath(exact);
  }
  const std::size_t dot = rest.find('.');
  ShortString<8> name(rest.substr(0, dot));
  std::string_view ext;
  if (dot != std::string_view::npos) {
    // Take the extension again from the last dot of the name, short of its
    // final character, so that a long extended-wildcard extension survives
    // and a trailing dot still means "no extension".
    const std::size_t last = rest.size() >= 2 ? rest.rfind('.', rest.size() - 2) : std::string_view::npos;
    ext = last != std::string_view::npos ? rest.substr(last) : std::string_view(".");
  }
  if (name.empty()) name = "*";
  if (ext.empty()) ext = ".*";

  std::string result(dir);
  result += name.view();
  result += ext;
  if (!PathFits(result)) RefusePath(lister, "Path too long: ", result);
  return DosPath(result);
}

}  // namespace

void ParseOptions(Lister& lister) {
  Settings& s = lister.settings;
  const std::uint16_t videoMode = lister.con.VideoMode();
  s = Settings{};
  s.columns = WideScreen(lister) ? 7 : 4;
  s.videoMode = videoMode;

  // Every word is read: the environment's, then the command line's. (The
  // environment value is at most 255 characters; the command line has no
  // fixed count of words here.)
  std::vector<std::string> words;
  EnvironmentWords(lister, words);
  const std::size_t presetCount = words.size();
  const auto& params = lister.dos.Params();
  for (std::size_t i = 1; i < params.size(); ++i) words.push_back(params[i]);

  // Words come from the shell in UTF-8. A switch is read in code page 437
  // (so that a character it does not know is named as typed); a path word
  // is converted when it is expanded, where a component may still name a
  // host entry by its host name. Path words of the command line replace
  // those of the environment; each is kept whole until its path is
  // complete.
  std::vector<std::string> pathWords, presetPathWords;
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::string& w = words[i];
    if (w.empty()) continue;
    std::vector<std::string>& to = i < presetCount ? presetPathWords : pathWords;
    if (w[0] == '/' && IsHostPathWord(lister, w)) {
      to.push_back(FromHostPath(lister, w));
    } else if (w[0] == '-' || w[0] == '/') {
      // A bare "/usr" is switches, as always; when it also names a host
      // folder, the user likely meant the folder and is told how to say so.
      if (w[0] == '/' && w.size() > 1 && IsHostFolder(lister, w))
        lister.con.WriteNotice(PrintableText(w) + " read as switches; write " + PrintableText(w) +
                               "/ for the folder");
      SwitchWord(lister, Word(Utf8ToCp437(w, false)));
    } else {
      to.push_back(w);
    }
  }
  if (pathWords.empty()) pathWords = std::move(presetPathWords);
  if (pathWords.empty()) pathWords.emplace_back();

  s.paths.clear();
  const bool several = pathWords.size() > 1;
  for (const std::string& w : pathWords) s.paths.push_back(CompletePath(lister, w, several));
  s.path = s.paths.front();

  // Output to a pipe or a file is plain text as under /R, and nobody sees
  // its pages: only the letter P itself asks for stops there, not the
  // switches that imply them on a screen.
  if (lister.con.OutputRedirected()) {
    s.redirect = true;
    s.pageStops = s.pageStops && s.pageStopsAsked;
  }
}
