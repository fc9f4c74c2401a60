// The catchable signals held off for a few calls that must not be cut apart (a file made and
// noted for removal, a commit's link and rename): a signal that comes meanwhile is taken right
// after them, when the clean-up it runs finds the work whole.
#pragma once

#include <signal.h>

namespace dos {

class SignalsHeld {
 public:
  SignalsHeld() {
    sigset_t all;
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, &old_);
  }
  ~SignalsHeld() { sigprocmask(SIG_SETMASK, &old_, nullptr); }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t old_;
};

}  // namespace dos
