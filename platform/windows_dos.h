// DOS services on a Windows host: the system's own drive letters, the short
// names its file systems keep (the shared alias rule for entries without
// one), real attributes, volume labels and cluster sizes. Host names are
// UTF-8; a path may name an entry by its long name as well as by its DOS
// name. What a folder resolved to is kept for the run.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos.h"

class WindowsDos : public Dos {
 public:
  /// The command line and current folder of the process.
  WindowsDos();
  /// The parameters given and the current folder `hostCwd` ("X:\..." path).
  WindowsDos(std::vector<std::string> params, const std::string& hostCwd);
  ~WindowsDos() override;
  WindowsDos(const WindowsDos&) = delete;
  WindowsDos& operator=(const WindowsDos&) = delete;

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
  /// The DOS path of a host path, or empty.
  std::string DosPathOf(const std::string& hostPath) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};
