// The DOS names of one host folder's entries. Host names are UTF-8 and are
// read in code page 437 (Utf8ToCp437, upper case). Names that convert
// without loss into valid 8.3 names are seen as such ("café.txt" as
// CAFÉ.TXT); every other name, and every name that an entry earlier in byte
// order already holds (compared without case), gets a short alias made of a
// basis name and a numeric tail "~n".
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/shortstr.h"

namespace shortnames {

/// A DOS name: at most 8 characters, a dot and 3 more.
using DosName = ShortString<12>;

/// The basis name of a host name: in code page 437, upper case; characters
/// the code page lacks, and those not allowed in a DOS name (dots and blanks
/// aside), become '_'; blanks and leading dots
/// removed; the primary part up to the first remaining dot (at most 8
/// characters) and the extension after the last dot (at most 3).
void BasisName(std::string_view hostName, std::string& primary, std::string& extension);

/// The DOS name a host name is seen as when it converts without loss into a
/// valid 8.3 name (in `name`, upper case); false for every other name.
bool AsValidName(std::string_view hostName, DosName& name);

namespace detail {

// A name of at most 12 bytes as numbers: its bytes in memory order, zero
// past its end, and its length. Compared and hashed without a loop.
struct Key {
  std::uint64_t low = 0;
  std::uint32_t high = 0;
  std::uint32_t size = 0;
  bool operator==(const Key&) const = default;
};
/// `bytes`: at least 12 readable, of which the first n (at most 12) count.
inline Key KeyOfBytes(const char* bytes, std::size_t n) {
  Key key;
  std::memcpy(&key.low, bytes, 8);
  std::memcpy(&key.high, bytes + 8, 4);
  // Only the name's own bytes count: what lies past its end may be left
  // from a longer name.
  const auto keep = [](std::size_t count) -> std::uint64_t {  // the first bytes in memory order
    if (count >= 8) return ~std::uint64_t{0};
    if constexpr (std::endian::native == std::endian::little)
      return (std::uint64_t{1} << (8 * count)) - 1;
    else
      return ~(~std::uint64_t{0} >> (8 * count));
  };
  key.low &= keep(n);
  if (n <= 8)
    key.high = 0;
  else if constexpr (std::endian::native == std::endian::little)
    key.high &= static_cast<std::uint32_t>(keep(n - 8));
  else
    key.high &= static_cast<std::uint32_t>(keep(n - 8) >> 32);
  key.size = static_cast<std::uint32_t>(n);
  return key;
}

inline Key KeyOf(const DosName& name) {
  static_assert(DosName::capacity() == 12);
  return KeyOfBytes(name.data(), name.size());
}

inline constexpr std::uint64_t kByteOnes = 0x0101010101010101u;

/// The high bit of every zero byte of `v`. A borrow may also mark a byte
/// above a marked one, never one below: whether there is one, and the
/// lowest, are exact.
constexpr std::uint64_t ZeroByteMarks(std::uint64_t v) { return (v - kByteOnes) & ~v & (kByteOnes * 0x80); }

/// Whether a '~' is among the bytes of the name (zero past its end).
inline bool HoldsTilde(const Key& key) {
  constexpr std::uint64_t tildes = kByteOnes * '~';
  // A byte of the name is '~' exactly when a byte of these is zero (the
  // high number holds 4 bytes of the name below 4 left zero).
  return ZeroByteMarks(key.low ^ tildes) != 0 || (ZeroByteMarks(key.high ^ tildes) & 0xFFFFFFFFu) != 0;
}

inline std::uint32_t Hash(const Key& key) {
  std::uint64_t h = (key.low * 0x9E3779B97F4A7C15u) ^ (key.high * 0xC2B2AE3D27D4EB4Fu) ^ key.size;
  h ^= h >> 29;
  h *= 0xBF58476D1CE4E5B9u;
  h ^= h >> 32;
  return static_cast<std::uint32_t>(h);
}

// The DOS names given out so far, as entry numbers + 1 (0: a free slot);
// the names themselves are read where they were put.
class TakenNames {
 public:
  explicit TakenNames(std::size_t count);

