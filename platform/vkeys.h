// Keys as a console that reports key presses reports them (a virtual-key
// number, the character typed and the modifier state) turned into DOS key
// codes: the extended keys as the BIOS scan codes the programs expect, every
// other key as its character in code page 437.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/keydecode.h"

struct KeyPress {
  std::uint16_t virtualKey = 0;
  char16_t character = 0;  // UTF-16 unit typed; 0 for none
  bool shift = false, ctrl = false, alt = false;
};

/// The DOS key for a press; nullopt for a press that gives none (a
/// modifier alone, a character code page 437 does not hold).
std::optional<DecodedKey> DosKeyOf(const KeyPress& press);
