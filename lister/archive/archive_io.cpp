#include "lister/archive/archive_io.h"

#include <algorithm>
#include <cstring>
#include <ctime>

namespace archive_io {

ArchiveFile::ArchiveFile(Dos& dos, int handle, WindowStore& store)
    : dos_(dos), handle_(handle), store_(store) {
  std::int64_t size = dos_.FileSize(handle_);
  size_ = size > 0 ? size : 0;
}

ArchiveFile::~ArchiveFile() { dos_.Close(handle_); }

namespace {
constexpr std::int64_t kWindow = 64 * 1024;
}  // namespace

std::size_t ArchiveFile::ReadAt(std::int64_t position, void* buffer, std::size_t count) {
  auto* out = static_cast<std::uint8_t*>(buffer);
  std::size_t got = 0;
  if (position >= 0 && position < size_ && count > 0) {
    const std::int64_t want = std::min(static_cast<std::int64_t>(count), size_ - position);
    if (want > kWindow / 2) {
      got = ReadThrough(position, out, want);  // no copy through a buffer of ours
    } else {
      const std::span<const std::uint8_t> bytes = View(position, static_cast<std::size_t>(want));
      got = bytes.size();
      if (got > 0) std::memcpy(out, bytes.data(), got);
    }
  }
  if (got < count) std::memset(out + got, 0, count - got);
  return got;
}

std::span<const std::uint8_t> ArchiveFile::Fetch(std::int64_t position, std::size_t count) {
  if (position < 0 || position >= size_ || count == 0) return {};
  const std::int64_t want = std::min(static_cast<std::int64_t>(count), size_ - position);
  if (want > kWindow / 2) {
    // More than a window serves: read to a buffer of its own.
    if (large_.size() < static_cast<std::size_t>(want)) large_.resize(static_cast<std::size_t>(want));
    return {large_.data(), ReadThrough(position, large_.data(), want)};
  }
  // The whole view from the window (a view cut short by the end of the
  // file may already be there), else a window read from here; a read that
  // still comes short there got what the file gave.
  const auto inWindow = [&](std::int64_t end) {
    return windowLength_ > 0 && position >= windowStart_ &&
           end <= windowStart_ + static_cast<std::int64_t>(windowLength_);
  };
  if (!inWindow(position + want) && !(FillWindow(position) && inWindow(position + 1))) return {};
  const std::int64_t have = windowStart_ + static_cast<std::int64_t>(windowLength_) - position;
  return {window_ + (position - windowStart_), static_cast<std::size_t>(want < have ? want : have)};
}

bool ArchiveFile::FillWindow(std::int64_t position) {
  std::int64_t start = position;
  if (start + kWindow > size_) start = size_ > kWindow ? size_ - kWindow : 0;
  const std::int64_t length = size_ - start < kWindow ? size_ - start : kWindow;
  if (window_ == nullptr) {
    // As large as the file, up to the full window.
    const auto room = static_cast<std::size_t>(size_ < kWindow ? size_ : kWindow);
    if (store_.room < room) {
      store_.bytes.reset(new std::uint8_t[room]);
      store_.room = room;
    }
    window_ = store_.bytes.get();
  }
  windowLength_ = ReadThrough(start, store_.bytes.get(), length);
  windowStart_ = start;
  return windowLength_ > 0;
}

std::size_t ArchiveFile::ReadThrough(std::int64_t position, std::uint8_t* out, std::int64_t want) {
  // Only move the handle when the walk jumps: consecutive reads go on
  // where the last one ended.
  if (position_ != position) position_ = dos_.Seek(handle_, position);
  if (position_ != position) return 0;
  std::int64_t n = dos_.Read(handle_, out, want);
  if (n <= 0) {
    position_ = -1;
    return 0;
  }
  const auto got = static_cast<std::size_t>(n > want ? want : n);
  position_ += static_cast<std::int64_t>(got);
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
