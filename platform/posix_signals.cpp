/*
 * Blocks the listed signals for the object's life and restores the earlier mask on destruction;
 * Requested looks at the pending set rather than installing handlers.
 */
#include "platform/posix_signals.h"

namespace {

constexpr int kTerminating[] = {SIGTERM, SIGHUP, SIGQUIT, SIGALRM, SIGUSR1, SIGUSR2};

}  // namespace

HeldTermination::HeldTermination() {
  sigemptyset(&held_);
  for (int sig : kTerminating) sigaddset(&held_, sig);
  sigprocmask(SIG_BLOCK, &held_, &previous_);
}

HeldTermination::~HeldTermination() { sigprocmask(SIG_SETMASK, &previous_, nullptr); }

bool HeldTermination::Requested() const {
  sigset_t pending;
  if (sigpending(&pending) != 0) return false;
  for (int sig : kTerminating) {
    // A signal blocked before the hold began was not held back by it, so it is not counted.
    if (!sigismember(&pending, sig) || sigismember(&previous_, sig)) continue;
    // A signal the program ignores (started under nohup, say) ends nothing.
    struct sigaction current {};
    if (sigaction(sig, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) continue;
    return true;
  }
  return false;
}
