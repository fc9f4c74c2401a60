// DOS path text resolved against the current drive and directories, without touching the
// host: which drive, and the components from that drive's root with "." and ".." applied.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace dos::path {

// A drive's current directory, without drive or leading "\", is at most this long, so that
// "X:\" and the directory fit a 255-character text.
constexpr size_t kMaxDirLength = 252;

struct Resolved {
  int error = 0;                   // 0, or the DOS code: 3 path, 2 file name, 15 drive
  int drive = 0;                   // 0 = A:
  std::vector<std::string> parts;  // from the drive's root: the current directory's names as
                                   // kept, each typed one in its DOS form (dos_names.hpp)
};

enum class Kind {
  kDirectory,  // the whole path names a directory: a refused name is "path not found" (3)
  kFile,       // the last component is a file name: a refused name there is 2
};

// `current_dir(drive)` gives that drive's current directory ("BBS\DOORS", "" at its root).
Resolved Resolve(std::string_view text, int current_drive,
                 const std::function<std::string_view(int)>& current_dir, Kind kind);

// Components joined with "\", spelling kept: a drive's current directory as the host has it,
// so that it leads back to the very directory that was entered.
std::string Joined(const std::vector<std::string>& parts);

}  // namespace dos::path
