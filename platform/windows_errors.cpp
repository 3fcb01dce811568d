/*
 * Maps a Windows error number from GetLastError onto the DOS extended error code reported to DOS
 * callers. Several Windows numbers fold into one DOS code where DOS has no finer one.
 */
#include "platform/windows_errors.h"

#include <windows.h>

#include "platform/dos.h"

int DosErrorFromWindows(unsigned long error, bool pathMissing) {
  switch (error) {
    case ERROR_SUCCESS: return doserr::None;
    // Callers that were looking for a folder, as WindowsFolder::Read is, pass pathMissing so that
    // a missing target reads as path-not-found.
    case ERROR_FILE_NOT_FOUND: return pathMissing ? doserr::PathNotFound : doserr::FileNotFound;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_DIRECTORY:
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_BAD_NETPATH: return doserr::PathNotFound;
    case ERROR_ACCESS_DENIED:
    case ERROR_DIR_NOT_EMPTY:
    case ERROR_CURRENT_DIRECTORY: return doserr::AccessDenied;
    case ERROR_TOO_MANY_OPEN_FILES: return doserr::TooManyOpenFiles;
    case ERROR_INVALID_HANDLE: return doserr::InvalidHandle;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY: return doserr::InsufficientMemory;
    case ERROR_INVALID_ACCESS: return doserr::InvalidAccess;
    case ERROR_INVALID_DRIVE: return doserr::InvalidDrive;
    case ERROR_NOT_SAME_DEVICE: return doserr::NotSameDevice;
    case ERROR_NO_MORE_FILES: return doserr::NoMoreFiles;
    case ERROR_WRITE_PROTECT: return doserr::WriteProtected;
    case ERROR_NOT_READY:
    case ERROR_DEV_NOT_EXIST: return doserr::DriveNotReady;
    case ERROR_WRITE_FAULT: return doserr::WriteFault;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION: return doserr::SharingViolation;
    case ERROR_HANDLE_DISK_FULL:
    case ERROR_DISK_FULL: return doserr::DiskFull;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: return doserr::FileExists;
    // Any number not listed becomes the general-fault code, so a raw Windows number never reaches
    // DOS callers.
    default: return doserr::GeneralFault;
  }
}
