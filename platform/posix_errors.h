// DOS error codes for the errno values of a POSIX system.
#pragma once

/// The DOS extended error code for a host errno value; `pathMissing` picks
/// "path not found" rather than "file not found" for ENOENT.
int DosErrorFromErrno(int error, bool pathMissing = false);
