#include "platform/posix_folders.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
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
bool StatEntry(int dirFd, const char* path, std::string_view host, NameEntry& e, LocalTimes& times) {
  struct stat st;
  if (fstatat(dirFd, path, &st, 0) == 0) {
    e.attr = DosAttributesOf(st, host);
    e.time = times.Of(st.st_mtime);
    e.regular = S_ISREG(st.st_mode);
    e.size = e.regular ? static_cast<std::int64_t>(st.st_size) : 0;
    return true;
  }
  if (fstatat(dirFd, path, &st, AT_SYMLINK_NOFOLLOW) == 0) {
    e.attr = attr::Archive;
    if (!host.empty() && host[0] == '.') e.attr |= attr::Hidden;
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

namespace {

// Days since 1970-01-01 of a date of the proleptic Gregorian calendar (the
// civil-day algorithm on 400-year eras).
std::int64_t DaysFromCivil(std::int64_t year, unsigned month, unsigned day) {
  year -= month <= 2 ? 1 : 0;
  const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
  const auto yearOfEra = static_cast<unsigned>(year - era * 400);
  const unsigned shifted = month > 2 ? month - 3 : month + 9;  // March first
  const unsigned dayOfYear = (153 * shifted + 2) / 5 + day - 1;
  const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + static_cast<std::int64_t>(dayOfEra) - 719468;
}

// Days to the date by Euclidean affine functions (Neri and Schneider): the
// count is moved by 82 eras of 400 years so that every number stays
// unsigned and within 32 bits (for any count from 32,800 years before
// 1970 to far beyond 9999), and each division is by a constant.
void CivilFromDays(std::int64_t days, std::int64_t& year, unsigned& month, unsigned& day) {
  constexpr std::uint32_t kEras = 82;
  constexpr std::uint32_t kShift = 719468 + 146097 * kEras;  // 1 March of year 0, moved
  const std::uint32_t n = static_cast<std::uint32_t>(days) + kShift;
  const std::uint32_t n1 = 4 * n + 3;
  const std::uint32_t century = n1 / 146097;
  const std::uint32_t dayOfCentury = n1 % 146097 / 4;
  const std::uint64_t p2 = std::uint64_t{2939745} * (4 * dayOfCentury + 3);
  const auto yearOfCentury = static_cast<std::uint32_t>(p2 >> 32);
  const std::uint32_t dayOfYear = static_cast<std::uint32_t>(p2) / 2939745 / 4;  // from 1 March
  const std::uint32_t n3 = 2141 * dayOfYear + 197913;
  const std::uint32_t shiftedMonth = n3 >> 16;  // 3 (March) to 14 (February)
  day = (n3 & 0xFFFFu) / 2141 + 1;
  const bool janFeb = dayOfYear >= 306;
  month = janFeb ? shiftedMonth - 12 : shiftedMonth;
  year = static_cast<std::int64_t>(100 * century + yearOfCentury) - 400 * kEras + (janFeb ? 1 : 0);
}

}  // namespace

std::int32_t LocalTimes::OffsetAt(time_t t) const {
  struct tm tm {};
  if (localtime_r(&t, &tm) == nullptr) return kUnknown;
  const std::int64_t days = DaysFromCivil(static_cast<std::int64_t>(tm.tm_year) + 1900,
                                          static_cast<unsigned>(tm.tm_mon + 1), static_cast<unsigned>(tm.tm_mday));
  const std::int64_t offset =
      days * 86400 + tm.tm_hour * 3600 + tm.tm_min * 60 + tm.tm_sec - static_cast<std::int64_t>(t);
  return offset > -(1 << 30) && offset < (1 << 30) ? static_cast<std::int32_t>(offset) : kUnknown;
}

namespace {

// Local times from 1980 to 2107, the years a DOS time holds.
constexpr std::int64_t k1980 = 315532800;     // 1980-01-01 00:00 as a time
constexpr std::int64_t k2108 = 4354819200;    // 2108-01-01 00:00

// The DOS date of a day counted from 1 January 1980, up to 31 December
// 2107. Within those years the four-year rule gives every leap year but
// for 2100, which has no 29 February: from 1 March 2100 on a day is
// counted one later, as if it had one. Years are counted from 1 March 1976,
// so that a leap day is the last day of its four-year cycle; the month and
// day come from the day of the year by Neri and Schneider's multiplication
// (as in CivilFromDays).
std::uint32_t DosDateOfDay(std::uint32_t day) {
  constexpr std::uint32_t k2100March = 43889;  // 1 March 2100
  constexpr std::uint32_t kFrom1976March = 1401;
  day += day >= k2100March ? 1u : 0u;
  const std::uint32_t n = 4 * (day + kFrom1976March) + 3;
  const std::uint32_t years = n / 1461;          // March to February, from 1976
  const std::uint32_t dayOfYear = n % 1461 / 4;  // from 1 March
  const std::uint32_t n3 = 2141 * dayOfYear + 197913;
  const std::uint32_t janFeb = dayOfYear >= 306 ? 1u : 0u;
  const std::uint32_t month = (n3 >> 16) - 12 * janFeb;  // 3 (March) to 14 (February), then 1 to 12
  const std::uint32_t dayOfMonth = (n3 & 0xFFFFu) / 2141 + 1;
  return ((years + janFeb - 4) << 9) | (month << 5) | dayOfMonth;
}

// The days of a month of a DOS date's year (1 to 12; the year from 1980,
// so 2100 is year 120).
std::uint32_t MonthLength(std::uint32_t yearFrom1980, std::uint32_t month) {
  if (month != 2) return 30 + ((month + (month >> 3)) & 1);  // 31 for January, March, ... and August on
  const bool leap = yearFrom1980 % 4 == 0 && yearFrom1980 != 120;
  return leap ? 29 : 28;
}

}  // namespace

void LocalTimes::Fill(Bucket& slot, std::uint32_t number) {
  const std::size_t slots = buckets_.size();
  const Bucket& before = buckets_[(number + slots - 1) % slots];
  const Bucket& after = buckets_[(number + 1) % slots];
  const auto start = static_cast<time_t>(time_t{number} << kBucketBits);
  // The offset at the start edge is the one before's at its end when that
  // bucket has one offset throughout.
  const std::int32_t offset =
      number > 0 && before.number == number - 1 && before.kind != Kind::Mixed ? before.offset : OffsetAt(start);
  std::int32_t end = kUnknown;
  if (offset != kUnknown)
    end = after.number == number + 1 ? after.offset : OffsetAt(start + (time_t{1} << kBucketBits));
  slot.number = static_cast<std::uint16_t>(number);
  slot.offset = offset;
  slot.kind = offset != kUnknown && end == offset ? Kind::Whole : Kind::Mixed;
  const std::int64_t local = static_cast<std::int64_t>(start) + offset;
  if (slot.kind == Kind::Whole && local >= k1980 && local + (std::int64_t{1} << kBucketBits) <= k2108) {
    const auto since = static_cast<std::uint32_t>(local - k1980);
    const std::uint32_t day = since / kDayLength;
    const std::uint32_t date = DosDateOfDay(day);
    const std::uint32_t year = date >> 9, month = (date >> 5) & 15u, dayOfMonth = date & 31u;
    slot.kind = Kind::Dos;
    slot.lead = since - day * kDayLength;
    slot.firstDate = static_cast<std::uint16_t>(date);
    slot.monthLeft = static_cast<std::uint8_t>(MonthLength(year, month) - dayOfMonth + 1);
    // (A bucket that ends in December 2107 never reaches the next month.)
    slot.nextMonth = static_cast<std::uint16_t>(month == 12 ? ((year + 1) << 9) | (1u << 5) | 1u
                                                           : (year << 9) | ((month + 1) << 5) | 1u);
  }
}

std::uint32_t LocalTimes::OfOther(time_t t) {
  if (t < 0 || t >= (time_t{1} << 33)) return DosTimeOf(t);
  const auto number = static_cast<std::uint32_t>(t >> kBucketBits);
  Bucket& slot = buckets_[number % buckets_.size()];
  if (slot.number != number) {
    Fill(slot, number);
    if (slot.kind == Kind::Dos) return Of(t);
  }
  if (slot.kind == Kind::Mixed) return DosTimeOf(t);

  const std::int64_t local = static_cast<std::int64_t>(t) + slot.offset;
  const std::int64_t days = local >= 0 ? local / 86400 : (local - 86399) / 86400;
  const auto second = static_cast<int>(local - days * 86400);
  std::int64_t year = 0;
  unsigned month = 0, day = 0;
  CivilFromDays(days, year, month, day);
  if (year < 0 || year > 9999) return DosTimeOf(t);
  return PackDosTime(static_cast<int>(year), static_cast<int>(month), static_cast<int>(day), second / 3600,
                     second / 60 % 60, second % 60);
}

PosixFolder::~PosixFolder() {
  if (fd_ >= 0) close(fd_);
}

bool PosixFolder::Ready(NameEntry& e) {
  if (e.state == NameEntry::State::Pending) {
    // Relative to the folder kept open, else by the whole path.
    const bool open = fd_ >= 0;
    const std::string full = open ? std::string() : posixpath::Join(path_, Host(e));
    const bool found = StatEntry(open ? fd_ : AT_FDCWD, open ? HostText(e) : full.c_str(), Host(e), e, times_);
    e.state = found ? NameEntry::State::Read : NameEntry::State::Gone;
  }
  return e.state == NameEntry::State::Read;
}

int PosixFolder::Read(const std::string& hostPath) {
  path_ = hostPath;
  const int fd = open(hostPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  fd_ = fd;
  struct stat st;
  if (fstat(fd, &st) == 0) {
    ownTime = DosTimeOf(st.st_mtime);
    // A folder's size is about the room its entries' records take, a little
    // more than their names: the name store takes that room at once rather
    // than growing by copies (up to a bound: a folder may keep the size of
    // the most entries it ever held). Room not written to costs no memory.
    constexpr off_t kMostRoom = off_t{4} << 20;
    ReserveNames(static_cast<std::size_t>(std::clamp(st.st_size, off_t{0}, kMostRoom)));
  }
  // The entries come from the kernel a block at a time, read through the
  // folder's own descriptor: it is kept for opening entries relative to
  // it, which does not depend on how far it has been read. A block that
  // cannot be read ends the listing there, as the end of the folder would.
  alignas(dirent64) char block[32768];
  constexpr std::size_t kNameAt = offsetof(dirent64, d_name);
  for (;;) {
    const ssize_t got = getdents64(fd, block, sizeof block);
    if (got <= 0) break;
    const auto end = static_cast<std::size_t>(got);
    for (std::size_t at = 0; at + kNameAt < end;) {
      unsigned short recordLength;
      unsigned char type;
      std::memcpy(&recordLength, block + at + offsetof(dirent64, d_reclen), sizeof recordLength);
      std::memcpy(&type, block + at + offsetof(dirent64, d_type), sizeof type);
      if (recordLength <= kNameAt || recordLength > end - at) break;  // (every step moves on and stays inside)
      const char* name = block + at + kNameAt;
      const std::size_t length = strnlen(name, recordLength - kNameAt);
      at += recordLength;
      if (length == recordLength - kNameAt) continue;  // no end to the name
      if (name[0] == '.' && (length == 1 || (length == 2 && name[1] == '.'))) continue;
      // A dot-file is hidden whatever else it is: a search without hidden
      // entries passes it by unread. A folder says so here already, which
      // is all that is known of it when it cannot be looked at.
      std::uint8_t a = name[0] == '.' ? attr::Hidden : 0;
      if (type == DT_DIR) a |= attr::Directory;
      struct stat own;
      const bool link = type == DT_LNK ||
                        (type == DT_UNKNOWN && fstatat(fd, name, &own, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(own.st_mode));
      Store(name, length, a, link);
    }
  }
  AddStored();
  if (fstatat(fd, "..", &st, 0) == 0) parentTime = DosTimeOf(st.st_mtime);
  Seal();
  return 0;
}

int PosixFolderCache::Table(std::string_view hostPath, PosixFolder*& folder) {
  // A search asks for its folder at every step: the last one found is
  // compared first, without hashing the path.
  if (last_ != nullptr && last_->Path() == hostPath) {
    folder = last_;
    return 0;
  }
  folder = nullptr;
  auto it = folders_.find(hostPath);
  if (it != folders_.end()) {
    folder = last_ = it->second.get();
    return 0;
  }
  std::string key(hostPath);
  auto f = std::make_unique<PosixFolder>(times_);
  ++scans_;
  if (int e = f->Read(key)) return DosErrorFromErrno(e, true);
  folder = last_ = folders_.emplace(std::move(key), std::move(f)).first->second.get();
  return 0;
}

PosixFolder* PosixFolderCache::Cached(std::string_view hostPath) {
  if (last_ != nullptr && last_->Path() == hostPath) return last_;
  auto it = folders_.find(hostPath);
  return it != folders_.end() ? it->second.get() : nullptr;
}

void PosixFolderCache::Forget(const std::string& hostFolder, bool below) {
  last_ = nullptr;
  ++generation_;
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
