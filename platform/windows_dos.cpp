// DOS services over a Windows host, put together from the folder tables
// (windows_folders), the file handles (windows_handles) and the error
// mapping (windows_errors); the drives and the path walk are here. Every
// failure is noted through Fail.
#include "platform/windows_dos.h"

#include <windows.h>
// (after windows.h)
#include <shellapi.h>

#include <map>

#include "platform/cp437.h"
#include "platform/dospath.h"
#include "platform/windows_errors.h"
#include "platform/windows_folders.h"
#include "platform/windows_handles.h"
#include "platform/windows_text.h"

namespace {

// Builds the root of a drive from its letter, so 'C' gives "C:\".
std::string RootOf(char letter) { return std::string(1, letter) + ":\\"; }

// Expects a full DOS path that starts with a letter, a colon and a backslash, and splits the rest
// at backslashes; empty pieces are dropped, so "C:\A\\B\" gives A, B and "C:\" gives none.
std::vector<std::string> DosPartsOf(std::string_view full) {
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

// Host names below a drive's root of a full host path ("C:\A\B" -> A, B).
std::vector<std::string> HostPartsOf(const std::string& hostPath) {
  std::vector<std::string> parts;
  std::size_t i = 3;
  while (i < hostPath.size()) {
    std::size_t j = hostPath.find('\\', i);
    if (j == std::string::npos) j = hostPath.size();
    if (j > i) parts.push_back(hostPath.substr(i, j - i));
    i = j + 1;
  }
  return parts;
}

// The first call tries a MAX_PATH buffer; a larger result means the buffer was short and holds the
// needed size, so the call is made again with room for it. The final resize keeps only the
// characters written, and a failed call leaves an empty string.
std::string FullHostPath(const std::wstring& path) {
  std::wstring full(MAX_PATH, L'\0');
  DWORD n = GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
  if (n >= full.size()) {
    full.resize(n + 1);
    n = GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
  }
  full.resize(n);
  // The "\\?\" prefix is removed so the result starts with the drive letter and colon that
  // DosNamesOf and Setup look for.
  if (full.rfind(L"\\\\?\\", 0) == 0) full.erase(0, 4);
  return NarrowUtf16(full);
}

std::string ProcessCwd() {
  // Asked with no buffer, the call gives the size including the terminator; the second call gives
  // the length without it, which the resize keeps.
  DWORD n = GetCurrentDirectoryW(0, nullptr);
  std::wstring cwd(n, L'\0');
  n = GetCurrentDirectoryW(n, cwd.data());
  cwd.resize(n);
  return FullHostPath(cwd);
}

std::string ModulePath() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    // A result equal to the buffer size means the name was cut short, so the buffer doubles until
    // the whole name fits.
    DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (n < path.size()) {
      path.resize(n);
      break;
    }
    path.resize(path.size() * 2);
  }
  return FullHostPath(path);
}

// The command-line words after the program's name, by the rules programs
// built with the usual C runtime split it by.
std::vector<std::string> CommandLineWords() {
  std::vector<std::string> words;
  int count = 0;
  // On failure the list stays empty; the array comes from the system and is released with
  // LocalFree, and index 0, the program itself, is skipped.
  LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &count);
  if (!argv) return words;
  for (int i = 1; i < count; ++i) words.push_back(NarrowUtf16(argv[i]));
  LocalFree(argv);
  return words;
}

}  // namespace

// currentDirs keeps a drive's DOS folder ending in a backslash, and only for a folder below the
// root. lastError changes only through Fail, so a later success leaves the last failure code in
// place.
struct WindowsDos::Impl {
  WindowsFolderCache folders;
  WindowsHandles handles;
  std::map<char, std::string> currentDirs;  // DOS current folder per drive; "\" when not listed
  char current = 'C';
  std::vector<std::string> params;
  int lastError = 0;

  // Records the code as the last error; the template form returns a result of the caller's
  // choosing instead, such as -1 or false.
  int Fail(int code) {
    lastError = code;
    return code;
  }
  template <typename T>
  T Fail(int code, T result) {
    lastError = code;
    return result;
  }

