// DOS services on a POSIX host: drive letters mapped onto host folders.
//
// PELMORA_DRIVES holds the mapping, entries separated by ';', each
// "L=HOSTFOLDER" or "L=HOSTFOLDER|LABEL" (unset or empty: "C=/"). Every host
// entry of a folder is seen under one DOS name (see shortnames.h); a path may
// also name an entry by its host name. What a folder resolved to is kept for
// the run, so a folder is read once however many names are looked up in it.
//
// Open, GetAttributes, SetAttributes and Rename also take an absolute host
// path beginning with '/', used as it stands.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos.h"

class PosixDos : public Dos {
 public:
  /// `params` are the command-line words after the program name; word 0 of
  /// Params() is the running program's own path. The drives come from
  /// PELMORA_DRIVES, the current drive from the process's current folder.
  explicit PosixDos(std::vector<std::string> params);
  /// The same with the mapping text and the host current folder given.
  PosixDos(std::vector<std::string> params, std::string_view drivesText, std::string hostCwd);
  ~PosixDos() override;
  PosixDos(const PosixDos&) = delete;
  PosixDos& operator=(const PosixDos&) = delete;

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
  std::string DosPathOfHost(std::string_view hostPath) override;

  /// Host read calls made for file handles so far.
  std::int64_t ReadSystemCalls() const;
  /// Host folders read so far.
  std::int64_t FolderScans() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};
