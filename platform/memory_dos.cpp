// Drives held in memory. Folders are keyed by their upper-case DOS path with a
// final '\' ("C:\", "C:\SUB\"); each holds its entries in the order added.
#include "platform/memory_dos.h"

#include <algorithm>
#include <deque>
#include <set>
#include <utility>

#include "platform/cp437.h"
#include "platform/dospath.h"
#include "platform/shortnames.h"

namespace {

// The state of one drive letter. By default it has 1 MiB free of 10 MiB, with 4 sectors of 512
// bytes per cluster. A nonzero `error` makes calls on the drive fail with it. DiskFree uses up the
// queued `diskFreeFailures` one per call before it looks at `error`. `currentDir` is kept from the
// root, starting with a backslash.
struct Drive {
  std::string label;
  std::int64_t freeBytes = 1048576;
  std::int64_t sizeBytes = 10485760;
  std::uint32_t sectorsPerCluster = 4;
  std::uint32_t bytesPerSector = 512;
  int error = 0;
  std::deque<int> diskFreeFailures;
  std::string currentDir = "\\";
  std::string hostRoot;  // empty: "/" and the letter
};

using EntryPtr = std::shared_ptr<MemoryDos::Entry>;

// The handle shares the entry, so writes through it are seen by FileData, by searches and by other
// handles on the same file. `pos` may lie past the end of the data.
struct Handle {
  EntryPtr entry;
  OpenMode mode = OpenMode::ReadOnly;
  std::int64_t pos = 0;
};

// Example: "c:/sub" becomes "C:\SUB\". An empty `dir` becomes a lone backslash.
std::string FolderKey(std::string_view dir) {
  std::string key = dospath::Upper(dir);
  for (char& c : key) {
    if (c == '/') c = '\\';
  }
  if (key.empty() || key.back() != '\\') key += '\\';
  return key;
}

// Entries added by DOS name have an empty hostName, so their DOS name stands for the host name.
std::string_view HostNameOf(const MemoryDos::Entry& e) { return e.hostName.empty() ? e.name : e.hostName; }

// Host names are compared without the case of ASCII letters only: other
// bytes are parts of UTF-8 characters.
bool EqualNoAsciiCase(std::string_view a, std::string_view b) {
  auto upper = [](char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; };
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) {
           return upper(x) == upper(y);
         });
}

// A size of 0 or more overrides the data length; -1 means the length of `data`.
std::int64_t SizeOf(const MemoryDos::Entry& e) {
  return e.size >= 0 ? e.size : static_cast<std::int64_t>(e.data.size());
}

// Handle numbers start at 5, so GetHandle rejects anything lower and Open never returns it.
constexpr int kFirstHandle = 5;

}  // namespace

struct MemoryDos::Impl {
  // `folders` maps a folder key to its entries in the order added. `handles` slot i holds handle i
  // + 5, and closed slots are reset for reuse.
  std::map<char, Drive> drives;
  std::map<std::string, std::vector<EntryPtr>> folders;
  std::vector<std::optional<Handle>> handles;
  std::map<std::string, std::string> env;
  // The first parameter is the program path.
  std::vector<std::string> params{"C:\\PELM.EXE"};
  char currentDrive = 'C';
  int lastError = 0;
  std::set<const MemoryDos::Entry*> madeNames;  // entries whose DOS name is made from the host name

  // Fail records the code for ExtendedError and returns it, so callers can write `return Fail(x)`.
  int Fail(int code) {
    lastError = code;
    return code;
  }

  // 0 when calls on the drive may go on, else the error they fail with.
  int DriveStatus(char letter) const {
    auto it = drives.find(letter);
    // An unknown letter is InvalidDrive; otherwise the result is the drive's scripted error, which
    // is 0 when calls may go on.
    if (it == drives.end()) return doserr::InvalidDrive;
    return it->second.error;
  }

