// The listing renderer and its text routines.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "lister/context.h"

/// Writes the table's entries taken by the current pass, in lister.layout.
void RenderListing(Lister& lister);
/// The layout the settings ask for.
Layout MakeLayout(const Settings& settings);

/// Decimal text with a ',' every three digits from the end ("1,234,567").
std::string ThousandsText(std::int64_t value);
/// Exactly 8 lower-case hexadecimal digits.
std::string HexText(std::uint32_t value);
/// Capitals turned to small letters (A-Z, and the code page 437 capitals
/// É Ä Ö Ü Å Æ Ç Ñ), all else unchanged.
std::string LowerText(std::string_view text);
/// Entries per row: columns, except 3 for 4 with /T and 6 for 7 with /T.
int EntriesPerRow(const Settings& settings);
