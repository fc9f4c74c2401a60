// DOS paths found on the host: each component looked up case-insensitively in its host
// directory, below the drive's host root, symbolic links followed only while they stay inside
// the drive. The walk holds a descriptor of every directory it passes, so what it hands out
// is the very directory it checked: an operation made relative to it cannot be led out of the
// drive by a link swapped in afterwards.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

#include "dos/descriptor.hpp"

namespace dos {

enum class Want {
  kDirectory,  // an existing directory
  kExisting,   // an existing entry (file or directory) in an existing directory
  kCreate,     // an existing directory and a name in it, which may be new
  kProgram,    // kExisting for a program to start: its own name may be a link to anywhere, as
               // the host starts a program through a link (the directories on the way may not)
};

struct HostPath {
  int error = 0;                   // 0, or the DOS code
  int drive = 0;                   // 0 = A:
  std::string host;                // the host path as walked, for messages and for starting a
                                   // program; every file operation goes through `dir` instead
  std::vector<std::string> parts;  // the DOS components from the drive's root, host spelling
  bool exists = false;             // kCreate: the last component exists already
  Fd dir;                          // the directory that holds the entry, reached from the drive's
                                   // root with no link followed out of it
  std::string name;                // the entry's name in `dir`; "." for the drive's root
};

// Resolves DOS path text against the current drive and directories. A new name (kCreate)
// gets the upper-case spelling, as DOS would store it. A symbolic link on the way is followed
// when its target lies inside the drive; one that leads outside (or round in a loop) is
// refused as a missing path (3), or a missing file (2) when it is the last name of a file.
// The entry is then `name` in the directory `dir`. When `into` is given and the path ends at an
// existing directory, the walk goes on into it with `into` as the last name, which may be new:
// COPY's target directory and the source's name there, found in one walk.
HostPath ToHost(std::string_view dos_path, Want want, std::string_view into = {});

// The entry of a resolved path opened relative to its directory, never through a link (an
// O_PATH open of a link gives the link itself), and, as OpenHostFile, without waiting for a
// partner. An invalid Fd with errno set on failure.
Fd OpenEntry(const HostPath& path, int flags, mode_t mode = 0666);

// Whether the resolved path lies on a drive that takes no writes (drives::ReadOnly): whatever
// would create, replace or delete it is refused as access denied.
bool OnReadOnlyDrive(const HostPath& path);

// lstat(2) of the entry of a resolved path, relative to its directory. False with errno set.
bool StatEntry(const HostPath& path, struct stat& st);

// Notes a directory that this program has entered (its names joined by "\\", host spelling), so
// that a later path spelt another way but running along it (GetCurrentDir's upper case) finds
// the same directories again.
void NoteEnteredDir(int drive, std::string_view dir);

// The host spelling of `name` in the host directory open as `dir`: the exact spelling when it
// exists, else its UTF-8 form, else the upper-case one, else the first (in byte order) entry
// that is the same name ignoring case (host_names.hpp), found by looking its other spellings
// up or by one read of the directory, whichever is cheaper there. Empty when there is none;
// `error` then holds a DOS code other than "not found" if the directory could not be searched.
std::string FindEntry(int dir, std::string_view name, int& error);

// open(2) of a host file that never waits for a partner: a named pipe that nobody reads fails
// at once with ENXIO instead of blocking the program for good (where no key can end it), one
// that nobody writes opens at its end, and a terminal line does not wait for its carrier.
// Reads and writes on the descriptor block as usual. -1 with errno set on failure.
int OpenHostFile(const std::string& host_path, int flags, mode_t mode = 0666);

}  // namespace dos
