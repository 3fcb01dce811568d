// Host path text on a POSIX system: joining, cutting and normalising paths
// with '/' separators.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace posixpath {

std::string Join(const std::string& dir, std::string_view name);
/// The folder that holds a path ("/" for the root's entries, "." without '/').
std::string ParentOf(const std::string& hostPath);
/// The last name of a path.
std::string BaseOf(const std::string& hostPath);
/// Absolute (relative paths taken from `base`), without "//", "/./", ".."
/// or a final '/' (except the root itself).
std::string Normal(std::string_view path, const std::string& base);
/// The path with links resolved, or the path itself when that fails.
std::string Canonical(const std::string& path);
/// Components of `path` below `root` when `root` holds it (both canonical).
bool Below(const std::string& root, const std::string& path, std::vector<std::string>& rest);

}  // namespace posixpath
