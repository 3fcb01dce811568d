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
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/name_table.h"

/// A host time as a DOS packed date and time (local time).
std::uint32_t DosTimeOf(time_t t);

/// The DOS attributes of a host entry: directory, archive for a regular
/// file, system for anything else; read-only without the owner's write bit;
/// hidden for a dot-file.
std::uint8_t DosAttributesOf(const struct stat& st, std::string_view hostName);

// DosTimeOf for the entries of one folder read: files made together share
// their times, so the last few conversions are kept (by the exact second;
// the time zone does not change within one read).
class LocalTimes {
 public:
  std::uint32_t Of(time_t t) {
    Slot& slot = slots_[static_cast<std::size_t>(t) % slots_.size()];
    if (!slot.used || slot.t != t) slot = Slot{t, DosTimeOf(t), true};
    return slot.packed;
  }

 private:
  struct Slot {
    time_t t = 0;
    std::uint32_t packed = 0;
    bool used = false;
  };
  std::array<Slot, 64> slots_{};
};

/// One host folder as read.
class PosixFolder : public NameTable {
 public:
  PosixFolder() = default;
  ~PosixFolder() override;

  /// Reads the folder's names; 0 or the errno of the failure.
  int Read(const std::string& hostPath);
  bool Ready(NameEntry& e) override;

  const std::string& Path() const { return path_; }

 private:
  std::string path_;
  int fd_ = -1;  // the folder, open while it is kept: entries are looked at through it
  LocalTimes times_;
};

/// The folders read so far, by host path.
class PosixFolderCache {
 public:
  /// The table of a host folder, read on first use: 0, or the DOS code of
  /// why the folder cannot be read.
  int Table(std::string_view hostPath, PosixFolder*& folder);
  /// Drops the table of a host folder, and with `below` those of every
  /// folder under it, so that they are read anew.
  void Forget(const std::string& hostFolder, bool below = false);
  /// Reads one entry anew after a change made through this program.
  void Refresh(const std::string& hostPath);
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
};
