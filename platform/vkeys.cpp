/*
 * Turns a key press into a DOS key. Named extended keys and F1 to F12 go through the key-code
 * tables with the modifier mask, and Shift-Tab becomes its scan code. Any other key gives its
 * typed character: ASCII as is, higher units through code page 437.
 */
#include "platform/vkeys.h"

#include "platform/cp437.h"

namespace {

// Virtual-key numbers of the keys with extended codes.
constexpr std::uint16_t kVkTab = 0x09, kVkPrior = 0x21, kVkNext = 0x22, kVkEnd = 0x23, kVkHome = 0x24,
                        kVkLeft = 0x25, kVkUp = 0x26, kVkRight = 0x27, kVkDown = 0x28, kVkInsert = 0x2D,
                        kVkDelete = 0x2E, kVkF1 = 0x70, kVkF12 = 0x7B;

std::optional<KeyName> NamedOf(std::uint16_t vk) {
  switch (vk) {
    case kVkUp: return KeyName::Up;
    case kVkDown: return KeyName::Down;
    case kVkRight: return KeyName::Right;
    case kVkLeft: return KeyName::Left;
    case kVkHome: return KeyName::Home;
    case kVkEnd: return KeyName::End;
    case kVkPrior: return KeyName::PgUp;
    case kVkNext: return KeyName::PgDn;
    case kVkInsert: return KeyName::Ins;
    case kVkDelete: return KeyName::Del;
    default: return std::nullopt;
  }
}

}  // namespace

std::optional<DecodedKey> DosKeyOf(const KeyPress& press) {
  const int mods = (press.shift ? keymod::Shift : 0) | (press.ctrl ? keymod::Ctrl : 0) | (press.alt ? keymod::Alt : 0);
  // Extended keys are checked before the character, so they give their codes even when a character
  // is reported.
  if (auto named = NamedOf(press.virtualKey)) return NamedKeyCode(*named, mods);
  // F3 is 0x72 - 0x70 + 1, which is 3.
  if (press.virtualKey >= kVkF1 && press.virtualKey <= kVkF12) return FunctionKeyCode(press.virtualKey - kVkF1 + 1, mods);
  // A plain Tab falls through to its character, 9.
  if (press.virtualKey == kVkTab && press.shift) return DecodedKey{scan::ShiftTab, true};
  const char16_t c = press.character;
  if (c == 0) return std::nullopt;
  if (c < 128) return DecodedKey{static_cast<std::uint8_t>(c), false};
  // A zero from Cp437HighByteOf means the code page lacks the unit, and no key results.
  if (std::uint8_t b = Cp437HighByteOf(c)) return DecodedKey{b, false};
  return std::nullopt;
}
