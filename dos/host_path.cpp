// DOS paths found on the host. DOS names are case-insensitive and the host's are not, so each
// component is looked up in its directory: the spelling given, then upper case (how DOS
// programs and this system create names), then a scan of the directory.
//
// Symbolic links are resolved here, one component at a time, rather than by the kernel: a link
// is read and its target walked below the drive's root, so that no link (absolute, relative,
// through "..", chained or dangling) can take a DOS path out of its drive. The path handed out
// holds no link; opens of it then ask the kernel to follow none (openat2's RESOLVE_BENEATH and
// RESOLVE_NO_SYMLINKS where the kernel has them, O_NOFOLLOW elsewhere).
#include "dos/host_path.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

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

std::vector<std::string> SplitDir(std::string_view dir) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (size_t i = 0; i <= dir.size(); ++i) {
    if (i == dir.size() || dir[i] == '\\') {
      if (i > start) parts.emplace_back(dir.substr(start, i - start));
      start = i + 1;
    }
  }
  return parts;
}

// The directories this program has been in, the latest last: kept in the program, not in the
// machine, as a child starts from where its parent is.
struct Entered {
  int drive;
  std::vector<std::string> parts;
};
std::vector<Entered> g_entered;
constexpr size_t kEnteredKept = 32;

}  // namespace

void NoteEnteredDir(int drive, std::string_view dir) {
  std::vector<std::string> parts = SplitDir(dir);
  if (parts.empty()) return;
  for (auto it = g_entered.begin(); it != g_entered.end(); ++it) {
    if (it->drive == drive && it->parts == parts) {
      g_entered.erase(it);
      break;
    }
  }
  if (g_entered.size() == kEnteredKept) g_entered.erase(g_entered.begin());
  g_entered.push_back({drive, std::move(parts)});
}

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

