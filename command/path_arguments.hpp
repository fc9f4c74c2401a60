// DOS paths as the interpreter's commands use them: resolved to host paths by the DOS layer's
// own path logic (drive letters, case-insensitive names, never outside a drive's root), so that
// a command sees exactly the files that a program's own file operations would.
#pragma once

#include <string>
#include <string_view>

#include "dos/host_walk.hpp"

namespace command {

// `error`: 0, or the DOS code (3 path not found, 15 invalid drive, ...); the entry (an existing
// one, or the upper-case new name in an existing directory) is `name` in the directory `dir`,
// where every command works on it.
using ResolvedPath = dos::HostPath;

// With `into`, a path that ends at a directory goes on to the name `into` in it (COPY into a
// directory under the source's name), in the same walk.
ResolvedPath ResolvePath(std::string_view dos_path, std::string_view into = {});

// An existing program file to start: its last name may be a link, which the host follows.
ResolvedPath ResolveProgram(std::string_view dos_path);

// What a command says when a path names a drive letter that the machine does not have.
inline constexpr std::string_view kInvalidDriveMessage = "Invalid drive";

// The last name of a DOS path: "C:\X\A.TXT" and "C:A.TXT" give "A.TXT".
std::string_view LastName(std::string_view dos_path);

// `dir` and `name` joined by "\" (none added after "\", "/" or "X:"; `name` alone when `dir`
// is empty).
std::string JoinDosPath(std::string_view dir, std::string_view name);

}  // namespace command
