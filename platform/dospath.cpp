// DOS name, pattern and path helpers, and the line reader over a handle.
#include "platform/dospath.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <tuple>
#include <vector>

#include "platform/dos.h"

namespace dospath {

std::string Upper(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = Upper(c);
  return r;
}

bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (Upper(a[i]) != Upper(b[i])) return false;
  }
  return true;
}

// Compares the bytes as unsigned values, so bytes from 80h upwards sort after all ASCII. For
// example, "ab" against "ABC" matches on two bytes, and the shorter text gives -1.
int CompareNoCase(std::string_view a, std::string_view b) {
  const std::size_t n = a.size() < b.size() ? a.size() : b.size();
  for (std::size_t i = 0; i < n; ++i) {
    const auto x = static_cast<unsigned char>(Upper(a[i]));
    const auto y = static_cast<unsigned char>(Upper(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

static bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
static bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// Only an ASCII letter followed by ':' counts as a drive. "1:X" gives the current drive,
// upper-cased.
char DriveOf(std::string_view path, char currentDrive) {
  if (path.size() >= 2 && path[1] == ':' && IsLetter(path[0])) return Upper(path[0]);
  return Upper(currentDrive);
}

// Applies the components of `text` to `parts`: empty and "." components are
// skipped, ".." drops the last part (never above the root).
static void Walk(std::string_view text, std::vector<std::string>& parts, char drive,
                 const ComponentResolver& resolve) {
  // Setting i = j + 1 can step past the end, which ends the loop. A leading, doubled or trailing
  // separator only yields empty components, and those are skipped.
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t j = i;
    while (j < text.size() && !IsSeparator(text[j])) ++j;
    std::string_view comp = text.substr(i, j - i);
    if (comp == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!comp.empty() && comp != ".") {
      // The resolver sees the DOS names already taken in for the folders above, so it can look the
      // component up within them.
      parts.push_back(resolve ? resolve(drive, parts, comp) : Upper(comp));
    }
    i = j + 1;
  }
}

std::string Expand(std::string_view path, char currentDrive,
                   const std::function<std::string(char)>& currentDir, const ComponentResolver& resolve) {
  char drive = DriveOf(path, currentDrive);
  std::string_view rest = path;
  if (path.size() >= 2 && path[1] == ':' && IsLetter(path[0])) rest = path.substr(2);

  std::vector<std::string> parts;
  bool absolute = !rest.empty() && IsSeparator(rest.front());
  // The current directory is already made of DOS names, so it is walked without the resolver. For
  // example, "C:..\foo" with current directory "\SUB\DEEP" gives SUB, DEEP, then ".." drops DEEP
  // and FOO is added, giving "C:\SUB\FOO".
  if (!absolute) Walk(currentDir(drive), parts, drive, nullptr);
  Walk(rest, parts, drive, resolve);

  std::string out;
  out += drive;
  out += ":\\";
  for (std::size_t k = 0; k < parts.size(); ++k) {
    if (k) out += '\\';
    out += parts[k];
  }
  // Not added at the root, which already ends in '\' ("C:\").
  if (!parts.empty() && !rest.empty() && IsSeparator(rest.back())) out += '\\';
  return out;
}

std::string_view DirectoryPart(std::string_view path) {
  // Unlike PathFits, '/' is not a split point here.
  const std::size_t cut = path.find_last_of("\\:");
  return cut == std::string_view::npos ? std::string_view() : path.substr(0, cut + 1);
}

std::string_view NamePart(std::string_view path) { return path.substr(DirectoryPart(path).size()); }

void Split(std::string_view path, std::string& dir, std::string& name) {
  dir.assign(DirectoryPart(path));
  name.assign(NamePart(path));
}

bool IsValid83Char(char c) {
  if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  if (static_cast<unsigned char>(c) >= 0x80) return true;  // the code page's letters and symbols
  // strchr would find the terminating NUL of the set for c == '\0', so that case is excluded
  // separately.
  return std::strchr("!#$%&'()-@^_`{}~", c) != nullptr && c != '\0';
}

bool IsValid83(std::string_view name) {
  // With no dot, substr takes the whole name. Any second dot lands in the extension and fails
  // IsValid83Char.
  std::size_t dot = name.find('.');
  std::string_view base = name.substr(0, dot);
  if (base.empty() || base.size() > 8) return false;
  if (!std::all_of(base.begin(), base.end(), IsValid83Char)) return false;
  if (dot == std::string_view::npos) return true;
  std::string_view ext = name.substr(dot + 1);
  if (ext.empty() || ext.size() > 3) return false;
  return std::all_of(ext.begin(), ext.end(), IsValid83Char);
}

// For example, a 10-character label "ABCDEFGHIJ" comes back as "ABCDEFGH.IJ".
std::string LabelName(std::string_view label) {
  if (label.size() <= 8) return std::string(label);
  std::string r(label.substr(0, 8));
  r += '.';
  r += label.substr(8);
  return r;
}

bool HasWildcard(std::string_view s) { return s.find_first_of("*?") != std::string_view::npos; }

}  // namespace dospath

bool PathFits(std::string_view path) {
  const std::size_t cut = path.find_last_of("\\/:");
  // The index of the last separator equals the length of the folder part before it.
  const std::size_t folder = cut == std::string_view::npos ? 0 : cut;
  return folder <= kFolderPathMax && path.size() <= kPathMax;
}

// --- FCB forms.

// Fills the 11 positions from a name or pattern: the part before the first
// dot into positions 0-7, the part after it (up to a further dot) into 8-10.
// With `wild`, '*' fills the rest of its part with '?' and whatever follows
// it in that part is ignored.
static std::array<char, 11> FcbForm(std::string_view text, bool wild) {
  std::array<char, 11> r;
  r.fill(' ');
  // Handled separately so that their dots are not read as the name/extension split.
  if (text == "." || text == "..") {
    for (std::size_t i = 0; i < text.size(); ++i) r[i] = '.';
    return r;
  }
  std::size_t i = 0;
  auto fill = [&](std::size_t from, std::size_t to) {
    std::size_t k = from;
    while (i < text.size() && text[i] != '.') {
      char c = text[i++];
      if (wild && c == '*') {
        while (k < to) r[k++] = '?';
      } else if (k < to) {
        r[k++] = dospath::Upper(c);
      }
    }
  };
  fill(0, 8);
  // Only the first dot is consumed. The extension stops at any further dot, and the text after it
  // is lost.
  if (i < text.size() && text[i] == '.') {
    ++i;
    fill(8, 11);
  }
  return r;
}

std::array<char, 11> ToFcbPattern(std::string_view pattern) { return FcbForm(pattern, true); }

std::array<char, 11> ToFcbName(std::string_view name) { return FcbForm(name, false); }

bool FcbMatches(const std::array<char, 11>& pattern, const std::array<char, 11>& name) {
  for (std::size_t i = 0; i < 11; ++i) {
    // Only '?' in the pattern is a wildcard; a '?' in the name is compared as a plain character.
    if (pattern[i] != '?' && pattern[i] != name[i]) return false;
  }
  return true;
}

std::uint32_t PackDosTime(int year, int month, int day, int hour, int minute, int second) {
  // Tuples compare field by field, so the clamping is chronological. The upper bound is the last
  // even second of year 1980 + 127, the highest year the 7-bit field holds.
  auto when = std::make_tuple(year, month, day, hour, minute, second);
  if (when < std::make_tuple(1980, 1, 1, 0, 0, 0)) {
    std::tie(year, month, day, hour, minute, second) = std::make_tuple(1980, 1, 1, 0, 0, 0);
  } else if (when > std::make_tuple(2107, 12, 31, 23, 59, 58)) {
    std::tie(year, month, day, hour, minute, second) = std::make_tuple(2107, 12, 31, 23, 59, 58);
  }
  // For example, 2024-03-05 14:30:17 gives a date of (44<<9)|(3<<5)|5 = 22629 and a time of
  // (14<<11)|(30<<5)|8 = 29640. Seconds are stored halved, so 17 becomes 8.
  auto date = static_cast<std::uint32_t>(((year - 1980) << 9) | (month << 5) | day);
  auto time = static_cast<std::uint32_t>((hour << 11) | (minute << 5) | (second / 2));
  return (date << 16) | time;
}

// --- TextFile.

namespace {
constexpr std::size_t kTextBuffer = 4096;
constexpr std::size_t kLineWidth = 255;
}  // namespace

TextFile::TextFile(Dos& dos, std::string_view path) : dos_(dos) {
  handle_ = dos_.Open(path, OpenMode::ReadOnly);
  // The buffer is allocated only for an open file. Next and AtEnd check the handle before reading
  // into it.
  if (handle_ >= 0) buf_.resize(kTextBuffer);
}

TextFile::~TextFile() {
  if (handle_ >= 0) dos_.Close(handle_);
}

int TextFile::Next() {
  if (pos_ >= len_) {
    if (eof_ || handle_ < 0) return -1;
    std::int64_t n = dos_.Read(handle_, buf_.data(), static_cast<std::int64_t>(buf_.size()));
    pos_ = 0;
    // A failed Read (-1) is treated as the end of the file, and eof_ then stops any further reads.
    len_ = n > 0 ? static_cast<std::size_t>(n) : 0;
    if (len_ == 0) {
      eof_ = true;
      return -1;
    }
  }
  return buf_[pos_++];
}

bool TextFile::AtEnd() {
  if (pos_ < len_) return false;
  if (eof_ || handle_ < 0) return true;
  if (Next() < 0) return true;
  // Next has just set pos_ to 1, so stepping back is always in range.
  --pos_;  // Next just refilled the buffer: give the byte back
  return false;
}

ShortString<255> TextFile::ReadLine() {
  ShortString<255> line;
  std::size_t kept = 0;
  // Every byte is counted but only the first 255 are stored, which skips the rest of a long line
  // while still consuming it.
  auto keep = [&](int c) {
    if (kept < kLineWidth) line += static_cast<char>(c);
    ++kept;
  };
  // At the end of the file this returns an empty line, which looks the same as an empty line of
  // data, so callers test AtEnd first.
  int c = Next();
  while (c >= 0 && c != '\n') {
    if (c == '\r') {
      int d = Next();
      // CR LF ends the line. A CR as the file's last byte is kept as data.
      if (d == '\n' || d < 0) {
        if (d < 0) keep('\r');  // a CR at the very end is data
        break;
      }
      keep('\r');  // a lone CR is data; go on with the byte after it
      c = d;
      continue;
    }
    keep(c);
    c = Next();
  }
  return line;
}

bool LocalTimeOf(std::int64_t seconds, int& year, int& month, int& day, int& hour, int& minute, int& second) {
  const auto t = static_cast<std::time_t>(seconds);
  std::tm tm{};
#ifdef _WIN32
  // The reentrant variants fill the caller's tm instead of a shared static one.
  if (localtime_s(&tm, &t) != 0) return false;
#else
  if (localtime_r(&t, &tm) == nullptr) return false;
#endif
  // tm_year counts from 1900 and tm_mon from 0, so both are shifted to calendar values.
  year = tm.tm_year + 1900;
  month = tm.tm_mon + 1;
  day = tm.tm_mday;
  hour = tm.tm_hour;
  minute = tm.tm_min;
  second = tm.tm_sec;
  return true;
}
