// Holding back the signals that end a program while it keeps a file in a
// state that must not outlive the run, such as a file whose attributes were
// lifted for a change. While held, such a signal only waits; the program
// sees that it came, puts the file back and lets it through, and the
// signal then ends the program as it would have.
#pragma once

#include <signal.h>

class HeldTermination {
 public:
  /// Holds back SIGTERM, SIGHUP, SIGQUIT, SIGALRM, SIGUSR1 and SIGUSR2.
  HeldTermination();
  /// Lets them through again: one that came meanwhile is delivered now.
  ~HeldTermination();
  HeldTermination(const HeldTermination&) = delete;
  HeldTermination& operator=(const HeldTermination&) = delete;

  /// True when one of them came and waits, and is not ignored: the program
  /// should stop what it does, put things back and end the hold.
  bool Requested() const;

 private:
  sigset_t held_{};
  sigset_t previous_{};
};
