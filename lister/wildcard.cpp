// Extended wildcards. The platform's own search only knows the plain DOS
// form, so every search here asks for all entries of the folder ("*.*") and
// keeps the names that match the compiled pattern.
//
// A pattern is a row of at most 12 elements: a star, a single position that
// matches any character of a set, or the end. Bracket expressions give sets
// with ranges, escapes and negation.
#include "lister/wildcard.h"

#include <array>
#include <cstddef>

#include "platform/cp437.h"
#include "platform/dospath.h"

namespace {

constexpr std::size_t kMaxPattern = 12;
constexpr std::size_t kMaxName = 12;

// Names and patterns are compared in upper case, the code page's own
// small letters (é, ñ, ...) included.
char Upper(char c) { return Cp437Upper(c); }

unsigned char Byte(char c) { return static_cast<unsigned char>(c); }

// Every byte that a star or '?' stands for: all but the control codes and
// the characters that have a meaning of their own in a pattern or a path.
std::bitset<256> MakeAnySet() {
  std::bitset<256> set;
  set.set();
  for (int c = 0; c < 32; ++c) set.reset(static_cast<std::size_t>(c));
  for (char c : {'*', '/', '?', '[', '\\', ']'}) set.reset(Byte(c));
  return set;
}

const std::bitset<256>& AnySet() {
  static const std::bitset<256> set = MakeAnySet();
  return set;
}

// Reads a bracket expression whose '[' has been read; `i` is the index of
// the character after it and ends up after the closing ']' (or at the end).
void ReadBracket(std::string_view text, std::size_t& i, std::bitset<256>& set) {
  const std::size_t n = text.size();
  bool remove = false;
  if (i < n && text[i] == '^') {
    remove = true;
    set = AnySet();
    ++i;
  } else {
    set.reset();
  }
  auto apply = [&](char c) {
    if (remove)
      set.reset(Byte(c));
    else
      set.set(Byte(c));
  };

  bool havePrev = false;
  char prevTyped = 0;  // as typed, for the order test of a range
  char prevUpper = 0;  // as stored, where a range starts
  bool first = true;
  while (i < n) {
    const char c = text[i];
    if (c == ']') {
      ++i;
      if (first) {  // "[]...]": a leading ']' neither closes nor joins
        first = false;
        continue;
      }
      return;
    }
    first = false;
    // An expression that is never closed loses the last character of the
    // text: an item that would start there is dropped.
    if (i + 1 >= n) {
      ++i;
      return;
    }
    if (c == '\\') {
      apply(Upper(text[i + 1]));
      i += 2;
      continue;
    }
    if (c == '-' && havePrev) {
      const char next = text[i + 1];
      i += 2;
      if (Byte(prevTyped) < Byte(next)) {
        for (int k = Byte(prevUpper) + 1; k <= Byte(Upper(next)); ++k) apply(static_cast<char>(k));
      } else {
        apply(Upper(next));
      }
      continue;
    }
    // A plain character, or a '-' with nothing before it.
    apply(Upper(c));
    if (c != '-') {
      havePrev = true;
      prevTyped = c;
      prevUpper = Upper(c);
    }
    ++i;
  }
}

// Element e against the name from position p (0-based). Recursion goes one
// level per element, so at most 13 deep.
bool MatchFrom(const CompiledPattern& pattern, int e, const unsigned char* name, std::size_t len,
               std::size_t p) {
  for (;;) {
    const PatternElement& el = pattern.elements[e];
    switch (el.kind) {
      case ElementKind::End:
        return p >= len;
      case ElementKind::Single:
      case ElementKind::Set:
        if (p >= len || !el.set[name[p]]) return false;
        ++e;
        ++p;
        continue;
      case ElementKind::Star: {
        std::size_t q = p;
        while (q < len && el.set[name[q]]) ++q;
        // Longest run first, down to the empty run. Positions where the
        // next element fails at once are passed over without a call.
        const PatternElement& next = pattern.elements[e + 1];
        if (next.kind == ElementKind::End) return q == len;
        for (std::size_t k = q + 1; k-- > p;) {
          if (next.kind != ElementKind::Star && (k >= len || !next.set[name[k]])) continue;
          if (MatchFrom(pattern, e + 1, name, len, k)) return true;
        }
        return false;
      }
    }
    return false;
  }
}

// AnySet() as a table for the shortcut patterns: kNotAny for a byte a
// wildcard does not stand for, kDotByte for the dot, 0 for the rest. The
// OR of the entries over a name tells both at once.
constexpr unsigned char kNotAny = 1, kDotByte = 2;
constexpr std::array<unsigned char, 256> kAnyBytes = [] {
  std::array<unsigned char, 256> t{};
  for (std::size_t c = 0; c < 32; ++c) t[c] = kNotAny;
  for (char c : {'*', '/', '?', '[', '\\', ']'}) t[static_cast<unsigned char>(c)] = kNotAny;
  t[static_cast<unsigned char>('.')] = kDotByte;
  return t;
}();

CompiledPattern::Shortcut ShortcutOf(const CompiledPattern& pattern) {
  const PatternElement* el = pattern.elements;
  if (pattern.count == 1 && el[0].kind == ElementKind::Star) return CompiledPattern::Shortcut::AnyName;
  if (pattern.count == 3 && el[0].kind == ElementKind::Star && el[1].kind == ElementKind::Single &&
      el[1].set.count() == 1 && el[1].set.test(Byte('.')) && el[2].kind == ElementKind::Star)
    return CompiledPattern::Shortcut::AnyNameWithDot;
  return CompiledPattern::Shortcut::None;
}

// The OR of kAnyBytes over the first n bytes at p (n at most 12), one
// table look-up a byte with no loop to keep.
inline unsigned AnyBytesOf(const char* p, std::size_t n) {
  const auto any = [p](std::size_t i) -> unsigned { return kAnyBytes[Byte(p[i])]; };
  unsigned seen = 0;
  switch (n) {
    default: seen |= any(11); [[fallthrough]];
    case 11: seen |= any(10); [[fallthrough]];
    case 10: seen |= any(9); [[fallthrough]];
    case 9: seen |= any(8); [[fallthrough]];
    case 8: seen |= any(7); [[fallthrough]];
    case 7: seen |= any(6); [[fallthrough]];
    case 6: seen |= any(5); [[fallthrough]];
    case 5: seen |= any(4); [[fallthrough]];
    case 4: seen |= any(3); [[fallthrough]];
    case 3: seen |= any(2); [[fallthrough]];
    case 2: seen |= any(1); [[fallthrough]];
    case 1: seen |= any(0); [[fallthrough]];
    case 0: break;
  }
  return seen;
}

// Every name handed on carries a dot: "README" becomes "README.". Then
// matched against the pattern; a shortcut pattern is decided from the one
// look at the bytes that also finds the dot.
inline bool DotAndMatch(const CompiledPattern& pattern, ShortString<12>& name) {
  if (pattern.shortcut == CompiledPattern::Shortcut::None) {
    if (name.view().find('.') == std::string_view::npos) name += '.';
    return MatchName(pattern, name.view());
  }
  const unsigned seen = AnyBytesOf(name.data(), name.size());
  bool dot = (seen & kDotByte) != 0;
  if (!dot) {
    dot = name.size() < name.capacity();  // a full name takes no dot
    name += '.';  // a byte a star stands for
  }
  return (seen & kNotAny) == 0 && (dot || pattern.shortcut == CompiledPattern::Shortcut::AnyName);
}

// Whether a name some further pattern takes.
bool OtherMatch(const Lister& lister, const ShortString<12>& name) {
  for (const CompiledPattern& other : lister.otherPatterns)
    if (MatchName(other, name.view())) return true;
  return false;
}

// Whether the search's entry is one to hand on (its name given a dot).
inline bool Matches(const Lister& lister, FindData& fd) {
  return DotAndMatch(lister.pattern, fd.name) || (!lister.otherPatterns.empty() && OtherMatch(lister, fd.name));
}

}  // namespace

