#include "platform/posix_handles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/posix_errors.h"

namespace {
constexpr std::size_t kReadBuffer = 64 * 1024;

// Clears the non-blocking flag of a descriptor; false when it was clear.
bool ClearNonBlocking(int fd) {
  const int flags = fcntl(fd, F_GETFL);
  if (flags < 0 || (flags & O_NONBLOCK) == 0) return false;
  return fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0;
}
}  // namespace

PosixHandles::~PosixHandles() {
  for (auto& h : handles_) {
    if (h && h->fd >= 0) close(h->fd);
  }
}

int PosixHandles::Open(const std::string& host, OpenMode mode, int& handle) {
  return OpenAt(AT_FDCWD, host.c_str(), host, mode, handle);
}

int PosixHandles::OpenAt(int dirFd, const char* name, const std::string& host, OpenMode mode, int& handle) {
  int flags = mode == OpenMode::ReadOnly ? O_RDONLY : mode == OpenMode::WriteOnly ? O_WRONLY : O_RDWR;
  // Never wait on a fifo or a device: only regular files are opened. On a
  // regular file the non-blocking flag changes nothing, so it stays (a read
  // or write that says otherwise clears it and goes again).
  int fd = openat(dirFd, name, flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return DosErrorFromErrno(errno);
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || (mode != OpenMode::ReadOnly && !(st.st_mode & S_IWUSR))) {
    close(fd);
    return doserr::AccessDenied;
  }
  handle = Adopt(fd, mode, static_cast<std::int64_t>(st.st_size), true);
  // A handle that may write keeps the path Close reports (a reader never writes).
  if (mode != OpenMode::ReadOnly) Get(handle)->hostPath = host;
  return 0;
}

int PosixHandles::OpenListedAt(int dirFd, const char* name, std::int64_t size, int& handle) {
  const int fd = openat(dirFd, name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return DosErrorFromErrno(errno);
  handle = Adopt(fd, OpenMode::ReadOnly, size, false);
  return 0;
}

int PosixHandles::Adopt(int fd, OpenMode mode, std::int64_t size, bool checked) {
  std::size_t slot = 0;
  while (slot < handles_.size() && handles_[slot]->fd >= 0) ++slot;
  if (slot == handles_.size()) handles_.push_back(std::make_unique<Handle>());
  Handle& h = *handles_[slot];
  h.fd = fd;
  h.mode = mode;
  h.pos = 0;
  h.size = size;
  // As large as the file, up to the full buffer.
  h.bufRoom = static_cast<std::size_t>(std::clamp<std::int64_t>(h.size, 512, static_cast<std::int64_t>(kReadBuffer)));
  h.bufStart = 0;
  h.bufLen = 0;
  h.wrote = false;
  h.checked = checked;
  return static_cast<int>(slot + kFirstHandle);
}

int PosixHandles::Read(int handle, void* buffer, std::int64_t count, std::int64_t& done) {
  done = 0;
  Handle* h = Get(handle);
  if (!h) return doserr::InvalidHandle;
  if (h->mode == OpenMode::WriteOnly || count < 0) return doserr::AccessDenied;
  auto* out = static_cast<char*>(buffer);
  while (done < count) {
    std::int64_t bufEnd = h->bufStart + static_cast<std::int64_t>(h->bufLen);
    if (h->pos >= h->bufStart && h->pos < bufEnd) {
      std::int64_t n = std::min(count - done, bufEnd - h->pos);
      std::memcpy(out + done, h->buf.get() + (h->pos - h->bufStart), static_cast<std::size_t>(n));
      done += n;
      h->pos += n;
      continue;
    }
    std::int64_t want = count - done;
    // A read that asks for as much as the buffer would take in goes
    // straight to the caller: buffering it would only add a copy (a reader
    // that takes a whole small file, or a window of it, in one go).
    bool direct = want >= static_cast<std::int64_t>(kReadBuffer) || want >= static_cast<std::int64_t>(h->bufRoom);
    if (!direct && h->bufCapacity < h->bufRoom) {
      h->buf.reset(new char[h->bufRoom]);
      h->bufCapacity = h->bufRoom;
    }
    // A buffered read near the end of the file fills the buffer with the
    // file's last bytes: readers that look at the end and then a little
    // before it (an archive's directory) find both in one host read.
    std::int64_t from = h->pos;
    if (!direct && !h->wrote && from < h->size && from + static_cast<std::int64_t>(h->bufRoom) > h->size)
      from = std::max<std::int64_t>(0, h->size - static_cast<std::int64_t>(h->bufRoom));
    char* dst = direct ? out + done : h->buf.get();
    auto size = direct ? static_cast<std::size_t>(want) : h->bufRoom;
    ssize_t n;
    for (;;) {
      ++readCalls_;
      n = pread(h->fd, dst, size, static_cast<off_t>(from));
      // A regular file that says it would wait is read again without the
      // non-blocking flag; what was not checked to be one is not waited on.
      if (n >= 0 || !(errno == EINTR || (errno == EAGAIN && h->checked && ClearNonBlocking(h->fd)))) break;
    }
    if (n < 0) return DosErrorFromErrno(errno);
    if (n == 0) break;
    if (direct) {
      done += n;
      h->pos += n;
    } else {
      h->bufStart = from;
      h->bufLen = static_cast<std::size_t>(n);
      if (h->pos >= from + n) break;  // the file ends before the position now
    }
  }
  return 0;
}

int PosixHandles::Write(int handle, const void* buffer, std::int64_t count, std::int64_t& done) {
  done = 0;
  Handle* h = Get(handle);
  if (!h) return doserr::InvalidHandle;
  if (h->mode == OpenMode::ReadOnly || count < 0) return doserr::AccessDenied;
  const auto* in = static_cast<const char*>(buffer);
  h->bufLen = 0;  // what the buffer held may be stale now
  h->wrote = true;
  while (done < count) {
    ssize_t n = pwrite(h->fd, in + done, static_cast<std::size_t>(count - done), static_cast<off_t>(h->pos));
    if (n < 0) {
      if (errno == EINTR || (errno == EAGAIN && ClearNonBlocking(h->fd))) continue;
      return DosErrorFromErrno(errno);
    }
    if (n == 0) break;
    done += n;
    h->pos += n;
  }
  return 0;
}

int PosixHandles::Seek(int handle, std::int64_t position) {
  Handle* h = Get(handle);
  if (!h) return doserr::InvalidHandle;
  if (position < 0) return doserr::InvalidFunction;
  h->pos = position;
  return 0;
}

int PosixHandles::Tell(int handle, std::int64_t& position) {
  Handle* h = Get(handle);
  if (!h) return doserr::InvalidHandle;
  position = h->pos;
  return 0;
}

int PosixHandles::FileSize(int handle, std::int64_t& size) {
  Handle* h = Get(handle);
  if (!h) return doserr::InvalidHandle;
  if (!h->wrote) {
    size = h->size;
    return 0;
  }
  struct stat st;
  if (fstat(h->fd, &st) != 0) return DosErrorFromErrno(errno);
  size = static_cast<std::int64_t>(st.st_size);
  return 0;
}

int PosixHandles::Close(int handle, const std::string*& written) {
  written = nullptr;
  Handle* h = Get(handle);
  if (!h) return doserr::InvalidHandle;
  int rc = close(h->fd);
  int e = errno;
  if (h->wrote) written = &h->hostPath;
  h->fd = -1;  // the record and its buffer wait for the next open
  return rc == 0 ? 0 : DosErrorFromErrno(e);
}
