// DOS error codes for the error numbers of Windows calls (GetLastError).
#pragma once

/// The DOS extended error code for a Windows error number; `pathMissing`
/// picks "path not found" rather than "file not found".
int DosErrorFromWindows(unsigned long error, bool pathMissing = false);