  // 0 when the drive (a letter in either case) can be used; "invalid drive"
  // when the system has no such drive, "drive not ready" when its root
  // cannot be read (no medium in it, a network drive gone).
  static int Check(char letter) {
    letter = dospath::Upper(letter);
    // Drive letters map to bits of GetLogicalDrives, 'A' to bit 0, so 'C' tests bit 2.
    if (letter < 'A' || letter > 'Z' || !(GetLogicalDrives() & (1u << (letter - 'A')))) return doserr::InvalidDrive;
    const DWORD a = GetFileAttributesW(WidenUtf8(RootOf(letter)).c_str());
    if (a == INVALID_FILE_ATTRIBUTES || !(a & FILE_ATTRIBUTE_DIRECTORY)) return doserr::DriveNotReady;
    return 0;
  }

  // Drive numbers count from 1, so 1 is A and 3 is C; 0 and anything above 26 are invalid.
  static int CheckNumber(int drive) {
    if (drive < 1 || drive > 26) return doserr::InvalidDrive;
    return Check(static_cast<char>('A' + drive - 1));
  }

  // Follows the first `count` DOS names from the drive's root through the folder tables. Each name
  // must name a directory, and the host name of its entry is appended to `host`. Locate passes one
  // less than the number of names so that it stops at the parent. On failure `host` holds only the
  // part already walked.
  int Walk(char letter, const std::vector<std::string>& parts, std::size_t count, std::string& host) {
    host = RootOf(letter);
    for (std::size_t i = 0; i < count; ++i) {
      WindowsFolder* f = nullptr;
      if (int err = folders.Table(host, f)) return err;
      NameEntry* e = f->Find(parts[i]);
      if (!e || !(e->attr & attr::Directory)) return doserr::PathNotFound;
      host = JoinWindows(host, f->Host(*e));
    }
    return 0;
  }

  // `typed`: the path as the user typed it (UTF-8), whose names that name
  // no entry are converted to code page 437; else a DOS path.
  std::string Expand(std::string_view path, bool typed = false) {
    return dospath::Expand(
        path, current,
        [this](char letter) -> std::string {
          // A drive with no listed folder, or one that fails Check, counts as being at its root.
          auto it = currentDirs.find(letter);
          return it == currentDirs.end() || Check(letter) ? std::string("\\") : it->second;
        },
        [this, typed](char letter, const std::vector<std::string>& parents, std::string_view comp) -> std::string {
          // A typed name is converted from UTF-8 to code page 437; a DOS name is uppercased.
          std::string up = typed ? Utf8ToCp437(comp, true) : dospath::Upper(comp);
          if (dospath::HasWildcard(comp)) return up;
          std::string host;
          // When the drive or a parent folder cannot be reached, the name is left as converted, so
          // expanding a path never fails here.
          if (Check(letter) || Walk(letter, parents, parents.size(), host)) return up;
          WindowsFolder* f = nullptr;
          NameEntry* e = folders.Table(host, f) == 0 ? f->Find(comp) : nullptr;
          // A name found in its folder is replaced by that entry's own DOS name.
          return e ? std::string(e->dos.view()) : up;
        });
  }

  struct Target {
    char drive = 0;
    std::string parentHost;
    std::string lastName;
    std::string hostPath;
    NameEntry* entry = nullptr;
    bool root = false;
  };

