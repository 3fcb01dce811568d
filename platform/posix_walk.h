// DOS paths on a POSIX host: from a DOS path through the drive table and the
// folder tables to the host entry it names, and back from a host path to
// its DOS path.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/posix_drives.h"
#include "platform/posix_folders.h"

class PosixPathWalk {
 public:
  PosixPathWalk(PosixDriveTable& drives, PosixFolderCache& folders) : drives_(drives), folders_(folders) {}

  /// Makes the drive holding the host folder current, with the folder as
  /// its current directory (the deepest drive wins). A folder not reachable
  /// by name (removed, or below one that cannot be read) is kept by its host
  /// names in upper case, so that nothing is found there. With no drive
  /// holding it, the first drive listed is current.
  void PlaceCurrent(const std::string& hostCwd);
  char CurrentDrive() const { return current_; }

  /// The host folder reached from the drive's root through the first
  /// `count` DOS names of `parts`: 0, "path not found", or why a folder on
  /// the way cannot be read.
  int Walk(const PosixDrive& d, const std::vector<std::string>& parts, std::size_t count, std::string& host);

  /// Check (see PosixDriveTable) of a drive for a path lookup: a drive
  /// whose root folder has been read is ready for the rest of the run, as
  /// what was read of it is kept, and is not looked at again.
  int CheckDrive(char letter, const PosixDrive*& drive);

  /// The full DOS path, names that exist given as their DOS names (by DOS
  /// name or host name). `typed`: the path as the user typed it (see
  /// Dos::ExpandPath), whose other names are UTF-8 and are converted to
  /// code page 437; else a DOS path, whose other names are upper-cased.
  std::string Expand(std::string_view path, bool typed = false);

  /// What a DOS path names.
  struct Target {
    const PosixDrive* drive = nullptr;
    std::string parentHost;  // host folder that holds the last name
    std::string lastName;    // last DOS name ("" for a drive's root)
    std::string hostPath;    // host path of the entry found
    NameEntry* entry = nullptr;
    PosixFolder* folder = nullptr;  // the table of parentHost, when the entry was found
    bool root = false;
  };
  /// 0 when the entry exists; "file not found" when only its folder does
  /// (parentHost and lastName set); else the failure code.
  int Locate(std::string_view path, Target& t);

  /// The DOS path of a host path on a mapped drive (the deepest mapping
  /// that holds it), or empty.
  std::string DosPathOf(const std::string& hostPath);

 private:
  PosixDriveTable& drives_;
  PosixFolderCache& folders_;
  char current_ = 'C';
  // What the last name Expand looked up was found as, so that Locate need
  // not walk the same path again: the count of names before it, the folder
  // that holds it and its entry (null when it was not found).
  struct Resolved {
    std::size_t parents = 0;
    std::string parentHost;
    PosixFolder* folder = nullptr;
    NameEntry* entry = nullptr;
  } resolved_;
};

/// The DOS names of a full DOS path after its "X:\".
std::vector<std::string> DosParts(std::string_view full);
