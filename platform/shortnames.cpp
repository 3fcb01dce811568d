// Host names to DOS names: the basis-name and numeric-tail scheme.
//
// A folder may hold thousands of entries, so the names taken and the next
// tail of each basis live in two open-addressing tables of small fixed
// slots; a name is copied nowhere but into its own DOS name.
#include "platform/shortnames.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>

#include "platform/cp437.h"

namespace shortnames {
namespace {

// Which bytes may stand in an 8.3 name (upper case), looked up per byte:
// the rule of dospath::IsValid83Char, and every code page byte from 80h on
// (what a host name's letters and symbols beyond ASCII become).
constexpr std::array<bool, 256> kValidChars = [] {
  std::array<bool, 256> t{};
  for (int c = 'A'; c <= 'Z'; ++c) t[static_cast<std::size_t>(c)] = true;
  for (int c = '0'; c <= '9'; ++c) t[static_cast<std::size_t>(c)] = true;
  for (char c : std::string_view("!#$%&'()-@^_`{}~")) t[static_cast<unsigned char>(c)] = true;
  for (std::size_t c = 0x80; c < 0x100; ++c) t[c] = true;
  return t;
}();

// A host name in code page 437, upper case: an ASCII name as it stands (the
// callers upper-case it as they read it), any other through the conversion
// into `buffer`. `lossless` tells whether every character kept its form.
std::string_view InCodePage(std::string_view hostName, std::string& buffer, bool& lossless) {
  lossless = true;
  for (char c : hostName)
    if (static_cast<unsigned char>(c) >= 0x80) {
      buffer = Utf8ToCp437(hostName, true, &lossless);
      return buffer;
    }
  return hostName;
}

bool ValidChar(char c) { return kValidChars[static_cast<unsigned char>(c)]; }

// 1-8 valid characters, optionally a dot and 1-3 more.
bool Valid83(std::string_view name) {
  const std::size_t dot = name.find('.');
  const std::size_t base = dot == std::string_view::npos ? name.size() : dot;
  if (base == 0 || base > 8) return false;
  for (std::size_t i = 0; i < base; ++i)
    if (!ValidChar(name[i])) return false;
  if (dot == std::string_view::npos) return true;
  const std::size_t ext = name.size() - dot - 1;
  if (ext == 0 || ext > 3) return false;
  for (std::size_t i = dot + 1; i < name.size(); ++i)
    if (!ValidChar(name[i])) return false;
  return true;
}

// The basis name in fixed fields; see BasisName. Blanks go wherever they
// are, so the body starts at the first character that is neither a blank
// nor a dot; the primary part runs from there to the next dot, the
// extension from the last dot of the body.
void Basis(std::string_view host, ShortString<8>& primary, ShortString<3>& extension) {
  primary.clear();
  extension.clear();
  std::string buffer;
  bool lossless;
  const std::string_view hostName = InCodePage(host, buffer, lossless);
  const std::size_t start = hostName.find_first_not_of(" .");
  if (start == std::string_view::npos) return;
  auto take = [](char c) {
    const char u = Cp437Upper(c);
    return ValidChar(u) ? u : '_';
  };
  for (std::size_t i = start; i < hostName.size() && hostName[i] != '.' && primary.size() < 8; ++i)
    if (hostName[i] != ' ') primary += take(hostName[i]);
  const std::size_t lastDot = hostName.rfind('.');
  if (lastDot == std::string_view::npos || lastDot < start) return;
  for (std::size_t i = lastDot + 1; i < hostName.size() && extension.size() < 3; ++i)
    if (hostName[i] != ' ') extension += take(hostName[i]);
}

// Names here are at most 12 bytes: read as two words and mixed.
std::uint32_t Hash(std::string_view s) {
  unsigned char bytes[16] = {};
  std::memcpy(bytes, s.data(), s.size() < sizeof bytes ? s.size() : sizeof bytes);
  std::uint64_t a, b;
  std::memcpy(&a, bytes, 8);
  std::memcpy(&b, bytes + 8, 8);
  std::uint64_t h = (a * 0x9E3779B97F4A7C15u) ^ (b * 0xC2B2AE3D27D4EB4Fu) ^ s.size();
  h ^= h >> 29;
  h *= 0xBF58476D1CE4E5B9u;
  h ^= h >> 32;
  return static_cast<std::uint32_t>(h);
}

// Slots for `count` keys, filled to at most two thirds.
std::size_t TableSize(std::size_t count) {
  std::size_t n = 16;
  while (n < count + count / 2) n *= 2;
  return n;
}

// The DOS names given out so far, as entry numbers + 1 (0: a free slot).
class TakenNames {
 public:
  TakenNames(std::size_t count, const DosNameAt& dosName) : slots_(TableSize(count)), dosName_(dosName) {}

  // Records entry i's name unless another entry holds it; true when recorded.
  bool Claim(std::size_t i, std::string_view name) {
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t s = Hash(name) & mask;; s = (s + 1) & mask) {
      if (slots_[s] == 0) {
        slots_[s] = static_cast<std::uint32_t>(i + 1);
        return true;
      }
      if (dosName_(slots_[s] - 1).view() == name) return false;
    }
  }

 private:
  std::vector<std::uint32_t> slots_;
  const DosNameAt& dosName_;
};

// The next tail to try per basis ("PRIMARY.EXT"). Every smaller tail of the
// same basis was taken when last looked at, and taken names stay taken, so
// the search for the next alias of a basis can start where the last ended.
// Most aliases share a few bases, so the table starts small and grows.
class NextTails {
 public:
  NextTails() : slots_(16) {}

