// DOS file handles over Windows file handles. Files are opened with the
// sharing a DOS program expects: others may read a file while it is open
// here, none may write to it. Reads go through a buffer of the handle's own
// (large reads bypass it); every read and write says where it is in the
// file, so a handle's position is its own.
//
// Every call returns 0 or the DOS code of its failure, its result through a
// reference.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/dos.h"

class WindowsHandles {
 public:
  WindowsHandles() = default;
  ~WindowsHandles();
  WindowsHandles(const WindowsHandles&) = delete;
  WindowsHandles& operator=(const WindowsHandles&) = delete;

  /// Opens a file (never a folder or a device).
  int Open(const std::string& hostPath, OpenMode mode, int& handle);
  int Read(int handle, void* buffer, std::int64_t count, std::int64_t& done);
  int Write(int handle, const void* buffer, std::int64_t count, std::int64_t& done);
  int Seek(int handle, std::int64_t position);
  int Tell(int handle, std::int64_t& position);
  int FileSize(int handle, std::int64_t& size);
  /// Closes the handle; `written` gets the host path of a file written
  /// through it (else empty), whose entry the caller reads anew.
  int Close(int handle, std::string& written);

 private:
  struct Handle {
    void* file = nullptr;
    OpenMode mode = OpenMode::ReadOnly;
    std::int64_t pos = 0;
    std::vector<char> buf;
    std::int64_t bufStart = 0;
    std::size_t bufLen = 0;
    bool wrote = false;
    std::string hostPath;
  };
  Handle* Get(int handle);
  std::vector<std::unique_ptr<Handle>> handles_;
};
