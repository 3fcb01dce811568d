#include "lister/archive/archive_io.h"

#include <cstring>
#include <ctime>

namespace archive_io {

ArchiveFile::ArchiveFile(Dos& dos, int handle) : dos_(dos), handle_(handle) {
  std::int64_t size = dos_.FileSize(handle_);
  size_ = size > 0 ? size : 0;
}

ArchiveFile::~ArchiveFile() { dos_.Close(handle_); }

std::size_t ArchiveFile::ReadAt(std::int64_t position, void* buffer, std::size_t count) {
  auto* out = static_cast<unsigned char*>(buffer);
  std::size_t got = 0;
  if (position >= 0 && position < size_ && count > 0) {
    // Only move the handle when the walk jumps: consecutive reads go on
    // where the last one ended and keep the platform's read buffer.
    if (position_ != position) position_ = dos_.Seek(handle_, position);
    if (position_ == position) {
      std::int64_t want = static_cast<std::int64_t>(count);
      if (want > size_ - position) want = size_ - position;
      std::int64_t n = dos_.Read(handle_, out, want);
      if (n > 0) {
        got = static_cast<std::size_t>(n > want ? want : n);
        position_ += static_cast<std::int64_t>(got);
      } else {
        position_ = -1;
      }
    }
  }
  if (got < count) std::memset(out + got, 0, count - got);
  return got;
}

std::uint32_t UnixToDosTime(std::int64_t seconds) {
  // Far outside the DOS range the clamp decides; the local-time routine is
  // never asked for a year it cannot hold.
  constexpr std::int64_t kEarliest = 315532800 - 86400 * 2;  // 1979-12-30
  constexpr std::int64_t kLatest = 4354819200 + 86400 * 2;   // 2108-01-03
  if (seconds < kEarliest) return PackDosTime(1980, 1, 1, 0, 0, 0);
  if (seconds > kLatest) return PackDosTime(2107, 12, 31, 23, 59, 58);
  int year, month, day, hour, minute, second;
  if (!LocalTimeOf(seconds, year, month, day, hour, minute, second)) return 0;
  return PackDosTime(year, month, day, hour, minute, second);
}

}  // namespace archive_io
