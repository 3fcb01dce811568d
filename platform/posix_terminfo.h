// What the system's terminal description says about the terminal in use:
// its colours, alternate screen, cursor controls and the bytes its keys
// send. Kept apart because the description's header defines a macro for
// every capability name.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/keydecode.h"

struct TerminalCaps {
  bool known = false;     // a description was found for $TERM
  int colours = -1;       // number of colours; -1 when none or unknown
  std::string enterAlternate, leaveAlternate;  // empty: no alternate screen
  std::string hideCursor, showCursor;
  std::string cursorStyle;       // with one %d for the style number; empty: none
  std::string cursorStyleReset;  // back to the terminal's own style
  std::vector<std::pair<std::string, DecodedKey>> keys;
};

/// Reads the description of $TERM for the terminal on `fd`.
TerminalCaps LoadTerminalCaps(int fd);

/// What puts the cursor back to the terminal's own shape, given the style
/// capability `ss` and the description's reset `se`: `se` unless it merely
/// sets one fixed shape (many descriptions give "ESC [ 2 SP q", a steady
/// block, whatever the user's own shape); then, when styles can be set at
/// all, the style request 0, which asks for the terminal's default.
std::string CursorShapeReset(std::string_view ss, std::string_view se);
