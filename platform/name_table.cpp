#include "platform/name_table.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "platform/dos.h"
#include "platform/dospath.h"

namespace {

// Byte order of unsigned codes; a prefix sorts first (std::string's order).
int CompareBytes(const char* a, std::size_t na, const char* b, std::size_t nb) {
  if (int c = std::memcmp(a, b, na < nb ? na : nb)) return c;
  return na == nb ? 0 : (na < nb ? -1 : 1);
}

// The first 8 bytes of a name as a number that orders as the bytes do,
// zero past the name's end. Reads 8 bytes at `name`: the name store keeps
// 8 zero bytes after its last name.
std::uint64_t Prefix(const char* name, std::size_t length) {
  std::uint64_t v;
  std::memcpy(&v, name, sizeof v);
  if constexpr (std::endian::native == std::endian::little) v = __builtin_bswap64(v);
  if (length < 8) v &= ~(~std::uint64_t{0} >> (8 * length));
  return v;
}

using dospath::CompareNoCase;

// Each byte of `v` from 'a' to 'z' in upper case, every other byte
// kept (as dospath::Upper does one byte): a byte below 80h whose low seven
// bits reach 'a' and do not pass 'z' loses 20h. No byte's sum carries into
// the next.
std::uint64_t UpperAscii(std::uint64_t v) {
  constexpr std::uint64_t ones = shortnames::detail::kByteOnes;
  const std::uint64_t low7 = v & (ones * 0x7F);
  const std::uint64_t fromA = low7 + ones * (0x80 - 'a');      // high bit: at least 'a'
  const std::uint64_t pastZ = low7 + ones * (0x80 - 'z' - 1);  // high bit: past 'z'
  const std::uint64_t lower = fromA & ~pastZ & ~v & (ones * 0x80);
  return v - (lower >> 2);
}

// A name of at most 12 bytes in upper case (a-z only, as DOS names are
// kept) as a key, made without a loop over its bytes, and what tells a DOS
// name that is the same: the same length, and the same bytes where a name
// of that length has any (the rest of a DOS name's room may hold anything).
struct UpperName {
  shortnames::detail::Key key;
  shortnames::detail::Key kept;  // all ones in the bytes a name of its length has

  explicit UpperName(std::string_view name) {
    namespace detail = shortnames::detail;
    const std::size_t n = name.size();
    if constexpr (std::endian::native == std::endian::little) {
      // Read in two or three loads that overlap rather than byte by byte,
      // none past the name's end.
      const char* p = name.data();
      const auto load4 = [](const char* at) -> std::uint64_t {
        std::uint32_t v;
        std::memcpy(&v, at, sizeof v);
        return v;
      };
      key.size = static_cast<std::uint32_t>(n);
      if (n >= 8) {
        std::memcpy(&key.low, p, sizeof key.low);
        key.high = n > 8 ? static_cast<std::uint32_t>(load4(p + n - 4) >> (8 * (12 - n))) : 0;
      } else if (n >= 4) {
        key.low = load4(p) | load4(p + n - 4) << (8 * (n - 4));
      } else {
        for (std::size_t i = 0; i < n; ++i)
          key.low |= std::uint64_t{static_cast<unsigned char>(p[i])} << (8 * i);
      }
      kept.low = n >= 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * n)) - 1;
      kept.high = n > 8 ? static_cast<std::uint32_t>((std::uint64_t{1} << (8 * (n - 8))) - 1) : 0;
    } else {
      char bytes[12] = {};
      std::memcpy(bytes, name.data(), n);
      key = detail::KeyOfBytes(bytes, n);
      static constexpr char kOnes[12] = {'\xFF', '\xFF', '\xFF', '\xFF', '\xFF', '\xFF',
                                         '\xFF', '\xFF', '\xFF', '\xFF', '\xFF', '\xFF'};
      kept = detail::KeyOfBytes(kOnes, n);
    }
    key.low = UpperAscii(key.low);
    key.high = static_cast<std::uint32_t>(UpperAscii(key.high));
  }

  bool Is(const shortnames::DosName& dos) const {
    if (dos.size() != key.size) return false;
    std::uint64_t low;
    std::uint32_t high;
    std::memcpy(&low, dos.data(), sizeof low);
    std::memcpy(&high, dos.data() + sizeof low, sizeof high);
    return (low & kept.low) == key.low && (high & kept.high) == key.high;
  }
};
static_assert(shortnames::DosName::capacity() == 12);

}  // namespace

