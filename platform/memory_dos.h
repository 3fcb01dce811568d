// Drives held in memory, for tests: exact entries in a chosen order, labels,
// disk figures, failures with chosen extended error codes, file contents.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/dos.h"

class MemoryDos : public Dos {
 public:
  struct Entry {
    std::string name;  // DOS name as the search returns it, e.g. "README" or "A.TXT"
    std::uint8_t attr = attr::Archive;
    std::uint32_t time = 0;
    std::int64_t size = -1;  // -1: the size of `data`; a write through a handle sets it back to -1
    std::string data;        // file contents
    std::string hostName;    // the name on the host (UTF-8); empty: the DOS name
    bool link = false;       // a link to another place (FindData.link)
  };

  /// Starts with no drives, C current, word 0 "C:\PELM.EXE". A drive added
  /// has 1 MiB free of 10 MiB and clusters of 4 sectors of 512 bytes until
  /// set otherwise. Handles count from 5. Folders and entries are found
  /// without regard to case; entries keep their names as added.
  MemoryDos();

  /// Adds drive `letter` (A-Z). Its root holds no entries until added.
  void AddDrive(char letter, std::string label = {});
  /// Disk figures of a drive; -1 makes DiskFree / DiskSize fail.
  void SetDiskFree(char letter, std::int64_t bytes);
  void SetDiskSize(char letter, std::int64_t bytes);
  void SetAllocation(char letter, std::uint32_t sectorsPerCluster, std::uint32_t bytesPerSector);
  /// Every call on the drive fails with this extended error (0 clears it).
  /// Failures queued with FailDiskFree come first.
  void SetDriveError(char letter, int dosError);
  /// The next `times` DiskFree calls on the drive fail with `dosError`.
  void FailDiskFree(char letter, int dosError, int times);

  /// Adds an entry to the folder `dir` ("C:\" or "C:\SUB\"); entries are
  /// returned by searches in the order added, after "." and ".." which
  /// MakeDir adds to every folder but a root.
  void AddEntry(std::string_view dir, Entry entry);
  void AddFile(std::string_view dir, std::string name, std::string data,
               std::uint32_t time = 0, std::uint8_t attributes = attr::Archive);
  /// Adds folder `name` to `dir` and creates it with its "." and "..".
  void MakeDir(std::string_view dir, std::string name, std::uint32_t time = 0,
               std::uint8_t attributes = attr::Directory);

  /// The same by host name (UTF-8): the entry's DOS name is made as the
  /// host makes it, from the host names of every entry of the folder (an
  /// entry added by DOS name counts with that name), and made again as
  /// entries are added, so that a folder filled this way is seen as a host
  /// folder of those names would be.
  void AddHostFile(std::string_view dir, std::string hostName, std::string data, std::uint32_t time = 0,
                   std::uint8_t attributes = attr::Archive);
  void MakeHostDir(std::string_view dir, std::string hostName, std::uint32_t time = 0,
                   std::uint8_t attributes = attr::Directory);
  /// The host folder of a drive, for HostPath ("/" and the letter in lower
  /// case until set).
  void SetHostRoot(char letter, std::string hostFolder);

  void SetCurrent(char drive, std::string dirFromRoot = "\\");
  void SetEnv(std::string name, std::string value);
  void SetParams(std::vector<std::string> params);  // word 0 = program path

  /// Contents of a file after the program ran (nullopt when missing).
  std::optional<std::string> FileData(std::string_view path) const;

  // Dos
  int FindFirst(std::string_view path, std::uint8_t mask, FindData& fd) override;
  int FindNext(FindData& fd) override;
  std::int64_t DiskFree(int drive) override;
  std::int64_t DiskSize(int drive) override;
  bool GetAllocationInfo(int drive, AllocationInfo& info) override;
  int ExtendedError() const override;
  int GetAttributes(std::string_view path, std::uint8_t& attributes) override;
  int SetAttributes(std::string_view path, std::uint8_t attributes) override;
  int Open(std::string_view path, OpenMode mode) override;
  std::int64_t Read(int handle, void* buffer, std::int64_t count) override;
  std::int64_t Write(int handle, const void* buffer, std::int64_t count) override;
  std::int64_t Seek(int handle, std::int64_t position) override;
  std::int64_t Tell(int handle) override;
  std::int64_t FileSize(int handle) override;
  int Close(int handle) override;
  int Rename(std::string_view oldPath, std::string_view newPath) override;
  std::string GetEnv(std::string_view name) const override;
  const std::vector<std::string>& Params() const override;
  int CurrentDrive() const override;
  std::string ExpandPath(std::string_view path) const override;
  std::string HostPath(std::string_view path) const override;

  /// Number of Read calls that reached the "disk" (for buffering checks).
  std::int64_t readCalls = 0;

 private:
  struct Impl;
  std::shared_ptr<Impl> impl_;
};
