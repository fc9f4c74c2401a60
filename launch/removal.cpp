// tally-install --remove. The DOS paths (the installation directory, the doors of TALLY.CFG)
// are found as the DOS programs find them, through the machine's drive table and the DOS
// layer's path walk: the same drives, the same case-insensitive names, a relative door taken
// from the installation directory. What is removed:
//
//   installation directory  the package's programs and documents, each only when it holds
//                           the installed package's bytes; REGISTER.FRM and TALLY.CFG
//   each door's directory   PUNCH.CFG; PUNCH.EXE and PUNCHCFG.EXE when they hold the
//                           package's bytes
//
// Only regular files: never a link, never a directory, never a file of another name; nothing
// on drive Z:, which is the installed package itself. A file found twice (a door that is the
// installation directory) is listed once. The installation directory goes too when nothing is
// left in it. Every file is checked again just before it goes: one that was swapped meanwhile
// is kept.
#include "launch/removal.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "dos/dos.hpp"
#include "dos/drive_table.hpp"
#include "dos/host_walk.hpp"
#include "formats/tally_cfg.hpp"

namespace launch {
namespace {

constexpr int kDriveZ = 'Z' - 'A';

enum class Rule {
  kByName,   // made by the installation: its name is enough
  kPackage,  // copied from the package: only with the package's bytes
};

struct FileRule {
  std::string_view name;
  Rule rule;
};

constexpr FileRule kInstallationFiles[] = {
    {"TALLY.EXE", Rule::kPackage},   {"TALLYCFG.EXE", Rule::kPackage},
    {"PUNCH.EXE", Rule::kPackage},   {"PUNCHCFG.EXE", Rule::kPackage},
    {"TALLY.DOC", Rule::kPackage},   {"FILE_ID.DIZ", Rule::kPackage},
    {"INSTALL.EXE", Rule::kPackage}, {"REGISTER.FRM", Rule::kByName},
    {"TALLY.CFG", Rule::kByName},
};

constexpr FileRule kDoorFiles[] = {
    {"PUNCH.CFG", Rule::kByName},
    {"PUNCH.EXE", Rule::kPackage},
    {"PUNCHCFG.EXE", Rule::kPackage},
};

struct Found {
  int dir;           // the directory's descriptor
  std::string name;  // its host spelling there
  std::string host;  // the whole host path, for the sysop
  dev_t dev;
  ino_t ino;
};

std::string g_package_dir;
std::deque<dos::Fd> g_dirs;  // every directory looked into, held open to the end
std::vector<Found> g_remove;
std::vector<std::string> g_kept;  // each with the reason

const char* Setting(const char* name) {
  return std::getenv(name);
}

// The whole content of the regular file open as `fd`, when it is `size` bytes long.
bool ReadWhole(int fd, off_t size, std::string& content) {
  struct stat st {};
  if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size != size) return false;
  content.clear();
  char buffer[65536];
  for (;;) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    content.append(buffer, static_cast<size_t>(n));
  }
}

