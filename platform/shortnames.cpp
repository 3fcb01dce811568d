// Host names to DOS names: the basis-name and numeric-tail scheme.
//
// A folder may hold thousands of entries, so the names taken and the next
// tail of each basis live in two open-addressing tables of small fixed
// slots; a name is copied nowhere but into its own DOS name. Most host
// names are ASCII: they are read byte by byte through tables, and only a
// name with bytes beyond ASCII goes through the code page conversion.
#include "platform/shortnames.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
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

// A code page byte as it goes into a basis name: its capital, or '_' when
// that may not stand in a DOS name.
constexpr std::array<char, 256> kBasisChars = [] {
  std::array<char, 256> t{};
  for (std::size_t c = 0; c < 256; ++c) {
    const auto u = static_cast<unsigned char>(Cp437Upper(static_cast<char>(c)));
    t[c] = kValidChars[u] ? static_cast<char>(u) : '_';
  }
  return t;
}();

// An ASCII byte of a host name as it stands in a valid 8.3 name: its
// capital; kInvalid when it may not stand there, kDot for the dot, and
// kBeyondAscii for a byte from 80h on, which needs the conversion (every
// character that may stand in a name is above these three).
constexpr unsigned char kInvalid = 0, kBeyondAscii = 1, kDot = 2;
constexpr std::array<unsigned char, 256> kNameChars = [] {
  std::array<unsigned char, 256> t{};
  for (std::size_t c = 0; c < 0x80; ++c) {
    const auto u = static_cast<unsigned char>(Cp437Upper(static_cast<char>(c)));
    t[c] = kValidChars[u] ? u : kInvalid;
  }
  t['.'] = kDot;
  for (std::size_t c = 0x80; c < 0x100; ++c) t[c] = kBeyondAscii;
  return t;
}();

// No byte from 80h on: eight bytes at a time, the last eight (or four)
// read over the ones before them rather than byte by byte.
bool IsAscii(std::string_view s) {
  const char* p = s.data();
  const std::size_t n = s.size();
  if (n >= 8) {
    std::uint64_t all = 0, word;
    for (std::size_t i = 0; i + 8 <= n; i += 8) {
      std::memcpy(&word, p + i, 8);
      all |= word;
    }
    std::memcpy(&word, p + n - 8, 8);
    return ((all | word) & 0x8080808080808080u) == 0;
  }
  if (n >= 4) {
    std::uint32_t head, tail;
    std::memcpy(&head, p, 4);
    std::memcpy(&tail, p + n - 4, 4);
    return ((head | tail) & 0x80808080u) == 0;
  }
  unsigned all = 0;
  for (std::size_t i = 0; i < n; ++i) all |= static_cast<unsigned char>(p[i]);
  return all < 0x80;
}

// 1-8 valid characters, optionally a dot and 1-3 more.
bool Valid83(std::string_view name) {
  const std::size_t dot = name.find('.');
  const std::size_t base = dot == std::string_view::npos ? name.size() : dot;
  if (base == 0 || base > 8) return false;
  for (std::size_t i = 0; i < base; ++i)
    if (!kValidChars[static_cast<unsigned char>(name[i])]) return false;
  if (dot == std::string_view::npos) return true;
  const std::size_t ext = name.size() - dot - 1;
  if (ext == 0 || ext > 3) return false;
  for (std::size_t i = dot + 1; i < name.size(); ++i)
    if (!kValidChars[static_cast<unsigned char>(name[i])]) return false;
  return true;
}

// A basis name: its primary part and extension, each in a field of 8
// bytes, zero past its end.
struct BasisParts {
  std::array<char, 8> primary{};
  std::array<char, 8> extension{};
  std::size_t primarySize = 0;
  std::size_t extensionSize = 0;
};

// The primary part of a basis name byte by byte, from `start` (past the
// blanks and dots that lead): up to the next dot, blanks left out, at most
// 8 characters. Its size.
std::size_t BasisPrimary(std::string_view name, std::size_t start, BasisParts& basis) {
  const std::size_t size = name.size();
  std::size_t primarySize = 0;
  for (std::size_t i = start; i < size && primarySize < 8; ++i) {
    const char c = name[i];
    if (c == '.') break;
    if (c != ' ') basis.primary[primarySize++] = kBasisChars[static_cast<unsigned char>(c)];
  }
  return primarySize;
}

// The same for the common case of 8 bytes or more from `start` with no
// blank among the first 8: the primary part is what comes before the first
// dot there, found in one look. False (nothing written) in any other case.
bool PrimaryInOneLook(std::string_view name, std::size_t start, BasisParts& basis, std::size_t& primarySize) {
  if constexpr (std::endian::native != std::endian::little) return false;
  if (name.size() - start < 8) return false;
  std::uint64_t word;
  std::memcpy(&word, name.data() + start, 8);
  if (detail::ZeroByteMarks(word ^ (detail::kByteOnes * ' ')) != 0) return false;
  // The lowest byte flagged is the first dot: a false flag can only stand
  // above a true one.
  const std::uint64_t dots = detail::ZeroByteMarks(word ^ (detail::kByteOnes * '.'));
  const std::size_t n = dots == 0 ? 8 : static_cast<std::size_t>(std::countr_zero(dots)) / 8;
  for (std::size_t k = 0; k < n; ++k) basis.primary[k] = kBasisChars[static_cast<unsigned char>(name[start + k])];
  primarySize = n;
  return true;
}