  std::string Expand(std::string_view path) const {
    // A missing or failing drive counts as standing at its root, so expansion always gives a path.
    // The failure shows up later through DriveStatus.
    return dospath::Expand(path, currentDrive, [this](char letter) -> std::string {
      auto it = drives.find(letter);
      if (it == drives.end() || it->second.error != 0) return "\\";
      return it->second.currentDir;
    });
  }

  // A path as typed: a component that names an entry by host name (exactly,
  // then without ASCII case) takes its DOS name; any other is converted.
  std::string ExpandTyped(std::string_view path) const {
    return dospath::Expand(
        path, currentDrive,
        [this](char letter) -> std::string {
          auto it = drives.find(letter);
          if (it == drives.end() || it->second.error != 0) return "\\";
          return it->second.currentDir;
        },
        [this](char letter, const std::vector<std::string>& parents, std::string_view comp) -> std::string {
          // The key is built in the FolderKey form from the letter and the parent components.
          // Wildcard components are always converted. An exact host-name match is tried before a
          // case-blind one, so of two names that differ only in ASCII case the exact one wins.
          std::string key(1, letter);
          key += ":\\";
          for (const auto& p : parents) key += p + "\\";
          if (auto f = folders.find(key); f != folders.end() && !dospath::HasWildcard(comp)) {
            for (const auto& e : f->second)
              if (HostNameOf(*e) == comp) return e->name;
            for (const auto& e : f->second)
              if (EqualNoAsciiCase(HostNameOf(*e), comp)) return e->name;
          }
          // A component that names no entry is converted from UTF-8 to the code page.
          return Utf8ToCp437(comp, true);
        });
  }

  // Moves the contents of folder `from` (a key) and of every folder below it
  // to `to`.
  void MoveFolders(const std::string& from, const std::string& to) {
    std::vector<std::pair<std::string, std::vector<EntryPtr>>> moved;
    for (auto it = folders.begin(); it != folders.end();) {
      // The prefix test matches `from` itself and every key below it. Keys end in a backslash, so
      // "C:\A\" does not match "C:\AB\". Example: moving "C:\A\" to "C:\B\" turns "C:\A\X\" into
      // "C:\B\X\".
      if (it->first.compare(0, from.size(), from) == 0) {
        moved.emplace_back(to + it->first.substr(from.size()), std::move(it->second));
        it = folders.erase(it);
      } else {
        ++it;
      }
    }
    // Moved lists are inserted only after the scan, so the loop never meets keys it has just
    // created. Any list already at a target key is replaced.
    for (auto& m : moved) folders[m.first] = std::move(m.second);
  }

  // Makes the DOS names of the folder's entries that were added by host
  // name, as the host would from all of the folder's names.
  void MakeNames(const std::string& key) {
    // The "." and ".." entries take no part in naming.
    std::vector<EntryPtr> list;
    for (const auto& e : folders[key])
      if (e->name != "." && e->name != "..") list.push_back(e);
    // Sorting by host name gives shortnames::Assign the same input whatever the order of adding.
    // After sorting, names[i] belongs to list[i].
    std::sort(list.begin(), list.end(),
              [](const EntryPtr& a, const EntryPtr& b) { return HostNameOf(*a) < HostNameOf(*b); });
    std::vector<std::string> hosts;
    for (const auto& e : list) hosts.emplace_back(HostNameOf(*e));
    // Equal host names make naming impossible, so every DOS name is left as it was.
    if (std::adjacent_find(hosts.begin(), hosts.end()) != hosts.end()) return;  // not a folder a host can hold
    const std::vector<std::string> names = shortnames::Assign(hosts);
    // Folders whose names change move in two steps, so that one taking the
    // name another gives up never meets its contents.
    std::vector<std::pair<std::string, std::string>> moves;
    for (std::size_t i = 0; i < list.size(); ++i) {
      MemoryDos::Entry& e = *list[i];
      // Only entries in madeNames are renamed. Entries added by DOS name keep their names, though
      // their host names still shape the others.
      if (!madeNames.count(&e) || e.name == names[i]) continue;
      // A named folder has contents under key + name. Those contents are parked under a key that
      // starts with byte 1 instead of a drive letter, then moved to the new name after all
      // renames. An empty name means the folder was just added and has no contents yet.
      if ((e.attr & attr::Directory) && !e.name.empty()) {
        const std::string parked = "\x01" + std::to_string(moves.size()) + "\\";
        MoveFolders(key + e.name + "\\", parked);
        moves.emplace_back(parked, key + names[i] + "\\");
      }
      e.name = names[i];
    }
    for (const auto& [parked, to] : moves) MoveFolders(parked, to);
  }

