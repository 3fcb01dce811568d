/*
 * Keeps a table of open Windows files under DOS handle numbers. Each slot owns its file handle,
 * mode, position, read buffer and host path. Open checks the target and fills the lowest free
 * slot. The other calls find the slot by number, and Close frees it, reporting whether the file
 * was written. Every transfer passes its offset in an OVERLAPPED, so each slot keeps its own
 * position and the Windows file pointer is not relied on.
 */
#include "platform/windows_handles.h"

#include <windows.h>

#include <algorithm>
#include <cstring>

#include "platform/windows_errors.h"
#include "platform/windows_folders.h"

namespace {
// Reads smaller than this go through a buffer of this size; larger reads go straight to the
// caller's memory.
constexpr std::size_t kReadBuffer = 64 * 1024;
// Each Windows call is capped at 1 GiB so that its DWORD count cannot overflow; larger transfers
// loop.
constexpr DWORD kMostPerCall = 1u << 30;
// Slot i is handle i + 5, so handle numbers never start below 5.
constexpr int kFirstHandle = 5;

OVERLAPPED At(std::int64_t position) {
  OVERLAPPED o{};
  o.Offset = static_cast<DWORD>(static_cast<std::uint64_t>(position));
  o.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(position) >> 32);
  return o;
}
}  // namespace

WindowsHandles::~WindowsHandles() {
  for (auto& h : handles_) {
    if (h) CloseHandle(h->file);
  }
}

WindowsHandles::Handle* WindowsHandles::Get(int h) {
  // Numbers below 5, numbers past the table and closed slots all give null, which callers report
  // as an invalid handle.
  if (h < kFirstHandle) return nullptr;
  auto i = static_cast<std::size_t>(h - kFirstHandle);
  return i < handles_.size() ? handles_[i].get() : nullptr;
}

int WindowsHandles::Open(const std::string& host, OpenMode mode, int& handle) {
  const DWORD access = mode == OpenMode::ReadOnly    ? GENERIC_READ
                       : mode == OpenMode::WriteOnly ? GENERIC_WRITE
                                                     : GENERIC_READ | GENERIC_WRITE;
  // A read-only file is kept from writers whatever rights the user has.
  const std::wstring path = WindowsPathOf(host);
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return DosErrorFromWindows(GetLastError());
  if (mode != OpenMode::ReadOnly && (attributes & FILE_ATTRIBUTE_READONLY)) return doserr::AccessDenied;
  // Only reads are shared, so while this handle is open other openers cannot write the file.
  HANDLE f = CreateFileW(path.c_str(), access, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) return DosErrorFromWindows(GetLastError());
  // Pipes, consoles and any other non-disk targets are refused.
  if (GetFileType(f) != FILE_TYPE_DISK) {
    CloseHandle(f);
    return doserr::AccessDenied;
  }
  auto h = std::make_unique<Handle>();
  h->file = f;
  h->mode = mode;
  h->hostPath = host;
  std::size_t slot = 0;
  while (slot < handles_.size() && handles_[slot]) ++slot;
  if (slot == handles_.size()) handles_.emplace_back();
  handles_[slot] = std::move(h);
  handle = static_cast<int>(slot) + kFirstHandle;
  return 0;
}

int WindowsHandles::Read(int handle, void* buffer, std::int64_t count, std::int64_t& done) {
  done = 0;
  Handle* h = Get(handle);
  if (!h) return doserr::InvalidHandle;
  if (h->mode == OpenMode::WriteOnly || count < 0) return doserr::AccessDenied;
  auto* out = static_cast<char*>(buffer);
  while (done < count) {
    std::int64_t bufEnd = h->bufStart + static_cast<std::int64_t>(h->bufLen);
    // A read is served from the buffer while pos lies in [bufStart, bufStart + bufLen). For
    // example, with bufStart 0 and pos 100, the copy starts at buffer offset 100.
    if (h->pos >= h->bufStart && h->pos < bufEnd) {
      std::int64_t n = std::min(count - done, bufEnd - h->pos);
      std::memcpy(out + done, h->buf.data() + (h->pos - h->bufStart), static_cast<std::size_t>(n));
      done += n;
      h->pos += n;
      continue;
    }
    std::int64_t want = count - done;
    bool direct = want >= static_cast<std::int64_t>(kReadBuffer);
    if (!direct && h->buf.empty()) h->buf.resize(kReadBuffer);
    char* dst = direct ? out + done : h->buf.data();
    const DWORD size = direct ? static_cast<DWORD>(std::min<std::int64_t>(want, kMostPerCall)) : DWORD{kReadBuffer};
    OVERLAPPED at = At(h->pos);
    DWORD n = 0;
    if (!ReadFile(h->file, dst, size, &n, &at)) {
      const DWORD e = GetLastError();
      if (e != ERROR_HANDLE_EOF) return DosErrorFromWindows(e);
      n = 0;
    }
    // A zero-byte read ends the loop with done short of count, which is how end of file reaches
    // the caller.
    if (n == 0) break;
    if (direct) {
      done += n;
      h->pos += n;
    } else {
      // After a refill, the loop goes round and copies from the new buffer contents.
      h->bufStart = h->pos;
      h->bufLen = n;
    }
  }
  return 0;
}

int WindowsHandles::Write(int handle, const void* buffer, std::int64_t count, std::int64_t& done) {
  done = 0;
  Handle* h = Get(handle);
  if (!h) return doserr::InvalidHandle;
  if (h->mode == OpenMode::ReadOnly || count < 0) return doserr::AccessDenied;
  const auto* in = static_cast<const char*>(buffer);
  h->bufLen = 0;  // what the buffer held may be stale now
  // This flag makes Close hand back the path, so the entry's cached size and time get reread.
  h->wrote = true;
  while (done < count) {
    OVERLAPPED at = At(h->pos);
    DWORD n = 0;
    const auto size = static_cast<DWORD>(std::min<std::int64_t>(count - done, kMostPerCall));
    if (!WriteFile(h->file, in + done, size, &n, &at)) return DosErrorFromWindows(GetLastError());
    if (n == 0) break;
    done += n;
    h->pos += n;
  }
  return 0;
}

int WindowsHandles::Seek(int handle, std::int64_t position) {
  Handle* h = Get(handle);
  if (!h) return doserr::InvalidHandle;
  // Positions past the end are allowed; only negative ones are refused.
  if (position < 0) return doserr::InvalidFunction;
  h->pos = position;
  return 0;
}

int WindowsHandles::Tell(int handle, std::int64_t& position) {
  Handle* h = Get(handle);
  if (!h) return doserr::InvalidHandle;
  position = h->pos;
  return 0;
}

int WindowsHandles::FileSize(int handle, std::int64_t& size) {
  Handle* h = Get(handle);
  if (!h) return doserr::InvalidHandle;
  LARGE_INTEGER n;
  if (!GetFileSizeEx(h->file, &n)) return DosErrorFromWindows(GetLastError());
  size = n.QuadPart;
  return 0;
}

int WindowsHandles::Close(int handle, std::string& written) {
  written.clear();
  Handle* h = Get(handle);
  if (!h) return doserr::InvalidHandle;
  const bool ok = CloseHandle(h->file);
  const DWORD e = GetLastError();
  if (h->wrote) written = h->hostPath;
  // The slot is freed even when CloseHandle fails.
  handles_[static_cast<std::size_t>(handle - kFirstHandle)].reset();
  return ok ? 0 : DosErrorFromWindows(e);
}
