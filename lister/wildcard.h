// Extended wildcards: plain DOS patterns plus bracket sets, ranges and
// negation, matched against every entry of a folder.
#pragma once

#include <span>
#include <string_view>

#include "lister/context.h"

/// The longest folder part of a path that a search reaches.
inline constexpr std::size_t kSearchFolderWidth = kFolderPathMax + 1;

/// The search result: 0 when `fd` holds a matching entry.
int FindFirstMatching(Lister& lister, std::string_view path, std::uint8_t mask, FindData& fd);
/// The same for several paths of one folder (the folder of the first): an
/// entry matches when it matches any of their name parts.
int FindFirstMatching(Lister& lister, std::span<const DosPath> paths, std::uint8_t mask, FindData& fd);
int FindNextMatching(Lister& lister, FindData& fd);

/// Compiles a pattern text of at most 12 characters into `pattern`.
void CompilePattern(CompiledPattern& pattern, std::string_view text);
/// True when the name (cut to 12 characters) matches. Allocates nothing.
bool MatchName(const CompiledPattern& pattern, std::string_view name);