// Where the last dot of name[start, size) is plus one, or `start` when it
// has none. Names of 8 bytes or more are looked at in their last 8 bytes
// at once first.
std::size_t AfterLastDot(std::string_view name, std::size_t start) {
  std::size_t end = name.size();
  if constexpr (std::endian::native == std::endian::little) {
    if (end - start >= 8) {
      std::uint64_t word;
      std::memcpy(&word, name.data() + end - 8, 8);
      constexpr std::uint64_t lows = 0x7F7F7F7F7F7F7F7Fu;
      const std::uint64_t x = word ^ 0x2E2E2E2E2E2E2E2Eu;  // zero where a dot is
      const std::uint64_t dots = ~(((x & lows) + lows) | x | lows);  // exactly the zero bytes' high bits
      if (dots != 0) return end - 8 + static_cast<std::size_t>(63 - std::countl_zero(dots)) / 8 + 1;
      end -= 8;
    }
  }
  while (end > start && name[end - 1] != '.') --end;
  return end;
}

// The basis name of a name in code page 437; see BasisName. Blanks go
// wherever they are, so the body starts at the first character that is
// neither a blank nor a dot; the primary part runs from there to the next
// dot, the extension from the last dot of the body.
inline void BasisOf(std::string_view name, BasisParts& basis) {
  basis = {};
  const std::size_t size = name.size();
  std::size_t start = 0;
  while (start < size && (name[start] == ' ' || name[start] == '.')) ++start;
  if (start == size) return;
  // (Counted in locals: the bytes written could otherwise be taken to
  // change the counts.)
  std::size_t primarySize = 0;
  if (!PrimaryInOneLook(name, start, basis, primarySize)) primarySize = BasisPrimary(name, start, basis);
  basis.primarySize = primarySize;
  const std::size_t lastDot = AfterLastDot(name, start);
  if (lastDot == start) return;  // no dot in the body
  std::size_t extensionSize = 0;
  for (std::size_t i = lastDot; i < size && extensionSize < 3; ++i)
    if (name[i] != ' ') basis.extension[extensionSize++] = kBasisChars[static_cast<unsigned char>(name[i])];
  basis.extensionSize = extensionSize;
}

// A host name beyond ASCII is converted first (apart from the common case,
// so that it takes no room there).
[[gnu::noinline]] void ConvertedBasis(std::string_view host, BasisParts& basis) {
  BasisOf(Utf8ToCp437(host, true), basis);
}

// The basis name of a host name; see BasisName.
void Basis(std::string_view host, BasisParts& basis) {
  if (IsAscii(host))
    BasisOf(host, basis);
  else
    ConvertedBasis(host, basis);
}

// Slots for `count` keys, filled to at most two thirds.
std::size_t TableSize(std::size_t count) {
  std::size_t n = 16;
  while (n < count + count / 2) n *= 2;
  return n;
}

// The DOS name of the first `size` of 12 readable bytes (cut to 12): the
// bytes copied as a whole field of known width, then cut, rather than a
// copy of a length known only at run time.
DosName WholeName(const char* bytes, std::size_t size) {
  DosName name(std::string_view(bytes, DosName::capacity()));
  name.truncate(size);
  return name;
}

// A mask of the first n bytes (at most 8) in memory order of a number
// read from memory.
constexpr std::uint64_t LowBytes(std::size_t n) {
  if (n >= 8) return ~std::uint64_t{0};
  if constexpr (std::endian::native == std::endian::little)
    return (std::uint64_t{1} << (8 * n)) - 1;
  else
    return ~(~std::uint64_t{0} >> (8 * n));
}

// The next tail to try per basis ("PRIMARY.EXT"). Every smaller tail of the
// same basis was taken when last looked at, and taken names stay taken, so
// the search for the next alias of a basis can start where the last ended.
// Most aliases share a few bases, so the table starts small and grows.
class NextTails {
 public:
  NextTails() : slots_(16) {}

  // The number kept for the key; `first` (at least 1) for a new key.
  std::uint32_t& For(const detail::Key& basis, std::uint32_t first = 1) {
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
    detail::Key key;
    std::uint32_t next = 0;  // 0: a free slot
  };

