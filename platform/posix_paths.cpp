/*
 * Works on '/'-separated host path text alone, cutting, joining and splitting at '/'; only
 * Canonical asks the host, through realpath, and it falls back to the path unchanged when that
 * fails.
 */
#include "platform/posix_paths.h"

#include <limits.h>
#include <stdlib.h>

namespace posixpath {

std::string Join(const std::string& dir, std::string_view name) {
  std::string r = dir;
  // A '/' is added only when dir lacks one at its end: Join("/", "a") gives "/a", and Join("/x",
  // "a") gives "/x/a".
  if (r.empty() || r.back() != '/') r += '/';
  r += name;
  return r;
}

std::string ParentOf(const std::string& hostPath) {
  std::size_t cut = hostPath.find_last_of('/');
  if (cut == std::string::npos) return ".";
  // A cut at 0 is an entry of the root: "/a" gives "/" rather than empty text.
  if (cut == 0) return "/";
  return hostPath.substr(0, cut);
}

std::string BaseOf(const std::string& hostPath) {
  std::size_t cut = hostPath.find_last_of('/');
  return cut == std::string::npos ? hostPath : hostPath.substr(cut + 1);
}

std::string Normal(std::string_view path, const std::string& base) {
  std::string full = (!path.empty() && path[0] == '/') ? std::string(path) : Join(base, path);
  std::vector<std::string> parts;
  std::size_t i = 0;
  // Going on to i == size takes the component after the last '/'; "." and empty components drop,
  // and ".." pops one but never above the root: "/a/../../b" gives "/b".
  while (i <= full.size()) {
    std::size_t j = full.find('/', i);
    if (j == std::string::npos) j = full.size();
    std::string comp = full.substr(i, j - i);
    if (comp == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!comp.empty() && comp != ".") {
      parts.push_back(std::move(comp));
    }
    i = j + 1;
  }
  std::string r;
  for (const auto& p : parts) r += "/" + p;
  return r.empty() ? "/" : r;
}

std::string Canonical(const std::string& path) {
  char buf[PATH_MAX];
  if (realpath(path.c_str(), buf)) return buf;
  return path;
}

bool Below(const std::string& root, const std::string& path, std::vector<std::string>& rest) {
  rest.clear();
  std::string tail;
  if (root == "/") {
    tail = path.substr(1);
  } else if (path == root) {
    return true;
  } else if (path.size() > root.size() && path.compare(0, root.size(), root) == 0 && path[root.size()] == '/') {
    tail = path.substr(root.size() + 1);
  } else {
    return false;
  }
  std::size_t i = 0;
  while (i < tail.size()) {
    std::size_t j = tail.find('/', i);
    if (j == std::string::npos) j = tail.size();
    if (j > i) rest.push_back(tail.substr(i, j - i));
    i = j + 1;
  }
  return true;
}

}  // namespace posixpath
