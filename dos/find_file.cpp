// FindFile: a file seen from the current directory, else along a ";"-separated list of
// directories. Only files count: a directory (or a volume label) of that name does not, and
// neither does a host entry that DOS has no notion of (a named pipe, a socket, a device), which
// would pass for a file and hold nothing a file holds.
#include <sys/stat.h>

#include <string>

#include "dos/dos.hpp"
#include "dos/host_walk.hpp"

namespace dos {
namespace {

bool IsFile(std::string_view dos_path) {
  HostPath found = ToHost(dos_path, Want::kExisting);
  if (found.error != 0 || found.parts.empty()) return false;
  struct stat st {};
  return StatEntry(found, st) && S_ISREG(st.st_mode);
}

}  // namespace

ShortString FindFile(std::string_view name, std::string_view list) {
  if (name.empty()) return {};
  if (IsFile(name)) return name;
  while (!list.empty()) {
    size_t end = list.find(';');
    std::string_view element = list.substr(0, end);
    list = end == std::string_view::npos ? std::string_view() : list.substr(end + 1);
    if (element.empty()) continue;
    std::string candidate(element);
    if (candidate.back() != ':' && candidate.back() != '\\') candidate += '\\';
    candidate += name;
    if (candidate.size() <= ShortString::kCapacity && IsFile(candidate))
      return ShortString(candidate);
  }
  return {};
}

}  // namespace dos
