// DOS services over the folders of a POSIX host, put together from the
// drive table (posix_drives), the folder tables (posix_folders), the path
// walk between them (posix_walk), the file handles (posix_handles) and the
// errno mapping (posix_errors). Every failure is noted through Fail.
#include "platform/posix_dos.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "platform/dospath.h"
#include "platform/posix_drives.h"
#include "platform/posix_errors.h"
#include "platform/posix_folders.h"
#include "platform/posix_handles.h"
#include "platform/posix_paths.h"
#include "platform/posix_walk.h"

namespace {

std::string LowerAscii(std::string_view s) {
  std::string r(s);
  for (char& c : r) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return r;
}

// The process's current folder, also when it has been removed: the path
// it had then names it, so that it is not taken for another folder.
std::string ProcessCwd() {
  char buf[PATH_MAX];
  if (getcwd(buf, sizeof buf)) return buf;
  const ssize_t n = readlink("/proc/self/cwd", buf, sizeof buf - 1);
  if (n > 0 && buf[0] == '/') {
    std::string path(buf, static_cast<std::size_t>(n));
    constexpr std::string_view kDeleted = " (deleted)";
    if (path.size() > kDeleted.size() && path.ends_with(kDeleted)) path.resize(path.size() - kDeleted.size());
    return path;
  }
  const char* pwd = std::getenv("PWD");
  return pwd ? pwd : "/";
}

}  // namespace

struct PosixDos::Impl {
  PosixDriveTable drives;
  PosixFolderCache folders;
  PosixPathWalk walk{drives, folders};
  PosixHandles handles;
  std::vector<std::string> params;
  int lastError = 0;

  int Fail(int code) {
    lastError = code;
    return code;
  }
  // The same for calls that return a value: notes the code, returns `result`.
  template <typename T>
  T Fail(int code, T result) {
    lastError = code;
    return result;
  }
  int FailErrno(int error, bool pathMissing = false) { return Fail(DosErrorFromErrno(error, pathMissing)); }

  // Next entry of a search; the key is '+' (a folder with "." and "..") or
  // '-' (a drive's root) and the host folder.
  // Every step after the first takes the table the search holds, as long
  // as no table has been dropped since it was found.
  int Scan(FindData& fd) {
    PosixFolder* f = nullptr;
    if (fd.searchTable != nullptr && fd.searchGeneration == folders.Generation()) {
      f = static_cast<PosixFolder*>(fd.searchTable);
    } else {
      fd.searchTable = nullptr;
      if (fd.searchDir.size() < 2 || folders.Table(std::string_view(fd.searchDir).substr(1), f))
        return Fail(doserr::NoMoreFiles);
      fd.searchTable = f;
      fd.searchGeneration = folders.Generation();
    }
    if (int err = f->Next(fd, fd.searchDir[0] == '+')) return Fail(err);
    return 0;
  }

  void Setup(std::string_view text, const std::string& hostCwd) {
    const std::string cwd = posixpath::Normal(hostCwd, "/");
    drives.Parse(text, cwd);
    walk.PlaceCurrent(cwd);
  }

  void SetParams(std::vector<std::string> words) {
    std::string self;
    char buf[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n > 0) {
      self.assign(buf, static_cast<std::size_t>(n));
      std::string dosPath = walk.DosPathOf(self);
      if (!dosPath.empty()) self = dosPath;
    }
    params.clear();
    params.push_back(std::move(self));
    for (auto& w : words) params.push_back(std::move(w));
  }

  // The folder of the last file opened by its full DOS path. Readers open
  // file after file of one folder (the archive pass opens every archive of
  // the listing), and each such path would otherwise be expanded and walked
  // from the drive's root again. Kept only for a folder path given in its
  // full DOS form, and forgotten after every change made through this
  // program (a change may give a folder's entries other DOS names).
  struct OpenedFolder {
    std::string dosDir;  // "X:\" and the DOS names of the folders, each ending in '\'
    std::string host;    // the host folder that path names
    // Its table, as found while the tables' count of drops stood at
    // `generation`. While no table has been dropped since, the table is
    // the one a lookup would find, and the drive's root folder, read on
    // the way there, is still held: the drive would pass its check.
    PosixFolder* folder = nullptr;
    std::uint64_t generation = 0;
  } opened;

  // A name that Expand takes as one component and resolves by a lookup in
  // its folder: no separator, drive or wildcard, not "." or "..".
  static bool PlainName(std::string_view name) {
    static constexpr std::array<bool, 256> kSpecial = [] {
      std::array<bool, 256> t{};
      for (const char c : std::string_view("\\/:*?")) t[static_cast<unsigned char>(c)] = true;
      return t;
    }();
    if (name.empty() || name == "." || name == "..") return false;
    for (const char c : name) {
      if (kSpecial[static_cast<unsigned char>(c)]) return false;
    }
    return true;
  }