void NameTable::Add(std::string_view host, const NameEntry& fields) {
  if (host.size() > 255) return;  // longer than any host file system allows
  NameEntry e = fields;
  e.hostAt = static_cast<std::uint32_t>(names_.size());
  e.hostLength = static_cast<std::uint8_t>(host.size());
  names_.append(host);
  names_ += '\0';
  entries_.push_back(e);
}

void NameTable::Add(std::string_view host) { Add(host, NameEntry()); }

namespace {
constexpr std::uint16_t kStoredHidden = 0x100, kStoredDirectory = 0x200, kStoredLink = 0x400;
}  // namespace

void NameTable::Store(const char* host, std::size_t length, std::uint8_t attr, bool link) {
  if (length > 255) return;  // longer than any host file system allows
  std::uint16_t bits = static_cast<std::uint16_t>(length);
  if (attr & attr::Hidden) bits |= kStoredHidden;
  if (attr & attr::Directory) bits |= kStoredDirectory;
  if (link) bits |= kStoredLink;
  names_.append(host, length + 1);  // with its NUL
  stored_.push_back(bits);
}

void NameTable::AddStored() {
  // The stored names are the last in the store, one after another.
  std::size_t at = names_.size();
  for (const std::uint16_t bits : stored_) at -= (bits & 0xFFu) + 1u;
  entries_.reserve(entries_.size() + stored_.size());
  for (const std::uint16_t bits : stored_) {
    NameEntry e;
    e.hostAt = static_cast<std::uint32_t>(at);
    e.hostLength = static_cast<std::uint8_t>(bits & 0xFFu);
    if (bits & kStoredHidden) e.attr |= attr::Hidden;
    if (bits & kStoredDirectory) e.attr |= attr::Directory;
    e.link = (bits & kStoredLink) != 0;
    entries_.push_back(e);
    at += e.hostLength + 1u;
  }
  std::vector<std::uint16_t>().swap(stored_);
}

namespace {

// Sorts entries whose names agree before byte `depth` and whose size fields
// hold bytes depth..depth+7 of their names as numbers (Prefix), by
// comparing numbers only: names that still agree in those 8 bytes are
// sorted again on the next 8. In a run of equal numbers at most one name
// ends inside those bytes (names are unique and hold no NUL), and it is
// the first in byte order: it is moved to the front of its run (so would
// any copies of it be), which spares every comparison a look at lengths.
void SortChunks(NameEntry* first, NameEntry* last, std::size_t depth, const char* text) {
  // Names that all share the bytes (a long common beginning) need no sort
  // on them, only the run below.
  if (std::any_of(first + 1, last, [first](const NameEntry& e) { return e.size != first->size; }))
    std::sort(first, last, [](const NameEntry& a, const NameEntry& b) {
      return static_cast<std::uint64_t>(a.size) < static_cast<std::uint64_t>(b.size);
    });
  const std::size_t next = depth + 8;
  for (NameEntry* run = first; run < last;) {
    NameEntry* end = run + 1;
    while (end < last && end->size == run->size) ++end;
    if (end - run > 1) {
      NameEntry* longer = run;
      for (NameEntry* e = run; e < end; ++e)
        if (e->hostLength <= next) std::swap(*e, *longer++);
      if (end - longer > 1) {
        for (NameEntry* e = longer; e < end; ++e)
          e->size = static_cast<std::int64_t>(Prefix(text + e->hostAt + next, e->hostLength - next));
        SortChunks(longer, end, next, text);
      }
    }
    run = end;
  }
}

}  // namespace

