#include "platform/posix_folders.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "platform/dos.h"
#include "platform/posix_errors.h"
#include "platform/posix_paths.h"

namespace {

// Attributes, time and size of the entry `host` of a folder, found at
// `path` (relative to the open folder `dirFd`). Links are followed; a link
// that leads nowhere is a file of 0 bytes with its own time. An entry of a
// folder that may be read but not searched cannot be looked at: it keeps
// what its name told (hidden, a folder), with no time and the size
// kUnknownSize.
bool StatEntry(int dirFd, const char* path, const char* host, NameEntry& e, LocalTimes& times) {
  struct stat st;
  if (fstatat(dirFd, path, &st, 0) == 0) {
    e.attr = DosAttributesOf(st, host);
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
  if (errno == EACCES) {
    e.time = 0;
    e.size = kUnknownSize;
    return true;
  }
  return false;
}

}  // namespace

std::uint32_t DosTimeOf(time_t t) {
  struct tm tm {};
  if (!localtime_r(&t, &tm)) return PackDosTime(t < 0 ? 1980 : 2108, 1, 1, 0, 0, 0);
  return PackDosTime(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
}

std::uint8_t DosAttributesOf(const struct stat& st, std::string_view hostName) {
  std::uint8_t a = S_ISDIR(st.st_mode) ? attr::Directory : S_ISREG(st.st_mode) ? attr::Archive : attr::System;
  if (!(st.st_mode & S_IWUSR)) a |= attr::ReadOnly;
  if (!hostName.empty() && hostName[0] == '.') a |= attr::Hidden;
  return a;
}

PosixFolder::~PosixFolder() {
  if (fd_ >= 0) close(fd_);
}

bool PosixFolder::Ready(NameEntry& e) {
  if (e.state == NameEntry::State::Pending) {
    bool found;
    if (fd_ >= 0) {
      found = StatEntry(fd_, HostText(e), HostText(e), e, times_);
    } else {
      const std::string full = posixpath::Join(path_, Host(e));
      found = StatEntry(AT_FDCWD, full.c_str(), HostText(e), e, times_);
    }
    e.state = found ? NameEntry::State::Read : NameEntry::State::Gone;
  }
  return e.state == NameEntry::State::Read;
}

int PosixFolder::Read(const std::string& hostPath) {
  path_ = hostPath;
  int fd = open(hostPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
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
  fd_ = fd;
  while (dirent* de = readdir(d)) {
    const char* name = de->d_name;
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
    NameEntry e;
    // A dot-file is hidden whatever else it is: a search without hidden
    // entries passes it by unread. A folder says so here already, which is
    // all that is known of it when it cannot be looked at.
    if (name[0] == '.') e.attr = attr::Hidden;
    if (de->d_type == DT_DIR) e.attr |= attr::Directory;
    Add(name, e);
  }
  struct stat st;
  if (fstat(fd, &st) == 0) ownTime = DosTimeOf(st.st_mtime);
  if (fstatat(fd, "..", &st, 0) == 0) parentTime = DosTimeOf(st.st_mtime);
  closedir(d);
  Seal();
  return 0;
}

int PosixFolderCache::Table(std::string_view hostPath, PosixFolder*& folder) {
  folder = nullptr;
  auto it = folders_.find(hostPath);
  if (it != folders_.end()) {
    folder = it->second.get();
    return 0;
  }
  std::string key(hostPath);
  auto f = std::make_unique<PosixFolder>();
  ++scans_;
  if (int e = f->Read(key)) return DosErrorFromErrno(e, true);
  folder = folders_.emplace(std::move(key), std::move(f)).first->second.get();
  return 0;
}

void PosixFolderCache::Forget(const std::string& hostFolder, bool below) {
  folders_.erase(hostFolder);
  if (!below) return;
  std::string prefix = hostFolder == "/" ? "/" : hostFolder + "/";
  for (auto it = folders_.begin(); it != folders_.end();) {
    if (it->first.compare(0, prefix.size(), prefix) == 0) {
      it = folders_.erase(it);
    } else {
      ++it;
    }
  }
}

void PosixFolderCache::Refresh(const std::string& hostPath) {
  auto it = folders_.find(posixpath::ParentOf(hostPath));
  if (it == folders_.end()) return;
  PosixFolder& f = *it->second;
  NameEntry* e = f.FindHost(posixpath::BaseOf(hostPath));
  if (!e) return;
  e->state = NameEntry::State::Pending;
  f.Ready(*e);
}
