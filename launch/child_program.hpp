// The DOS program run as the command's child: the command stays its parent, so that someone is
// left to give the terminal back when the program is killed outright.
#pragma once

namespace launch {

// Starts the program at `path` with `argv` (and this process's environment), waits for it,
// and gives its wait status in `status`. Meanwhile SIGINT and SIGQUIT are the program's (the
// terminal sends them to the whole job, and they are its Ctrl-Break), SIGTERM, SIGHUP and
// SIGTSTP sent to this process are passed on to it, and this process stops once the program
// has stopped (not before, so that a shell takes the terminal back only from a session that
// has given it back). When a signal has ended the program and the
// terminal is not in the modes it had before the start (SIGKILL leaves it raw, with the cursor
// hidden), they are given back. Gives 0, or the errno that kept the program from starting.
int StartAndWait(const char* path, char* const argv[], int& status);

}  // namespace launch
