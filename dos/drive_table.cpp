// The drive table of the session's machine, and how it is filled when a machine boots.
//
// The table lives in the shared machine, so a drive change or CD made by a child program stays
// in force for its parent, as DOS kernel state does on a PC.
#include "dos/drive_table.hpp"

#include <limits.h>
#include <stdlib.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <vector>

#include "dos/dos_names.hpp"
#include "dos/host_names.hpp"
#include "dos/path_text.hpp"
#include "machine/machine.hpp"

namespace dos::drives {
namespace {

machine::Machine& M() {
  return machine::Get();
}

bool ValidDrive(int drive) {
  return drive >= 0 && drive < machine::kDrives;
}

void CopyInto(char* dest, size_t size, std::string_view text) {
  size_t n = text.size() < size - 1 ? text.size() : size - 1;
  std::memcpy(dest, text.data(), n);
  dest[n] = '\0';
}

}  // namespace

std::string CanonicalDir(const std::string& host_path) {
  // A boot resolves the start directory several times over (the settings, the drive table,
  // the check that its DOS path leads back to it): the last answer stands for the same
  // question, and for its own answer, which is canonical.
  static std::string last_asked, last_answer;
  if (!last_answer.empty() && (host_path == last_asked || host_path == last_answer)) {
    return last_answer;
  }
  char resolved[PATH_MAX];
  if (realpath(host_path.c_str(), resolved) == nullptr) return "";
  struct stat st {};
  if (stat(resolved, &st) != 0 || !S_ISDIR(st.st_mode)) return "";
  last_asked = host_path;
  last_answer = resolved;
  return resolved;
}

bool Exists(int drive) {
  return ValidDrive(drive) && M().drive_root[drive][0] != '\0';
}

bool ReadOnly(int drive) {
  return drive == 'Z' - 'A';
}

std::string_view Root(int drive) {
  return ValidDrive(drive) ? M().drive_root[drive] : "";
}

void SetRoot(int drive, std::string_view host_dir) {
  if (!ValidDrive(drive) || host_dir.size() >= machine::kHostPathMax) return;
  CopyInto(M().drive_root[drive], machine::kHostPathMax, host_dir);
  M().drive_dir[drive][0] = '\0';
}

std::string_view Dir(int drive) {
  return ValidDrive(drive) ? M().drive_dir[drive] : "";
}

void SetDir(int drive, std::string_view dos_dir) {
  if (!ValidDrive(drive) || dos_dir.size() > path::kMaxDirLength) return;
  CopyInto(M().drive_dir[drive], machine::kDosPathMax, dos_dir);
}

namespace {

// True when the DOS path of `dir` (the names of a canonical host path below the drive's root)
// can be typed: each name on the way is a DOS name as it stands, one that DOS would neither
// refuse ("BBS:OLD", "MY BBS", a device's name, a trailing dot) nor cut ("LONGDIRNAME").
// Being canonical, the path holds no link; it is not walked again here, since a directory on
// the way that someone swaps for a link at that moment would make the start directory a drive
// of its own, whose root, a host path through that directory, could then lead anywhere.
bool CanBeTyped(const std::string& dir) {
  size_t start = 0;
  for (size_t i = 0; i <= dir.size(); ++i) {
    if (i < dir.size() && dir[i] != '\\') continue;
    std::string_view name = std::string_view(dir).substr(start, i - start);
    if (!name.empty() && !names::IsDosName(names::DosSpelling(name))) return false;
    start = i + 1;
  }
  return true;
}

}  // namespace

int Current() {
  return M().current_drive;
}

void SetCurrent(int drive) {
  if (ValidDrive(drive)) M().current_drive = static_cast<uint8_t>(drive);
}

int DriveOfHostDir(const std::string& host_dir, std::string& dir) {
  int best = -1;
  size_t best_length = 0;
  for (int d = 0; d < machine::kDrives; ++d) {
    std::string_view root = Root(d);
    if (root.empty()) continue;
    bool inside = host_dir == root || (host_dir.compare(0, root.size(), root) == 0 &&
                                       (root.back() == '/' || host_dir[root.size()] == '/'));
    if (inside && (best < 0 || root.size() > best_length)) {
      best = d;
      best_length = root.size();
    }
  }
  if (best < 0) return -1;
  std::vector<std::string> parts;
  std::string_view rest = std::string_view(host_dir).substr(best_length);
  size_t start = 0;
  for (size_t i = 0; i <= rest.size(); ++i) {
    if (i == rest.size() || rest[i] == '/') {
      if (i > start) parts.emplace_back(rest.substr(start, i - start));
      start = i + 1;
    }
  }
  dir = path::Joined(parts);
  return best;
}

namespace {

constexpr char kDrivePrefix[] = "DOSDRIVE";
constexpr char kDrivesThereAre[] = "the drives are DOSDRIVE_C to DOSDRIVE_Z";

// What is wrong with the name of a setting that starts like a drive's (DOSDRIVE, in any case),
// or nullptr when it is one: DOSDRIVE_, then one upper-case letter from C to Z. A misspelt
// one would otherwise be ignored without a word, and the programs would work on another drive
// than the one the user meant.
const char* NameProblem(std::string_view name) {
  constexpr size_t kLetterAt = sizeof kDrivePrefix;  // after "DOSDRIVE_"
  bool shaped = name.size() == kLetterAt + 1 && name[kLetterAt - 1] == '_' &&
                std::isalpha(static_cast<unsigned char>(name[kLetterAt]));
  if (!shaped || name.substr(0, kLetterAt - 1) != kDrivePrefix) {
    return "not the name of a drive";
  }
  char letter = name[kLetterAt];
  char upper = names::UpperChar(letter);
  if (upper == 'A') return "drive A: cannot be set";
  if (upper == 'B') return "drive B: cannot be set";
  if (letter != upper) return "the drive letter must be upper case";
  return nullptr;
}

// The first setting of the environment whose name starts like a drive's but is none, as one
// line; "" when there is none. Settings that are set empty are left out, as empty drive
// settings are.
std::string MisnamedSetting(char* const* environment) {
  if (environment == nullptr) return "";
  for (char* const* entry = environment; *entry != nullptr; ++entry) {
    std::string_view text = *entry;
    size_t equals = text.find('=');
    if (equals == std::string_view::npos || equals + 1 == text.size()) continue;
    std::string_view name = text.substr(0, equals);
    if (name.size() < sizeof kDrivePrefix - 1 ||
        strncasecmp(name.data(), kDrivePrefix, sizeof kDrivePrefix - 1) != 0) {
      continue;
    }
    if (const char* why = NameProblem(name)) {
      return std::string(text) + ": " + why + "; " + kDrivesThereAre;
    }
  }
  return "";
}

// A root longer than the machine's table holds would be dropped, and the drive with it.
const char* TooLong() {
  static const std::string text = "the path is longer than the " +
                                  std::to_string(machine::kHostPathMax - 1) +
                                  " characters a drive's root can have";
  return text.c_str();
}

}  // namespace

std::string SettingProblem(const std::function<const char*(const char*)>& setting,
                           const std::string& start_dir, char* const* environment) {
  std::string misnamed = MisnamedSetting(environment);
  if (!misnamed.empty()) return misnamed;
  std::string start = CanonicalDir(start_dir);
  for (int d = 'C' - 'A'; d < machine::kDrives; ++d) {
    std::string name = "DOSDRIVE_";
    name += static_cast<char>('A' + d);
    const char* value = setting(name.c_str());
    if (value == nullptr || *value == '\0') continue;
    std::string host = value;
    if (host[0] != '/') host = (start.empty() ? start_dir : start) + "/" + host;
    struct stat st {};
    const char* reason = nullptr;
    if (stat(host.c_str(), &st) != 0) {
      reason = errno == ENOENT         ? "no such directory"
               : errno == ENAMETOOLONG ? TooLong()
               : errno == ENOTDIR      ? "not a directory"
               : errno == EACCES       ? "permission denied"
                                       : "cannot be read";
    } else if (!S_ISDIR(st.st_mode)) {
      reason = "not a directory";
    } else if (access(host.c_str(), X_OK) != 0) {
      reason = "cannot be entered (no search permission)";
    } else if (std::string root = CanonicalDir(host);
               root.empty() || root.size() >= machine::kHostPathMax) {
      reason = TooLong();
    }
    if (reason != nullptr) return name + "=" + value + ": " + reason;
  }
  return "";
}

void Boot(const std::function<const char*(const char*)>& setting, const std::string& start_dir) {
  // An absolute start directory is taken as it is (the program's own comes from getcwd, which
  // gives the canonical path): resolved again, a directory on its way that has just been
  // swapped for a link would lead the machine's start elsewhere.
  std::string start = CanonicalDir(start_dir);
  if (!start.empty() && start_dir.starts_with('/')) start = start_dir;
  for (int d = 0; d < machine::kDrives; ++d) SetRoot(d, "");

  bool any_set = false;
  for (int d = 'C' - 'A'; d < machine::kDrives; ++d) {
    std::string name = "DOSDRIVE_";
    name += static_cast<char>('A' + d);
    const char* value = setting(name.c_str());
    if (value == nullptr || *value == '\0') continue;
    any_set = true;
    std::string host = value;
    if (host[0] != '/' && !start.empty()) host = start + "/" + host;
    SetRoot(d, CanonicalDir(host));
  }
  if (!any_set && !start.empty()) SetRoot('C' - 'A', start);

  if (start.empty()) {
    // The start directory has gone: begin at the root of the first drive there is.
    for (int d = 0; d < machine::kDrives; ++d) {
      if (Exists(d)) {
        SetCurrent(d);
        return;
      }
    }
    return;
  }

  std::string dir;
  int drive = DriveOfHostDir(start, dir);
  if (drive >= 0 && dir.size() <= path::kMaxDirLength && CanBeTyped(dir)) {
    SetCurrent(drive);
    SetDir(drive, dir);
    return;
  }
  // The start directory lies on no drive, or no DOS path reaches it there: it becomes the root
  // of a drive of its own, so the program works where it was started and never silently
  // somewhere else.
  for (int d = 'C' - 'A'; d < 'Z' - 'A'; ++d) {
    if (!Exists(d)) {
      SetRoot(d, start);
      SetCurrent(d);
      return;
    }
  }
}

}  // namespace dos::drives
