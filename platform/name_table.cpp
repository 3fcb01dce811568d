#include "platform/name_table.h"

#include <algorithm>
#include <bit>
#include <cstring>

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

// The same with a-z taken as A-Z on both sides.
int CompareUpper(std::string_view a, std::string_view b) {
  const std::size_t n = a.size() < b.size() ? a.size() : b.size();
  for (std::size_t i = 0; i < n; ++i) {
    const auto x = static_cast<unsigned char>(dospath::Upper(a[i]));
    const auto y = static_cast<unsigned char>(dospath::Upper(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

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

namespace {

// A name in the sort: 8 of its bytes as a number, its place and length.
struct SortKey {
  std::uint64_t chunk;
  std::uint32_t index;
  std::uint32_t length;
};

// Sorts keys whose names agree before byte `depth` and whose chunks hold
// bytes depth..depth+7, by comparing numbers only: names that still agree
// in those 8 bytes are sorted again on the next 8. In a run of equal
// chunks only names that end inside the chunk can be shorter than the
// rest, and they are the first in byte order: equal chunks are ordered by
// length.
void SortChunks(SortKey* first, SortKey* last, std::size_t depth, const char* text,
                const std::vector<NameEntry>& entries) {
  std::sort(first, last, [](const SortKey& a, const SortKey& b) {
    return a.chunk != b.chunk ? a.chunk < b.chunk : a.length < b.length;
  });
  const std::size_t next = depth + 8;
  for (SortKey* run = first; run < last;) {
    SortKey* end = run + 1;
    while (end < last && end->chunk == run->chunk) ++end;
    SortKey* longer = run;
    while (longer < end && longer->length <= next) ++longer;
    if (end - longer > 1) {
      for (SortKey* k = longer; k < end; ++k)
        k->chunk = Prefix(text + entries[k->index].hostAt + next, k->length - next);
      SortChunks(longer, end, next, text, entries);
    }
    run = end;
  }
}

}  // namespace

void NameTable::Seal() {
  // Host name order: byte order, a prefix first. Names are compared 8
  // bytes at a time as numbers; what is sorted is a small record per name,
  // and the entries are put in that order once at the end.
  names_.append(8, '\0');
  const char* text = names_.data();
  std::vector<SortKey> keys(entries_.size());
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    const NameEntry& e = entries_[i];
    keys[i] = SortKey{Prefix(text + e.hostAt, e.hostLength), static_cast<std::uint32_t>(i), e.hostLength};
  }
  SortChunks(keys.data(), keys.data() + keys.size(), 0, text, entries_);
  std::vector<NameEntry> sorted;
  sorted.reserve(entries_.size());
  for (const SortKey& k : keys) sorted.push_back(entries_[k.index]);
  entries_ = std::move(sorted);
  shortnames::Assign(
      entries_.size(), [this](std::size_t i) { return Host(entries_[i]); },
      [this](std::size_t i) -> shortnames::DosName& { return entries_[i].dos; });
}

template <typename Less>
void NameTable::MakeOrder(std::vector<std::uint32_t>& order, Less less) {
  order.resize(entries_.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<std::uint32_t>(i);
  std::sort(order.begin(), order.end(), less);
}

NameEntry* NameTable::Find(std::string_view name) {
  if (entries_.empty()) return nullptr;
  if (name.size() <= shortnames::DosName::capacity()) {
    shortnames::DosName up;
    for (char c : name) up += dospath::Upper(c);
    if (byDos_.empty()) MakeOrder(byDos_, [this](std::uint32_t a, std::uint32_t b) {
        return entries_[a].dos.compare(entries_[b].dos) < 0;
      });
    auto it = std::lower_bound(byDos_.begin(), byDos_.end(), up, [this](std::uint32_t i, const shortnames::DosName& key) {
      return entries_[i].dos.compare(key) < 0;
    });
    if (it != byDos_.end() && entries_[*it].dos == up && Ready(entries_[*it])) return &entries_[*it];
  }
  if (NameEntry* e = FindHost(name)) return e;
  if (byHostUpper_.empty()) MakeOrder(byHostUpper_, [this](std::uint32_t a, std::uint32_t b) {
      const int c = CompareUpper(Host(entries_[a]), Host(entries_[b]));
      return c != 0 ? c < 0 : a < b;
    });
  auto it = std::lower_bound(byHostUpper_.begin(), byHostUpper_.end(), name, [this](std::uint32_t i, std::string_view key) {
    return CompareUpper(Host(entries_[i]), key) < 0;
  });
  if (it != byHostUpper_.end() && CompareUpper(Host(entries_[*it]), name) == 0 && Ready(entries_[*it]))
    return &entries_[*it];
  return nullptr;
}

NameEntry* NameTable::FindHost(std::string_view host) {
  auto it = std::lower_bound(entries_.begin(), entries_.end(), host, [this](const NameEntry& e, std::string_view key) {
    return CompareBytes(HostText(e), e.hostLength, key.data(), key.size()) < 0;
  });
  if (it != entries_.end() && Host(*it) == host && Ready(*it)) return &*it;
  return nullptr;
}
