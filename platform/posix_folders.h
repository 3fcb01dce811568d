// The folders of a POSIX host as the DOS side sees them. Each folder met is
// read once into a name table (name_table.h) of its entries; each entry's
// attributes, time and size are read when a search or lookup first reaches
// it, so that a folder passed through on a path costs no look at every
// entry. The tables serve searches and name lookups for the rest of the run
// and are read anew only after a change made through this program.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <array>
#include <climits>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/dos.h"
#include "platform/name_table.h"

/// A host time as a DOS packed date and time (local time).
std::uint32_t DosTimeOf(time_t t);

/// The DOS attributes of a host entry: directory, archive for a regular
/// file, system for anything else; read-only without the owner's write bit;
/// hidden for a dot-file.
inline std::uint8_t DosAttributesOf(const struct stat& st, std::string_view hostName) {
  // By the kind of entry (the 16 values of the file type bits), without a
  // chain of tests.
  static_assert(S_IFMT == 0170000 && S_IFDIR == 0040000 && S_IFREG == 0100000);
  static constexpr std::array<std::uint8_t, 16> kKinds = [] {
    std::array<std::uint8_t, 16> kinds{};
    kinds.fill(attr::System);
    kinds[S_IFDIR >> 12] = attr::Directory;
    kinds[S_IFREG >> 12] = attr::Archive;
    return kinds;
  }();
  std::uint8_t a = kKinds[(st.st_mode & S_IFMT) >> 12];
  if (!(st.st_mode & S_IWUSR)) a |= attr::ReadOnly;
  if (!hostName.empty() && hostName[0] == '.') a |= attr::Hidden;
  return a;
}

// DosTimeOf for the entries of the folders read in one run, without asking
// the C library for every time. The offset of local time from UTC is the
// same for every second of a daylight-saving period (or of a period of
// standard time): time is cut into buckets of 2^19 seconds (about six
// days), the offset is asked for at the edges of a bucket, and when it is
// the same at both edges every time in the bucket is converted with plain
// arithmetic. No time zone changes its offset twice within six days; a
// bucket that holds a change (or a leap second of a zone that counts
// them) has different offsets at its edges, and its times go to the C
// library one by one. The time zone is taken not to change during a run.
//
// A bucket within the years of DOS dates keeps the date of its first local
// day and of the first of the month after: its times then take a split of
// the seconds since that day's midnight and no calendar arithmetic.
class LocalTimes {
 public:
  /// DosTimeOf(t).
  std::uint32_t Of(time_t t) {
    // Times from 1970 to about 2240: the DOS range and well beyond it.
    if (static_cast<std::uint64_t>(t) >> 33 == 0) {
      const auto number = static_cast<std::uint32_t>(t >> kBucketBits);
      const Bucket& slot = buckets_[number % buckets_.size()];
      if (slot.number == number && slot.kind == Kind::Dos) {
        // At most eight local days (a bucket and what comes before it of
        // its first day), so at most one month's end among them.
        const std::uint32_t since = (static_cast<std::uint32_t>(t) & ((1u << kBucketBits) - 1)) + slot.lead;
        const std::uint32_t days = since / kDayLength;
        const std::uint32_t date =
            days < slot.monthLeft ? slot.firstDate + days : slot.nextMonth + (days - slot.monthLeft);
        return date << 16 | DosClockOf(since - days * kDayLength);
      }
    }
    return OfOther(t);
  }

 private:
  static constexpr int kBucketBits = 19;
  static constexpr std::uint32_t kDayLength = 86400;
  // The DOS time of a second of the day (0 to 86399): hours, minutes and
  // seconds counted in twos.
  static std::uint32_t DosClockOf(std::uint32_t second) {
    const std::uint32_t minutes = second / 60;
    const std::uint32_t hours = second / 3600;
    return (hours << 11) | ((minutes - hours * 60) << 5) | ((second - minutes * 60) >> 1);
  }
  static constexpr std::int32_t kUnknown = INT32_MIN;  // the C library gave no local time
  enum class Kind : std::uint8_t {
    Mixed,  // the offset differs at the edges (or is unknown): the C library decides
    Whole,  // one offset for the whole bucket
    Dos,    // one offset, and every local time of it within 1980 to 2107
  };
  struct Bucket {
    std::uint16_t number = UINT16_MAX;  // which bucket the slot holds (times below 2^33: 2^14 buckets)
    Kind kind = Kind::Mixed;
    // Dos: days from the first local day to the end of its month (1 to 31),
    // the DOS dates of that day and of the first of the next month, and the
    // seconds from that day's midnight to the bucket's start.
    std::uint8_t monthLeft = 0;
    std::uint16_t firstDate = 0;
    std::uint16_t nextMonth = 0;
    std::uint32_t lead = 0;
    // Local date and time fields at the bucket's start, counted as seconds
    // since 1970, minus the time itself (within a few days of 0).
    std::int32_t offset = kUnknown;
  };
  static_assert(sizeof(Bucket) == 16);
  std::int32_t OffsetAt(time_t edge) const;
  void Fill(Bucket& slot, std::uint32_t number);
  std::uint32_t OfOther(time_t t);  // a time whose bucket is not held, or not of kind Dos
  // Slots by bucket number: 17 years without a collision. A bucket's end
  // is the start of the next: the offset there is taken from the next
  // bucket's slot (or this bucket's from the one before) when it is held.
  std::array<Bucket, 1024> buckets_{};
};

/// One host folder as read.
class PosixFolder : public NameTable {
 public:
  explicit PosixFolder(LocalTimes& times) : times_(times) {}
  ~PosixFolder() override;

  /// Reads the folder's names; 0 or the errno of the failure.
  int Read(const std::string& hostPath);
  bool Ready(NameEntry& e) override;

  const std::string& Path() const { return path_; }
  /// The folder, open while the table is kept (-1 when it could not be
  /// kept open): its entries can be opened relative to it.
  int Fd() const { return fd_; }

 private:
  std::string path_;
  int fd_ = -1;  // the folder, open while it is kept: entries are looked at through it
  LocalTimes& times_;  // the run's, shared by every folder
};

/// The folders read so far, by host path.
class PosixFolderCache {
 public:
  /// The table of a host folder, read on first use: 0, or the DOS code of
  /// why the folder cannot be read.
  int Table(std::string_view hostPath, PosixFolder*& folder);
  /// The table of a host folder when it has been read, else null (nothing
  /// is read).
  PosixFolder* Cached(std::string_view hostPath);
  /// Drops the table of a host folder, and with `below` those of every
  /// folder under it, so that they are read anew.
  void Forget(const std::string& hostFolder, bool below = false);
  /// Reads one entry anew after a change made through this program.
  void Refresh(const std::string& hostPath);
  /// Counts the times tables were dropped: a table found while the count
  /// stands is still kept.
  std::uint64_t Generation() const { return generation_; }
  /// Host folders read so far.
  std::int64_t Scans() const { return scans_; }

 private:
  // Looked up by a view of the host path, so that a search step copies no text.
  struct PathHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  std::unordered_map<std::string, std::unique_ptr<PosixFolder>, PathHash, std::equal_to<>> folders_;
  std::int64_t scans_ = 0;
  std::uint64_t generation_ = 1;
  PosixFolder* last_ = nullptr;  // the table found last, while it is kept
  LocalTimes times_;
};
