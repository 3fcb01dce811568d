/*
 * Reads Windows folders into name tables for the DOS side and caches them by host path.
 * WindowsFolderCache::Table reads a folder on its first request through WindowsFolder::Read. Read
 * lists every entry, turns Windows attributes, write times and sizes into DOS figures, keeps the
 * file system's short name when code page 437 can hold it, and follows links so they show their
 * target. Forget drops cached tables so that the next Table call reads them afresh, and Refresh
 * rereads one entry's figures in place.
 */
#include "platform/windows_folders.h"

#include <windows.h>

#include "platform/cp437.h"
#include "platform/dos.h"
#include "platform/windows_errors.h"
#include "platform/windows_text.h"

namespace {

// Joins the FILETIME's two 32-bit halves into one 64-bit count, with the high half shifted up.
std::uint64_t FileTimeValue(const FILETIME& t) {
  return (static_cast<std::uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
}

// The short name the file system keeps, in code page 437, or empty when it
// has none or it holds a character that code page lacks.
shortnames::DosName ShortNameOf(const wchar_t* alternate) {
  shortnames::DosName name;
  // Each UTF-16 unit is taken alone. A unit that is neither ASCII nor mapped by Cp437HighByteOf
  // empties the whole name, so the alias rule names the entry instead.
  for (const wchar_t* p = alternate; *p; ++p) {
    const auto c = static_cast<char32_t>(*p);
    char b;
    if (c < 128) {
      b = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    } else if (std::uint8_t high = Cp437HighByteOf(c)) {
      b = static_cast<char>(high);
    } else {
      return {};
    }
    // A name longer than DosName's capacity is dropped whole, not cut, since a cut name is not the
    // one the file system keeps.
    if (name.size() == shortnames::DosName::capacity()) return {};
    name += b;
  }
  return name;
}

// A reparse point that stands for another named entry (a symbolic link, a
// junction): what searches report as a link.
bool IsLink(DWORD attributes, DWORD reparseTag) {
  // Only name-surrogate tags count, so other reparse points are listed as ordinary entries.
  return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 && IsReparseTagNameSurrogate(reparseTag);
}

// The figures of what a link leads to, as the link's own are not: false
// when it leads nowhere that can be opened.
bool FollowLink(const std::string& hostPath, NameEntry& e) {
  // The open leaves out FILE_FLAG_OPEN_REPARSE_POINT, so it goes through the link to its target.
  // FILE_FLAG_BACKUP_SEMANTICS lets it open a folder target. It asks only for attributes and
  // grants full sharing.
  HANDLE h = CreateFileW(WindowsPathOf(hostPath).c_str(), FILE_READ_ATTRIBUTES,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                         FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION info;
  const bool ok = GetFileInformationByHandle(h, &info) != 0;
  CloseHandle(h);
  if (!ok) return false;
  e.attr = DosAttributesOfWindows(info.dwFileAttributes);
  e.time = DosTimeOfFileTime(FileTimeValue(info.ftLastWriteTime));
  e.size = (e.attr & attr::Directory)
               ? 0
               : static_cast<std::int64_t>((static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow);
  return true;
}

// Figures of a link that leads nowhere: a file of 0 bytes with the link's
// own time and flags.
void DanglingLink(NameEntry& e) {
  // The directory bit is cleared so that walks do not try to enter it, and archive is set so it
  // lists as a plain file.
  e.attr = static_cast<std::uint8_t>((e.attr & ~attr::Directory) | attr::Archive);
  e.size = 0;
}

}  // namespace

std::wstring WindowsPathOf(const std::string& hostPath) {
  std::wstring wide = WidenUtf8(hostPath);
  if (wide.size() >= MAX_PATH - 12 && wide.size() >= 3 && wide[1] == L':') wide.insert(0, L"\\\\?\\");
  return wide;
}

std::string JoinWindows(const std::string& dir, std::string_view name) {
  std::string r = dir;
  if (r.empty() || r.back() != '\\') r += '\\';
  r += name;
  return r;
}

std::string ParentOfWindows(const std::string& hostPath) {
  std::size_t cut = hostPath.find_last_of('\\');
  if (cut == std::string::npos) return hostPath;
  // A cut at index 2 or earlier is the root's own separator. For example, C:\A cuts at 2 and
  // yields C:\, which keeps the root a valid folder.
  if (cut <= 2) return hostPath.substr(0, 3);  // "X:\"
  return hostPath.substr(0, cut);
}

std::string BaseOfWindows(const std::string& hostPath) {
  std::size_t cut = hostPath.find_last_of('\\');
  return cut == std::string::npos ? hostPath : hostPath.substr(cut + 1);
}

std::uint32_t DosTimeOfFileTime(std::uint64_t fileTime) {
  FILETIME utc{static_cast<DWORD>(fileTime), static_cast<DWORD>(fileTime >> 32)}, local;
  SYSTEMTIME st;
  // A time that cannot be converted falls back to the earliest time DOS can store.
  if (!FileTimeToLocalFileTime(&utc, &local) || !FileTimeToSystemTime(&local, &st))
    return PackDosTime(1980, 1, 1, 0, 0, 0);
  return PackDosTime(st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond);
}

std::uint8_t DosAttributesOfWindows(unsigned long a) {
  // The Windows read-only, hidden, system, directory and archive bits sit in the same low bits DOS
  // uses, so masking alone converts them.
  return static_cast<std::uint8_t>(a & (attr::ReadOnly | attr::Hidden | attr::System | attr::Directory | attr::Archive));
}

int WindowsFolder::Read(const std::string& hostPath) {
  WIN32_FIND_DATAW fd;
  HANDLE h = FindFirstFileExW(WindowsPathOf(JoinWindows(hostPath, "*")).c_str(), FindExInfoStandard, &fd,
                              FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
  if (h == INVALID_HANDLE_VALUE) {
    const DWORD e = GetLastError();
    // No entries at all reads as an empty folder. Any other failure is reported as a path problem.
    return e == ERROR_FILE_NOT_FOUND ? 0 : DosErrorFromWindows(e, true);  // (an empty root)
  }
  do {
    const std::wstring_view name(fd.cFileName);
    if (name == L"." || name == L"..") {
      (name == L"." ? ownTime : parentTime) = DosTimeOfFileTime(FileTimeValue(fd.ftLastWriteTime));
      continue;
    }
    NameEntry e;
    e.state = NameEntry::State::Read;
    e.attr = DosAttributesOfWindows(fd.dwFileAttributes);
    e.time = DosTimeOfFileTime(FileTimeValue(fd.ftLastWriteTime));
    e.dos = ShortNameOf(fd.cAlternateFileName);
    e.size = (e.attr & attr::Directory)
                 ? 0
                 : static_cast<std::int64_t>((static_cast<std::uint64_t>(fd.nFileSizeHigh) << 32) | fd.nFileSizeLow);
    // A link shows what it leads to; searches report it, so that walks
    // down the folders do not go through it.
    e.link = IsLink(fd.dwFileAttributes, fd.dwReserved0);
    std::string host = NarrowUtf16(name);
    // A link is followed through its full host path. A link whose target cannot be opened still
    // appears, as a zero-byte file.
    if (e.link && !FollowLink(JoinWindows(hostPath, host), e)) DanglingLink(e);
    Add(host, e);
  } while (FindNextFileW(h, &fd));
  FindClose(h);
  Seal();
  return 0;
}

int WindowsFolderCache::Table(const std::string& hostPath, WindowsFolder*& folder) {
  folder = nullptr;
  auto it = folders_.find(hostPath);
  if (it == folders_.end()) {
    auto f = std::make_unique<WindowsFolder>();
    // A folder that fails to read is not cached, so a later call tries it again.
    if (int err = f->Read(hostPath)) return err;
    it = folders_.emplace(hostPath, std::move(f)).first;
  }
  folder = it->second.get();
  return 0;
}

void WindowsFolderCache::Forget(const std::string& hostFolder, bool below) {
  folders_.erase(hostFolder);
  if (!below) return;
  // The prefix ends in a separator so that forgetting C:\A spares C:\AB. The map's ordering keeps
  // every C:\A\... key together from lower_bound on.
  const std::string prefix = JoinWindows(hostFolder, "");
  for (auto it = folders_.lower_bound(prefix); it != folders_.end() && it->first.compare(0, prefix.size(), prefix) == 0;)
    it = folders_.erase(it);
}

void WindowsFolderCache::Refresh(const std::string& hostPath) {
  auto it = folders_.find(ParentOfWindows(hostPath));
  if (it == folders_.end()) return;
  // Only an entry in an already cached table is updated. An uncached folder is read fresh when it
  // is next needed.
  NameEntry* e = it->second->FindHost(BaseOfWindows(hostPath));
  if (e && e->link) {
    if (!FollowLink(hostPath, *e)) DanglingLink(*e);
    return;
  }
  WIN32_FILE_ATTRIBUTE_DATA data;
  // If the entry is missing or the attribute read fails, the old figures stay as they were.
  if (!e || !GetFileAttributesExW(WindowsPathOf(hostPath).c_str(), GetFileExInfoStandard, &data)) return;
  e->attr = DosAttributesOfWindows(data.dwFileAttributes);
  e->time = DosTimeOfFileTime(FileTimeValue(data.ftLastWriteTime));
  e->size = (e->attr & attr::Directory)
                ? 0
                : static_cast<std::int64_t>((static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow);
}
