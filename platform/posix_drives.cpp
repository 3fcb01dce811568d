/*
 * Turns the mapping text into the drive list and answers questions about it: the drive of a
 * letter, whether its folder can be used, the file-system figures of that folder, and which drive
 * holds a host path. Parse fills the list every other method reads, so it comes first; Figures
 * goes through Check before asking the host.
 */
#include "platform/posix_drives.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/cp437.h"
#include "platform/dos.h"
#include "platform/dospath.h"
#include "platform/posix_errors.h"
#include "platform/posix_paths.h"

void PosixDriveTable::Parse(std::string_view text, const std::string& hostCwd) {
  drives_.clear();
  std::size_t i = 0;
  // The bound includes text.size() so the item after the last ';' is read too; e.g. "C=/" gives j
  // = 3, item "C=/", then i = 4 ends the loop.
  while (i <= text.size()) {
    std::size_t j = text.find(';', i);
    if (j == std::string_view::npos) j = text.size();
    std::string_view item = text.substr(i, j - i);
    i = j + 1;
    if (item.size() < 3 || item[1] != '=') continue;
    char letter = dospath::Upper(item[0]);
    // A letter already listed is passed by, so the first entry for a letter wins.
    if (letter < 'A' || letter > 'Z' || Find(letter)) continue;
    std::string_view rest = item.substr(2);
    std::size_t bar = rest.find('|');
    std::string_view folder = rest.substr(0, bar);
    if (folder.empty()) continue;
    PosixDrive d;
    d.letter = letter;
    d.root = posixpath::Normal(folder, hostCwd);
    d.canonRoot = posixpath::Canonical(d.root);
    // The label is UTF-8 like every word of the environment.
    if (bar != std::string_view::npos) d.label = Utf8ToCp437(rest.substr(bar + 1), true).substr(0, 11);
    drives_.push_back(std::move(d));
  }
  // With no usable entry, one drive at "/" keeps PosixDrive's default letter C.
  if (drives_.empty()) {
    PosixDrive d;
    d.root = d.canonRoot = "/";
    drives_.push_back(d);
  }
}

const PosixDrive* PosixDriveTable::Find(char letter) const {
  for (const auto& d : drives_) {
    if (d.letter == letter) return &d;
  }
  return nullptr;
}

PosixDrive* PosixDriveTable::Find(char letter) {
  return const_cast<PosixDrive*>(static_cast<const PosixDriveTable&>(*this).Find(letter));
}

int PosixDriveTable::Check(char letter, const PosixDrive*& drive) const {
  drive = Find(dospath::Upper(letter));
  if (!drive) return doserr::InvalidDrive;
  struct stat st;
  if (stat(drive->root.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || access(drive->root.c_str(), R_OK | X_OK) != 0) {
    return doserr::DriveNotReady;
  }
  return 0;
}

int PosixDriveTable::Figures(int drive, struct statvfs& vfs) const {
  if (drive < 1 || drive > 26) return doserr::InvalidDrive;
  const PosixDrive* d = nullptr;
  if (int err = Check(static_cast<char>('A' + drive - 1), d)) return err;
  if (statvfs(d->root.c_str(), &vfs) != 0) return DosErrorFromErrno(errno);
  return 0;
}

const PosixDrive* PosixDriveTable::Holding(const std::string& canonPath, std::vector<std::string>& rest) const {
  const PosixDrive* best = nullptr;
  std::vector<std::string> below;
  for (const auto& d : drives_) {
    // The longest root wins, so with roots "/" and "/home" a path under /home goes to the second;
    // on equal length the first listed stays.
    if (posixpath::Below(d.canonRoot, canonPath, below) && (!best || d.canonRoot.size() > best->canonRoot.size())) {
      best = &d;
      rest = below;
    }
  }
  return best;
}
