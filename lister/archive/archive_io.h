// Bounded access to an open archive for the readers: reads at absolute
// positions that never go past the buffer they fill, little-endian fields,
// and the cleaning of text taken from archive headers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos.h"

namespace archive_io {

/// The room an archive's window is read to. A pass that reads archive
/// after archive lends one to each, so that none allocates its own.
struct WindowStore {
  std::unique_ptr<std::uint8_t[]> bytes;  // left uninitialised
  std::size_t room = 0;
};

/// An archive opened by OpenArchive. Owns the handle and closes it when it
/// goes out of scope, so every way out of a reader closes the file. The
/// handle comes just opened, standing at the start of the file.
class ArchiveFile {
 public:
  ArchiveFile(Dos& dos, int handle) : ArchiveFile(dos, handle, ownStore_) {}
  /// The same, with its window in `store`, which outlives it.
  ArchiveFile(Dos& dos, int handle, WindowStore& store);
  ~ArchiveFile();
  ArchiveFile(const ArchiveFile&) = delete;
  ArchiveFile& operator=(const ArchiveFile&) = delete;

  /// Size of the file when it was opened.
  std::int64_t size() const { return size_; }

  /// Reads up to `count` bytes from absolute position `position` into
  /// `buffer` and returns how many arrived (fewer at the end of the file or
  /// on a read failure, 0 past the end). The rest of the `count` bytes of
  /// `buffer` is set to 0, so a short read never leaves stale bytes behind.
  std::size_t ReadAt(std::int64_t position, void* buffer, std::size_t count);

  /// Up to `count` bytes from absolute position `position` as the file
  /// holds them (fewer at its end or on a read failure, none past it),
  /// seen where they were read to: no copy for the headers the readers
  /// walk. The view lasts until the next read from this file.
  std::span<const std::uint8_t> View(std::int64_t position, std::size_t count) {
    // Inline for the common case: bytes the window already holds.
    if (position >= windowStart_ && count <= windowLength_ &&
        static_cast<std::uint64_t>(position - windowStart_) <= windowLength_ - count) {
      return {window_ + (position - windowStart_), count};
    }
    return Fetch(position, count);
  }

 private:
  /// View for bytes the window does not hold yet.
  std::span<const std::uint8_t> Fetch(std::int64_t position, std::size_t count);
  /// Reads the window that holds `position`: from there on, or the file's
  /// last bytes when the position lies that near its end (where the readers
  /// look first, and then a little before). False when nothing arrived.
  bool FillWindow(std::int64_t position);
  /// Reads straight into the caller's buffer (large reads).
  std::size_t ReadThrough(std::int64_t position, std::uint8_t* out, std::int64_t want);

  Dos& dos_;
  int handle_;
  std::int64_t size_ = 0;
  std::int64_t position_ = 0;  // where the handle stands (at first the start); -1 unknown
  // The readers walk headers of a few dozen bytes each: they are served
  // from a window of the file read in one go, without a call to the
  // platform for each.
  WindowStore ownStore_;  // unused when a store is lent
  WindowStore& store_;
  const std::uint8_t* window_ = nullptr;  // the store's bytes once the window was first read
  std::int64_t windowStart_ = 0;
  std::size_t windowLength_ = 0;
  std::vector<std::uint8_t> large_;  // what a view of more than half a window was read to
};

inline std::uint16_t Le16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
inline std::uint32_t Le32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
inline std::uint64_t Le64(const std::uint8_t* p) {
  return static_cast<std::uint64_t>(Le32(p)) | (static_cast<std::uint64_t>(Le32(p + 4)) << 32);
}

/// A Unix time (seconds since 1970, UTC) as a packed DOS date and time in
/// local time, clamped to the DOS range. The time zone is the one the last
/// tzset() found; the readers call it once per archive.
std::uint32_t UnixToDosTime(std::int64_t seconds);

}  // namespace archive_io