  // Records entry i's name unless another entry holds it; true when recorded.
  template <typename DosNameAt>
  bool Claim(std::size_t i, const DosName& name, DosNameAt& dosName) {
    return Claim(i, KeyOf(name), dosName);
  }
  template <typename DosNameAt>
  bool Claim(std::size_t i, const Key& key, DosNameAt& dosName) {
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t s = Hash(key) & mask;; s = (s + 1) & mask) {
      if (slots_[s] == 0) {
        slots_[s] = static_cast<std::uint32_t>(i + 1);
        return true;
      }
      if (KeyOf(dosName(slots_[s] - 1)) == key) return false;
    }
  }

 private:
  std::vector<std::uint32_t> slots_;
};

// The aliases of the names that keep none of their own, made one basis
// after another (see shortnames.cpp).
class Aliases {
 public:
  Aliases();
  ~Aliases();
  Aliases(const Aliases&) = delete;
  Aliases& operator=(const Aliases&) = delete;

  /// Starts on the aliases of a host name: the first alias to try for it.
  DosName First(std::string_view hostName);
  /// The next alias to try for it. Either is the lowest not known to be
  /// taken.
  DosName Next();

 private:
  struct Tails;
  std::unique_ptr<Tails> tails_;
};

}  // namespace detail

/// Where the first '.' of a DOS name is, or its size when it has none. The
/// first 8 bytes are looked at at once: a dot of an 8.3 name stands among
/// them or right after them. (The name's room past its end may hold what a
/// longer name left there: a mark found past the end counts for nothing,
/// and the lowest mark, the only one used, is exact.)
inline std::size_t FirstDot(const DosName& name) {
  const std::size_t size = name.size();
  std::size_t dot = 0;
  if constexpr (std::endian::native == std::endian::little) {
    std::uint64_t w;
    std::memcpy(&w, name.data(), sizeof w);  // within the name's 12 bytes
    const std::uint64_t dots = detail::ZeroByteMarks(w ^ (detail::kByteOnes * '.'));
    dot = dots != 0 ? static_cast<std::size_t>(std::countr_zero(dots)) / 8 : 8;
  }
  while (dot < size && name[dot] != '.') ++dot;
  return dot < size ? dot : size;
}

/// DOS names for the `count` host names of one folder: hostName(i) gives
/// host name i (a std::string_view), dosName(i) the DosName& where its DOS
/// name goes; Assign also reads back what it put there. The host names must
/// be in byte order (std::sort order) and hold no duplicates. A DOS name
/// already in place (one the host's file system keeps, upper case) is kept
/// when no entry before it holds it; then valid names are claimed, then
/// aliases are made in that order with the lowest free tail. Deterministic.
/// Works in a few flat tables whatever the count: no allocation per name.
template <typename HostNameAt, typename DosNameAt>
void Assign(std::size_t count, HostNameAt&& hostName, DosNameAt&& dosName) {
  if (count == 0) return;
  detail::TakenNames taken(count);

  // Names the file system keeps first, then valid names, the first in
  // byte order keeping a name. A name that needs '_' for a character of its
  // own is not kept. After the first pass an entry holds a name exactly
  // when it keeps it.
  //
  // Every alias holds a '~' and no alias is made twice (see Aliases), so
  // aliases can clash only with names kept here that hold one; without
  // such a name they need no claim.
  bool tildes = false;
  for (std::size_t i = 0; i < count; ++i) {
    DosName& out = dosName(i);
    if (out.empty()) continue;
    const detail::Key key = detail::KeyOf(out);
    if (!taken.Claim(i, key, dosName))
      out.clear();
    else
      tildes = tildes || detail::HoldsTilde(key);
  }
  std::size_t aliases = 0;
  for (std::size_t i = 0; i < count; ++i) {
    DosName& out = dosName(i);
    if (!out.empty()) continue;
    DosName valid;
    if (AsValidName(hostName(i), valid)) {
      const detail::Key key = detail::KeyOf(valid);
      if (taken.Claim(i, key, dosName)) {
        out = valid;
        tildes = tildes || detail::HoldsTilde(key);
        continue;
      }
    }
    ++aliases;
  }
  if (aliases == 0) return;

  detail::Aliases made;
  for (std::size_t i = 0; i < count; ++i) {
    DosName& out = dosName(i);
    if (!out.empty()) continue;
    out = made.First(hostName(i));
    if (tildes)
      while (!taken.Claim(i, out, dosName)) out = made.Next();
  }
}

/// The same over a list of names, index-parallel to the input.
std::vector<std::string> Assign(const std::vector<std::string>& sortedHostNames);

}  // namespace shortnames
