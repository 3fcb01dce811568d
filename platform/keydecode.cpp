/*
 * Turns terminal key bytes into DOS key codes. Decode walks the input. At each Esc it first tries
 * the longest match among the sequences added with AddSequence, then MatchBuiltIn, which parses a
 * CSI or SS3 sequence into numeric parameters and a final byte and hands them to MapSequence.
 * MapSequence turns the xterm modifier parameter (its value minus one: Shift 1, Alt 2, Ctrl 4) and
 * the key into a scan code through NamedKey, CodesOf and FunctionKey. Outside escapes, Decode maps
 * byte 127 to 8 and folds each complete UTF-8 character into one code page byte. Decode returns
 * the count of bytes used, so the caller keeps the rest for the next call.
 */
#include "platform/keydecode.h"

#include <array>
#include <optional>

#include "platform/cp437.h"

namespace {

constexpr std::uint8_t kEsc = 0x1B;
// A sequence longer than this is not one a key sends: its Esc is a key.
constexpr std::size_t kMaxSequence = 32;

// The keys that have extended codes, before modifiers.
enum class Named { Up, Down, Right, Left, Home, End, PgUp, PgDn, Ins, Del, ShiftTab, F };

// Scan codes by modifier: none (or Shift), Ctrl, Alt.
struct Codes {
  std::uint8_t plain, ctrl, alt;
};
// The default arm serves both ShiftTab and Named::F. Function keys never come through here,
// because FunctionKey computes their codes. ShiftTab gives the same code under every modifier.
constexpr Codes CodesOf(Named k) {
  switch (k) {
    case Named::Up: return {scan::Up, 141, 152};
    case Named::Down: return {scan::Down, 145, 160};
    case Named::Right: return {scan::Right, scan::CtrlRight, 157};
    case Named::Left: return {scan::Left, scan::CtrlLeft, 155};
    case Named::Home: return {scan::Home, scan::CtrlHome, 151};
    case Named::End: return {scan::End, scan::CtrlEnd, 159};
    case Named::PgUp: return {scan::PgUp, scan::CtrlPgUp, 153};
    case Named::PgDn: return {scan::PgDn, scan::CtrlPgDn, 161};
    case Named::Ins: return {scan::Ins, 146, 162};
    case Named::Del: return {scan::Del, 147, 163};
    default: return {scan::ShiftTab, scan::ShiftTab, scan::ShiftTab};
  }
}

// These are the xterm modifier parameter minus one: parameter 2 is Shift, 3 Alt, 5 Ctrl, 6
// Ctrl+Shift. They equal keymod in the header, because NamedKeyCode and FunctionKeyCode pass
// caller bits straight through.
constexpr int kShift = 1, kAlt = 2, kCtrl = 4;

DecodedKey Extended(std::uint8_t code) { return DecodedKey{code, true}; }

// Function key n (1-12) with modifiers.
DecodedKey FunctionKey(int n, int mods) {
  // F11 and F12 need their own bases because each F1 base only covers ten keys. Ctrl beats Alt
  // beats Shift. Example: Ctrl+F12 gives 137 + 12 - 11 = 138, and plain F11 gives scan::F11, 133.
  if (n >= 11) {
    int base = (mods & kCtrl) ? 137 : (mods & kAlt) ? 139 : (mods & kShift) ? 135 : scan::F11;
    return Extended(static_cast<std::uint8_t>(base + n - 11));
  }
  // Example: Shift+F3 gives ShiftF1 (84) + 3 - 1 = 86. The value of n is not range-checked here.
  int base = (mods & kCtrl) ? scan::CtrlF1 : (mods & kAlt) ? scan::AltF1
             : (mods & kShift) ? scan::ShiftF1 : scan::F1;
  return Extended(static_cast<std::uint8_t>(base + n - 1));
}

DecodedKey NamedKey(Named k, int mods) {
  Codes c = CodesOf(k);
  // Ctrl is tested before Alt. Shift alone falls to the plain code, so Shift+Up is plain Up.
  if (mods & kCtrl) return Extended(c.ctrl);
  if (mods & kAlt) return Extended(c.alt);
  return Extended(c.plain);
}

// The key of a finished CSI (ESC [) or SS3 (ESC O) sequence; nullopt for
// one that no DOS key matches.
std::optional<DecodedKey> MapSequence(bool ss3, const std::vector<int>& params, char final) {
  // A missing first parameter counts as 1, so ESC [ A acts like ESC [ 1 A. The modifier is the
  // second parameter. In an SS3 form with one parameter, that parameter is the modifier: ESC O 5 A
  // is Ctrl+Up. Example: ESC [ 1 ; 5 C gives params {1, 5} and mods 4, so the result is CtrlRight,
  // 116.
  int first = params.empty() ? 1 : params[0];
  int modParam = params.size() >= 2 ? params[1] : (ss3 && params.size() == 1 ? params[0] : 1);
  // A parameter of 0 is taken as no modifier, like 1.
  int mods = modParam >= 1 ? modParam - 1 : 0;
  switch (final) {
    case 'A': return NamedKey(Named::Up, mods);
    case 'B': return NamedKey(Named::Down, mods);
    case 'C': return NamedKey(Named::Right, mods);
    case 'D': return NamedKey(Named::Left, mods);
    case 'H': return NamedKey(Named::Home, mods);
    case 'F': return NamedKey(Named::End, mods);
    // P to S are F1 to F4 in both the ESC [ and the ESC O forms. For example, 'R' gives 'R' - 'P'
    // + 1 = 3.
    case 'P': case 'Q': case 'R': case 'S': return FunctionKey(final - 'P' + 1, mods);
    // ESC O Z breaks out of the switch and then finds no keypad key, so it yields nullopt.
    case 'Z': if (!ss3) return Extended(scan::ShiftTab); break;
    // rxvt: Shift with the arrows after ESC [, Ctrl after ESC O.
    case 'a': return NamedKey(Named::Up, ss3 ? kCtrl : kShift);
    case 'b': return NamedKey(Named::Down, ss3 ? kCtrl : kShift);
    case 'c': return NamedKey(Named::Right, ss3 ? kCtrl : kShift);
    case 'd': return NamedKey(Named::Left, ss3 ? kCtrl : kShift);
    default: break;
  }
  if (ss3) {
    // The keypad in application mode.
    if (final == 'M') return DecodedKey{13, false};
    // Application-mode keypad '=' sends ESC O X.
    if (final == 'X') return DecodedKey{'=', false};
    // The 16 finals 'j' to 'y' index the 16 characters of kKeypad in order. For example, 'q' - 'j'
    // = 7 gives '1', and 'y' gives '9'.
    if (final >= 'j' && final <= 'y') {
      static constexpr std::string_view kKeypad = "*+,-./0123456789";
      return DecodedKey{static_cast<std::uint8_t>(kKeypad[static_cast<std::size_t>(final - 'j')]), false};
    }
    // Any other SS3 final has no DOS key, so the caller drops the whole sequence.
    return std::nullopt;
  }
  // Tilde forms; rxvt ends them in '^' for Ctrl, '$' for Shift, '@' for both.
  if (final == '~' || final == '^' || final == '$' || final == '@') {
    // The rxvt suffix bits are ORed onto any modifier the parameters already gave.
    if (final == '^') mods |= kCtrl;
    if (final == '$') mods |= kShift;
    if (final == '@') mods |= kCtrl | kShift;
    // The first parameter is the key number. Both 1 and 7 give Home, and both 4 and 8 give End.
    // Function key numbers skip 16 and 22: 11 to 15 are F1 to F5, 17 to 21 are F6 to F10, and 23
    // and 24 are F11 and F12. Example: ESC [ 2 0 ; 2 ~ gives FunctionKey(9, Shift), which is
    // ShiftF1 + 8 = 92.
    switch (first) {
      case 1: case 7: return NamedKey(Named::Home, mods);
      case 2: return NamedKey(Named::Ins, mods);
      case 3: return NamedKey(Named::Del, mods);
      case 4: case 8: return NamedKey(Named::End, mods);
      case 5: return NamedKey(Named::PgUp, mods);
      case 6: return NamedKey(Named::PgDn, mods);
      case 11: case 12: case 13: case 14: case 15: return FunctionKey(first - 10, mods);
      case 17: case 18: case 19: case 20: case 21: return FunctionKey(first - 11, mods);
      case 23: case 24: return FunctionKey(first - 12, mods);
      default: return std::nullopt;
    }
  }
  // Every other CSI final yields nullopt, so MatchBuiltIn reports Drop and the sequence is
  // swallowed whole.
  return std::nullopt;
}

// Key consumes `length` bytes and emits `key`. Drop consumes `length` bytes and emits nothing.
// NeedMore stops decoding before the Esc. LoneEsc emits Esc and consumes only that one byte.
enum class Step { Key, Drop, NeedMore, LoneEsc };
struct Match {
  Step step;
  std::size_t length = 0;
  DecodedKey key{};
};

// The built-in forms, for input that starts with Esc.
Match MatchBuiltIn(std::string_view s, bool final) {
  // When `final` is set, a sequence cut short becomes LoneEsc, so Esc is a key and the bytes after
  // it are decoded on their own.
  const Match needMore{final ? Step::LoneEsc : Step::NeedMore};
  if (s.size() < 2) return needMore;
  char intro = s[1];
  // Esc followed by any other byte is a lone Esc; that byte is then decoded as its own key.
  if (intro != '[' && intro != 'O') return {Step::LoneEsc};
  if (s.size() < 3) return needMore;
  if (intro == '[' && s[2] == '[') {  // Linux console: ESC [ [ A..E are F1..F5
    if (s.size() < 4) return needMore;
    char c = s[3];
    if (c >= 'A' && c <= 'E') return {Step::Key, 4, FunctionKey(c - 'A' + 1, 0)};
    // Any other final byte after ESC [ [ is dropped together with the four bytes.
    if (c >= 0x40 && c <= 0x7E) return {Step::Drop, 4};
    return {Step::LoneEsc};
  }
  std::vector<int> params;
  // A value of -1 means the current parameter has no digit yet. An empty parameter, as in ";;",
  // therefore becomes 1.
  int value = -1;
  std::size_t j = 2;
  for (; j < s.size() && j < kMaxSequence; ++j) {
    auto c = static_cast<unsigned char>(s[j]);
    if (c >= '0' && c <= '9') {
      value = (value < 0 ? 0 : value) * 10 + (c - '0');
      // The clamp keeps a long digit run from overflowing int.
      if (value > 9999) value = 9999;
    } else if (c == ';' || c == ':') {
      params.push_back(value < 0 ? 1 : value);
      value = -1;
    } else if (c >= 0x30 && c <= 0x3F) {
      // private markers ('<', '=', '>', '?'): kept out of the numbers
    } else {
      break;
    }
  }
  // The last parameter counts only if it had digits, so ESC [ 5 ; A gives {5}.
  if (value >= 0) params.push_back(value);
  while (j < s.size() && j < kMaxSequence && static_cast<unsigned char>(s[j]) >= 0x20 &&
         static_cast<unsigned char>(s[j]) <= 0x2F)
    ++j;  // intermediate bytes
  // The scan reached kMaxSequence without a final byte, so the Esc is taken as a key.
  if (j >= kMaxSequence) return {Step::LoneEsc};
  // The input ended before the final byte, so the caller must wait unless `final`.
  if (j >= s.size()) return needMore;
  auto last = static_cast<unsigned char>(s[j]);
  // A byte outside the final range, such as a control character, means this was no sequence.
  if (last < 0x40 || last > 0x7E) return {Step::LoneEsc};
  std::optional<DecodedKey> key = MapSequence(intro == 'O', params, static_cast<char>(last));
  // The sequence is well formed but unknown, so all j + 1 bytes are consumed silently.
  if (!key) return {Step::Drop, j + 1};
  return {Step::Key, j + 1, *key};
}

}  // namespace

