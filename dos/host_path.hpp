// DOS paths found on the host: each component looked up case-insensitively in its host
// directory, below the drive's host root.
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
};

struct HostPath {
  int error = 0;                   // 0, or the DOS code
  int drive = 0;                   // 0 = A:
  std::string host;                // the host path
  std::vector<std::string> parts;  // the DOS components from the drive's root
  bool exists = false;             // kCreate: the last component exists already
};

// Resolves DOS path text against the current drive and directories. A new name (kCreate)
// gets the upper-case spelling, as DOS would store it.
HostPath ToHost(std::string_view dos_path, Want want);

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

}  // namespace dos