  // Finds the entry a full path names. `code` gets 0, 2 (no such entry) or 3
  // (no such folder). `folderKey` gets the key of the folder that holds it.
  EntryPtr Lookup(const std::string& full, int& code, std::string* folderKey = nullptr) {
    std::string dir, name;
    // A path ending in a backslash, or naming "." or "..", has an empty or dot name, which is
    // never found. It gives FileNotFound even when the folder exists.
    dospath::Split(full, dir, name);
    if (folderKey) *folderKey = dir;
    auto f = folders.find(dir);
    if (f == folders.end()) {
      code = doserr::PathNotFound;
      return nullptr;
    }
    if (!name.empty() && name != "." && name != "..") {
      for (auto& e : f->second) {
        // Names are compared without case; the first match in the order added wins.
        if (dospath::EqualNoCase(e->name, name)) {
          code = 0;
          return e;
        }
      }
    }
    code = doserr::FileNotFound;
    return nullptr;
  }

  Handle* GetHandle(int h) {
    // A number below 5, beyond the table or in a closed slot gives nullptr.
    if (h < kFirstHandle) return nullptr;
    auto i = static_cast<std::size_t>(h - kFirstHandle);
    if (i >= handles.size() || !handles[i]) return nullptr;
    return &*handles[i];
  }

  Drive& DriveFor(char letter) {
    letter = dospath::Upper(letter);
    // Indexing `folders` creates an empty root list for the drive if none exists, so searches and
    // lookups on a new drive find its root.
    folders[std::string(1, letter) + ":\\"];
    return drives[letter];
  }

  // Next entry of the search at or after fd.nextIndex.
  int Scan(FindData& fd) {
    // `nextIndex` moves past every entry examined, so FindNext resumes right after the last hit.
    auto f = folders.find(fd.searchDir);
    if (f == folders.end()) return Fail(doserr::NoMoreFiles);
    const auto& list = f->second;
    constexpr std::uint8_t special = attr::Hidden | attr::System | attr::Directory;
    while (fd.nextIndex < list.size()) {
      const MemoryDos::Entry& e = *list[fd.nextIndex++];
      // Volume-label entries never appear in an ordinary search.
      if (e.attr & attr::VolumeLabel) continue;
      // Hidden, system and directory entries are listed only when their bit is in searchMask;
      // read-only and archive entries always are. Example: mask 0 lists plain files only, and mask
      // Directory adds folders.
      if (e.attr & special & ~fd.searchMask) continue;
      if (!FcbMatches(fd.fcb, ToFcbName(e.name))) continue;
      fd.attr = e.attr;
      fd.time = e.time;
      // Folders always report size 0.
      fd.size = (e.attr & attr::Directory) ? 0 : SizeOf(e);
      fd.name = e.name;
      fd.hostName = HostNameOf(e);
      fd.link = e.link;
      return 0;
    }
    return Fail(doserr::NoMoreFiles);
  }
};

MemoryDos::MemoryDos() : impl_(std::make_shared<Impl>()) {}

// DriveFor creates the drive if needed. The label is stored in upper case and cut to 11
// characters.
void MemoryDos::AddDrive(char letter, std::string label) {
  Drive& d = impl_->DriveFor(letter);
  label = dospath::Upper(label);
  if (label.size() > 11) label.resize(11);
  d.label = std::move(label);
}

