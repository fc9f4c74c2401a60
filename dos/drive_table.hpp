// The drive table of the session's machine: each drive's host directory, the current drive
// and every drive's current directory.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace dos::drives {

// Fills the drive table of a freshly booted machine. `setting(name)` reads a setting (the
// environment; nullptr when unset); `start_dir` is the host directory the program was started
// in. DOSDRIVE_C ... DOSDRIVE_Z name the host directory of each drive (a relative one taken
// from the start directory; one that does not exist gives no drive, though a program refuses to
// start on such a setting first, see SettingProblem). With none set, C: is the
// start directory. The start directory becomes the current drive and directory; when it lies
// on no drive, or no DOS path on its drive leads to it, it gets a drive of its own, the first
// free letter from C: to Y: (Z: is kept for the interpreter's directory).
void Boot(const std::function<const char*(const char*)>& setting, const std::string& start_dir);

// The first drive setting that the machine cannot use, as one line that names the setting and
// says why; "" when every one set is sound. First, in `environment` (as environ), a setting
// whose name starts with DOSDRIVE in any case but is no drive's ("DOSDRIVE_c=/srv/bbs/C: the
// drive letter must be upper case; the drives are DOSDRIVE_C to DOSDRIVE_Z"); then a
// DOSDRIVE_C ... DOSDRIVE_Z that names no directory a program can enter (missing, not a
// directory, no search permission) or one whose path is longer than a drive's root can be,
// such as "DOSDRIVE_C=/srv/typo: no such directory". A machine refuses to boot on such a
// setting rather than run its programs somewhere else.
std::string SettingProblem(const std::function<const char*(const char*)>& setting,
                           const std::string& start_dir, char* const* environment);

bool Exists(int drive);  // 0 = A:
// Drive Z:, which holds the interpreter and the package, is a read-only disk to every program:
// nothing is created, replaced or deleted there (access denied, 5).
bool ReadOnly(int drive);
std::string_view Root(int drive);
void SetRoot(int drive, std::string_view host_dir);  // a canonical host path, or "" for none
// A drive's current directory: its names in their host spelling ("Bbs\DOORS"), so that it
// leads back to the very host directory that was entered; "" at the root. GetCurrentDir
// reports it in upper case.
std::string_view Dir(int drive);
void SetDir(int drive, std::string_view dos_dir);  // at most path::kMaxDirLength
int Current();
void SetCurrent(int drive);

// The drive whose root holds the host directory, the deepest such root; -1 for none. `dir` is
// then the directory below that root, its names joined by "\" in their host spelling.
int DriveOfHostDir(const std::string& host_dir, std::string& dir);

// A host path in canonical form (symbolic links and "." resolved); "" when it does not exist
// or is not a directory.
std::string CanonicalDir(const std::string& host_path);

}  // namespace dos::drives
