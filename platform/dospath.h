// Path and name helpers shared by the DOS implementations: expansion of a
// path to its full upper-case form, splitting, 8.3 name checks and the
// volume-label name form. The FCB pattern helpers and PackDosTime are
// declared in dos.h.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace dospath {

/// Upper case of a-z only; every other byte is kept (a path may still be
/// UTF-8 text as typed, whose bytes beyond ASCII are no letters of their
/// own; Cp437Upper is the upper case of code page text).
inline char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
std::string Upper(std::string_view s);

/// Equal when the texts differ only in the case of a-z.
bool EqualNoCase(std::string_view a, std::string_view b);
/// Byte order of the two texts taken in upper case (as Upper gives it), a
/// text that begins the other first: <0, 0 or >0.
int CompareNoCase(std::string_view a, std::string_view b);

/// The drive letter (upper case) a path names, or `currentDrive` when it has
/// no "X:" in front.
char DriveOf(std::string_view path, char currentDrive);

/// Full upper-case DOS path: "X:" then the directory from the root with '\'
/// separators, "." and ".." resolved ('/' is taken as '\'). A relative path
/// starts from `currentDir(letter)`, the drive's current directory from its
/// root ("\" or "\SUB\DEEP", with or without a final '\'). A trailing
/// separator of the input is kept; an empty path gives the current directory.
/// `resolve`, when given, names each component of the input that is taken in:
/// it gets the drive, the DOS names of the folders above and the component
/// as typed, and returns the DOS name to use (without it: upper case).
using ComponentResolver =
    std::function<std::string(char drive, const std::vector<std::string>& parents, std::string_view component)>;
std::string Expand(std::string_view path, char currentDrive,
                   const std::function<std::string(char)>& currentDir,
                   const ComponentResolver& resolve = nullptr);

/// Splits a path at its last '\' or ':': the directory part keeps that
/// character, the name part is the rest.
void Split(std::string_view path, std::string& dir, std::string& name);
/// The directory part of that split ("" when the path has neither).
std::string_view DirectoryPart(std::string_view path);
/// The name part of that split: the whole path when it has neither.
std::string_view NamePart(std::string_view path);

/// True for a valid upper-case 8.3 name: 1-8 characters, optionally a '.' and
/// 1-3 characters, each of A-Z 0-9 ! # $ % & ' ( ) - @ ^ _ ` { } ~ or a code
/// page 437 byte from 80h to FFh.
bool IsValid83(std::string_view name);
/// True for a character allowed in an 8.3 name (upper case).
bool IsValid83Char(char c);

/// The name a label search returns for a volume label: labels over 8
/// characters come back as the first 8, '.', the rest.
std::string LabelName(std::string_view label);

/// True when the text holds '*' or '?'.
bool HasWildcard(std::string_view s);

}  // namespace dospath
