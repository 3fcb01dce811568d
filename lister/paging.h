// Page stops.
#pragma once

#include <cstdint>

#include "lister/context.h"

/// Called after every listed entry (index i in the table).
void PageStep(Lister& lister, std::int32_t i);
/// How far ListingState.entryCounter moves for one row of the layout: the
/// cells of a grid row, or the one entry of a line.
inline int EntryUnitsPerRow(const Layout& layout) { return layout.Lines() || layout.perRow < 1 ? 1 : layout.perRow; }
/// Writes the prompt, waits for a key, ends the program on Esc.
void PressAnyKey(Lister& lister);