void MemoryDos::SetDiskFree(char letter, std::int64_t bytes) { impl_->DriveFor(letter).freeBytes = bytes; }
// The two values are stored as given, with no check that free space fits in the size.
void MemoryDos::SetDiskSize(char letter, std::int64_t bytes) { impl_->DriveFor(letter).sizeBytes = bytes; }

void MemoryDos::SetAllocation(char letter, std::uint32_t sectorsPerCluster, std::uint32_t bytesPerSector) {
  Drive& d = impl_->DriveFor(letter);
  d.sectorsPerCluster = sectorsPerCluster;
  d.bytesPerSector = bytesPerSector;
}

void MemoryDos::SetDriveError(char letter, int dosError) { impl_->DriveFor(letter).error = dosError; }

void MemoryDos::FailDiskFree(char letter, int dosError, int times) {
  Drive& d = impl_->DriveFor(letter);
  for (int i = 0; i < times; ++i) d.diskFreeFailures.push_back(dosError);
}

void MemoryDos::AddEntry(std::string_view dir, Entry entry) {
  // There is no duplicate check. Entries added here keep their DOS name and are never renamed by
  // MakeNames.
  impl_->folders[FolderKey(dir)].push_back(std::make_shared<Entry>(std::move(entry)));
}

void MemoryDos::AddHostFile(std::string_view dir, std::string hostName, std::string data, std::uint32_t time,
                            std::uint8_t attributes) {
  const std::string key = FolderKey(dir);
  Entry e;
  e.hostName = std::move(hostName);
  e.attr = attributes;
  e.time = time;
  e.data = std::move(data);
  auto& list = impl_->folders[key];
  list.push_back(std::make_shared<Entry>(std::move(e)));
  // The entry is registered before MakeNames so it receives a DOS name. That call may also rename
  // earlier host-named siblings.
  impl_->madeNames.insert(list.back().get());
  impl_->MakeNames(key);
}

void MemoryDos::MakeHostDir(std::string_view dir, std::string hostName, std::uint32_t time,
                            std::uint8_t attributes) {
  const std::string parent = FolderKey(dir);
  Entry e;
  e.hostName = std::move(hostName);
  e.attr = static_cast<std::uint8_t>(attributes | attr::Directory);
  e.time = time;
  e.size = 0;
  auto& list = impl_->folders[parent];
  list.push_back(std::make_shared<Entry>(std::move(e)));
  const EntryPtr made = list.back();
  impl_->madeNames.insert(made.get());
  impl_->MakeNames(parent);
  // The new folder's list is keyed by the DOS name MakeNames just gave.
  auto& inside = impl_->folders[parent + made->name + "\\"];
  // The "." and ".." entries go at the front. Here ".." carries time 0.
  inside.insert(inside.begin(), {std::make_shared<Entry>(Entry{".", attr::Directory, time, 0, {}, {}}),
                                 std::make_shared<Entry>(Entry{"..", attr::Directory, 0, 0, {}, {}})});
}

void MemoryDos::SetHostRoot(char letter, std::string hostFolder) {
  impl_->DriveFor(letter).hostRoot = std::move(hostFolder);
}

void MemoryDos::AddFile(std::string_view dir, std::string name, std::string data, std::uint32_t time,
                        std::uint8_t attributes) {
  Entry e;
  e.name = std::move(name);
  e.attr = attributes;
  e.time = time;
  e.data = std::move(data);
  AddEntry(dir, std::move(e));
}