void CompilePattern(CompiledPattern& pattern, std::string_view text) {
  for (auto& el : pattern.elements) {
    el.kind = ElementKind::End;
    el.set.reset();
  }
  pattern.count = 0;
  pattern.shortcut = CompiledPattern::Shortcut::None;
  if (text.size() > kMaxPattern) text = text.substr(0, kMaxPattern);

  std::size_t i = 0;
  while (i < text.size() && pattern.count < static_cast<int>(kMaxPattern)) {
    const char c = Upper(text[i]);
    PatternElement& el = pattern.elements[pattern.count];
    if (c == '*') {
      el.kind = ElementKind::Star;
      el.set = AnySet();
      ++i;
    } else if (c == '?') {
      el.kind = ElementKind::Single;
      el.set = AnySet();
      ++i;
    } else if (c == '[') {
      el.kind = ElementKind::Set;
      ++i;
      ReadBracket(text, i, el.set);
    } else if (AnySet().test(Byte(c))) {
      el.kind = ElementKind::Single;
      el.set.reset();
      el.set.set(Byte(c));
      ++i;
    } else {
      break;  // a character that cannot stand in a pattern ends it
    }
    ++pattern.count;
  }
  pattern.shortcut = ShortcutOf(pattern);
}

bool MatchName(const CompiledPattern& pattern, std::string_view name) {
  const std::size_t len = name.size() < kMaxName ? name.size() : kMaxName;
  if (pattern.shortcut != CompiledPattern::Shortcut::None) {
    // Case does not matter here: a letter is a pattern character either way.
    const unsigned seen = AnyBytesOf(name.data(), len);
    if (seen & kNotAny) return false;
    return pattern.shortcut == CompiledPattern::Shortcut::AnyName || (seen & kDotByte) != 0;
  }
  std::array<unsigned char, kMaxName> upper{};
  for (std::size_t k = 0; k < len; ++k) upper[k] = Byte(Upper(name[k]));
  return MatchFrom(pattern, 0, upper.data(), len, 0);
}