  // What Locate would find for `path` when it names a plain name in the
  // folder last opened from: the entry, with its folder's table in
  // `folder`. Null: Locate must walk the path.
  NameEntry* FindOpened(std::string_view path, PosixFolder*& folder) {
    const std::size_t n = opened.dosDir.size();
    if (n == 0 || path.size() <= n || path.compare(0, n, opened.dosDir) != 0) return nullptr;
    const std::string_view name = path.substr(n);
    if (opened.generation != folders.Generation()) {
      // A table has been dropped since: the drive is checked and the
      // folder's table found (or read anew) again.
      const PosixDrive* drive = nullptr;
      if (!PlainName(name) || walk.CheckDrive(path[0], drive) != 0 || folders.Table(opened.host, opened.folder) != 0)
        return nullptr;
      opened.generation = folders.Generation();
    }
    folder = opened.folder;
    // A name found as a DOS name is a plain name; any other is looked up
    // the whole way when it is one.
    if (NameEntry* e = folder->FindDosName(name)) return e;
    return PlainName(name) ? folder->Find(name) : nullptr;
  }

  // Keeps the folder of a path Locate has just found a plain name in, when
  // the folder's part of the path is already in its full DOS form (so that
  // the same text names the same folder for as long as nothing changes).
  void RememberOpened(std::string_view path, const PosixPathWalk::Target& t) {
    if (t.root || t.folder == nullptr) return;
    const std::string_view dir = dospath::DirectoryPart(path);
    if (dir.size() < 3 || dir[1] != ':' || dir[2] != '\\' || dir.back() != '\\' || dir == opened.dosDir ||
        !PlainName(path.substr(dir.size())))
      return;
    if (walk.Expand(dir) != dir) return;
    opened.dosDir.assign(dir);
    opened.host = t.parentHost;
    opened.folder = t.folder;
    opened.generation = folders.Generation();
  }

  // Called by every change made through this program.
  void Changed() { opened.dosDir.clear(); }

  // The host path of a DOS path, or an absolute host path as it stands.
  int HostOf(std::string_view path, std::string& host, PosixPathWalk::Target& t) {
    if (!path.empty() && path[0] == '/') {
      host.assign(path);
      return 0;
    }
    if (int err = walk.Locate(path, t)) return err;
    host = t.hostPath;
    return 0;
  }
};

PosixDos::PosixDos(std::vector<std::string> params) : impl_(std::make_unique<Impl>()) {
  const char* text = std::getenv("PELMORA_DRIVES");
  impl_->Setup(text ? text : "", ProcessCwd());
  impl_->SetParams(std::move(params));
}

PosixDos::PosixDos(std::vector<std::string> params, std::string_view drivesText, std::string hostCwd)
    : impl_(std::make_unique<Impl>()) {
  impl_->Setup(drivesText, hostCwd);
  impl_->SetParams(std::move(params));
}

PosixDos::~PosixDos() = default;

int PosixDos::FindFirst(std::string_view path, std::uint8_t mask, FindData& fd) {
  std::string full = impl_->walk.Expand(path);
  const PosixDrive* d = nullptr;
  if (int err = impl_->walk.CheckDrive(full[0], d)) return impl_->Fail(err);
  std::string dir, pattern;
  dospath::Split(full, dir, pattern);
  fd.searchDir.clear();
  fd.searchTable = nullptr;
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
    fd.hostName = d->label;
    fd.link = false;
    return 0;
  }
  std::vector<std::string> parts = DosParts(dir);
  std::string host;
  if (int err = impl_->walk.Walk(*d, parts, parts.size(), host)) return impl_->Fail(err);
  PosixFolder* f = nullptr;
  if (int err = impl_->folders.Table(host, f)) return impl_->Fail(err);
  fd.searchDir = (parts.empty() ? "-" : "+") + host;
  fd.searchTable = f;
  fd.searchGeneration = impl_->folders.Generation();
  return impl_->Scan(fd);
}

int PosixDos::FindNext(FindData& fd) {
  if (fd.labelSearch) return impl_->Fail(doserr::NoMoreFiles);
  return impl_->Scan(fd);
}

std::int64_t PosixDos::DiskFree(int drive) {
  struct statvfs vfs;
  if (int err = impl_->drives.Figures(drive, vfs)) return impl_->Fail(err, -1);
  return static_cast<std::int64_t>(vfs.f_bavail) * static_cast<std::int64_t>(vfs.f_frsize);
}