void MemoryDos::MakeDir(std::string_view dir, std::string name, std::uint32_t time, std::uint8_t attributes) {
  std::string parent = FolderKey(dir);
  // The folder key uses the upper-case name, while the entry keeps the name as given.
  std::string key = parent + dospath::Upper(name) + "\\";
  // ".." carries the parent's own time when the parent is itself a listed folder.
  std::uint32_t parentTime = 0;
  std::string grand, parentName;
  // Cutting the trailing backslash and splitting gives the grandparent key and the parent's name.
  // Only a grandparent ending in a backslash is a listed folder. If several entries match, the
  // last one wins.
  dospath::Split(parent.substr(0, parent.size() - 1), grand, parentName);
  if (!grand.empty() && grand.back() == '\\') {
    auto g = impl_->folders.find(grand);
    if (g != impl_->folders.end()) {
      for (const auto& e : g->second) {
        if (dospath::EqualNoCase(e->name, parentName)) parentTime = e->time;
      }
    }
  }
  Entry e;
  e.name = std::move(name);
  e.attr = static_cast<std::uint8_t>(attributes | attr::Directory);
  e.time = time;
  e.size = 0;
  AddEntry(parent, std::move(e));
  auto& list = impl_->folders[key];
  // "." carries the new folder's own time.
  list.insert(list.begin(), {std::make_shared<Entry>(Entry{".", attr::Directory, time, 0, {}, {}}),
                             std::make_shared<Entry>(Entry{"..", attr::Directory, parentTime, 0, {}, {}})});
}

void MemoryDos::SetCurrent(char drive, std::string dirFromRoot) {
  impl_->currentDrive = dospath::Upper(drive);
  // The current drive is switched too, and the folder is stored as given without a check that it
  // exists.
  impl_->DriveFor(drive).currentDir = std::move(dirFromRoot);
}

void MemoryDos::SetEnv(std::string name, std::string value) {
  // Names are upper-cased on both SetEnv and GetEnv, so lookups ignore case.
  impl_->env[dospath::Upper(name)] = std::move(value);
}

void MemoryDos::SetParams(std::vector<std::string> params) { impl_->params = std::move(params); }

std::optional<std::string> MemoryDos::FileData(std::string_view path) const {
  int code = 0;
  // Gives nullopt when the path names no entry. The data is returned even when a stated size
  // differs from it.
  EntryPtr e = impl_->Lookup(impl_->Expand(path), code);
  if (!e) return std::nullopt;
  return e->data;
}

int MemoryDos::FindFirst(std::string_view path, std::uint8_t mask, FindData& fd) {
  std::string full = impl_->Expand(path);
  // Expand puts the drive letter first, so full[0] is the drive.
  if (int err = impl_->DriveStatus(full[0])) return impl_->Fail(err);
  std::string dir, pattern;
  dospath::Split(full, dir, pattern);
  fd.searchDir = dir;
  fd.fcb = ToFcbPattern(pattern);
  fd.searchMask = mask;
  fd.nextIndex = 0;
  // Only a mask of exactly VolumeLabel searches for the label. It returns the label as the single
  // result, and FindNext then ends the search.
  fd.labelSearch = (mask == attr::VolumeLabel);
  if (fd.labelSearch) {
    const std::string& label = impl_->drives[full[0]].label;
    std::string name = dospath::LabelName(label);
    // A drive with no label, or a label the pattern does not match, has no result.
    if (label.empty() || !FcbMatches(fd.fcb, ToFcbName(name))) return impl_->Fail(doserr::NoMoreFiles);
    fd.attr = attr::VolumeLabel;
    fd.time = 0;
    fd.size = 0;
    fd.name = name;
    fd.hostName = label;
    fd.link = false;
    return 0;
  }
  // A missing folder gives PathNotFound rather than NoMoreFiles.
  if (impl_->folders.find(dir) == impl_->folders.end()) return impl_->Fail(doserr::PathNotFound);
  return impl_->Scan(fd);
}

int MemoryDos::FindNext(FindData& fd) {
  // An empty searchDir means FindFirst failed before setting up a search.
  if (fd.labelSearch || fd.searchDir.empty()) return impl_->Fail(doserr::NoMoreFiles);
  // The drive is checked again on each call, so an error set between calls takes effect.
  if (int err = impl_->DriveStatus(fd.searchDir[0])) return impl_->Fail(err);
  return impl_->Scan(fd);
}

