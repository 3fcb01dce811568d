/*
 * Maps host errno values to DOS extended error codes, folding related values onto one code and
 * sending any unlisted value to the general fault.
 */
#include "platform/posix_errors.h"

#include <cerrno>

#include "platform/dos.h"

int DosErrorFromErrno(int error, bool pathMissing) {
  switch (error) {
    case 0: return doserr::None;
    // Only ENOENT depends on the caller: a missing file, or a missing folder on the way to it.
    case ENOENT: return pathMissing ? doserr::PathNotFound : doserr::FileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return doserr::PathNotFound;
    case EACCES:
    case EPERM:
    case EISDIR: return doserr::AccessDenied;
    case EMFILE:
    case ENFILE: return doserr::TooManyOpenFiles;
    case EBADF: return doserr::InvalidHandle;
    case ENOMEM: return doserr::InsufficientMemory;
    case EROFS: return doserr::WriteProtected;
    case EXDEV: return doserr::NotSameDevice;
    case EBUSY:
    case ETXTBSY: return doserr::SharingViolation;
    case EEXIST:
    case ENOTEMPTY: return doserr::FileExists;
    case ENOSPC: return doserr::DiskFull;
    case ENXIO:
    case ENODEV: return doserr::DriveNotReady;
    default: return doserr::GeneralFault;
  }
}