void NameTable::Seal() {
  names_.append(8, '\0');  // (see Prefix)
  const char* text = names_.data();
  const bool figures = std::any_of(entries_.begin(), entries_.end(),
                                   [](const NameEntry& e) { return e.state != NameEntry::State::Pending; });
  if (figures) {
    // Entries read with their figures keep them: plain comparisons.
    std::sort(entries_.begin(), entries_.end(), [text](const NameEntry& a, const NameEntry& b) {
      return CompareBytes(text + a.hostAt, a.hostLength, text + b.hostAt, b.hostLength) < 0;
    });
  } else {
    SortUnread();
  }
  shortnames::Assign(
      entries_.size(), [this](std::size_t i) { return Host(entries_[i]); },
      [this](std::size_t i) -> shortnames::DosName& { return entries_[i].dos; });
}

// Host name order: byte order, a prefix first. Names are compared 8 bytes
// at a time as numbers, held in the size fields while the entries are
// sorted (no entry has been looked at yet), so nothing else is read for
// most pairs and no second table is made.
void NameTable::SortUnread() {
  const char* text = names_.data();
  for (NameEntry& e : entries_) e.size = static_cast<std::int64_t>(Prefix(text + e.hostAt, e.hostLength));
  SortChunks(entries_.data(), entries_.data() + entries_.size(), 0, text);
  for (NameEntry& e : entries_) e.size = 0;
}