std::int64_t MemoryDos::DiskFree(int drive) {
  // Drive 1 is A and 26 is Z.
  if (drive < 1 || drive > 26) {
    impl_->Fail(doserr::InvalidDrive);
    return -1;
  }
  char letter = static_cast<char>('A' + drive - 1);
  auto it = impl_->drives.find(letter);
  if (it == impl_->drives.end()) {
    impl_->Fail(doserr::InvalidDrive);
    return -1;
  }
  Drive& d = it->second;
  // Queued failures are used once each, in order, and they come before the drive's standing error.
  if (!d.diskFreeFailures.empty()) {
    impl_->Fail(d.diskFreeFailures.front());
    d.diskFreeFailures.pop_front();
    return -1;
  }
  if (d.error) {
    impl_->Fail(d.error);
    return -1;
  }
  return d.freeBytes;
}

std::int64_t MemoryDos::DiskSize(int drive) {
  char letter = static_cast<char>('A' + drive - 1);
  // This is the same drive check as DiskFree, but without the queued failures.
  int err = (drive < 1 || drive > 26) ? doserr::InvalidDrive : impl_->DriveStatus(letter);
  if (err) {
    impl_->Fail(err);
    return -1;
  }
  return impl_->drives[letter].sizeBytes;
}

bool MemoryDos::GetAllocationInfo(int drive, AllocationInfo& info) {
  char letter = static_cast<char>('A' + drive - 1);
  int err = (drive < 1 || drive > 26) ? doserr::InvalidDrive : impl_->DriveStatus(letter);
  if (err) {
    impl_->Fail(err);
    return false;
  }
  const Drive& d = impl_->drives[letter];
  info.sectorsPerCluster = d.sectorsPerCluster;
  info.bytesPerSector = d.bytesPerSector;
  return true;
}

int MemoryDos::ExtendedError() const { return impl_->lastError; }

int MemoryDos::GetAttributes(std::string_view path, std::uint8_t& attributes) {
  std::string full = impl_->Expand(path);
  if (int err = impl_->DriveStatus(full[0])) return impl_->Fail(err);
  // An expanded root such as "C:\" is 3 characters long and has no entry of its own.
  if (full.size() == 3) {  // a drive's root
    attributes = attr::Directory;
    return 0;
  }
  // The trailing backslash is dropped so "C:\SUB\" finds the entry SUB.
  if (full.back() == '\\') full.pop_back();
  int code = 0;
  EntryPtr e = impl_->Lookup(full, code);
  if (!e) return impl_->Fail(code);
  attributes = e->attr;
  return 0;
}

int MemoryDos::SetAttributes(std::string_view path, std::uint8_t attributes) {
  std::string full = impl_->Expand(path);
  if (int err = impl_->DriveStatus(full[0])) return impl_->Fail(err);
  if (full.back() == '\\') full.pop_back();
  int code = 0;
  EntryPtr e = impl_->Lookup(full, code);
  if (!e) return impl_->Fail(code);
  // The Directory and VolumeLabel bits can be neither set nor cleared. Example: 0x11 on a file
  // leaves only ReadOnly set.
  constexpr std::uint8_t kept = attr::VolumeLabel | attr::Directory;
  e->attr = static_cast<std::uint8_t>((e->attr & kept) | (attributes & ~kept));
  return 0;
}

int MemoryDos::Open(std::string_view path, OpenMode mode) {
  std::string full = impl_->Expand(path);
  if (int err = impl_->DriveStatus(full[0])) {
    impl_->Fail(err);
    return -1;
  }
  int code = 0;
  EntryPtr e = impl_->Lookup(full, code);
  if (!e) {
    // A folder named as a file ("C:\SUB\." or the root) is refused like one.
    impl_->Fail(impl_->folders.count(full + "\\") || full.back() == '\\' ? doserr::AccessDenied : code);
    return -1;
  }
  bool writes = mode != OpenMode::ReadOnly;
  // Folders, labels, and any writing mode on a read-only file are refused.
  if ((e->attr & (attr::Directory | attr::VolumeLabel)) || (writes && (e->attr & attr::ReadOnly))) {
    impl_->Fail(doserr::AccessDenied);
    return -1;
  }
  auto& hs = impl_->handles;
  // The lowest free slot is reused, so after handle 5 is closed the next Open returns 5 again.
  std::size_t slot = 0;
  while (slot < hs.size() && hs[slot]) ++slot;
  if (slot == hs.size()) hs.emplace_back();
  // Every mode starts at position 0, and opening never truncates the file.
  hs[slot] = Handle{e, mode, 0};
  return static_cast<int>(slot) + kFirstHandle;
}