namespace {

// The pattern of a path's name part.
void CompilePathPattern(CompiledPattern& pattern, std::string_view path) {
  const std::string_view rest = dospath::NamePart(path);

  // Name part up to the first dot (8 characters), extension part from the
  // dot (4 characters, the dot included, as a DOS extension has three). An
  // extension with a bracket expression keeps what fits in the 12
  // characters of a pattern, so that *.[CH]* finds .C and .H files alike.
  const std::size_t dot = rest.find('.');
  ShortString<8> namePart(rest.substr(0, dot));
  std::string_view extPart;
  if (dot != std::string_view::npos) {
    extPart = rest.substr(dot);
    if (extPart.find('[') == std::string_view::npos && extPart.size() > 4) extPart = extPart.substr(0, 4);
  }
  ShortString<12> text(namePart);
  text += extPart;
  CompilePattern(pattern, text.view());
}

}  // namespace

int FindFirstMatching(Lister& lister, std::string_view path, std::uint8_t mask, FindData& fd) {
  const DosPath one(path);
  return FindFirstMatching(lister, std::span<const DosPath>(&one, 1), mask, fd);
}

int FindFirstMatching(Lister& lister, std::span<const DosPath> paths, std::uint8_t mask, FindData& fd) {
  if (paths.empty()) return doserr::NoMoreFiles;
  DosFolder dir(dospath::DirectoryPart(paths[0].view()));
  CompilePathPattern(lister.pattern, paths[0].view());
  lister.otherPatterns.resize(paths.size() - 1);
  for (std::size_t i = 1; i < paths.size(); ++i) CompilePathPattern(lister.otherPatterns[i - 1], paths[i].view());

  DosPath search(dir);
  search += "*.*";
  int result = lister.dos.FindFirst(search.view(), mask, fd);
  while (result == 0 && !Matches(lister, fd)) result = lister.dos.FindNext(fd);
  return result;
}

int FindNextMatching(Lister& lister, FindData& fd) {
  int result;
  do {
    result = lister.dos.FindNext(fd);
  } while (result == 0 && !Matches(lister, fd));
  return result;
}
