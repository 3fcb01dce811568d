/*
 * Maps DOS paths to host paths by walking a drive's folders one name at a time through the folder
 * cache, and maps host paths back to DOS paths the same way. Expand resolves each component and
 * keeps the entry found for the last one in resolved_. Locate calls Expand and takes that entry
 * over, so the last name needs no second walk. PlaceCurrent and DosPathOf find the drive holding a
 * canonical host path, then look up each folder's DOS name by its host name.
 */
#include "platform/posix_walk.h"

#include "platform/cp437.h"
#include "platform/dos.h"
#include "platform/dospath.h"
#include "platform/posix_paths.h"

std::vector<std::string> DosParts(std::string_view full) {
  std::vector<std::string> parts;
  // full starts with "X:\"; "C:\A\B\" gives A and B, with empty parts skipped.
  std::size_t i = 3;  // after "X:\"
  while (i < full.size()) {
    std::size_t j = full.find('\\', i);
    if (j == std::string_view::npos) j = full.size();
    if (j > i) parts.emplace_back(full.substr(i, j - i));
    i = j + 1;
  }
  return parts;
}

void PosixPathWalk::PlaceCurrent(const std::string& hostCwd) {
  std::vector<std::string> rest;
  const PosixDrive* held = drives_.Holding(posixpath::Canonical(hostCwd), rest);
  if (!held) {
    // A directory outside every drive makes the first drive current and leaves that drive's
    // directory as it was.
    current_ = drives_.All().front().letter;
    return;
  }
  current_ = held->letter;
  std::string dir = "\\";
  std::string host = held->root;
  for (std::size_t i = 0; i < rest.size(); ++i) {
    PosixFolder* f = nullptr;
    NameEntry* e = folders_.Table(host, f) == 0 ? f->FindHost(rest[i]) : nullptr;
    if (!e) {
      // A folder removed meanwhile, or one that cannot be read: the current
      // directory keeps its names, so that a search there fails as it
      // should rather than finding another folder such as the root.
      for (; i < rest.size(); ++i) {
        dir += dospath::Upper(rest[i]);
        dir += '\\';
      }
      break;
    }
    dir += e->dos.view();
    dir += '\\';
    // The next step reads the folder under the entry's host name.
    host = posixpath::Join(host, f->Host(*e));
  }
  drives_.Find(held->letter)->currentDir = dir;
}

int PosixPathWalk::Walk(const PosixDrive& d, const std::vector<std::string>& parts, std::size_t count,
                        std::string& host) {
  host = d.root;
  for (std::size_t i = 0; i < count; ++i) {
    PosixFolder* f = nullptr;
    if (int err = folders_.Table(host, f)) return err;
    NameEntry* e = f->Find(parts[i]);
    // A name that is missing or not a folder fails the walk.
    if (!e || !(e->attr & attr::Directory)) return doserr::PathNotFound;
    host = posixpath::Join(host, f->Host(*e));
  }
  return 0;
}

int PosixPathWalk::CheckDrive(char letter, const PosixDrive*& drive) {
  drive = drives_.Find(dospath::Upper(letter));
  // A drive whose root is already cached needs no new check.
  if (drive != nullptr && folders_.Cached(drive->root) != nullptr) return 0;
  return drives_.Check(letter, drive);
}

std::string PosixPathWalk::Expand(std::string_view path, bool typed) {
  resolved_.entry = nullptr;
  return dospath::Expand(
      path, current_,
      [this](char letter) -> std::string {
        const PosixDrive* d = nullptr;
        // A drive that fails the check expands from its root.
        if (CheckDrive(letter, d)) return "\\";
        return d->currentDir;
      },
      [this, typed](char letter, const std::vector<std::string>& parents, std::string_view comp) -> std::string {
        // Cleared for each component, so one that is not found leaves no entry from an earlier
        // one.
        resolved_.entry = nullptr;
        std::string up = typed ? Utf8ToCp437(comp, true) : dospath::Upper(comp);
        if (dospath::HasWildcard(comp)) return up;
        const PosixDrive* d = nullptr;
        std::string host;
        // With no parent folder to look in, the name stays upper-cased for Locate to fail on.
        if (CheckDrive(letter, d) || Walk(*d, parents, parents.size(), host)) return up;
        PosixFolder* f = nullptr;
        NameEntry* e = folders_.Table(host, f) == 0 ? f->Find(comp) : nullptr;
        if (!e) return up;
        resolved_.parents = parents.size();
        resolved_.parentHost = std::move(host);
        resolved_.folder = f;
        resolved_.entry = e;
        // The expanded path carries the name as the folder lists it.
        return std::string(e->dos.view());
      });
}

int PosixPathWalk::Locate(std::string_view path, Target& t) {
  std::string full = Expand(path);
  if (int err = CheckDrive(full[0], t.drive)) return err;
  std::vector<std::string> parts = DosParts(full);
  // No names after the drive means the root itself, with no entry.
  if (parts.empty()) {
    t.root = true;
    t.hostPath = t.drive->root;
    return 0;
  }
  // The last name as Expand just found it: the names after it (if any)
  // were "." or "..", and it is still the last part only when its parents
  // are all the other parts.
  if (resolved_.entry != nullptr && resolved_.parents + 1 == parts.size()) {
    t.parentHost = std::move(resolved_.parentHost);
    t.lastName = parts.back();
    t.entry = resolved_.entry;
    t.folder = resolved_.folder;
    t.hostPath = posixpath::Join(t.parentHost, t.folder->Host(*t.entry));
    resolved_.entry = nullptr;
    return 0;
  }
  if (int err = Walk(*t.drive, parts, parts.size() - 1, t.parentHost)) return err;
  PosixFolder* f = nullptr;
  if (int err = folders_.Table(t.parentHost, f)) return err;
  t.lastName = parts.back();
  t.entry = f->Find(t.lastName);
  if (!t.entry) return doserr::FileNotFound;
  t.hostPath = posixpath::Join(t.parentHost, f->Host(*t.entry));
  t.folder = f;
  return 0;
}

std::string PosixPathWalk::DosPathOf(const std::string& hostPath) {
  std::vector<std::string> rest;
  const PosixDrive* held = drives_.Holding(posixpath::Canonical(hostPath), rest);
  // Empty when no drive holds the path or a folder on the way lacks a name.
  if (!held) return {};
  std::string out = std::string(1, held->letter) + ":\\";
  std::string host = held->root;
  for (std::size_t i = 0; i < rest.size(); ++i) {
    PosixFolder* f = nullptr;
    NameEntry* e = folders_.Table(host, f) == 0 ? f->FindHost(rest[i]) : nullptr;
    if (!e) return {};
    // out already ends in "X:\", so a separator goes only between names.
    if (i) out += '\\';
    out += e->dos.view();
    host = posixpath::Join(host, f->Host(*e));
  }
  return out;
}