std::int64_t MemoryDos::Read(int handle, void* buffer, std::int64_t count) {
  Handle* h = impl_->GetHandle(handle);
  if (!h) {
    impl_->Fail(doserr::InvalidHandle);
    return -1;
  }
  // A write-only handle cannot read, and a negative count is refused.
  if (h->mode == OpenMode::WriteOnly || count < 0) {
    impl_->Fail(doserr::AccessDenied);
    return -1;
  }
  ++readCalls;
  const std::string& data = h->entry->data;
  // Reads use the data length, not SizeOf, so a stated size yields no extra bytes.
  auto size = static_cast<std::int64_t>(data.size());
  // At or past the end, Read returns 0.
  if (h->pos >= size) return 0;
  std::int64_t n = std::min(count, size - h->pos);
  std::copy_n(data.data() + h->pos, n, static_cast<char*>(buffer));
  h->pos += n;
  return n;
}

std::int64_t MemoryDos::Write(int handle, const void* buffer, std::int64_t count) {
  Handle* h = impl_->GetHandle(handle);
  if (!h) {
    impl_->Fail(doserr::InvalidHandle);
    return -1;
  }
  if (h->mode == OpenMode::ReadOnly || count < 0) {
    impl_->Fail(doserr::AccessDenied);
    return -1;
  }
  std::string& data = h->entry->data;
  // Writing past the end fills the gap with zero bytes. Example: at pos 10 on 4 bytes of data,
  // writing 2 gives 12 bytes, with bytes 4 to 9 zero.
  auto end = static_cast<std::size_t>(h->pos + count);
  if (data.size() < end) data.resize(end, '\0');
  std::copy_n(static_cast<const char*>(buffer), count, data.begin() + h->pos);
  h->entry->size = -1;  // the contents define the size from now on
  h->pos += count;
  return count;
}

std::int64_t MemoryDos::Seek(int handle, std::int64_t position) {
  Handle* h = impl_->GetHandle(handle);
  if (!h) {
    impl_->Fail(doserr::InvalidHandle);
    return -1;
  }
  if (position < 0) {
    impl_->Fail(doserr::InvalidFunction);
    return -1;
  }
  // Seeking past the end is allowed; only a negative position is refused.
  h->pos = position;
  return position;
}

std::int64_t MemoryDos::Tell(int handle) {
  Handle* h = impl_->GetHandle(handle);
  if (!h) {
    impl_->Fail(doserr::InvalidHandle);
    return -1;
  }
  return h->pos;
}

std::int64_t MemoryDos::FileSize(int handle) {
  Handle* h = impl_->GetHandle(handle);
  if (!h) {
    impl_->Fail(doserr::InvalidHandle);
    return -1;
  }
  return SizeOf(*h->entry);
}

int MemoryDos::Close(int handle) {
  if (!impl_->GetHandle(handle)) return impl_->Fail(doserr::InvalidHandle);
  // Only the slot is freed; the entry stays in its folder.
  impl_->handles[static_cast<std::size_t>(handle - kFirstHandle)].reset();
  return 0;
}

