// Whether a DOS path names the current directory of the current drive: the question a program
// asks before it deletes a file of its own that it has just copied "into" a directory, which
// may be the very directory the file is in.
//
// Two DOS paths can name one directory in many spellings (relative or not, ".", "..", another
// case, another drive whose host directory is the same), so the answer is not found by
// comparing texts: both are resolved to host directories and compared by device and inode.
#include <sys/stat.h>

#include "dos/dos.hpp"
#include "dos/host_walk.hpp"

namespace dos {
namespace {

bool HostIdentity(std::string_view dos_path, struct stat& st) {
  HostPath host = ToHost(dos_path, Want::kDirectory);
  return host.error == 0 && StatEntry(host, st);
}

}  // namespace

bool IsCurrentDir(std::string_view path) {
  // An empty path names no directory (a command given it as its target has none).
  if (path.empty()) return false;
  struct stat named {};
  struct stat current {};
  if (!HostIdentity(path, named)) return false;
  if (!HostIdentity(GetCurrentDir(0), current)) return false;
  return named.st_dev == current.st_dev && named.st_ino == current.st_ino;
}

}  // namespace dos