  // The number kept for the key; `first` (at least 1) for a new key.
  std::uint32_t& For(const DosName& basis, std::uint32_t first = 1) {
    if (Slot* slot = Lookup(slots_, basis); slot->next != 0) return slot->next;
    if ((used_ + 1) * 3 > slots_.size() * 2) Grow();
    Slot* slot = Lookup(slots_, basis);
    slot->key = basis;
    slot->next = first;
    ++used_;
    return slot->next;
  }

 private:
  struct Slot {
    DosName key;
    std::uint32_t next = 0;  // 0: a free slot
  };

  // The slot that holds the basis, or the free slot where it would go.
  static Slot* Lookup(std::vector<Slot>& slots, const DosName& basis) {
    const std::size_t mask = slots.size() - 1;
    for (std::size_t s = Hash(basis.view()) & mask;; s = (s + 1) & mask) {
      Slot& slot = slots[s];
      if (slot.next == 0 || slot.key == basis) return &slot;
    }
  }

  void Grow() {
    std::vector<Slot> bigger(slots_.size() * 2);
    for (const Slot& slot : slots_)
      if (slot.next != 0) *Lookup(bigger, slot.key) = slot;
    slots_.swap(bigger);
  }

  std::vector<Slot> slots_;
  std::size_t used_ = 0;
};

}  // namespace

void BasisName(std::string_view hostName, std::string& primary, std::string& extension) {
  ShortString<8> p;
  ShortString<3> e;
  Basis(hostName, p, e);
  primary.assign(p.view());
  extension.assign(e.view());
}

void Assign(std::size_t count, const HostNameAt& hostName, const DosNameAt& dosName) {
  if (count == 0) return;
  TakenNames taken(count, dosName);

  // Names the file system keeps first, then valid names, the first in
  // byte order keeping a name. A name that needs '_' for a character of its
  // own is not kept.
  std::vector<bool> given(count, false);
  for (std::size_t i = 0; i < count; ++i) {
    DosName& out = dosName(i);
    if (out.empty()) continue;
    if (taken.Claim(i, out.view()))
      given[i] = true;
    else
      out.clear();
  }
  std::size_t aliases = 0;
  std::string buffer;
  for (std::size_t i = 0; i < count; ++i) {
    if (given[i]) continue;
    DosName& out = dosName(i);
    out.clear();
    bool lossless;
    const std::string_view host = InCodePage(hostName(i), buffer, lossless);
    if (lossless && host.size() <= DosName::capacity()) {
      DosName upper;
      for (char c : host) upper += Cp437Upper(c);
      if (Valid83(upper.view()) && taken.Claim(i, upper.view())) {
        out = upper;
        continue;
      }
    }
    ++aliases;
  }
  if (aliases == 0) return;

  // Two tables of lowest tails. Per basis: the next tail to try for it.
  // Per alias stem and tail width (the primary part as cut for tails of
  // that many digits, and the extension): every tail of that width below
  // the number kept gives a name already taken, so a basis whose stem is
  // shared with others (".hidden1" and ".hidden2" both make HIDDEN~n)
  // skips what the others took. Either way the tail found is the lowest
  // free one from the basis's own start.
  NextTails nextTail, stemNext;
  for (std::size_t i = 0; i < count; ++i) {
    DosName& out = dosName(i);
    if (!out.empty()) continue;
    ShortString<8> primary;
    ShortString<3> extension;
    Basis(hostName(i), primary, extension);
    if (primary.empty()) primary = "_";
    DosName basis(primary);
    basis += '.';
    basis += extension.view();
    std::uint32_t& n = nextTail.For(basis);
    for (;;) {
      char tail[16] = {'~'};
      const auto end = std::to_chars(tail + 1, tail + sizeof tail, n).ptr;
      const std::string_view tailText(tail, static_cast<std::size_t>(end - tail));
      const std::string_view stem = primary.view().substr(0, 8 - std::min<std::size_t>(tailText.size(), 7));
      std::uint32_t widthStart = 1;  // the lowest tail of this many digits
      for (std::size_t d = 2; d < tailText.size(); ++d) widthStart *= 10;
      DosName stemKey;
      stemKey += static_cast<char>('0' + tailText.size());
      stemKey += stem;
      stemKey += '.';
      stemKey += extension.view();
      std::uint32_t& below = stemNext.For(stemKey, widthStart);
      if (n < below) {
        n = below;  // (it may have more digits, and so another stem: looked at again)
        continue;
      }
      DosName alias(stem);
      alias += tailText;
      if (!extension.empty()) {
        alias += '.';
        alias += extension.view();
      }
      out = alias;
      const bool claimed = taken.Claim(i, alias.view());
      if (n == below) below = n + 1;
      ++n;
      if (claimed) break;
    }
  }
}

std::vector<std::string> Assign(const std::vector<std::string>& sortedHostNames) {
  std::vector<DosName> names(sortedHostNames.size());
  Assign(
      sortedHostNames.size(), [&](std::size_t i) -> std::string_view { return sortedHostNames[i]; },
      [&](std::size_t i) -> DosName& { return names[i]; });
  std::vector<std::string> out;
  out.reserve(names.size());
  for (const auto& n : names) out.emplace_back(n.view());
  return out;
}

}  // namespace shortnames
