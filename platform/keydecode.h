// Turning the bytes a terminal sends for the keys into DOS key codes: a
// character, or an extended key given as its scan code (the console hands
// it out as 0 followed by that code).
//
// The decoder knows the common xterm, VT and Linux console forms on its own
// (both cursor-key modes, the tilde forms, modifier parameters, ESC [ [ A..E)
// and takes the terminal's own sequences, from its terminfo entry, on top.
// It is a pure function of the bytes: the caller says whether more bytes may
// still come, which decides between an Esc key and the start of a sequence.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct DecodedKey {
  std::uint8_t code = 0;  // character, or scan code when extended
  bool extended = false;
  bool operator==(const DecodedKey&) const = default;
};

// Scan codes of the extended keys.
namespace scan {
inline constexpr std::uint8_t ShiftTab = 15;
inline constexpr std::uint8_t F1 = 59;   // F1..F10: 59..68
inline constexpr std::uint8_t Home = 71;
inline constexpr std::uint8_t Up = 72;
inline constexpr std::uint8_t PgUp = 73;
inline constexpr std::uint8_t Left = 75;
inline constexpr std::uint8_t Right = 77;
inline constexpr std::uint8_t End = 79;
inline constexpr std::uint8_t Down = 80;
inline constexpr std::uint8_t PgDn = 81;
inline constexpr std::uint8_t Ins = 82;
inline constexpr std::uint8_t Del = 83;
inline constexpr std::uint8_t ShiftF1 = 84;  // ..93
inline constexpr std::uint8_t CtrlF1 = 94;   // ..103
inline constexpr std::uint8_t AltF1 = 104;   // ..113
inline constexpr std::uint8_t CtrlLeft = 115;
inline constexpr std::uint8_t CtrlRight = 116;
inline constexpr std::uint8_t CtrlEnd = 117;
inline constexpr std::uint8_t CtrlPgDn = 118;
inline constexpr std::uint8_t CtrlHome = 119;
inline constexpr std::uint8_t CtrlPgUp = 132;
inline constexpr std::uint8_t F11 = 133;
inline constexpr std::uint8_t F12 = 134;
}  // namespace scan

// The keys with extended codes other than the function keys, and the
// modifier bits, for consoles that report keys by name.
enum class KeyName { Up, Down, Right, Left, Home, End, PgUp, PgDn, Ins, Del };
namespace keymod {
inline constexpr int Shift = 1, Alt = 2, Ctrl = 4;
}  // namespace keymod
/// The extended code of a named key with modifiers (Ctrl before Alt; Shift
/// adds nothing).
DecodedKey NamedKeyCode(KeyName key, int mods);
/// The extended code of function key n (1-12) with modifiers.
DecodedKey FunctionKeyCode(int n, int mods);

class KeyDecoder {
 public:
  /// The time to wait for the rest of a sequence before a lone Esc is taken
  /// as the Esc key.
  static constexpr int kEscapeWaitMs = 50;

  /// Adds a sequence of the terminal in use (its terminfo key strings). It
  /// is matched before the built-in forms; the longest match wins. Only
  /// sequences of two or more bytes that start with Esc are taken.
  void AddSequence(std::string_view bytes, DecodedKey key);

  /// Decodes the keys at the front of `input` into `out` and returns the
  /// number of bytes used. When the input ends inside what may still become
  /// a sequence (a lone Esc, an unfinished escape sequence or UTF-8
  /// character), decoding stops before it unless `final` says no more
  /// bytes will come soon; then a lone Esc is the Esc key and the bytes of
  /// an unfinished sequence are keys of their own. Complete escape
  /// sequences the decoder does not know (mouse reports, focus events, keys
  /// DOS has no code for) are dropped whole, so they never turn into an Esc
  /// key. Byte 127 is the Backspace key (8); a UTF-8 character that code
  /// page 437 holds gives that byte; any other byte is a key of its own.
  std::size_t Decode(std::string_view input, bool final, std::vector<DecodedKey>& out) const;

 private:
  struct Entry {
    std::string bytes;
    DecodedKey key;
  };
  std::vector<Entry> table_;
};
