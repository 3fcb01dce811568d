// The entries of one host folder as the DOS side sees them: every host name
// with its DOS name, attributes, time and size, in byte order of the host
// names. Shared by the hosts: each reads its folders its own way and adds
// the names here; the DOS names follow one alias rule (shortnames.h) on
// every host.
//
// The table is flat whatever the number of entries: the names sit in one
// store, the entries are small fixed records. The orders for lookups by DOS
// name and by host name without case are made on the first lookup that
// needs them; a listing walks the entries in order and needs neither.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/shortnames.h"

struct FindData;

struct NameEntry {
  enum class State : std::uint8_t {
    Pending,  // not looked at yet: only the hidden bit of a dot-file is known
    Read,     // attributes, time and size known
    Gone,     // could not be looked at: seen by no search and no lookup
  };
  std::int64_t size = 0;
  std::uint32_t time = 0;
  std::uint32_t hostAt = 0;     // where the host name starts in the name store
  std::uint8_t hostLength = 0;  // host names are at most 255 bytes
  std::uint8_t attr = 0;
  State state : 2 = State::Pending;
  bool link : 1 = false;  // a link to another place: searches report it (FindData.link)
  bool regular : 1 = false;  // read, and found a regular file (where the host says so)
  shortnames::DosName dos;
};
// A folder may hold many thousands of entries: state and the flags share a byte
// so that an entry takes 32 bytes.
static_assert(sizeof(NameEntry) <= 32);

class NameTable {
 public:
  NameTable() = default;
  virtual ~NameTable() = default;
  NameTable(const NameTable&) = delete;
  NameTable& operator=(const NameTable&) = delete;

  /// Adds an entry (at most 255 bytes of name, no NUL in it; longer names
  /// are passed by). Done before Seal.
  void Add(std::string_view host, const NameEntry& fields);
  void Add(std::string_view host);
  /// Puts the entries in byte order of their host names and gives each
  /// entry without a DOS name of its own (see shortnames::Assign) one by the
  /// alias rule.
  void Seal();

  /// For a host that reads every name before it makes any entry: the
  /// names go to the store one by one with what the folder listing tells
  /// of them (the hidden and directory bits, whether it is a link), and
  /// their entries are made together by AddStored, the table of entries
  /// taking its room once instead of growing by copies. `host` is
  /// NUL-terminated at `host[length]`; longer than 255 bytes it is passed by.
  void Store(const char* host, std::size_t length, std::uint8_t attr, bool link);
  /// Gives the name store room for `bytes` of names (with their NULs) ahead.
  void ReserveNames(std::size_t bytes) { names_.reserve(bytes); }
  /// Makes the entries of the names stored, in the order they came.
  void AddStored();

  std::vector<NameEntry>& Entries() { return entries_; }
  const std::vector<NameEntry>& Entries() const { return entries_; }
  std::string_view Host(const NameEntry& e) const { return {names_.data() + e.hostAt, e.hostLength}; }
  /// The host name, NUL-terminated.
  const char* HostText(const NameEntry& e) const { return names_.data() + e.hostAt; }

  /// Looks at an entry when it is first needed; false when it cannot be
  /// looked at (it is then treated as absent). A table whose host gives
  /// every figure with the name has all entries Read already.
  virtual bool Ready(NameEntry& e) { return e.state == NameEntry::State::Read; }
  /// Ready, without a call for an entry looked at already (Read stays Read).
  bool ReadyNow(NameEntry& e) { return e.state == NameEntry::State::Read || Ready(e); }

  /// By DOS name (without case), then by host name exactly, then by host
  /// name without case (the first in byte order when several match).
  NameEntry* Find(std::string_view name);
  /// By DOS name (without case) only, the first of Find's searches. A DOS
  /// name holds no path separator and no wildcard and is never "." or
  /// "..": a name found this way is one name.
  NameEntry* FindDosName(std::string_view name);
  /// By host name exactly.
  NameEntry* FindHost(std::string_view host);

  /// The next entry of a directory search from slot fd.nextIndex on that
  /// matches its pattern and mask: 0 with the entry in `fd`, or "no more
  /// files". A folder that is not a drive's root (`links`) shows "." and
  /// ".." first, with the times below.
  int Next(FindData& fd, bool links);
  std::uint32_t ownTime = 0;     // the folder's own time, shown for "."
  std::uint32_t parentTime = 0;  // its parent's, shown for ".."

 private:
  // Parts of Next kept out of its loop: the dot entries, and the copy of
  // a host name.
  [[gnu::noinline]] bool NextDot(FindData& fd, std::uint8_t unwanted) const;
  [[gnu::noinline]] void CopyHost(FindData& fd, const NameEntry& e) const;

  void SortUnread();  // the order while no entry has been looked at
  NameEntry* FindDos(const shortnames::detail::Key& key);  // by the key of a DOS name as kept (upper case)
  template <typename Less>
  void MakeOrder(std::vector<std::uint32_t>& order, Less less);

  std::string names_;                 // every host name, each followed by a NUL
  std::vector<NameEntry> entries_;    // byte order of host names once sealed
  std::vector<std::uint32_t> byDos_;        // a hash of the DOS names (see FindDos)
  std::vector<std::uint32_t> byHostUpper_;  // entry numbers in order of host names without case
  // The entry a search by DOS name found last. Callers going through a
  // folder in order (the archive pass opening every archive it listed) ask
  // for one of the few entries after it next, which are then checked first.
  static constexpr std::size_t kLookAhead = 8;
  std::uint32_t lastFound_ = UINT32_MAX;
  // Per name stored and not yet made an entry: its length (low byte) and
  // the bits of kStored*.
  std::vector<std::uint16_t> stored_;
};
