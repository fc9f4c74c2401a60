// One read of a directory's names, kept for the rest of the program while the directory stays
// as it was read: the case-blind lookup of a name and the sweep of stale temporaries both look
// through it, so that a directory is read at most once for every purpose as long as nothing
// in it changes. A directory whose entries have changed since (its change times differ) is
// read again.
#pragma once

#include <sys/stat.h>

#include <string>
#include <vector>

namespace dos::pass {

// The names in the directory open as `dir` ("." and ".." left out), whose fstat(2) is `st`:
// the pass kept for it when it still holds, else a new read. Null, with errno set, when the
// directory cannot be read.
const std::vector<std::string>* Names(int dir, const struct stat& st);

// The pass kept for the directory whose fstat(2) is `st`, if it still holds; else null (the
// directory is not read for it).
const std::vector<std::string>* Kept(const struct stat& st);

// Whether any pass is kept (without it, Kept needs no fstat to say no).
bool AnyKept();

}  // namespace dos::pass