int MemoryDos::Rename(std::string_view oldPath, std::string_view newPath) {
  std::string from = impl_->Expand(oldPath);
  std::string to = impl_->Expand(newPath);
  // The source first, then the target's drive, then the target itself.
  if (int err = impl_->DriveStatus(from[0])) return impl_->Fail(err);
  // A wildcard in the source gives FileNotFound.
  if (dospath::HasWildcard(from)) return impl_->Fail(doserr::FileNotFound);
  int code = 0;
  std::string fromDir;
  EntryPtr e = impl_->Lookup(from, code, &fromDir);
  if (!e) return impl_->Fail(code);
  if (int err = impl_->DriveStatus(to[0])) return impl_->Fail(err);
  if (from[0] != to[0]) return impl_->Fail(doserr::NotSameDevice);
  std::string toDir;
  // An existing target is refused. Otherwise `code` from this lookup tells whether the target
  // folder exists.
  if (impl_->Lookup(to, code, &toDir)) return impl_->Fail(doserr::AccessDenied);
  if (code == doserr::PathNotFound) return impl_->Fail(code);
  // The target name is what remains after the target folder key.
  std::string toName = to.substr(toDir.size());
  if (toName.empty() || toName == "." || toName == ".." || dospath::HasWildcard(toName))
    return impl_->Fail(doserr::AccessDenied);

  // Example: renaming C:\A to C:\A\B leaves toDir "C:\A\", which starts with "C:\A\", so it is
  // refused.
  if ((e->attr & attr::Directory) && toDir.compare(0, from.size() + 1, from + "\\") == 0) {
    return impl_->Fail(doserr::AccessDenied);  // a folder cannot move into itself
  }
  // A rename within one folder keeps the entry's place in the listing order.
  if (fromDir != toDir) {  // moved to another folder: it joins the end of that one
    auto& src = impl_->folders[fromDir];
    for (auto it = src.begin(); it != src.end(); ++it) {
      if (*it == e) {
        src.erase(it);
        break;
      }
    }
    impl_->folders[toDir].push_back(e);
  }
  // Carry a folder's own contents, and those of every folder below it.
  if (e->attr & attr::Directory) impl_->MoveFolders(from + "\\", to + "\\");
  e->name = toName;
  e->hostName.clear();  // renamed on the host to its new DOS name
  // The name is never remade by MakeNames after this.
  impl_->madeNames.erase(e.get());
  return 0;
}

std::string MemoryDos::GetEnv(std::string_view name) const {
  auto it = impl_->env.find(dospath::Upper(name));
  return it == impl_->env.end() ? std::string() : it->second;
}

const std::vector<std::string>& MemoryDos::Params() const { return impl_->params; }

// 'C' gives 3, counting A as 1.
int MemoryDos::CurrentDrive() const { return impl_->currentDrive - 'A' + 1; }

// Unlike the other calls, this one resolves typed host names through ExpandTyped.
std::string MemoryDos::ExpandPath(std::string_view path) const { return impl_->ExpandTyped(path); }

std::string MemoryDos::HostPath(std::string_view path) const {
  const std::string full = impl_->Expand(path);
  auto drive = impl_->drives.find(full[0]);
  if (drive == impl_->drives.end()) return {};
  std::string host = drive->second.hostRoot;
  // Without a host root, drive C maps to "/c".
  if (host.empty()) host = std::string("/") + static_cast<char>(full[0] - 'A' + 'a');
  std::string key = full.substr(0, 3);
  std::size_t i = 3;
  // Each component after "X:\" is looked up folder by folder, and its host name is appended. Any
  // component not found makes the result empty. A bare root returns just the host root.
  while (i < full.size()) {
    std::size_t j = full.find('\\', i);
    if (j == std::string::npos) j = full.size();
    const std::string part = full.substr(i, j - i);
    i = j + 1;
    if (part.empty()) continue;
    auto f = impl_->folders.find(key);
    if (f == impl_->folders.end()) return {};
    auto e = std::find_if(f->second.begin(), f->second.end(),
                          [&](const EntryPtr& p) { return dospath::EqualNoCase(p->name, part); });
    if (e == f->second.end()) return {};
    // This avoids a doubled slash when the host root already ends in '/'.
    if (host.back() != '/') host += '/';
    host += HostNameOf(**e);
    // The key is extended with the entry's upper-case DOS name so the next component is found in
    // that folder.
    key += dospath::Upper((*e)->name) + "\\";
  }
  return host;
}
