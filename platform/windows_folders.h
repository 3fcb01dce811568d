// The folders of a Windows host as the DOS side sees them. Each folder met
// is read once, names and figures together, into a name table
// (name_table.h): the short name the file system keeps is an entry's DOS
// name when it has one, else the shared alias rule gives it one. The tables
// serve searches and lookups for the rest of the run and are read anew
// after a change made through this program.
//
// Host paths are UTF-8 with '\' separators, "X:\" for a drive's root.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "platform/name_table.h"

/// The wide form of a host path for the Windows calls, with the "\\?\"
/// prefix when it is too long for the plain form.
std::wstring WindowsPathOf(const std::string& hostPath);
/// A host path and a name in it.
std::string JoinWindows(const std::string& dir, std::string_view name);
/// The folder that holds a host path, and the last name of it.
std::string ParentOfWindows(const std::string& hostPath);
std::string BaseOfWindows(const std::string& hostPath);

/// The DOS packed local time of a file time.
std::uint32_t DosTimeOfFileTime(std::uint64_t fileTime);
/// DOS attributes of Windows file attributes (read-only, hidden, system,
/// directory, archive).
std::uint8_t DosAttributesOfWindows(unsigned long attributes);

class WindowsFolder : public NameTable {
 public:
  /// Reads the folder; 0 or the DOS code of the failure.
  int Read(const std::string& hostPath);
};

class WindowsFolderCache {
 public:
  /// The table of a host folder, read on first use: 0 or the DOS code of
  /// why it cannot be read.
  int Table(const std::string& hostPath, WindowsFolder*& folder);
  /// Drops the table of a folder and, with `below`, of every folder in it.
  void Forget(const std::string& hostFolder, bool below = false);
  /// Reads one entry's figures anew after a change made through this program.
  void Refresh(const std::string& hostPath);

 private:
  std::map<std::string, std::unique_ptr<WindowsFolder>, std::less<>> folders_;
};