// Whether the file `name` in `dir` holds the bytes of the package's file of that name; a file
// of another size is not read.
bool SameAsPackage(int dir, const std::string& name, std::string_view package_name) {
  std::string package_path = g_package_dir + "/" + std::string(package_name);
  dos::Fd package(open(package_path.c_str(), O_RDONLY | O_CLOEXEC));
  struct stat st {};
  if (!package.Valid() || fstat(package.Get(), &st) != 0) return false;
  dos::Fd ours(openat(dir, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  std::string a;
  std::string b;
  return ReadWhole(ours.Get(), st.st_size, a) && ReadWhole(package.Get(), st.st_size, b) && a == b;
}

bool Listed(const struct stat& st) {
  for (const Found& f : g_remove) {
    if (f.dev == st.st_dev && f.ino == st.st_ino) return true;
  }
  return false;
}

// Looks for each of the rules' files in the directory open as `dir` (host path `host`).
void LookInto(int dir, const std::string& host, const FileRule* rules, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    int error = 0;
    std::string name = dos::FindEntry(dir, rules[i].name, error);
    if (name.empty()) continue;
    std::string path = host + "/" + name;
    struct stat st {};
    if (fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (Listed(st)) continue;
    if (!S_ISREG(st.st_mode)) {
      g_kept.push_back(path + " (not a regular file)");
    } else if (rules[i].rule == Rule::kPackage && !SameAsPackage(dir, name, rules[i].name)) {
      g_kept.push_back(path + " (not the package's " + std::string(rules[i].name) + ")");
    } else {
      g_remove.push_back(Found{dir, name, path, st.st_dev, st.st_ino});
    }
  }
}

// A directory that a DOS path names, opened; -1 when it cannot be used, `why` then saying so.
int OpenDir(std::string_view dos_dir, std::string& host, const char*& why) {
  dos::HostPath path = dos::ToHost(dos_dir, dos::Want::kDirectory);
  why = "not found";
  if (path.error != 0) return -1;
  host = path.host;
  why = "on drive Z:, the installed package itself";
  if (path.drive == kDriveZ) return -1;
  dos::Fd fd = dos::OpenEntry(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  why = std::strerror(errno);
  if (!fd.Valid()) return -1;
  g_dirs.push_back(std::move(fd));
  return g_dirs.back().Get();
}

// The door directories of the TALLY.CFG in the current directory, read as the deployment
// reads them: the count on line 4, then a name and a directory per door.
std::vector<std::string> DoorDirs() {
  std::vector<std::string> dirs;
  dos::TextFile config("TALLY.CFG");
  dos::OpenText(config);
  if (dos::LastIoError() != 0) return dirs;
  for (int line = 1; line <= 3; ++line) dos::ReadLine(config, 255);
  int16_t count = dos::ReadInteger(config);
  dos::ReadLine(config, 255);
  int16_t number = 0;
  ForEachDoor(count, number, [&] {
    dos::ReadLine(config, 255);
    ShortString dir = dos::ReadLine(config, 255);
    if (!dir.Empty()) dirs.emplace_back(dir.View());
  });
  dos::CloseText(config);
  dos::LastIoError();
  return dirs;
}

bool Confirmed() {
  std::printf("Remove these files? (y/N) ");
  std::fflush(stdout);
  char answer[64] = "";
  bool read = std::fgets(answer, sizeof answer, stdin) != nullptr;
  // A typed answer ends its own line; a scripted one or the end of input does not.
  if (!read || !isatty(STDIN_FILENO)) std::printf("\n");
  std::string text(answer);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) {
    text.pop_back();
  }
  return text == "y" || text == "Y" || text == "yes" || text == "Yes" || text == "YES";
}

}  // namespace

int RemoveInstallation(const Command& command, const std::string& dir,
                       const std::string& package_dir) {
  g_package_dir = package_dir;
  std::string start = CurrentDir(command);
  std::string problem = dos::drives::SettingProblem(Setting, start, environ);
  if (!problem.empty()) {
    Complain(command, problem);
    return kBadDriveExitCode;
  }
  dos::drives::Boot(Setting, start);

  dos::HostPath installation = dos::ToHost(dir, dos::Want::kDirectory);
  if (installation.error != 0) {
    Complain(command, dir + ": no such directory; nothing removed");
    return kNothingRemovedExitCode;
  }
  if (installation.drive == kDriveZ || installation.parts.empty()) {
    Complain(command,
             dir + " (" + installation.host + ") is no installation directory; nothing removed");
    return kNothingRemovedExitCode;
  }
  std::string host;
  const char* why = nullptr;
  int installation_dir = OpenDir(dir, host, why);
  dos::ChangeDir(dir);
  if (installation_dir < 0 || dos::LastIoError() != 0) {
    Complain(command, dir + " (" + installation.host + ") cannot be entered; nothing removed");
    return kNothingRemovedExitCode;
  }
  LookInto(installation_dir, host, kInstallationFiles, std::size(kInstallationFiles));
  for (const std::string& door : DoorDirs()) {
    std::string door_host;
    int door_dir = OpenDir(door, door_host, why);
    if (door_dir < 0) {
      g_kept.push_back("the door directory " + door + " (" + why + ")");
      continue;
    }
    LookInto(door_dir, door_host, kDoorFiles, std::size(kDoorFiles));
  }

  std::printf("%s is %s.\n", dir.c_str(), installation.host.c_str());
  if (!g_kept.empty()) {
    std::printf("Kept:\n");
    for (const std::string& line : g_kept) std::printf("  %s\n", line.c_str());
  }
  if (g_remove.empty()) {
    std::printf("Nothing of the package is there or in its doors to remove.\n");
    return kNothingRemovedExitCode;
  }
  std::printf("These files of the package will be removed:\n");
  for (const Found& f : g_remove) std::printf("  %s\n", f.host.c_str());
  std::printf("and the directory %s, if nothing else is left in it.\n", installation.host.c_str());
  if (!Confirmed()) {
    std::printf("Nothing removed.\n");
    return kNothingRemovedExitCode;
  }

  int status = kRemovedExitCode;
  int removed = 0;
  for (const Found& f : g_remove) {
    struct stat st {};
    const char* reason = nullptr;
    if (fstatat(f.dir, f.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno == ENOENT) continue;  // gone already
      reason = std::strerror(errno);
    } else if (st.st_dev != f.dev || st.st_ino != f.ino) {
      reason = "it was replaced meanwhile; kept";
    } else if (unlinkat(f.dir, f.name.c_str(), 0) != 0) {
      reason = std::strerror(errno);
    }
    if (reason != nullptr) {
      Complain(command, "cannot remove " + f.host + ": " + reason);
      status = kNotAllRemovedExitCode;
    } else {
      ++removed;
    }
  }
  // Out of the directory before it goes; it goes only when empty (rmdir refuses it else).
  if (chdir("/") == 0 &&
      unlinkat(installation.dir.Get(), installation.name.c_str(), AT_REMOVEDIR) == 0) {
    std::printf("Removed %d files and the directory %s.\n", removed, installation.host.c_str());
  } else if (errno == ENOTEMPTY || errno == EEXIST) {
    std::printf("Removed %d files; %s is kept, not being empty.\n", removed,
                installation.host.c_str());
  } else {
    std::printf("Removed %d files.\n", removed);
    Complain(command,
             "cannot remove the directory " + installation.host + ": " + std::strerror(errno));
    status = kNotAllRemovedExitCode;
  }
  return status;
}

}  // namespace launch
