// DOS paths found on the host. DOS names are case-insensitive and the host's are not, so each
// component is looked up in its directory: the spelling given, then upper case (how DOS
// programs and this system create names), then a scan of the directory.
#include "dos/host_path.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "dos/dos.hpp"
#include "dos/dos_path.hpp"
#include "dos/drive_table.hpp"
#include "dos/host_errors.hpp"

namespace dos {
namespace {

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
    if (x != y) return false;
  }
  return true;
}

// 0 when the entry exists; else the errno of lstat.
int Probe(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0 ? 0 : errno;
}

bool IsDirectory(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string Join(const std::string& dir, std::string_view name) {
  std::string out = dir;
  if (out.empty() || out.back() != '/') out += '/';
  out += name;
  return out;
}

}  // namespace

std::string FindEntry(const std::string& dir, std::string_view name, int& error) {
  error = 0;
  int probe = Probe(Join(dir, name));
  if (probe == 0) return std::string(name);
  if (probe != ENOENT) {
    error = DosError(probe);
    return "";
  }
  std::string upper = path::UpperCase(name);
  if (upper != name && Probe(Join(dir, upper)) == 0) return upper;

  DIR* listing = opendir(dir.c_str());
  if (listing == nullptr) {
    if (errno != ENOENT) error = DosError(errno);
    return "";
  }
  std::string found;
  while (dirent* entry = readdir(listing)) {
    std::string_view entry_name = entry->d_name;
    if (EqualIgnoringCase(entry_name, name) && (found.empty() || entry_name < found)) {
      found = entry_name;
    }
  }
  closedir(listing);
  return found;
}

HostPath ToHost(std::string_view dos_path, Want want) {
  HostPath out;
  if (want != Want::kDirectory) {
    // A file needs a name: "", "D:" or a path ending in a separator names none.
    std::string_view name =
        dos_path.size() >= 2 && dos_path[1] == ':' ? dos_path.substr(2) : dos_path;
    if (name.empty() || name.back() == '\\' || name.back() == '/') {
      out.error = kFileNotFound;
      return out;
    }
  }
  path::Kind kind = want == Want::kDirectory ? path::Kind::kDirectory : path::Kind::kFile;
  path::Resolved resolved = path::Resolve(dos_path, drives::Current(), drives::Dir, kind);
  out.drive = resolved.drive;
  if (resolved.error != 0) {
    out.error = resolved.error;
    return out;
  }
  if (!drives::Exists(resolved.drive)) {
    out.error = kInvalidDrive;
    return out;
  }
  std::string host(drives::Root(resolved.drive));
  if (!IsDirectory(host)) {
    out.error = kDriveNotReady;  // the drive's host directory has gone, like a removed disk
    return out;
  }

  size_t count = resolved.parts.size();
  for (size_t i = 0; i < count; ++i) {
    const std::string& part = resolved.parts[i];
    bool last = i + 1 == count;
    int error = 0;
    std::string name = FindEntry(host, part, error);
    if (name.empty()) {
      if (error != 0 && error != kFileNotFound) {
        out.error = error;
      } else if (!last || want == Want::kDirectory) {
        out.error = kPathNotFound;
      } else if (want == Want::kExisting) {
        out.error = kFileNotFound;
      } else {
        out.host = Join(host, path::UpperCase(part));
        out.parts = resolved.parts;
        out.parts.back() = path::UpperCase(part);
        return out;
      }
      return out;
    }
    host = Join(host, name);
    if ((!last || want == Want::kDirectory) && !IsDirectory(host)) {
      out.error = kPathNotFound;
      return out;
    }
  }
  out.host = host;
  out.parts = resolved.parts;
  out.exists = true;
  return out;
}

int OpenHostFile(const std::string& host_path, int flags, mode_t mode) {
  int fd = open(host_path.c_str(), flags | O_NONBLOCK, mode);
  if (fd < 0 || (flags & O_NONBLOCK) != 0) return fd;
  int status = fcntl(fd, F_GETFL);
  if (status == -1 || fcntl(fd, F_SETFL, status & ~O_NONBLOCK) == -1) {
    int error = errno;
    close(fd);
    errno = error;
    return -1;
  }
  return fd;
}

}  // namespace dos