namespace {

constexpr int kMaxLinks = 40;  // as the host kernel allows on one path

// What a name that cannot be reached is: a missing file when it is the last name of a file,
// a missing path otherwise.
int Missing(bool end, Want want) {
  return end && want != Want::kDirectory ? kFileNotFound : kPathNotFound;
}

std::string HostOf(const std::string& root, const std::vector<std::string>& real) {
  std::string out = root;
  for (const std::string& name : real) out = Join(out, name);
  return out;
}

// Steps from the directory `real` (names below the drive's root, none of them a link) into its
// entry `name`, spelled as on the host. A link is replaced by its target, which must stay below
// `root`: an absolute target has to begin with the root, and ".." never climbs above it.
// `end` marks the last name of the whole path. On success `real` names the entry, and `exists`
// says whether it is there (a new name is allowed only at the end of a kCreate path). Gives 0
// or the DOS code.
int Enter(const std::string& root, std::vector<std::string>& real, const std::string& name,
          bool end, Want want, int& links, bool& exists) {
  std::string here = Join(HostOf(root, real), name);
  struct stat st {};
  if (lstat(here.c_str(), &st) != 0) {
    if (errno != ENOENT && errno != ENOTDIR) return DosError(errno);
    if (end && want == Want::kCreate) {
      real.push_back(name);
      exists = false;
      return 0;
    }
    return Missing(end, want);
  }
  if (!S_ISLNK(st.st_mode) || (end && want == Want::kProgram)) {
    if ((!end || want == Want::kDirectory) && !S_ISDIR(st.st_mode)) return kPathNotFound;
    real.push_back(name);
    exists = true;
    return 0;
  }

  if (++links > kMaxLinks) return Missing(end, want);
  std::string target(static_cast<size_t>(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
  ssize_t n = readlink(here.c_str(), target.data(), target.size());
  if (n < 0) return DosError(errno);
  if (static_cast<size_t>(n) >= target.size()) return Missing(end, want);  // changed meanwhile
  target.resize(static_cast<size_t>(n));

  std::vector<std::string> next;
  std::string_view rest = target;
  if (!rest.empty() && rest.front() == '/') {
    std::string_view top = root == "/" ? std::string_view() : std::string_view(root);
    bool inside = rest.compare(0, top.size(), top) == 0 &&
                  (rest.size() == top.size() || rest[top.size()] == '/');
    if (!inside) return Missing(end, want);
    rest.remove_prefix(top.size());
  } else {
    next = real;
  }
  std::vector<std::string> steps;
  size_t start = 0;
  for (size_t i = 0; i <= rest.size(); ++i) {
    if (i == rest.size() || rest[i] == '/') {
      if (i > start) steps.emplace_back(rest.substr(start, i - start));
      start = i + 1;
    }
  }
  exists = true;
  for (size_t i = 0; i < steps.size(); ++i) {
    const std::string& step = steps[i];
    if (step == ".") continue;
    if (step == "..") {
      if (next.empty()) return Missing(end, want);  // above the drive's root
      next.pop_back();
      exists = true;
      continue;
    }
    int error = Enter(root, next, step, end && i + 1 == steps.size(), want, links, exists);
    if (error != 0) return error;
  }
  real = std::move(next);
  return 0;
}

}  // namespace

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
  std::string root(drives::Root(resolved.drive));
  if (!IsDirectory(root)) {
    out.error = kDriveNotReady;  // the drive's host directory has gone, like a removed disk
    return out;
  }

  // The directories this program has been in on the drive, the current one first, in their
  // host spelling. A path in DOS's upper case that runs along one of them names the very
  // directories that were entered: "C:\BBS", as GetCurrentDir gave it, leads back to the Bbs
  // that was entered, not to a BBS beside it.
  std::vector<std::vector<std::string>> entered;
  entered.push_back(SplitDir(drives::Dir(resolved.drive)));
  for (auto it = g_entered.rbegin(); it != g_entered.rend(); ++it) {
    if (it->drive == resolved.drive) entered.push_back(it->parts);
  }
  std::vector<bool> along(entered.size(), true);

  std::vector<std::string> real;   // the host entries below the root, links replaced
  std::vector<std::string> names;  // the DOS components in their host spelling
  int links = 0;
  bool exists = true;
  size_t count = resolved.parts.size();
  for (size_t i = 0; i < count; ++i) {
    bool last = i + 1 == count;
    // Only a name in the form DOS gives (upper case) is taken for an entered one: one typed in
    // another case is the host spelling asked for.
    const std::string* spelling = &resolved.parts[i];
    bool dos_form = resolved.parts[i] == path::UpperCase(resolved.parts[i]);
    for (size_t e = 0; e < entered.size(); ++e) {
      along[e] =
          along[e] && i < entered[e].size() && EqualIgnoringCase(resolved.parts[i], entered[e][i]);
      if (along[e] && dos_form && spelling == &resolved.parts[i]) spelling = &entered[e][i];
    }
    const std::string& part = *spelling;
    int error = 0;
    std::string name = FindEntry(HostOf(root, real), part, error);
    if (name.empty()) {
      if (error != 0 && error != kFileNotFound) {
        out.error = error;
      } else if (!last || want != Want::kCreate) {
        out.error = Missing(last, want);
      } else {
        name = path::UpperCase(part);
      }
      if (out.error != 0) return out;
    }
    names.push_back(name);
    int error_entering = Enter(root, real, name, last, want, links, exists);
    if (error_entering != 0) {
      out.error = error_entering;
      return out;
    }
  }
  out.host = HostOf(root, real);
  out.parts = std::move(names);
  out.exists = exists;
  return out;
}

namespace {

// An open made with O_NONBLOCK added (so that opening a FIFO or device does not wait) gives
// back a descriptor that blocks again unless the caller asked for O_NONBLOCK itself; on a
// failure the descriptor is closed and -1 returned with errno kept.
int BlockingAgain(int fd, int flags) {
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

}  // namespace

int OpenHostFile(const std::string& host_path, int flags, mode_t mode) {
  return BlockingAgain(open(host_path.c_str(), flags | O_NONBLOCK, mode), flags);
}

}  // namespace dos

namespace dos {
namespace {

// openat2(2) where the kernel has it (Linux 5.6 on); ENOSYS elsewhere.
long OpenAt2(int dir, const char* path, int flags, mode_t mode, uint64_t resolve) {
#ifdef SYS_openat2
  open_how how{};
  how.flags = static_cast<uint64_t>(flags);
  bool makes = (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE;
  how.mode = makes ? mode : 0;
  how.resolve = resolve;
  return syscall(SYS_openat2, dir, path, &how, sizeof how);
#else
  (void)dir, (void)path, (void)flags, (void)mode, (void)resolve;
  errno = ENOSYS;
  return -1;
#endif
}

bool g_no_openat2 = false;  // the kernel said ENOSYS once: the fallback from then on

// The root of the drive that holds the host path, the deepest; "" for none.
std::string_view RootHolding(std::string_view host) {
  std::string_view best;
  for (int d = 0; d < 26; ++d) {
    std::string_view root = drives::Root(d);
    if (root.empty() || root.size() <= best.size()) continue;
    bool inside = host.compare(0, root.size(), root) == 0 &&
                  (host.size() == root.size() || root.back() == '/' || host[root.size()] == '/');
    if (inside) best = root;
  }
  return best;
}

int OpenNoLinks(const std::string& host_path, int flags, mode_t mode) {
  std::string_view root = RootHolding(host_path);
  if (!g_no_openat2 && !root.empty()) {
    int dir = open(std::string(root).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
      std::string rest(std::string_view(host_path).substr(root.size()));
      while (!rest.empty() && rest.front() == '/') rest.erase(0, 1);
      if (rest.empty()) rest = ".";
      long fd = OpenAt2(dir, rest.c_str(), flags, mode,
                        RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS);
      int error = errno;
      close(dir);
      if (fd >= 0 || error != ENOSYS) {
        errno = error;
        return static_cast<int>(fd);
      }
      g_no_openat2 = true;
    }
  }
  // Without openat2 the path itself is free of links (ToHost made it so); O_NOFOLLOW keeps a
  // link that has just replaced its last name from being followed.
  return open(host_path.c_str(), flags | O_NOFOLLOW, mode);
}

}  // namespace

int OpenResolved(const std::string& host_path, int flags, mode_t mode) {
  // O_PATH takes no other flags (and a path descriptor does not wait for anything anyway).
  if ((flags & O_PATH) != 0) return OpenNoLinks(host_path, flags, mode);
  return BlockingAgain(OpenNoLinks(host_path, flags | O_NONBLOCK, mode), flags);
}

}  // namespace dos
