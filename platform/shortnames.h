// The DOS names of one host folder's entries. Host names are UTF-8 and are
// read in code page 437 (Utf8ToCp437, upper case). Names that convert
// without loss into valid 8.3 names are seen as such ("café.txt" as
// CAFÉ.TXT); every other name, and every name that an entry earlier in byte
// order already holds (compared without case), gets a short alias made of a
// basis name and a numeric tail "~n".
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/shortstr.h"

namespace shortnames {

/// A DOS name: at most 8 characters, a dot and 3 more.
using DosName = ShortString<12>;

/// The basis name of a host name: in code page 437, upper case; characters
/// the code page lacks, and those not allowed in a DOS name (dots and blanks
/// aside), become '_'; blanks and leading dots
/// removed; the primary part up to the first remaining dot (at most 8
/// characters) and the extension after the last dot (at most 3).
void BasisName(std::string_view hostName, std::string& primary, std::string& extension);

/// Host name number i of a folder (0-based).
using HostNameAt = std::function<std::string_view(std::size_t)>;
/// Where the DOS name of entry i goes; Assign also reads back what it put
/// there.
using DosNameAt = std::function<DosName&(std::size_t)>;

/// DOS names for the `count` host names of one folder. The host names must
/// be in byte order (std::sort order) and hold no duplicates. A DOS name
/// already in place (one the host's file system keeps, upper case) is kept
/// when no entry before it holds it; then valid names are claimed, then
/// aliases are made in that order with the lowest free tail. Deterministic. Works in a few flat tables whatever the count:
/// no allocation per name.
void Assign(std::size_t count, const HostNameAt& hostName, const DosNameAt& dosName);

/// The same over a list of names, index-parallel to the input.
std::vector<std::string> Assign(const std::vector<std::string>& sortedHostNames);

}  // namespace shortnames
