// Hidden temporary files that this program writes beside a file it is about to replace (a
// text file between CreateText and CloseText, a copy under way), so that none is left behind
// when the program is cut short: Ctrl-Break, the end of its input, an ending signal.
#pragma once

#include <string>

namespace dos::temp_files {

// Notes a temporary file. Gives its slot, or -1 when the table is full (the file then simply
// is not removed on a sudden end).
int Add(const std::string& host_path);

// Forgets the slot once its file has been renamed into place or removed.
void Forget(int slot);

// Removes every temporary file noted. Async-signal-safe: called from the handlers of the
// ending signals and on every way out that abandons the program's work.
void RemoveAll();

// Claims the temporary just created as `fd` for this program: an advisory lock that the
// kernel lets go however the program ends, SIGKILL included. Gives a second descriptor that
// holds the lock until it is closed, so that the file can be closed (and its errors seen)
// before it is renamed into place; -1 when none could be had.
int Claim(int fd);

// Removes the temporaries in the host directory `dir` whose names are `prefix` and six more
// characters and that no running program has claimed: what a program killed outright left.
void SweepAbandoned(const std::string& dir, const std::string& prefix);

// A hidden name for a temporary beside `host_path` in the same directory, for mkostemp:
// "/dir/.NAME-XXXXXX".
std::string Pattern(const std::string& host_path);

}  // namespace dos::temp_files
