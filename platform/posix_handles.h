// DOS file handles over host file descriptors. Reads go through a buffer of
// the handle's own (large reads bypass it); every read and write says where
// it is in the file, so a handle's position is its own.
//
// Every call returns 0 or the DOS code of its failure, its result through a
// reference.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/dos.h"

class PosixHandles {
 public:
  PosixHandles() = default;
  ~PosixHandles();
  PosixHandles(const PosixHandles&) = delete;
  PosixHandles& operator=(const PosixHandles&) = delete;

  /// Opens a regular file (never a fifo or a device; a file without the
  /// owner's write bit only for reading).
  int Open(const std::string& hostPath, OpenMode mode, int& handle);
  /// The same for the entry `name` of the open folder `dirFd` (hostPath
  /// names it for the caller).
  int OpenAt(int dirFd, const char* name, const std::string& hostPath, OpenMode mode, int& handle);
  /// Opens for reading the entry `name` of the open folder `dirFd` that the
  /// folder's read found to be a regular file of `size` bytes, without
  /// asking the host about it again. Should the entry have become something
  /// else since, a read that would wait fails instead (the open itself
  /// never waits).
  int OpenListedAt(int dirFd, const char* name, std::int64_t size, int& handle);
  int Read(int handle, void* buffer, std::int64_t count, std::int64_t& done);
  int Write(int handle, const void* buffer, std::int64_t count, std::int64_t& done);
  int Seek(int handle, std::int64_t position);
  int Tell(int handle, std::int64_t& position);
  int FileSize(int handle, std::int64_t& size);
  /// Closes the handle; `written` gets the host path of a file written
  /// through it (else null), whose entry the caller reads anew. The path
  /// stays until the next open.
  int Close(int handle, const std::string*& written);

  /// Host read calls made so far.
  std::int64_t ReadCalls() const { return readCalls_; }

 private:
  // A closed handle keeps its record (fd -1) and its buffer for the next
  // open: a walk that opens file after file allocates nothing per file.
  struct Handle {
    int fd = -1;
    OpenMode mode = OpenMode::ReadOnly;
    std::int64_t pos = 0;
    std::unique_ptr<char[]> buf;  // made on the first buffered read, left uninitialised
    std::size_t bufCapacity = 0;  // what buf holds room for
    std::size_t bufRoom = 0;      // what this open reads into it at a time
    std::int64_t bufStart = 0;
    std::size_t bufLen = 0;
    std::int64_t size = 0;  // at the open; what FileSize gives until the handle writes
    bool wrote = false;
    bool checked = false;  // the host said at the open that this is a regular file
    std::string hostPath;  // of a handle that may write (what Close reports)
  };
  // The open handle's record, or null. Every call on a handle starts here.
  Handle* Get(int handle) {
    const auto i = static_cast<std::size_t>(handle) - kFirstHandle;  // (a handle below the first wraps past the end)
    Handle* found = i < handles_.size() ? handles_[i].get() : nullptr;
    return found != nullptr && found->fd >= 0 ? found : nullptr;
  }
  static constexpr std::size_t kFirstHandle = 5;
  // Takes an open descriptor into a free record; returns the handle.
  int Adopt(int fd, OpenMode mode, std::int64_t size, bool checked);
  std::vector<std::unique_ptr<Handle>> handles_;
  std::int64_t readCalls_ = 0;
};