// This relies on KeyName and Named listing their ten shared keys in the same order; Named only
// adds ShiftTab and F after them.
DecodedKey NamedKeyCode(KeyName key, int mods) {
  return NamedKey(static_cast<Named>(static_cast<int>(key)), mods);
}

DecodedKey FunctionKeyCode(int n, int mods) { return FunctionKey(n, mods); }

// Too-short or non-Esc strings are ignored without a sign. A string already in the table gets its
// key replaced instead of a second entry.
void KeyDecoder::AddSequence(std::string_view bytes, DecodedKey key) {
  if (bytes.size() < 2 || static_cast<std::uint8_t>(bytes[0]) != kEsc) return;
  for (Entry& e : table_) {
    if (e.bytes == bytes) {
      e.key = key;
      return;
    }
  }
  table_.push_back({std::string(bytes), key});
}

std::size_t KeyDecoder::Decode(std::string_view input, bool final,
                               std::vector<DecodedKey>& out) const {
  std::size_t i = 0;
  while (i < input.size()) {
    auto b = static_cast<std::uint8_t>(input[i]);
    std::string_view rest = input.substr(i);
    if (b == kEsc) {
      // The terminal's own sequences first, the longest that matches.
      const Entry* best = nullptr;
      bool partial = false;
      // Every entry is checked. An entry fully present at the front of `rest` competes for
      // longest. An entry longer than the remaining input whose start equals all of it marks
      // `partial`.
      for (const Entry& e : table_) {
        if (rest.substr(0, e.bytes.size()) == e.bytes) {
          if (!best || e.bytes.size() > best->bytes.size()) best = &e;
        } else if (e.bytes.size() > rest.size() && e.bytes.compare(0, rest.size(), rest) == 0) {
          partial = true;
        }
      }
      // A possible longer table match makes decoding wait even when a shorter entry already
      // matches, unless no more input is coming.
      if (partial && !final) return i;
      // Table sequences take priority over the built-in forms.
      if (best) {
        out.push_back(best->key);
        i += best->bytes.size();
        continue;
      }
      Match m = MatchBuiltIn(rest, final);
      switch (m.step) {
        case Step::NeedMore:
          return i;
        case Step::Key:
          out.push_back(m.key);
          i += m.length;
          continue;
        case Step::Drop:
          i += m.length;
          continue;
        case Step::LoneEsc:
          out.push_back({kEsc, false});
          ++i;
          continue;
      }
    }
    if (b == 127) {  // the Backspace key of most terminals
      out.push_back({8, false});
      ++i;
      continue;
    }
    // Only 0xC2 to 0xF4 can start a UTF-8 character. Other bytes above 0x7F fall through as keys
    // of their own.
    if (b >= 0xC2 && b <= 0xF4) {  // a UTF-8 character: its code page byte
      // The length is taken from the lead byte: 0xE0 to 0xEF give 3 bytes, and 0xF0 and up give 4.
      std::size_t need = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
      std::size_t have = 1;
      // Continuation bytes are counted up to `need`; the count stops at the first non-continuation
      // byte or at the end of the input.
      while (have < need && have < rest.size() &&
             (static_cast<std::uint8_t>(rest[have]) & 0xC0) == 0x80)
        ++have;
      if (have == need) {
        // Example: é is C3 A9. The mask leaves 0x03, then (0x03 << 6) | 0x29 = 0xE9.
        char32_t cp = b & (need == 2 ? 0x1F : need == 3 ? 0x0F : 0x07);
        for (std::size_t k = 1; k < need; ++k)
          cp = (cp << 6) | (static_cast<std::uint8_t>(rest[k]) & 0x3F);
        std::uint8_t c = Cp437HighByteOf(cp);
        if (c != 0) out.push_back({c, false});  // a character DOS cannot type is dropped
        // All `need` bytes are consumed even when the character is dropped.
        i += need;
        continue;
      }
      // A truncated character at the end of the input waits for more. A broken character, or one
      // at the end when `final` is set, falls through so its lead byte becomes a key.
      if (have == rest.size() && !final) return i;  // the rest may still come
    }
    // Any other byte, control characters included, is passed on as its own code.
    out.push_back({b, false});
    ++i;
  }
  return i;
}