  // 0 when the entry exists; "file not found" when only its folder does
  // (parentHost and lastName set); else the failure code. The drive is set
  // whenever it is valid.
  int Locate(std::string_view path, Target& t) {
    // The expanded path is used as a drive letter, a colon and a backslash followed by names, and
    // its first character is taken as the drive.
    std::string full = Expand(path);
    if (int err = Check(full[0])) return err;
    t.drive = full[0];
    std::vector<std::string> parts = DosPartsOf(full);
    // A bare root such as "C:\" has no names, so it is marked root with no entry; callers check
    // root before reading entry.
    if (parts.empty()) {
      t.root = true;
      t.hostPath = RootOf(t.drive);
      return 0;
    }
    if (int err = Walk(t.drive, parts, parts.size() - 1, t.parentHost)) return err;
    WindowsFolder* f = nullptr;
    if (int err = folders.Table(t.parentHost, f)) return err;
    t.lastName = parts.back();
    t.entry = f->Find(t.lastName);
    // Here parentHost and lastName are already set, which Rename needs in order to build a name
    // that does not exist yet.
    if (!t.entry) return doserr::FileNotFound;
    t.hostPath = JoinWindows(t.parentHost, f->Host(*t.entry));
    return 0;
  }

  // The DOS folders of a host path below its drive's root, or false when a
  // name on the way is not found.
  bool DosNamesOf(const std::string& hostPath, std::string& dos) {
    // Each host name is looked up first by its host name and then as a DOS name. The host path
    // carried forward comes from the table's entry, not from the name as given. A root yields an
    // empty result and true.
    if (hostPath.size() < 3 || hostPath[1] != ':') return false;
    std::string host = RootOf(dospath::Upper(hostPath[0]));
    dos.clear();
    for (const auto& name : HostPartsOf(hostPath)) {
      WindowsFolder* f = nullptr;
      NameEntry* e = nullptr;
      if (folders.Table(host, f) == 0) {
        e = f->FindHost(name);
        if (!e) e = f->Find(name);
      }
      if (!e) return false;
      dos += '\\';
      dos += e->dos.view();
      host = JoinWindows(host, f->Host(*e));
    }
    return true;
  }

  void Setup(std::vector<std::string> words, const std::string& hostCwd) {
    // A drive without a medium gives an error code, not a box on the screen.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    if (hostCwd.size() >= 3 && hostCwd[1] == ':') {
      current = dospath::Upper(hostCwd[0]);
      std::string dir;
      // A current folder at the root is not listed, so Expand falls back to "\" for it.
      if (DosNamesOf(hostCwd, dir) && !dir.empty()) currentDirs[current] = dir + "\\";
    }
    std::string self = ModulePath();
    std::string dir;
    // When every folder of the program's path is found, params[0] becomes its letter, a colon and
    // the DOS names; otherwise the host path is kept.
    if (DosNamesOf(self, dir)) self = std::string(1, dospath::Upper(self[0])) + ":" + (dir.empty() ? "\\" : dir);
    params.clear();
    params.push_back(std::move(self));
    for (auto& w : words) params.push_back(std::move(w));
  }

  // Shared by DiskFree and DiskSize. The free figure is the space available to the calling user,
  // and a failure is recorded before false is returned.
  bool DiskFigures(int drive, ULARGE_INTEGER& freeBytes, ULARGE_INTEGER& total) {
    if (int err = CheckNumber(drive)) return Fail(err, false);
    if (!GetDiskFreeSpaceExW(WidenUtf8(RootOf(static_cast<char>('A' + drive - 1))).c_str(), &freeBytes, &total, nullptr))
      return Fail(DosErrorFromWindows(GetLastError()), false);
    return true;
  }
};

// Reads the process's own command line and current folder; the other constructor takes both as
// given.
WindowsDos::WindowsDos() : impl_(std::make_unique<Impl>()) { impl_->Setup(CommandLineWords(), ProcessCwd()); }

WindowsDos::WindowsDos(std::vector<std::string> params, const std::string& hostCwd)
    : impl_(std::make_unique<Impl>()) {
  impl_->Setup(std::move(params), hostCwd);
}

WindowsDos::~WindowsDos() = default;