template <typename Less>
void NameTable::MakeOrder(std::vector<std::uint32_t>& order, Less less) {
  order.resize(entries_.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<std::uint32_t>(i);
  std::sort(order.begin(), order.end(), less);
}

NameEntry* NameTable::FindDosName(std::string_view name) {
  if (entries_.empty() || name.size() > shortnames::DosName::capacity()) return nullptr;
  // DOS names are unique within a table, so a match here is the match.
  const UpperName up(name);
  // The few entries after the last one found first (the first entries
  // when none was found yet): a caller going through the folder in order
  // asks for one of them, past entries it has no use for.
  const std::size_t next = static_cast<std::uint32_t>(lastFound_ + 1u);
  const std::size_t end = std::min(entries_.size(), next + kLookAhead);
  for (std::size_t i = next; i < end; ++i) {
    if (!up.Is(entries_[i].dos)) continue;
    if (!ReadyNow(entries_[i])) return nullptr;
    lastFound_ = static_cast<std::uint32_t>(i);
    return &entries_[i];
  }
  NameEntry* e = FindDos(up.key);
  if (e == nullptr || !Ready(*e)) return nullptr;
  lastFound_ = static_cast<std::uint32_t>(e - entries_.data());
  return e;
}

NameEntry* NameTable::Find(std::string_view name) {
  if (NameEntry* e = FindDosName(name)) return e;
  if (entries_.empty()) return nullptr;
  if (NameEntry* e = FindHost(name)) return e;
  if (byHostUpper_.empty()) MakeOrder(byHostUpper_, [this](std::uint32_t a, std::uint32_t b) {
      const int c = CompareNoCase(Host(entries_[a]), Host(entries_[b]));
      return c != 0 ? c < 0 : a < b;
    });
  auto it = std::lower_bound(byHostUpper_.begin(), byHostUpper_.end(), name, [this](std::uint32_t i, std::string_view key) {
    return CompareNoCase(Host(entries_[i]), key) < 0;
  });
  if (it != byHostUpper_.end() && CompareNoCase(Host(entries_[*it]), name) == 0 && Ready(entries_[*it]))
    return &entries_[*it];
  return nullptr;
}

// Made on the first search by DOS name that does not find the entry after
// the last one found: entry numbers + 1 in slots by the hash of their DOS
// names (0: a free slot), filled to at most two thirds. One pass over the
// entries, where an order would take a sort.
NameEntry* NameTable::FindDos(const shortnames::detail::Key& key) {
  namespace detail = shortnames::detail;
  if (byDos_.empty()) {
    std::size_t size = 16;
    while (size < entries_.size() + entries_.size() / 2) size *= 2;
    byDos_.assign(size, 0);
    for (std::size_t i = 0; i < entries_.size(); ++i) {
      for (std::size_t s = detail::Hash(detail::KeyOf(entries_[i].dos)) & (size - 1);; s = (s + 1) & (size - 1)) {
        if (byDos_[s] == 0) {
          byDos_[s] = static_cast<std::uint32_t>(i + 1);
          break;
        }
      }
    }
  }
  const std::size_t mask = byDos_.size() - 1;
  for (std::size_t s = detail::Hash(key) & mask; byDos_[s] != 0; s = (s + 1) & mask) {
    NameEntry& e = entries_[byDos_[s] - 1];
    if (detail::KeyOf(e.dos) == key) return &e;
  }
  return nullptr;
}

NameEntry* NameTable::FindHost(std::string_view host) {
  auto it = std::lower_bound(entries_.begin(), entries_.end(), host, [this](const NameEntry& e, std::string_view key) {
    return CompareBytes(HostText(e), e.hostLength, key.data(), key.size()) < 0;
  });
  if (it != entries_.end() && Host(*it) == host && Ready(*it)) return &*it;
  return nullptr;
}

namespace {

// Whether a search's FCB pattern takes every name.
bool AllWild(const std::array<char, 11>& fcb) { return std::memcmp(fcb.data(), "???????????", fcb.size()) == 0; }

}  // namespace

// "." and ".." of a folder that is not a drive's root, as search slots 0
// and 1: true with one of them in `fd`.
bool NameTable::NextDot(FindData& fd, std::uint8_t unwanted) const {
  while (fd.nextIndex < 2) {
    const std::string_view name = fd.nextIndex == 0 ? "." : "..";
    const std::uint32_t time = fd.nextIndex == 0 ? ownTime : parentTime;
    ++fd.nextIndex;
    if ((unwanted & attr::Directory) != 0 || (!AllWild(fd.fcb) && !FcbMatches(fd.fcb, ToFcbName(name)))) continue;
    fd.attr = attr::Directory;
    fd.time = time;
    fd.size = 0;
    fd.name = name;
    fd.hostName.assign(name);
    fd.link = false;
    return true;
  }
  return false;
}

void NameTable::CopyHost(FindData& fd, const NameEntry& e) const { fd.hostName.assign(Host(e)); }

int NameTable::Next(FindData& fd, bool links) {
  // Hidden, system and directory entries only when the search asks for them.
  const auto unwanted = static_cast<std::uint8_t>((attr::Hidden | attr::System | attr::Directory) & ~fd.searchMask);
  const std::uint32_t first = links ? 2 : 0;
  if (fd.nextIndex < first && NextDot(fd, unwanted)) return 0;
  const std::size_t count = entries_.size();
  std::size_t k = fd.nextIndex - first;
  if (k >= count) return doserr::NoMoreFiles;
  const bool allWild = AllWild(fd.fcb);
  for (; k < count; ++k) {
    NameEntry& e = entries_[k];
    // Looked at before it is read (a dot-file not asked for stays unread)
    // and again after, when its attributes are all known.
    if ((e.attr & unwanted) != 0 || !Ready(e) || (e.attr & unwanted) != 0) continue;
    if (!allWild && !FcbMatches(fd.fcb, ToFcbName(e.dos.view()))) continue;
    fd.nextIndex = static_cast<std::uint32_t>(k + 1 + first);
    fd.attr = e.attr;
    fd.time = e.time;
    fd.size = e.size;
    fd.name = e.dos;
    if (fd.withHostName) CopyHost(fd, e);
    fd.link = e.link;
    return 0;
  }
  fd.nextIndex = static_cast<std::uint32_t>(count + first);
  return doserr::NoMoreFiles;
}