  // The slot that holds the basis, or the free slot where it would go.
  static Slot* Lookup(std::vector<Slot>& slots, const detail::Key& basis) {
    const std::size_t mask = slots.size() - 1;
    for (std::size_t s = detail::Hash(basis) & mask;; s = (s + 1) & mask) {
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

namespace detail {

TakenNames::TakenNames(std::size_t count) : slots_(TableSize(count)) {}

// Two tables of lowest tails. Per basis: the next tail to try for it. Per
// alias stem and tail width (the primary part as cut for tails of that many
// digits, and the extension): every tail of that width below the number
// kept gives a name already taken, so a basis whose stem is shared with
// others (".hidden1" and ".hidden2" both make HIDDEN~n) skips what the
// others took. Either way the tail found is the lowest free one from the
// basis's own start.
//
// Keys are made of the parts as numbers: the primary part's field (cut to
// the stem for a stem) and the extension's field, zero past their ends
// (neither holds a zero byte), and the tail width for a stem.
struct Aliases::Tails {
  NextTails nextTail, stemNext;
  BasisParts basis;
  std::uint64_t primary = 0;    // basis.primary as a number
  std::uint32_t extension = 0;  // basis.extension's first 4 bytes as a number
  std::uint32_t* next = nullptr;  // the basis's slot in nextTail
  // The basis of the last start: names in byte order often share theirs
  // with the name before, and then its slot is the same (nextTail gains no
  // key meanwhile, so the slot has not moved).
  detail::Key lastBasis;

  void Start(std::string_view hostName);
  DosName Next();
};

Aliases::Aliases() : tails_(std::make_unique<Tails>()) {}
Aliases::~Aliases() = default;

inline void Aliases::Tails::Start(std::string_view hostName) {
  Tails& t = *this;
  Basis(hostName, t.basis);
  if (t.basis.primarySize == 0) {
    t.basis.primary[0] = '_';
    t.basis.primarySize = 1;
  }
  std::memcpy(&t.primary, t.basis.primary.data(), 8);
  std::memcpy(&t.extension, t.basis.extension.data(), 4);
  const detail::Key key{t.primary, t.extension, 0};
  if (t.next == nullptr || !(key == t.lastBasis)) {
    t.next = &t.nextTail.For(key);
    t.lastBasis = key;
  }
}

inline DosName Aliases::Tails::Next() {
  Tails& t = *this;
  const BasisParts& b = t.basis;
  std::uint32_t& n = *t.next;
  for (;;) {
    // The alias's bytes: the primary part's field, overwritten from the
    // stem's end by the tail, then the dot and extension's field.
    std::array<char, 8 + 12 + 1 + 8> text{};
    std::memcpy(text.data(), b.primary.data(), 8);
    std::size_t digits = 1;
    std::uint32_t widthStart = 1;  // the lowest tail of this many digits
    while (digits < 10 && n / widthStart >= 10) {
      ++digits;
      widthStart *= 10;
    }
    const std::size_t tailSize = digits + 1;
    const std::size_t stemSize = std::min<std::size_t>(b.primarySize, 8 - std::min<std::size_t>(tailSize, 7));
    const detail::Key stemKey{t.primary & LowBytes(stemSize), t.extension, static_cast<std::uint32_t>(tailSize)};
    std::uint32_t& below = t.stemNext.For(stemKey, widthStart);
    if (n < below) {
      n = below;  // (it may have more digits, and so another stem: looked at again)
      continue;
    }
    char* at = text.data() + stemSize;
    *at = '~';
    std::to_chars(at + 1, at + tailSize, n);
    at += tailSize;
    if (b.extensionSize != 0) {
      *at = '.';
      std::memcpy(at + 1, b.extension.data(), 8);
      at += 1 + b.extensionSize;
    }
    // Whether or not the alias is free, it is taken after this.
    if (n == below) below = n + 1;
    ++n;
    return WholeName(text.data(), static_cast<std::size_t>(at - text.data()));
  }
}

DosName Aliases::First(std::string_view hostName) {
  tails_->Start(hostName);
  return tails_->Next();
}

DosName Aliases::Next() { return tails_->Next(); }

}  // namespace detail

bool AsValidName(std::string_view hostName, DosName& name) {
  const std::size_t size = hostName.size();
  if (size <= DosName::capacity()) {
    // ASCII: upper case through the table, checked as it goes. Up to the
    // first byte beyond ASCII, positions in the name are positions in what
    // it converts to, so a fault found before one stands.
    char text[DosName::capacity()] = {};
    std::size_t dot = size;
    std::size_t i = 0;
    for (; i < size; ++i) {
      unsigned char c = kNameChars[static_cast<unsigned char>(hostName[i])];
      if (c <= kDot) {
        if (c == kBeyondAscii) break;
        if (c == kInvalid || dot != size || i == 0 || i > 8) return false;
        dot = i;
        c = '.';
      }
      text[i] = static_cast<char>(c);
    }
    if (i == size) {
      const bool fits = dot == size ? size >= 1 && size <= 8 : size - dot - 1 >= 1 && size - dot - 1 <= 3;
      if (!fits) return false;
      name = WholeName(text, size);
      return true;
    }
  } else if (IsAscii(hostName)) {
    return false;  // more than 12 characters
  }
  bool lossless = false;
  const std::string upper = Utf8ToCp437(hostName, true, &lossless);
  if (!lossless || upper.size() > DosName::capacity() || !Valid83(upper)) return false;
  name.assign(upper);
  return true;
}

void BasisName(std::string_view hostName, std::string& primary, std::string& extension) {
  BasisParts basis;
  Basis(hostName, basis);
  primary.assign(basis.primary.data(), basis.primarySize);
  extension.assign(basis.extension.data(), basis.extensionSize);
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
