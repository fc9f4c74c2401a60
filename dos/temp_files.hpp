// Named temporary files that this program has made and not yet put in place or removed (a
// new file's text where the file system has no unnamed files, the hidden name a new file takes
// for the moment of its commit, a step's unfinished work), so that none is left behind when
// the program is cut short: Ctrl-Break, the end of its input, an ending signal.
#pragma once

#include <string>

namespace dos::temp_files {

// Notes the temporary `name` in the directory open as `dir` (the descriptor is duplicated, so
// the removal goes to that very directory). Gives its slot, or -1 when the table is full (the
// file then simply is not removed on a sudden end).
int Add(int dir, const std::string& name);

// Forgets the slot once its file has been renamed into place or removed.
void Forget(int slot);

// Removes every temporary file noted. Async-signal-safe: called from the handlers of the
// ending signals and on every way out that abandons the program's work.
void RemoveAll();

}  // namespace dos::temp_files