int WindowsDos::FindFirst(std::string_view path, std::uint8_t mask, FindData& fd) {
  std::string full = impl_->Expand(path);
  const char letter = full[0];
  if (int err = impl_->Check(letter)) return impl_->Fail(err);
  std::string dir, pattern;
  dospath::Split(full, dir, pattern);
  fd.searchDir.clear();
  fd.fcb = ToFcbPattern(pattern);
  fd.searchMask = mask;
  fd.nextIndex = 0;
  // A search is for the volume label only when the mask is exactly the label bit.
  fd.labelSearch = (mask == attr::VolumeLabel);
  if (fd.labelSearch) {
    // When the label cannot be read it counts as empty, and an empty label reports no more files.
    wchar_t label[MAX_PATH + 1] = {};
    if (!GetVolumeInformationW(WidenUtf8(RootOf(letter)).c_str(), label, MAX_PATH + 1, nullptr, nullptr, nullptr,
                               nullptr, 0))
      label[0] = 0;
    const std::string hostLabel = NarrowUtf16(label);
    // The label is converted to code page 437 and cut to 11 bytes before it is matched against the
    // pattern.
    const std::string dosLabel = Utf8ToCp437(hostLabel, true).substr(0, 11);
    std::string name = dospath::LabelName(dosLabel);
    if (dosLabel.empty() || !FcbMatches(fd.fcb, ToFcbName(name))) return impl_->Fail(doserr::NoMoreFiles);
    fd.attr = attr::VolumeLabel;
    fd.time = 0;
    fd.size = 0;
    fd.name = name;
    fd.hostName = hostLabel;
    return 0;
  }
  std::vector<std::string> parts = DosPartsOf(dir);
  std::string host;
  if (int err = impl_->Walk(letter, parts, parts.size(), host)) return impl_->Fail(err);
  WindowsFolder* f = nullptr;
  if (int err = impl_->folders.Table(host, f)) return impl_->Fail(err);
  // A root search key starts with '-' because a root has no "." or ".." entries; a search in any
  // other folder starts with '+'.
  fd.searchDir = (parts.empty() ? "-" : "+") + host;
  // The first match comes from FindNext starting at index 0.
  return FindNext(fd);
}

// The key of a search is '+' (a folder with "." and "..") or '-' (a drive's
// root) and the host folder.
int WindowsDos::FindNext(FindData& fd) {
  // A cleared key is shorter than 2, which covers label searches and searches that found no
  // folder.
  if (fd.labelSearch || fd.searchDir.size() < 2) return impl_->Fail(doserr::NoMoreFiles);
  WindowsFolder* f = nullptr;
  // A folder that can no longer be read ends the search as "no more files" instead of returning
  // its own error.
  if (impl_->folders.Table(fd.searchDir.substr(1), f)) return impl_->Fail(doserr::NoMoreFiles);
  if (int err = f->Next(fd, fd.searchDir[0] == '+')) return impl_->Fail(err);
  return 0;
}

std::int64_t WindowsDos::DiskFree(int drive) {
  ULARGE_INTEGER freeBytes, total;
  if (!impl_->DiskFigures(drive, freeBytes, total)) return -1;
  return static_cast<std::int64_t>(freeBytes.QuadPart);
}

std::int64_t WindowsDos::DiskSize(int drive) {
  ULARGE_INTEGER freeBytes, total;
  if (!impl_->DiskFigures(drive, freeBytes, total)) return -1;
  return static_cast<std::int64_t>(total.QuadPart);
}

bool WindowsDos::GetAllocationInfo(int drive, AllocationInfo& info) {
  if (int err = impl_->CheckNumber(drive)) return impl_->Fail(err, false);
  DWORD sectorsPerCluster = 0, bytesPerSector = 0, freeClusters = 0, clusters = 0;
  // This gives the cluster geometry, of which only sectors per cluster and bytes per sector are
  // passed back.
  if (!GetDiskFreeSpaceW(WidenUtf8(RootOf(static_cast<char>('A' + drive - 1))).c_str(), &sectorsPerCluster,
                         &bytesPerSector, &freeClusters, &clusters))
    return impl_->Fail(DosErrorFromWindows(GetLastError()), false);
  info.sectorsPerCluster = sectorsPerCluster;
  info.bytesPerSector = bytesPerSector;
  return true;
}

