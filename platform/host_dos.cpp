// DOS services over host folders. Each host folder met is read once into a
// table of its entries in byte order of their host names, with their DOS
// names; each entry's attributes, time and size are read when a search or
// lookup first reaches it. Searches and name lookups are served from these
// tables for the rest of the run.
#include "platform/host_dos.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <unordered_map>
#include <utility>

#include "platform/dospath.h"
#include "platform/shortnames.h"

namespace {

constexpr std::size_t kReadBuffer = 64 * 1024;
constexpr int kFirstHandle = 5;
constexpr int kNotSameDevice = 17;

std::string Join(const std::string& dir, std::string_view name) {
  std::string r = dir;
  if (r.empty() || r.back() != '/') r += '/';
  r += name;
  return r;
}

std::string ParentOf(const std::string& hostPath) {
  std::size_t cut = hostPath.find_last_of('/');
  if (cut == std::string::npos) return ".";
  if (cut == 0) return "/";
  return hostPath.substr(0, cut);
}

std::string BaseOf(const std::string& hostPath) {
  std::size_t cut = hostPath.find_last_of('/');
  return cut == std::string::npos ? hostPath : hostPath.substr(cut + 1);
}

// Absolute, without "//", "/./" or a final '/' (except the root itself).
std::string NormalHostPath(std::string_view path, const std::string& base) {
  std::string full = (!path.empty() && path[0] == '/') ? std::string(path) : Join(base, path);
  std::vector<std::string> parts;
  std::size_t i = 0;
  while (i <= full.size()) {
    std::size_t j = full.find('/', i);
    if (j == std::string::npos) j = full.size();
    std::string comp = full.substr(i, j - i);
    if (comp == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!comp.empty() && comp != ".") {
      parts.push_back(std::move(comp));
    }
    i = j + 1;
  }
  std::string r;
  for (const auto& p : parts) r += "/" + p;
  return r.empty() ? "/" : r;
}

std::string Canonical(const std::string& path) {
  char buf[PATH_MAX];
  if (realpath(path.c_str(), buf)) return buf;
  return path;
}

// Components of `path` below `root` when `root` holds it (both canonical).
bool Below(const std::string& root, const std::string& path, std::vector<std::string>& rest) {
  rest.clear();
  std::string tail;
  if (root == "/") {
    tail = path.substr(1);
  } else if (path == root) {
    return true;
  } else if (path.size() > root.size() && path.compare(0, root.size(), root) == 0 && path[root.size()] == '/') {
    tail = path.substr(root.size() + 1);
  } else {
    return false;
  }
  std::size_t i = 0;
  while (i < tail.size()) {
    std::size_t j = tail.find('/', i);
    if (j == std::string::npos) j = tail.size();
    if (j > i) rest.push_back(tail.substr(i, j - i));
    i = j + 1;
  }
  return true;
}

std::uint32_t DosTime(time_t t) {
  struct tm tm {};
  if (!localtime_r(&t, &tm)) return PackDosTime(t < 0 ? 1980 : 2108, 1, 1, 0, 0, 0);
  return PackDosTime(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
}

// DosTime for the entries of one folder read: files made together share
// their times, so the last few conversions are kept (by the exact second;
// the time zone does not change within one read).
class LocalTimes {
 public:
  std::uint32_t Of(time_t t) {
    Slot& slot = slots_[static_cast<std::size_t>(t) % slots_.size()];
    if (!slot.used || slot.t != t) slot = Slot{t, DosTime(t), true};
    return slot.packed;
  }

 private:
  struct Slot {
    time_t t = 0;
    std::uint32_t packed = 0;
    bool used = false;
  };
  std::array<Slot, 64> slots_{};
};

std::uint8_t AttributesOf(const struct stat& st, std::string_view hostName) {
  std::uint8_t a = S_ISDIR(st.st_mode) ? attr::Directory : S_ISREG(st.st_mode) ? attr::Archive : attr::System;
  if (!(st.st_mode & S_IWUSR)) a |= attr::ReadOnly;
  if (!hostName.empty() && hostName[0] == '.') a |= attr::Hidden;
  return a;
}

std::vector<std::string> DosParts(std::string_view full) {
  std::vector<std::string> parts;
  std::size_t i = 3;  // after "X:\"
  while (i < full.size()) {
    std::size_t j = full.find('\\', i);
    if (j == std::string_view::npos) j = full.size();
    if (j > i) parts.emplace_back(full.substr(i, j - i));
    i = j + 1;
  }
  return parts;
}

std::string LowerAscii(std::string_view s) {
  std::string r(s);
  for (char& c : r) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return r;
}

// One entry of a host folder: a small fixed record; the host name lives in
// the folder's name store.
struct HostEntry {
  enum class State : std::uint8_t {
    Pending,  // not looked at yet: only the hidden bit of a dot-file is known
    Read,     // attributes, time and size known
    Gone,     // could not be looked at: seen by no search and no lookup
  };
  std::int64_t size = 0;
  std::uint32_t time = 0;
  std::uint32_t hostAt = 0;      // where the host name starts in Folder::names
  std::uint8_t hostLength = 0;   // host names are at most 255 bytes
  std::uint8_t attr = 0;
  State state = State::Pending;
  shortnames::DosName dos;
};

// Byte order of unsigned codes; a prefix sorts first (std::string's order).
int CompareBytes(const char* a, std::size_t na, const char* b, std::size_t nb) {
  if (int c = std::memcmp(a, b, na < nb ? na : nb)) return c;
  return na == nb ? 0 : (na < nb ? -1 : 1);
}

// The first 8 bytes of a name as a number that orders as the bytes do,
// zero past the name's end. Reads 8 bytes at `name`: the name store keeps
// 8 zero bytes after its last name.
std::uint64_t Prefix(const char* name, std::size_t length) {
  std::uint64_t v;
  std::memcpy(&v, name, sizeof v);
  if constexpr (std::endian::native == std::endian::little) v = __builtin_bswap64(v);
  if (length < 8) v &= ~(~std::uint64_t{0} >> (8 * length));
  return v;
}

// The same with a-z taken as A-Z on both sides.
int CompareUpper(std::string_view a, std::string_view b) {
  const std::size_t n = a.size() < b.size() ? a.size() : b.size();
  for (std::size_t i = 0; i < n; ++i) {
    const auto x = static_cast<unsigned char>(dospath::Upper(a[i]));
    const auto y = static_cast<unsigned char>(dospath::Upper(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// Attributes, time and size of the entry `host` of a folder, found at
// `path` (relative to the open folder `dirFd`). Links are followed; a link
// that leads nowhere is a file of 0 bytes with its own time.
bool StatEntry(int dirFd, const char* path, const char* host, HostEntry& e, LocalTimes& times) {
  struct stat st;
  if (fstatat(dirFd, path, &st, 0) == 0) {
    e.attr = AttributesOf(st, host);
    e.time = times.Of(st.st_mtime);
    e.size = S_ISREG(st.st_mode) ? static_cast<std::int64_t>(st.st_size) : 0;
    return true;
  }
  if (fstatat(dirFd, path, &st, AT_SYMLINK_NOFOLLOW) == 0) {
    e.attr = attr::Archive;
    if (host[0] == '.') e.attr |= attr::Hidden;
    e.time = times.Of(st.st_mtime);
    e.size = 0;
    return true;
  }
  return false;
}

// A host folder as read: flat blocks whatever the number of entries. Its
// names are all read at once (every DOS name depends on all of them), each
// entry's attributes, time and size only when a search or a lookup reaches
// it, so that a folder passed through on a path costs no look at every
// entry. The orders for lookups by DOS name and by host name without case
// are made on the first lookup that needs them; a listing walks the entries
// in order and needs neither.
struct Folder {
  Folder() = default;
  ~Folder() {
    if (fd >= 0) close(fd);
  }
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;

  std::string path;                // the host folder
  int fd = -1;                     // the folder, open while it is kept: entries are looked at through it
  LocalTimes times;
  std::string names;               // every host name, each followed by a NUL
  std::vector<HostEntry> entries;  // byte order of host names
  std::vector<std::uint32_t> byDos, byHostUpper;  // entry numbers in those orders
  std::uint32_t ownTime = 0;
  std::uint32_t parentTime = 0;

  std::string_view Host(const HostEntry& e) const { return {names.data() + e.hostAt, e.hostLength}; }
  const char* HostText(const HostEntry& e) const { return names.data() + e.hostAt; }

  // Looks at an entry when it is first needed; false when it cannot be
  // looked at (it is then treated as absent).
  bool Ready(HostEntry& e) {
    if (e.state == HostEntry::State::Pending) {
      bool found;
      if (fd >= 0) {
        found = StatEntry(fd, HostText(e), HostText(e), e, times);
      } else {
        const std::string full = Join(path, Host(e));
        found = StatEntry(AT_FDCWD, full.c_str(), HostText(e), e, times);
      }
      e.state = found ? HostEntry::State::Read : HostEntry::State::Gone;
    }
    return e.state == HostEntry::State::Read;
  }

  // By DOS name (without case), then by host name exactly, then by host
  // name without case (the first in byte order when several match).
  HostEntry* Find(std::string_view name) {
    if (entries.empty()) return nullptr;
    if (name.size() <= shortnames::DosName::capacity()) {
      shortnames::DosName up;
      for (char c : name) up += dospath::Upper(c);
      if (byDos.empty()) MakeOrder(byDos, [this](std::uint32_t a, std::uint32_t b) {
          return entries[a].dos.compare(entries[b].dos) < 0;
        });
      auto it = std::lower_bound(byDos.begin(), byDos.end(), up, [this](std::uint32_t i, const shortnames::DosName& key) {
        return entries[i].dos.compare(key) < 0;
      });
      if (it != byDos.end() && entries[*it].dos == up && Ready(entries[*it])) return &entries[*it];
    }
    if (HostEntry* e = FindHost(name)) return e;
    if (byHostUpper.empty()) MakeOrder(byHostUpper, [this](std::uint32_t a, std::uint32_t b) {
        const int c = CompareUpper(Host(entries[a]), Host(entries[b]));
        return c != 0 ? c < 0 : a < b;
      });
    auto it = std::lower_bound(byHostUpper.begin(), byHostUpper.end(), name, [this](std::uint32_t i, std::string_view key) {
      return CompareUpper(Host(entries[i]), key) < 0;
    });
    if (it != byHostUpper.end() && CompareUpper(Host(entries[*it]), name) == 0 && Ready(entries[*it]))
      return &entries[*it];
    return nullptr;
  }

  HostEntry* FindHost(std::string_view host) {
    auto it = std::lower_bound(entries.begin(), entries.end(), host, [this](const HostEntry& e, std::string_view key) {
      return CompareBytes(HostText(e), e.hostLength, key.data(), key.size()) < 0;
    });
    if (it != entries.end() && Host(*it) == host && Ready(*it)) return &*it;
    return nullptr;
  }

 private:
  template <typename Less>
  void MakeOrder(std::vector<std::uint32_t>& order, Less less) {
    order.resize(entries.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<std::uint32_t>(i);
    std::sort(order.begin(), order.end(), less);
  }
};

// Reads a host folder; 0 or the errno of the failure.
int ReadFolder(const std::string& path, Folder& f) {
  f.path = path;
  int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  // The listing reads a copy of the descriptor; the folder keeps its own.
  const int listFd = fcntl(fd, F_DUPFD_CLOEXEC, 0);
  DIR* d = listFd >= 0 ? fdopendir(listFd) : nullptr;
  if (!d) {
    int e = errno;
    if (listFd >= 0) close(listFd);
    close(fd);
    return e;
  }
  f.fd = fd;
  while (dirent* de = readdir(d)) {
    const char* name = de->d_name;
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
    const std::size_t length = std::strlen(name);
    if (length > 255) continue;  // longer than any host file system allows
    HostEntry e;
    // A dot-file is hidden whatever else it is: a search without hidden
    // entries passes it by unread.
    if (name[0] == '.') e.attr = attr::Hidden;
    e.hostAt = static_cast<std::uint32_t>(f.names.size());
    e.hostLength = static_cast<std::uint8_t>(length);
    f.names.append(name, length + 1);
    f.entries.push_back(e);
  }
  struct stat st;
  if (fstat(fd, &st) == 0) f.ownTime = DosTime(st.st_mtime);
  if (fstatat(fd, "..", &st, 0) == 0) f.parentTime = DosTime(st.st_mtime);
  closedir(d);

  // Host name order. Most names differ in their first 8 bytes, compared as
  // one number; names hold no zero byte, so equal prefixes of a name
  // shorter than 8 mean the shorter name comes first.
  // No entry has been looked at yet, so the size fields hold these numbers
  // while the entries are sorted, and nothing else is read for most pairs.
  f.names.append(8, '\0');
  const char* text = f.names.data();
  for (HostEntry& e : f.entries) e.size = static_cast<std::int64_t>(Prefix(text + e.hostAt, e.hostLength));
  std::sort(f.entries.begin(), f.entries.end(), [text](const HostEntry& a, const HostEntry& b) {
    if (a.size != b.size) return static_cast<std::uint64_t>(a.size) < static_cast<std::uint64_t>(b.size);
    if (a.hostLength <= 8 || b.hostLength <= 8) return a.hostLength < b.hostLength;
    return CompareBytes(text + a.hostAt + 8, a.hostLength - 8u, text + b.hostAt + 8, b.hostLength - 8u) < 0;
  });
  for (HostEntry& e : f.entries) e.size = 0;
  shortnames::Assign(
      f.entries.size(), [&f](std::size_t i) { return f.Host(f.entries[i]); },
      [&f](std::size_t i) -> shortnames::DosName& { return f.entries[i].dos; });
  return 0;
}

struct Drive {
  char letter = 'C';
  std::string root;       // host folder, absolute
  std::string canonRoot;  // the same with links resolved, to place host paths
  std::string label;
  std::string currentDir = "\\";
};

struct Handle {
  int fd = -1;
  OpenMode mode = OpenMode::ReadOnly;
  std::int64_t pos = 0;
  std::vector<char> buf;
  std::int64_t bufStart = 0;
  std::size_t bufLen = 0;
  bool wrote = false;
  std::string hostPath;
};

}  // namespace

struct HostDos::Impl {
  std::vector<Drive> drives;  // in the order listed
  char currentDrive = 'C';
  // Looked up by a view of the host path, so that a search step copies no text.
  struct PathHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  std::unordered_map<std::string, std::unique_ptr<Folder>, PathHash, std::equal_to<>> folders;
  std::vector<std::unique_ptr<Handle>> handles;
  std::vector<std::string> params;
  int lastError = 0;
  std::int64_t readCalls = 0;
  std::int64_t scans = 0;

  int Fail(int code) {
    lastError = code;
    return code;
  }
  int FailErrno(int error, bool pathMissing = false) { return Fail(ErrorFromErrno(error, pathMissing)); }

  const Drive* Find(char letter) const {
    for (const auto& d : drives) {
      if (d.letter == letter) return &d;
    }
    return nullptr;
  }

  // The file-system figures of a drive's host folder; false (the error
  // noted) when the drive is invalid, not ready or the figures cannot be read.
  bool DriveFigures(int drive, struct statvfs& vfs) {
    const Drive* d = nullptr;
    int err = (drive < 1 || drive > 26) ? doserr::InvalidDrive : Check(static_cast<char>('A' + drive - 1), d);
    if (err) {
      Fail(err);
      return false;
    }
    if (statvfs(d->root.c_str(), &vfs) != 0) {
      FailErrno(errno);
      return false;
    }
    return true;
  }

  // 0 when the drive can be used, 15 when no folder is mapped to it, 21 when
  // its folder is missing, not a folder or cannot be read.
  int Check(char letter, const Drive*& drive) const {
    drive = Find(dospath::Upper(letter));
    if (!drive) return doserr::InvalidDrive;
    struct stat st;
    if (stat(drive->root.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) ||
        access(drive->root.c_str(), R_OK | X_OK) != 0) {
      return doserr::DriveNotReady;
    }
    return 0;
  }

  // The table of a host folder, read on first use. Null with `err` set (the
  // DOS code) when the folder cannot be read.
  Folder* Table(std::string_view hostPath, int& err) {
    auto it = folders.find(hostPath);
    if (it != folders.end()) return it->second.get();
    std::string key(hostPath);
    auto f = std::make_unique<Folder>();
    ++scans;
    if (int e = ReadFolder(key, *f)) {
      err = ErrorFromErrno(e, true);
      return nullptr;
    }
    return folders.emplace(std::move(key), std::move(f)).first->second.get();
  }

  // Drops the table of a host folder, and with `below` those of every folder
  // under it, so that they are read anew.
  void Forget(const std::string& hostFolder, bool below = false) {
    folders.erase(hostFolder);
    if (!below) return;
    std::string prefix = hostFolder == "/" ? "/" : hostFolder + "/";
    for (auto it = folders.begin(); it != folders.end();) {
      if (it->first.compare(0, prefix.size(), prefix) == 0) {
        it = folders.erase(it);
      } else {
        ++it;
      }
    }
  }

  // Reads one entry anew after a change made through this program.
  void Refresh(const std::string& hostPath) {
    auto it = folders.find(ParentOf(hostPath));
    if (it == folders.end()) return;
    Folder& f = *it->second;
    HostEntry* e = f.FindHost(BaseOf(hostPath));
    if (!e) return;
    e->state = HostEntry::State::Pending;
    f.Ready(*e);
  }

  // The host folder reached from the drive's root through the first `count`
  // DOS names of `parts`; false with `err` (3, or why a folder cannot be read).
  bool Walk(const Drive& d, const std::vector<std::string>& parts, std::size_t count, std::string& host, int& err) {
    host = d.root;
    for (std::size_t i = 0; i < count; ++i) {
      Folder* f = Table(host, err);
      if (!f) return false;
      HostEntry* e = f->Find(parts[i]);
      if (!e || !(e->attr & attr::Directory)) {
        err = doserr::PathNotFound;
        return false;
      }
      host = Join(host, f->Host(*e));
    }
    return true;
  }

  std::string Expand(std::string_view path) {
    return dospath::Expand(
        path, currentDrive,
        [this](char letter) -> std::string {
          const Drive* d = nullptr;
          if (Check(letter, d)) return "\\";
          return d->currentDir;
        },
        [this](char letter, const std::vector<std::string>& parents, std::string_view comp) -> std::string {
          std::string up = dospath::Upper(comp);
          if (dospath::HasWildcard(comp)) return up;
          const Drive* d = nullptr;
          std::string host;
          int err = 0;
          if (Check(letter, d) || !Walk(*d, parents, parents.size(), host, err)) return up;
          Folder* f = Table(host, err);
          HostEntry* e = f ? f->Find(comp) : nullptr;
          return e ? std::string(e->dos.view()) : up;
        });
  }

  // What a DOS path names.
  struct Target {
    const Drive* drive = nullptr;
    std::string parentHost;  // host folder that holds the last name
    std::string lastName;    // last DOS name ("" for a drive's root)
    std::string hostPath;    // host path of the entry found
    HostEntry* entry = nullptr;
    bool root = false;
  };

  // 0 when the entry exists; 2 when only its folder does (parentHost and
  // lastName set); else the failure code.
  int Locate(std::string_view path, Target& t) {
    std::string full = Expand(path);
    if (int err = Check(full[0], t.drive)) return err;
    std::vector<std::string> parts = DosParts(full);
    if (parts.empty()) {
      t.root = true;
      t.hostPath = t.drive->root;
      return 0;
    }
    int err = 0;
    if (!Walk(*t.drive, parts, parts.size() - 1, t.parentHost, err)) return err;
    Folder* f = Table(t.parentHost, err);
    if (!f) return err;
    t.lastName = parts.back();
    t.entry = f->Find(t.lastName);
    if (!t.entry) return doserr::FileNotFound;
    t.hostPath = Join(t.parentHost, f->Host(*t.entry));
    return 0;
  }

  // The DOS path of a host path on a mapped drive (the deepest mapping that
  // holds it), or empty.
  std::string DosPathOf(const std::string& hostPath) {
    std::string canon = Canonical(hostPath);
    const Drive* best = nullptr;
    std::vector<std::string> rest, bestRest;
    for (const auto& d : drives) {
      if (Below(d.canonRoot, canon, rest) && (!best || d.canonRoot.size() > best->canonRoot.size())) {
        best = &d;
        bestRest = rest;
      }
    }
    if (!best) return {};
    std::string out = std::string(1, best->letter) + ":\\";
    std::string host = best->root;
    for (std::size_t i = 0; i < bestRest.size(); ++i) {
      int err = 0;
      Folder* f = Table(host, err);
      HostEntry* e = f ? f->FindHost(bestRest[i]) : nullptr;
      if (!e) return {};
      if (i) out += '\\';
      out += e->dos.view();
      host = Join(host, f->Host(*e));
    }
    return out;
  }

  Handle* Get(int h) {
    if (h < kFirstHandle) return nullptr;
    auto i = static_cast<std::size_t>(h - kFirstHandle);
    return i < handles.size() ? handles[i].get() : nullptr;
  }

  // Next entry of a search; the key is '+' (a folder with "." and "..") or
  // '-' (a drive's root) and the host folder.
  int Scan(FindData& fd) {
    if (fd.searchDir.size() < 2) return Fail(doserr::NoMoreFiles);
    bool links = fd.searchDir[0] == '+';
    int err = 0;
    Folder* f = Table(std::string_view(fd.searchDir).substr(1), err);
    if (!f) return Fail(doserr::NoMoreFiles);
    constexpr std::uint8_t special = attr::Hidden | attr::System | attr::Directory;
    const std::uint32_t first = links ? 2 : 0;
    const bool allWild = std::all_of(fd.fcb.begin(), fd.fcb.end(), [](char c) { return c == '?'; });
    for (;;) {
      std::uint32_t i = fd.nextIndex;
      if (i >= first && i - first >= f->entries.size()) return Fail(doserr::NoMoreFiles);
      ++fd.nextIndex;
      std::uint8_t a;
      std::uint32_t time;
      std::int64_t size;
      std::string_view name;
      if (i < first) {
        a = attr::Directory;
        time = i == 0 ? f->ownTime : f->parentTime;
        size = 0;
        name = i == 0 ? "." : "..";
      } else {
        HostEntry& e = f->entries[i - first];
        if (e.attr & special & ~fd.searchMask) continue;  // (a dot-file not asked for stays unread)
        if (!f->Ready(e)) continue;
        a = e.attr;
        time = e.time;
        size = e.size;
        name = e.dos.view();
      }
      if (a & special & ~fd.searchMask) continue;
      if (!allWild && !FcbMatches(fd.fcb, ToFcbName(name))) continue;
      fd.attr = a;
      fd.time = time;
      fd.size = size;
      fd.name = name;
      return 0;
    }
  }

  void Setup(std::string_view text, const std::string& hostCwd) {
    std::string cwd = NormalHostPath(hostCwd, "/");
    std::size_t i = 0;
    while (i <= text.size()) {
      std::size_t j = text.find(';', i);
      if (j == std::string_view::npos) j = text.size();
      std::string_view item = text.substr(i, j - i);
      i = j + 1;
      if (item.size() < 3 || item[1] != '=') continue;
      char letter = dospath::Upper(item[0]);
      if (letter < 'A' || letter > 'Z' || Find(letter)) continue;
      std::string_view rest = item.substr(2);
      std::size_t bar = rest.find('|');
      std::string_view folder = rest.substr(0, bar);
      if (folder.empty()) continue;
      Drive d;
      d.letter = letter;
      d.root = NormalHostPath(folder, cwd);
      d.canonRoot = Canonical(d.root);
      if (bar != std::string_view::npos) d.label = dospath::Upper(rest.substr(bar + 1).substr(0, 11));
      drives.push_back(std::move(d));
    }
    if (drives.empty()) {
      Drive d;
      d.root = d.canonRoot = "/";
      drives.push_back(d);
    }

    // The current drive holds the host's current folder; the deepest wins.
    std::string canon = Canonical(cwd);
    Drive* best = nullptr;
    std::vector<std::string> rest, bestRest;
    for (auto& d : drives) {
      if (Below(d.canonRoot, canon, rest) && (!best || d.canonRoot.size() > best->canonRoot.size())) {
        best = &d;
        bestRest = rest;
      }
    }
    if (!best) {
      currentDrive = drives.front().letter;
      return;
    }
    currentDrive = best->letter;
    std::string dir = "\\";
    std::string host = best->root;
    for (const auto& comp : bestRest) {
      int err = 0;
      Folder* f = Table(host, err);
      HostEntry* e = f ? f->FindHost(comp) : nullptr;
      if (!e) return;  // not reachable by name: the drive stays at its root
      dir += e->dos.view();
      dir += '\\';
      host = Join(host, f->Host(*e));
    }
    best->currentDir = dir;
  }

  void SetParams(std::vector<std::string> words) {
    std::string self;
    char buf[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n > 0) {
      self.assign(buf, static_cast<std::size_t>(n));
      std::string dosPath = DosPathOf(self);
      if (!dosPath.empty()) self = dosPath;
    }
    params.clear();
    params.push_back(std::move(self));
    for (auto& w : words) params.push_back(std::move(w));
  }
};

namespace {
std::string ProcessCwd() {
  char buf[PATH_MAX];
  if (getcwd(buf, sizeof buf)) return buf;
  const char* pwd = std::getenv("PWD");
  return pwd ? pwd : "/";
}
}  // namespace

HostDos::HostDos(std::vector<std::string> params) : impl_(std::make_unique<Impl>()) {
  const char* text = std::getenv("PELMORA_DRIVES");
  impl_->Setup(text ? text : "", ProcessCwd());
  impl_->SetParams(std::move(params));
}

HostDos::HostDos(std::vector<std::string> params, std::string_view drivesText, std::string hostCwd)
    : impl_(std::make_unique<Impl>()) {
  impl_->Setup(drivesText, hostCwd);
  impl_->SetParams(std::move(params));
}

HostDos::~HostDos() {
  for (auto& h : impl_->handles) {
    if (h) close(h->fd);
  }
}

int HostDos::ErrorFromErrno(int error, bool pathMissing) {
  switch (error) {
    case 0: return doserr::None;
    case ENOENT: return pathMissing ? doserr::PathNotFound : doserr::FileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return doserr::PathNotFound;
    case EACCES:
    case EPERM:
    case EISDIR: return doserr::AccessDenied;
    case EMFILE:
    case ENFILE: return doserr::TooManyOpenFiles;
    case EBADF: return doserr::InvalidHandle;
    case ENOMEM: return doserr::InsufficientMemory;
    case EROFS: return doserr::WriteProtected;
    case EXDEV: return kNotSameDevice;
    case EBUSY:
    case ETXTBSY: return doserr::SharingViolation;
    case EEXIST:
    case ENOTEMPTY: return doserr::FileExists;
    case ENOSPC: return 39;  // disk full
    case ENXIO:
    case ENODEV: return doserr::DriveNotReady;
    default: return doserr::GeneralFault;
  }
}

int HostDos::FindFirst(std::string_view path, std::uint8_t mask, FindData& fd) {
  std::string full = impl_->Expand(path);
  const Drive* d = nullptr;
  if (int err = impl_->Check(full[0], d)) return impl_->Fail(err);
  std::string dir, pattern;
  dospath::Split(full, dir, pattern);
  fd.searchDir.clear();
  fd.fcb = ToFcbPattern(pattern);
  fd.searchMask = mask;
  fd.nextIndex = 0;
  fd.labelSearch = (mask == attr::VolumeLabel);
  if (fd.labelSearch) {
    std::string name = dospath::LabelName(d->label);
    if (d->label.empty() || !FcbMatches(fd.fcb, ToFcbName(name))) return impl_->Fail(doserr::NoMoreFiles);
    fd.attr = attr::VolumeLabel;
    fd.time = 0;
    fd.size = 0;
    fd.name = name;
    return 0;
  }
  std::vector<std::string> parts = DosParts(dir);
  std::string host;
  int err = 0;
  if (!impl_->Walk(*d, parts, parts.size(), host, err)) return impl_->Fail(err);
  if (!impl_->Table(host, err)) return impl_->Fail(err);
  fd.searchDir = (parts.empty() ? "-" : "+") + host;
  return impl_->Scan(fd);
}

int HostDos::FindNext(FindData& fd) {
  if (fd.labelSearch) return impl_->Fail(doserr::NoMoreFiles);
  return impl_->Scan(fd);
}

std::int64_t HostDos::DiskFree(int drive) {
  struct statvfs vfs;
  if (!impl_->DriveFigures(drive, vfs)) return -1;
  return static_cast<std::int64_t>(vfs.f_bavail) * static_cast<std::int64_t>(vfs.f_frsize);
}

std::int64_t HostDos::DiskSize(int drive) {
  struct statvfs vfs;
  if (!impl_->DriveFigures(drive, vfs)) return -1;
  return static_cast<std::int64_t>(vfs.f_blocks) * static_cast<std::int64_t>(vfs.f_frsize);
}

bool HostDos::GetAllocationInfo(int drive, AllocationInfo& info) {
  struct statvfs vfs;
  if (!impl_->DriveFigures(drive, vfs)) return false;
  info.bytesPerSector = 512;
  info.sectorsPerCluster = std::max<std::uint32_t>(1, static_cast<std::uint32_t>(vfs.f_frsize / 512));
  return true;
}

int HostDos::ExtendedError() const { return impl_->lastError; }

int HostDos::GetAttributes(std::string_view path, std::uint8_t& attributes) {
  if (!path.empty() && path[0] == '/') {
    std::string host(path);
    struct stat st;
    if (stat(host.c_str(), &st) != 0) {
      int e = errno;
      struct stat parent;
      return impl_->FailErrno(e, stat(ParentOf(host).c_str(), &parent) != 0);
    }
    attributes = AttributesOf(st, BaseOf(host));
    return 0;
  }
  Impl::Target t;
  if (int err = impl_->Locate(path, t)) return impl_->Fail(err);
  attributes = t.root ? attr::Directory : t.entry->attr;
  return 0;
}

int HostDos::SetAttributes(std::string_view path, std::uint8_t attributes) {
  std::string host;
  if (!path.empty() && path[0] == '/') {
    host.assign(path);
  } else {
    Impl::Target t;
    if (int err = impl_->Locate(path, t)) return impl_->Fail(err);
    host = t.hostPath;
  }
  struct stat st;
  if (stat(host.c_str(), &st) != 0) return impl_->FailErrno(errno);
  mode_t mode = st.st_mode & 07777;
  mode_t wanted = (attributes & attr::ReadOnly) ? (mode & ~mode_t{0222}) : (mode | S_IWUSR);
  if (wanted != mode && chmod(host.c_str(), wanted) != 0) return impl_->FailErrno(errno);
  impl_->Refresh(host);
  return 0;
}

int HostDos::Open(std::string_view path, OpenMode mode) {
  std::string host;
  if (!path.empty() && path[0] == '/') {
    host.assign(path);
  } else {
    Impl::Target t;
    if (int err = impl_->Locate(path, t)) {
      impl_->Fail(err);
      return -1;
    }
    if (t.root || (t.entry->attr & attr::Directory)) {
      impl_->Fail(doserr::AccessDenied);
      return -1;
    }
    host = t.hostPath;
  }
  int flags = mode == OpenMode::ReadOnly ? O_RDONLY : mode == OpenMode::WriteOnly ? O_WRONLY : O_RDWR;
  // Never wait on a fifo or a device: only regular files are opened.
  int fd = open(host.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    impl_->FailErrno(errno);
    return -1;
  }
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || (mode != OpenMode::ReadOnly && !(st.st_mode & S_IWUSR))) {
    close(fd);
    impl_->Fail(doserr::AccessDenied);
    return -1;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  auto h = std::make_unique<Handle>();
  h->fd = fd;
  h->mode = mode;
  h->hostPath = host;
  auto& hs = impl_->handles;
  std::size_t slot = 0;
  while (slot < hs.size() && hs[slot]) ++slot;
  if (slot == hs.size()) hs.emplace_back();
  hs[slot] = std::move(h);
  return static_cast<int>(slot) + kFirstHandle;
}

std::int64_t HostDos::Read(int handle, void* buffer, std::int64_t count) {
  Handle* h = impl_->Get(handle);
  if (!h) {
    impl_->Fail(doserr::InvalidHandle);
    return -1;
  }
  if (h->mode == OpenMode::WriteOnly || count < 0) {
    impl_->Fail(doserr::AccessDenied);
    return -1;
  }
  auto* out = static_cast<char*>(buffer);
  std::int64_t done = 0;
  while (done < count) {
    std::int64_t bufEnd = h->bufStart + static_cast<std::int64_t>(h->bufLen);
    if (h->pos >= h->bufStart && h->pos < bufEnd) {
      std::int64_t n = std::min(count - done, bufEnd - h->pos);
      std::memcpy(out + done, h->buf.data() + (h->pos - h->bufStart), static_cast<std::size_t>(n));
      done += n;
      h->pos += n;
      continue;
    }
    std::int64_t want = count - done;
    bool direct = want >= static_cast<std::int64_t>(kReadBuffer);
    if (!direct && h->buf.empty()) h->buf.resize(kReadBuffer);
    char* dst = direct ? out + done : h->buf.data();
    auto size = direct ? static_cast<std::size_t>(want) : kReadBuffer;
    ssize_t n;
    do {
      ++impl_->readCalls;
      n = pread(h->fd, dst, size, static_cast<off_t>(h->pos));
    } while (n < 0 && errno == EINTR);
    if (n < 0) {
      impl_->FailErrno(errno);
      return done > 0 ? done : -1;
    }
    if (n == 0) break;
    if (direct) {
      done += n;
      h->pos += n;
    } else {
      h->bufStart = h->pos;
      h->bufLen = static_cast<std::size_t>(n);
    }
  }
  return done;
}

std::int64_t HostDos::Write(int handle, const void* buffer, std::int64_t count) {
  Handle* h = impl_->Get(handle);
  if (!h) {
    impl_->Fail(doserr::InvalidHandle);
    return -1;
  }
  if (h->mode == OpenMode::ReadOnly || count < 0) {
    impl_->Fail(doserr::AccessDenied);
    return -1;
  }
  const auto* in = static_cast<const char*>(buffer);
  std::int64_t done = 0;
  h->bufLen = 0;  // what the buffer held may be stale now
  h->wrote = true;
  while (done < count) {
    ssize_t n = pwrite(h->fd, in + done, static_cast<std::size_t>(count - done), static_cast<off_t>(h->pos));
    if (n < 0) {
      if (errno == EINTR) continue;
      impl_->FailErrno(errno);
      return done > 0 ? done : -1;
    }
    if (n == 0) break;
    done += n;
    h->pos += n;
  }
  return done;
}

std::int64_t HostDos::Seek(int handle, std::int64_t position) {
  Handle* h = impl_->Get(handle);
  if (!h) {
    impl_->Fail(doserr::InvalidHandle);
    return -1;
  }
  if (position < 0) {
    impl_->Fail(doserr::InvalidFunction);
    return -1;
  }
  h->pos = position;
  return position;
}

std::int64_t HostDos::Tell(int handle) {
  Handle* h = impl_->Get(handle);
  if (!h) {
    impl_->Fail(doserr::InvalidHandle);
    return -1;
  }
  return h->pos;
}

std::int64_t HostDos::FileSize(int handle) {
  Handle* h = impl_->Get(handle);
  if (!h) {
    impl_->Fail(doserr::InvalidHandle);
    return -1;
  }
  struct stat st;
  if (fstat(h->fd, &st) != 0) {
    impl_->FailErrno(errno);
    return -1;
  }
  return static_cast<std::int64_t>(st.st_size);
}

int HostDos::Close(int handle) {
  Handle* h = impl_->Get(handle);
  if (!h) return impl_->Fail(doserr::InvalidHandle);
  int rc = close(h->fd);
  int e = errno;
  if (h->wrote) impl_->Refresh(h->hostPath);
  impl_->handles[static_cast<std::size_t>(handle - kFirstHandle)].reset();
  return rc == 0 ? 0 : impl_->FailErrno(e);
}

int HostDos::Rename(std::string_view oldPath, std::string_view newPath) {
  std::string from, to;
  const Drive* fromDrive = nullptr;
  if (!oldPath.empty() && oldPath[0] == '/') {
    from.assign(oldPath);
  } else {
    Impl::Target t;
    if (int err = impl_->Locate(oldPath, t)) return impl_->Fail(err);
    if (t.root) return impl_->Fail(doserr::AccessDenied);
    from = t.hostPath;
    fromDrive = t.drive;
  }
  if (!newPath.empty() && newPath[0] == '/') {
    to.assign(newPath);
  } else {
    Impl::Target t;
    int err = impl_->Locate(newPath, t);
    if (err == 0) return impl_->Fail(doserr::AccessDenied);  // never replaces
    if (err != doserr::FileNotFound) return impl_->Fail(err);
    if (fromDrive && fromDrive != t.drive) return impl_->Fail(kNotSameDevice);
    if (dospath::HasWildcard(t.lastName) || t.lastName == "." || t.lastName == "..") {
      return impl_->Fail(doserr::AccessDenied);
    }
    to = Join(t.parentHost, LowerAscii(t.lastName));
  }
  int rc = renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE);
  if (rc != 0 && (errno == EINVAL || errno == ENOSYS)) {
    // A file system without no-replace renames: look first.
    struct stat st;
    if (lstat(to.c_str(), &st) == 0) return impl_->Fail(doserr::AccessDenied);
    rc = rename(from.c_str(), to.c_str());
  }
  if (rc != 0) {
    int e = errno;
    return impl_->Fail(e == EEXIST ? doserr::AccessDenied : ErrorFromErrno(e, e == ENOENT));
  }
  impl_->Forget(ParentOf(from));
  impl_->Forget(ParentOf(to));
  impl_->Forget(from, true);
  return 0;
}

std::string HostDos::GetEnv(std::string_view name) const {
  const char* v = std::getenv(dospath::Upper(name).c_str());
  return v ? v : "";
}

const std::vector<std::string>& HostDos::Params() const { return impl_->params; }

int HostDos::CurrentDrive() const { return impl_->currentDrive - 'A' + 1; }

std::string HostDos::ExpandPath(std::string_view path) const { return impl_->Expand(path); }

std::string HostDos::HostPath(std::string_view path) const {
  Impl::Target t;
  if (impl_->Locate(path, t)) return {};
  return t.hostPath;
}

std::int64_t HostDos::ReadSystemCalls() const { return impl_->readCalls; }

std::int64_t HostDos::FolderScans() const { return impl_->scans; }
