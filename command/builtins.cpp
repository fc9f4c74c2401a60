// The built-in commands other than COPY (copy.cpp): drive change, CD, MD, TYPE and DEL, and
// the table that maps command names to them.
//
// Each handler takes DOS paths from its words and leaves the path logic to the DOS layer
// (path_arguments.hpp); its messages go where the command's output goes, as in DOS.
#include "command/builtins.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "command/path_arguments.hpp"
#include "dos/dos.hpp"
#include "dos/dos_names.hpp"
#include "dos/host_walk.hpp"

namespace command {
namespace {

bool IsDriveName(std::string_view name) {
  dos::names::DrivePrefix prefix = dos::names::SplitDrive(name);
  return prefix.given && prefix.drive >= 0 && prefix.rest.empty();
}

// One word at most; false with the message when there are more.
bool AtMostOneWord(const CommandLine& line, Output& out) {
  if (line.args.size() <= 1) return true;
  out.Error("Too many parameters - " + line.args[1]);
  return false;
}

bool OneWord(const CommandLine& line, Output& out) {
  if (line.args.empty()) {
    out.Error("Required parameter missing");
    return false;
  }
  return AtMostOneWord(line, out);
}

// The host path of a command's word. False, with the message, when its drive does not exist;
// any other fault stays in `path.error` for the command to word.
bool ResolveOnDrive(std::string_view name, Output& out, ResolvedPath& path) {
  path = ResolvePath(name);
  if (path.error != dos::kInvalidDrive) return true;
  out.Error(kInvalidDriveMessage);
  return false;
}

bool ChangeDrive(const CommandLine& line, Output& out) {
  dos::LastIoError();
  dos::ChangeDir(line.name);
  if (dos::LastIoError() != 0) {
    out.Error(kInvalidDriveMessage);
    return false;
  }
  return true;
}

// CD: without a word shows the current directory; "CD X:" shows drive X's. With a path on
// another drive it changes that drive's directory and leaves the current drive alone, as in
// DOS (the DOS layer's ChangeDir would make that drive current).
bool ChangeDirCommand(const CommandLine& line, Output& out) {
  if (!AtMostOneWord(line, out)) return false;
  if (line.args.empty()) {
    out.Line(dos::GetCurrentDir(0));
    return true;
  }
  const std::string& path = line.args[0];
  if (IsDriveName(path)) {
    ResolvedPath drive;
    if (!ResolveOnDrive(path, out, drive)) return false;
    out.Line(dos::GetCurrentDir(dos::names::SplitDrive(path).drive + 1));
    return true;
  }
  char current = dos::GetCurrentDir(0)[0];
  dos::LastIoError();
  dos::ChangeDir(path);
  int error = dos::LastIoError();
  if (dos::names::SplitDrive(path).given && dos::names::UpperChar(path[0]) != current) {
    dos::ChangeDir(std::string(1, current) + ":");
    dos::LastIoError();
  }
  if (error == dos::kInvalidDrive) {
    out.Error(kInvalidDriveMessage);
    return false;
  }
  if (error != 0) {
    out.Error("Invalid directory");
    return false;
  }
  return true;
}

bool MakeDirCommand(const CommandLine& line, Output& out) {
  if (!OneWord(line, out)) return false;
  // "MD C:\NEW\" makes NEW, as "MD C:\NEW" does.
  std::string_view name = line.args[0];
  if (name.size() > 1 && (name.back() == '\\' || name.back() == '/') &&
      name[name.size() - 2] != ':') {
    name.remove_suffix(1);
  }
  ResolvedPath path;
  if (!ResolveOnDrive(name, out, path)) return false;
  if (path.error != 0 || dos::OnReadOnlyDrive(path) ||
      mkdirat(path.dir.Get(), path.name.c_str(), 0777) != 0) {
    out.Error("Unable to create directory");
    return false;
  }
  return true;
}

bool TypeCommand(const CommandLine& line, Output& out) {
  if (!OneWord(line, out)) return false;
  const std::string& name = line.args[0];
  ResolvedPath path;
  if (!ResolveOnDrive(name, out, path)) return false;
  struct stat st {};
  if (path.error != 0 || !dos::StatEntry(path, st) || !S_ISREG(st.st_mode)) {
    out.Error("File not found - " + name);
    return false;
  }
  dos::Fd fd = dos::OpenEntry(path, O_RDONLY);
  if (!fd.Valid()) {
    out.Error("Access denied - " + name);
    return false;
  }
  // The bytes unchanged up to the text's Ctrl-Z, as DOS types a text: a form feed is the
  // printer's business, and what follows a Ctrl-Z is no part of the text.
  bool ok = out.WriteText(fd.Get());
  if (!ok) out.Error("Read error - " + name);
  return ok;
}

bool DeleteCommand(const CommandLine& line, Output& out) {
  if (!OneWord(line, out)) return false;
  const std::string& name = line.args[0];
  ResolvedPath path;
  if (!ResolveOnDrive(name, out, path)) return false;
  struct stat st {};
  if (path.error != 0 || !dos::StatEntry(path, st)) {
    out.Error("File not found - " + name);
    return false;
  }
  // A directory is never deleted here (DOS would empty it after asking), nor a read-only
  // file (no write permission at all): the host would unlink it, whoever owns it.
  bool read_only = S_ISREG(st.st_mode) && (st.st_mode & 0222) == 0;
  if (S_ISDIR(st.st_mode) || read_only || dos::OnReadOnlyDrive(path) ||
      unlinkat(path.dir.Get(), path.name.c_str(), 0) != 0) {
    out.Error("Access denied - " + name);
    return false;
  }
  return true;
}

struct Entry {
  std::string_view name;
  Builtin handler;
};

constexpr Entry kBuiltins[] = {
    {"CD", ChangeDirCommand},  {"CHDIR", ChangeDirCommand}, {"MD", MakeDirCommand},
    {"MKDIR", MakeDirCommand}, {"COPY", CopyCommand},       {"TYPE", TypeCommand},
    {"DEL", DeleteCommand},    {"ERASE", DeleteCommand},
};

}  // namespace

Builtin FindBuiltin(std::string_view name) {
  if (IsDriveName(name)) return ChangeDrive;
  for (const Entry& entry : kBuiltins) {
    if (dos::names::SameIgnoringCase(entry.name, name)) return entry.handler;
  }
  return nullptr;
}

bool IsBuiltinName(std::string_view name) {
  for (const Entry& entry : kBuiltins) {
    if (dos::names::SameIgnoringCase(entry.name, name)) return true;
  }
  return false;
}

}  // namespace command