int WindowsDos::ExtendedError() const { return impl_->lastError; }

int WindowsDos::GetAttributes(std::string_view path, std::uint8_t& attributes) {
  Impl::Target t;
  if (int err = impl_->Locate(path, t)) return impl_->Fail(err);
  // A root has no entry and reports only the directory bit.
  attributes = t.root ? attr::Directory : t.entry->attr;
  return 0;
}

int WindowsDos::SetAttributes(std::string_view path, std::uint8_t attributes) {
  Impl::Target t;
  if (int err = impl_->Locate(path, t)) return impl_->Fail(err);
  const std::wstring host = WindowsPathOf(t.hostPath);
  const DWORD now = GetFileAttributesW(host.c_str());
  if (now == INVALID_FILE_ATTRIBUTES) return impl_->Fail(DosErrorFromWindows(GetLastError()));
  constexpr DWORD settable = attr::ReadOnly | attr::Hidden | attr::System | attr::Archive;
  // The four DOS attribute bits are applied to the Windows attribute word as they stand, and every
  // other bit of the current attributes is kept.
  DWORD wanted = (now & ~settable) | (attributes & settable);
  // Windows wants FILE_ATTRIBUTE_NORMAL alone when no other bit is set. For example, clearing all
  // four bits on a plain file leaves 0, which becomes NORMAL. The directory bit is taken out of
  // the call.
  if ((wanted & ~(FILE_ATTRIBUTE_DIRECTORY)) == 0) wanted |= FILE_ATTRIBUTE_NORMAL;
  // When nothing changes, no call is made, but the cache is still refreshed below.
  if (wanted != now && !SetFileAttributesW(host.c_str(), wanted & ~DWORD{FILE_ATTRIBUTE_DIRECTORY}))
    return impl_->Fail(DosErrorFromWindows(GetLastError()));
  impl_->folders.Refresh(t.hostPath);
  return 0;
}

int WindowsDos::Open(std::string_view path, OpenMode mode) {
  Impl::Target t;
  if (int err = impl_->Locate(path, t)) return impl_->Fail(err, -1);
  // A root or a folder cannot be opened as a file.
  if (t.root || (t.entry->attr & attr::Directory)) return impl_->Fail(doserr::AccessDenied, -1);
  int handle = -1;
  if (int err = impl_->handles.Open(t.hostPath, mode, handle)) return impl_->Fail(err, -1);
  return handle;
}

std::int64_t WindowsDos::Read(int handle, void* buffer, std::int64_t count) {
  std::int64_t done = 0;
  // After a partial transfer the count done is returned with the error recorded; when nothing was
  // done, -1 is returned.
  if (int err = impl_->handles.Read(handle, buffer, count, done))
    return impl_->Fail(err, done > 0 ? done : std::int64_t{-1});
  return done;
}

std::int64_t WindowsDos::Write(int handle, const void* buffer, std::int64_t count) {
  std::int64_t done = 0;
  if (int err = impl_->handles.Write(handle, buffer, count, done))
    return impl_->Fail(err, done > 0 ? done : std::int64_t{-1});
  return done;
}

std::int64_t WindowsDos::Seek(int handle, std::int64_t position) {
  if (int err = impl_->handles.Seek(handle, position)) return impl_->Fail(err, -1);
  // On success the requested position is returned as the new position.
  return position;
}

std::int64_t WindowsDos::Tell(int handle) {
  std::int64_t position = 0;
  if (int err = impl_->handles.Tell(handle, position)) return impl_->Fail(err, -1);
  return position;
}

std::int64_t WindowsDos::FileSize(int handle) {
  std::int64_t size = 0;
  if (int err = impl_->handles.FileSize(handle, size)) return impl_->Fail(err, -1);
  return size;
}

int WindowsDos::Close(int handle) {
  std::string written;
  const int err = impl_->handles.Close(handle, written);
  // The handle layer names the path it wrote to, and its cached entry is refreshed even when
  // closing fails.
  if (!written.empty()) impl_->folders.Refresh(written);
  return err ? impl_->Fail(err) : 0;
}