std::int64_t PosixDos::DiskSize(int drive) {
  struct statvfs vfs;
  if (int err = impl_->drives.Figures(drive, vfs)) return impl_->Fail(err, -1);
  return static_cast<std::int64_t>(vfs.f_blocks) * static_cast<std::int64_t>(vfs.f_frsize);
}

bool PosixDos::GetAllocationInfo(int drive, AllocationInfo& info) {
  struct statvfs vfs;
  if (int err = impl_->drives.Figures(drive, vfs)) return impl_->Fail(err, false);
  info.bytesPerSector = 512;
  info.sectorsPerCluster = std::max<std::uint32_t>(1, static_cast<std::uint32_t>(vfs.f_frsize / 512));
  return true;
}

int PosixDos::ExtendedError() const { return impl_->lastError; }

int PosixDos::GetAttributes(std::string_view path, std::uint8_t& attributes) {
  if (!path.empty() && path[0] == '/') {
    std::string host(path);
    struct stat st;
    if (stat(host.c_str(), &st) != 0) {
      int e = errno;
      struct stat parent;
      return impl_->FailErrno(e, stat(posixpath::ParentOf(host).c_str(), &parent) != 0);
    }
    attributes = DosAttributesOf(st, posixpath::BaseOf(host));
    return 0;
  }
  PosixPathWalk::Target t;
  if (int err = impl_->walk.Locate(path, t)) return impl_->Fail(err);
  attributes = t.root ? attr::Directory : t.entry->attr;
  return 0;
}

int PosixDos::SetAttributes(std::string_view path, std::uint8_t attributes) {
  std::string host;
  PosixPathWalk::Target t;
  if (int err = impl_->HostOf(path, host, t)) return impl_->Fail(err);
  struct stat st;
  if (stat(host.c_str(), &st) != 0) return impl_->FailErrno(errno);
  mode_t mode = st.st_mode & 07777;
  mode_t wanted = (attributes & attr::ReadOnly) ? (mode & ~mode_t{0222}) : (mode | S_IWUSR);
  if (wanted != mode && chmod(host.c_str(), wanted) != 0) return impl_->FailErrno(errno);
  impl_->Changed();
  impl_->folders.Refresh(host);
  return 0;
}

int PosixDos::Open(std::string_view path, OpenMode mode) {
  int handle = -1;
  PosixFolder* folder = nullptr;
  NameEntry* entry = impl_->FindOpened(path, folder);
  // A reader of an entry that the folder's read found to be a regular file,
  // in a folder kept open: opened by its name relative to the folder, its
  // size taken from there.
  if (entry != nullptr && mode == OpenMode::ReadOnly && folder->Fd() >= 0 &&
      entry->state == NameEntry::State::Read && entry->regular) {
    if (int err = impl_->handles.OpenListedAt(folder->Fd(), folder->HostText(*entry), entry->size, handle))
      return impl_->Fail(err, -1);
    return handle;
  }
  std::string host;
  PosixPathWalk::Target t;
  if (entry != nullptr) {
    t.entry = entry;
    t.folder = folder;
    // The host path names the handle's file for a change written through
    // it; a reader's handle never writes, and an entry of a folder kept
    // open is opened by its name alone.
    if (mode != OpenMode::ReadOnly || folder->Fd() < 0) host = posixpath::Join(impl_->opened.host, folder->Host(*entry));
  } else {
    if (int err = impl_->HostOf(path, host, t)) return impl_->Fail(err, -1);
    impl_->RememberOpened(path, t);
  }
  if (t.root || (t.entry && (t.entry->attr & attr::Directory))) return impl_->Fail(doserr::AccessDenied, -1);
  // Through the folder kept open where there is one: the path is not
  // walked again by the host. A reader of an entry that the folder's read
  // found to be a regular file takes its size from there.
  const bool inFolder = t.folder != nullptr && t.folder->Fd() >= 0;
  const bool listed = inFolder && mode == OpenMode::ReadOnly && t.entry->state == NameEntry::State::Read &&
                      t.entry->regular;
  int err = 0;
  if (listed)
    err = impl_->handles.OpenListedAt(t.folder->Fd(), t.folder->HostText(*t.entry), t.entry->size, handle);
  else if (inFolder)
    err = impl_->handles.OpenAt(t.folder->Fd(), t.folder->HostText(*t.entry), host, mode, handle);
  else
    err = impl_->handles.Open(host, mode, handle);
  if (err) return impl_->Fail(err, -1);
  return handle;
}

std::int64_t PosixDos::Read(int handle, void* buffer, std::int64_t count) {
  std::int64_t done = 0;
  if (int err = impl_->handles.Read(handle, buffer, count, done)) return impl_->Fail(err, done > 0 ? done : std::int64_t{-1});
  return done;
}

