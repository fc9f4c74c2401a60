// DOS paths found on the host: each component looked up case-insensitively in its host
// directory, below the drive's host root, symbolic links followed only while they stay inside
// the drive.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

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
  std::string host;                // the host path, free of symbolic links
  std::vector<std::string> parts;  // the DOS components from the drive's root, host spelling
  bool exists = false;             // kCreate: the last component exists already
};

// Resolves DOS path text against the current drive and directories. A new name (kCreate)
// gets the upper-case spelling, as DOS would store it. A symbolic link on the way is followed
// when its target lies inside the drive; one that leads outside (or round in a loop) is
// refused as a missing path (3), or a missing file (2) when it is the last name of a file.
// The host path given holds no link, so it names the very entry that was checked.
HostPath ToHost(std::string_view dos_path, Want want);

// Notes a directory that this program has entered (its names joined by "\\", host spelling), so
// that a later path spelt another way but running along it (GetCurrentDir's upper case) finds
// the same directories again.
void NoteEnteredDir(int drive, std::string_view dir);

// The host spelling of `name` in the host directory `dir`: the exact spelling when it exists,
// else the upper-case one, else the first (in byte order) entry equal ignoring case. Empty
// when there is none; `error` then holds a DOS code other than "not found" if the directory
// could not be searched.
std::string FindEntry(const std::string& dir, std::string_view name, int& error);

// open(2) of a host file that never waits for a partner: a named pipe that nobody reads fails
// at once with ENXIO instead of blocking the program for good (where no key can end it), one
// that nobody writes opens at its end, and a terminal line does not wait for its carrier.
// Reads and writes on the descriptor block as usual. -1 with errno set on failure.
int OpenHostFile(const std::string& host_path, int flags, mode_t mode = 0666);

// OpenHostFile for a host path that ToHost gave: no symbolic link is followed anywhere on the
// way, so a link put in place after the path was checked cannot lead the open elsewhere.
int OpenResolved(const std::string& host_path, int flags, mode_t mode = 0666);

}  // namespace dos