int WindowsDos::Rename(std::string_view oldPath, std::string_view newPath) {
  Impl::Target from;
  if (int err = impl_->Locate(oldPath, from)) return impl_->Fail(err);
  if (from.root) return impl_->Fail(doserr::AccessDenied);
  Impl::Target to;
  // The target must not exist. Locate sets the drive whenever it is valid, so the drive comparison
  // below is meaningful for any result other than the two drive errors.
  const int err = impl_->Locate(newPath, to);
  if (err == doserr::InvalidDrive || err == doserr::DriveNotReady) return impl_->Fail(err);
  if (to.drive != from.drive) return impl_->Fail(doserr::NotSameDevice);
  if (err == 0) return impl_->Fail(doserr::AccessDenied);  // never replaces
  // Any other failure, such as a missing parent folder, is passed on as it is.
  if (err != doserr::FileNotFound) return impl_->Fail(err);
  if (dospath::HasWildcard(to.lastName) || to.lastName == "." || to.lastName == "..")
    return impl_->Fail(doserr::AccessDenied);
  // The new DOS name is used as the host name unchanged.
  const std::string target = JoinWindows(to.parentHost, to.lastName);
  // This stops "C:\A" from moving to "C:\A\B"; the backslash test lets "C:\AB" through.
  if (target.size() > from.hostPath.size() && target.compare(0, from.hostPath.size(), from.hostPath) == 0 &&
      target[from.hostPath.size()] == '\\')
    return impl_->Fail(doserr::AccessDenied);  // a folder cannot move into itself
  // With flags 0 the move neither replaces an existing file nor copies across volumes.
  if (!MoveFileExW(WindowsPathOf(from.hostPath).c_str(), WindowsPathOf(target).c_str(), 0)) {
    const DWORD e = GetLastError();
    return impl_->Fail(e == ERROR_ALREADY_EXISTS || e == ERROR_FILE_EXISTS ? doserr::AccessDenied
                                                                           : DosErrorFromWindows(e, true));
  }
  // The tables of both parent folders are dropped, and with the second argument set so is the
  // cache under the old path, since those tables no longer name a real folder.
  impl_->folders.Forget(ParentOfWindows(from.hostPath));
  impl_->folders.Forget(to.parentHost);
  impl_->folders.Forget(from.hostPath, true);
  return 0;
}

std::string WindowsDos::GetEnv(std::string_view name) const {
  // The name is uppercased. The first call gives the size including the terminator, and 0 there
  // yields an empty string for a variable that is unset or empty.
  const std::wstring wide = WidenUtf8(dospath::Upper(name));
  DWORD n = GetEnvironmentVariableW(wide.c_str(), nullptr, 0);
  if (n == 0) return {};
  std::wstring value(n, L'\0');
  n = GetEnvironmentVariableW(wide.c_str(), value.data(), n);
  value.resize(n);
  return NarrowUtf16(value);
}

const std::vector<std::string>& WindowsDos::Params() const { return impl_->params; }

// Drive 'A' is number 1.
int WindowsDos::CurrentDrive() const { return impl_->current - 'A' + 1; }

// The path is treated as typed UTF-8, so names that match no entry are converted to code page 437.
std::string WindowsDos::ExpandPath(std::string_view path) const { return impl_->Expand(path, true); }

std::string WindowsDos::HostPath(std::string_view path) const {
  Impl::Target t;
  // Any failure, including a name that does not exist, gives an empty string and records no error.
  if (impl_->Locate(path, t)) return {};
  return t.hostPath;
}

std::string WindowsDos::DosPathOf(const std::string& hostPath) const {
  std::string dir;
  if (!impl_->DosNamesOf(hostPath, dir)) return {};
  // A path at the drive's root has no DOS names and gives the letter, a colon and a backslash,
  // such as "C:\".
  return std::string(1, dospath::Upper(hostPath[0])) + ":" + (dir.empty() ? "\\" : dir);
}
