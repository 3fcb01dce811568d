// The drive table of a POSIX host: drive letters mapped onto host folders.
//
// The mapping text holds entries separated by ';', each "L=HOSTFOLDER" or
// "L=HOSTFOLDER|LABEL" (none at all: "C=/"). A later entry for a letter
// already mapped, and an entry that is not of that form, are passed by.
#pragma once

#include <sys/statvfs.h>

#include <string>
#include <string_view>
#include <vector>

struct PosixDrive {
  char letter = 'C';
  std::string root;       // host folder, absolute
  std::string canonRoot;  // the same with links resolved, to place host paths
  std::string label;
  std::string currentDir = "\\";
};

class PosixDriveTable {
 public:
  /// Reads the mapping; relative folders are taken from `hostCwd`.
  void Parse(std::string_view text, const std::string& hostCwd);

  /// The drive of a letter (upper case), or null when none is mapped to it.
  const PosixDrive* Find(char letter) const;
  PosixDrive* Find(char letter);
  /// 0 when the drive (a letter in either case) can be used; "invalid drive"
  /// when no folder is mapped to it, "drive not ready" when its folder is
  /// missing, not a folder or cannot be read.
  int Check(char letter, const PosixDrive*& drive) const;
  /// Check for drive number `drive` (1 = A), then the file-system figures of
  /// its folder: 0 or the DOS code of the failure.
  int Figures(int drive, struct statvfs& vfs) const;
  /// The deepest drive whose folder holds the canonical host path, with the
  /// host names below its root; null when none does.
  const PosixDrive* Holding(const std::string& canonPath, std::vector<std::string>& rest) const;

  const std::vector<PosixDrive>& All() const { return drives_; }

 private:
  std::vector<PosixDrive> drives_;  // in the order listed
};
