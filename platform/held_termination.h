// HeldTermination on every host: on POSIX systems the signals that end a
// program are held back (posix_signals.h); Windows ends a console program
// through its console handler only, which the console already turns into
// a Ctrl-C noticed at the next write or key read, so there is nothing to
// hold.
#pragma once

#ifdef _WIN32
class HeldTermination {
 public:
  HeldTermination() = default;
  HeldTermination(const HeldTermination&) = delete;
  HeldTermination& operator=(const HeldTermination&) = delete;
  bool Requested() const { return false; }
};
#else
#include "platform/posix_signals.h"
#endif
