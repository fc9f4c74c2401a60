// The current drive and each drive's current directory: GetCurrentDir and ChangeDir.
//
// The host working directory always follows the DOS current directory of the current drive,
// so that host-side work (a child program, a relative host path) happens where DOS says.
#include "dos/directories.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "dos/dos.hpp"
#include "dos/dos_names.hpp"
#include "dos/drive_table.hpp"
#include "dos/host_errors.hpp"
#include "dos/host_names.hpp"
#include "dos/host_walk.hpp"
#include "dos/io_error.hpp"
#include "dos/path_text.hpp"

namespace dos {

namespace {

// fchdir(2) into the directory that ToHost found, through the descriptor of the directory
// that holds it, so that the host working directory never leaves the drive.
int EnterHostDir(const HostPath& target) {
  Fd dir = OpenEntry(target, O_PATH | O_DIRECTORY);
  return dir.Valid() ? fchdir(dir.Get()) : -1;
}

}  // namespace

int FollowCurrentDir() {
  int drive = drives::Current();
  if (!drives::Exists(drive)) return kInvalidDrive;
  // "." is the current directory as recorded: its names in their host spelling, so that the
  // very directory that was entered is found again, even beside one that differs only in case.
  HostPath target = ToHost(".", Want::kDirectory);
  if (target.error == 0 && EnterHostDir(target) == 0) {
    NoteEnteredDir(drive, drives::Dir(drive));
    NoteWhereWeAre();
    return 0;
  }
  int error = target.error != 0 ? target.error : DosError(errno);
  // The directory has gone from under us (removed by a host program): fall back to the root.
  // The code is the first failure's: 3 when the directory alone has gone, 152 (not ready) when
  // the drive's host directory has gone with it.
  drives::SetDir(drive, "");
  std::string root(drives::Root(drive));
  if (chdir(root.c_str()) != 0 && error == 0) error = DosError(errno);
  NoteWhereWeAre();
  return error;
}

ShortString GetCurrentDir(int drive) {
  int d = drive >= 1 && drive <= 26 ? drive - 1 : drives::Current();
  ShortString out;
  out.Append(static_cast<char>('A' + d));
  out.Append(":\\");
  // A drive with no host directory, or one that cannot be entered, gives "X:\" alone. A root
  // that can be entered but not listed still leads to the current directory, which is the
  // answer: a program that goes back to what it was told would otherwise land in the root.
  if (!drives::Exists(d)) return out;
  std::string root(drives::Root(d));
  struct stat st {};
  if (stat(root.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || access(root.c_str(), X_OK) != 0) {
    return out;
  }
  // The names in DOS's character set, so that the answer typed back finds them again.
  out.Append(names::DosSpelling(names::UpperCase(drives::Dir(d))));
  return out;
}

void ChangeDir(std::string_view path) {
  if (path.empty()) return;
  names::DrivePrefix prefix = names::SplitDrive(path);
  if (prefix.given) {
    int drive = prefix.drive;
    if (drive < 0 || !drives::Exists(drive)) {
      SetIoError(kInvalidDrive);
      return;
    }
    // The drive is selected first and stays selected whatever the rest of the path does.
    drives::SetCurrent(drive);
    int error = FollowCurrentDir();
    if (path.size() == 2) {
      if (error != 0) SetIoError(error);
      return;
    }
  }
  HostPath target = ToHost(path, Want::kDirectory);
  if (target.error != 0) {
    SetIoError(target.error);
    return;
  }
  std::string dir = path::Joined(target.parts);
  if (dir.size() > path::kMaxDirLength) {
    SetIoError(kPathNotFound);
    return;
  }
  if (EnterHostDir(target) != 0) {
    SetIoError(errno == EACCES ? kAccessDenied : kPathNotFound);
    FollowCurrentDir();
    return;
  }
  drives::SetDir(target.drive, dir);
  NoteEnteredDir(target.drive, dir);
  NoteWhereWeAre();
}

}  // namespace dos