std::int64_t PosixDos::Write(int handle, const void* buffer, std::int64_t count) {
  std::int64_t done = 0;
  if (int err = impl_->handles.Write(handle, buffer, count, done)) return impl_->Fail(err, done > 0 ? done : std::int64_t{-1});
  return done;
}

std::int64_t PosixDos::Seek(int handle, std::int64_t position) {
  if (int err = impl_->handles.Seek(handle, position)) return impl_->Fail(err, -1);
  return position;
}

std::int64_t PosixDos::Tell(int handle) {
  std::int64_t position = 0;
  if (int err = impl_->handles.Tell(handle, position)) return impl_->Fail(err, -1);
  return position;
}

std::int64_t PosixDos::FileSize(int handle) {
  std::int64_t size = 0;
  if (int err = impl_->handles.FileSize(handle, size)) return impl_->Fail(err, -1);
  return size;
}

int PosixDos::Close(int handle) {
  const std::string* written = nullptr;
  const int err = impl_->handles.Close(handle, written);
  if (written != nullptr && !written->empty()) {
    impl_->Changed();
    impl_->folders.Refresh(*written);
  }
  return err ? impl_->Fail(err) : 0;
}

int PosixDos::Rename(std::string_view oldPath, std::string_view newPath) {
  impl_->Changed();
  std::string from, to;
  const PosixDrive* fromDrive = nullptr;
  if (!oldPath.empty() && oldPath[0] == '/') {
    from.assign(oldPath);
  } else {
    PosixPathWalk::Target t;
    if (int err = impl_->walk.Locate(oldPath, t)) return impl_->Fail(err);
    if (t.root) return impl_->Fail(doserr::AccessDenied);
    from = t.hostPath;
    fromDrive = t.drive;
  }
  if (!newPath.empty() && newPath[0] == '/') {
    to.assign(newPath);
  } else {
    // The target's drive first, then the target itself.
    PosixPathWalk::Target t;
    int err = impl_->walk.Locate(newPath, t);
    if (err == doserr::InvalidDrive || err == doserr::DriveNotReady) return impl_->Fail(err);
    if (fromDrive && fromDrive != t.drive) return impl_->Fail(doserr::NotSameDevice);
    if (err == 0) return impl_->Fail(doserr::AccessDenied);  // never replaces
    if (err != doserr::FileNotFound) return impl_->Fail(err);
    if (dospath::HasWildcard(t.lastName) || t.lastName == "." || t.lastName == "..") {
      return impl_->Fail(doserr::AccessDenied);
    }
    to = posixpath::Join(t.parentHost, LowerAscii(t.lastName));
  }
  if (to.size() > from.size() && to.compare(0, from.size(), from) == 0 && to[from.size()] == '/')
    return impl_->Fail(doserr::AccessDenied);  // a folder cannot move into itself
  int rc = renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE);
  if (rc != 0 && (errno == EINVAL || errno == ENOSYS)) {
    // A file system without no-replace renames: look first.
    struct stat st;
    if (lstat(to.c_str(), &st) == 0) return impl_->Fail(doserr::AccessDenied);
    rc = rename(from.c_str(), to.c_str());
  }
  if (rc != 0) {
    int e = errno;
    return impl_->Fail(e == EEXIST ? doserr::AccessDenied : DosErrorFromErrno(e, e == ENOENT));
  }
  impl_->folders.Forget(posixpath::ParentOf(from));
  impl_->folders.Forget(posixpath::ParentOf(to));
  impl_->folders.Forget(from, true);
  return 0;
}

std::string PosixDos::GetEnv(std::string_view name) const {
  const char* v = std::getenv(dospath::Upper(name).c_str());
  return v ? v : "";
}

const std::vector<std::string>& PosixDos::Params() const { return impl_->params; }

int PosixDos::CurrentDrive() const { return impl_->walk.CurrentDrive() - 'A' + 1; }

std::string PosixDos::ExpandPath(std::string_view path) const { return impl_->walk.Expand(path, true); }

std::string PosixDos::DosPathOfHost(std::string_view hostPath) {
  if (hostPath.empty() || hostPath[0] != '/') return {};
  return impl_->walk.DosPathOf(std::string(hostPath));
}

std::string PosixDos::HostPath(std::string_view path) const {
  PosixPathWalk::Target t;
  if (impl_->walk.Locate(path, t)) return {};
  return t.hostPath;
}

std::int64_t PosixDos::ReadSystemCalls() const { return impl_->handles.ReadCalls(); }

std::int64_t PosixDos::FolderScans() const { return impl_->folders.Scans(); }
