// Page stops.
#pragma once

#include <cstdint>

#include "lister/context.h"

/// Called after every listed entry (index i in the table).
void PageStep(Lister& lister, std::int32_t i);
/// Writes the prompt, waits for a key, ends the program on Esc.
void PressAnyKey(Lister& lister);
