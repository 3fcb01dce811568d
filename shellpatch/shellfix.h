// shellfix: renames the command interpreter's internal DIR command to DOR
// by changing one byte of its file (or back with /U), and renames the
// lister to DIR so that it stands in for the internal command.
#pragma once

#include <array>
#include <string_view>

#include "common/toolkit.h"
#include "platform/platform.h"

/// A 4-byte search pattern: the internal command's name as a short string.
using CommandPattern = std::array<char, 4>;
inline constexpr CommandPattern kDirPattern = {'\x03', 'D', 'I', 'R'};
inline constexpr CommandPattern kDorPattern = {'\x03', 'D', 'O', 'R'};

/// Runs shellfix on the platform and returns its exit code.
int RunShellfix(Platform platform);

/// True when `find` occurs in the file and, when a replacement is given,
/// its first occurrence was replaced. Ends the program through FatalError
/// when the file is a folder, missing, or cannot be made writable or opened.
/// The file's attributes are given back in every case.
bool PatchCommandFile(ToolContext& t, std::string_view file, const CommandPattern& find,
                      const CommandPattern* replace);

/// Renames the lister to DIR with its own extension in its own folder and
/// returns the new path; empty when the rename failed. Never replaces an
/// existing file.
Text RenameLister(ToolContext& t, std::string_view path);
