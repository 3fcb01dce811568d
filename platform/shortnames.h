// The DOS names of one host folder's entries. Names that are valid 8.3 names
// once upper-cased are seen as such; every other name, and every name that an
// entry earlier in byte order already holds (compared without case), gets a
// short alias made of a basis name and a numeric tail "~n".
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace shortnames {

/// The basis name of a host name: upper case; characters not allowed in a
/// DOS name (dots and blanks aside) become '_'; blanks and leading dots
/// removed; the primary part up to the first remaining dot (at most 8
/// characters) and the extension after the last dot (at most 3).
void BasisName(std::string_view hostName, std::string& primary, std::string& extension);

/// DOS names for the host names of one folder, index-parallel to the input.
/// The input must be in byte order of the host names (std::sort order) and
/// hold no duplicates; valid names are claimed first, then aliases are made
/// in that order with the lowest free tail. Deterministic.
std::vector<std::string> Assign(const std::vector<std::string>& sortedHostNames);

}  // namespace shortnames
