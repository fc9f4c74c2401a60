// DOS paths for the interpreter's commands, resolved by the DOS layer (dos/host_walk.hpp).
#include "command/path_arguments.hpp"

#include "dos/dos_names.hpp"
#include "dos/host_walk.hpp"

namespace command {

ResolvedPath ResolvePath(std::string_view dos_path, std::string_view into) {
  // A path that names no file ("D:", "C:\TALLY\") is a directory; any other is looked up as
  // a file that may be new (kCreate): an existing entry is found whatever its case, a missing
  // last name in an existing directory gets its upper-case spelling, for the commands that
  // create it.
  bool directory = !dos::names::NamesFile(dos_path);
  return dos::ToHost(dos_path, directory ? dos::Want::kDirectory : dos::Want::kCreate, into);
}

ResolvedPath ResolveProgram(std::string_view dos_path) {
  return dos::ToHost(dos_path, dos::Want::kProgram);
}

std::string_view LastName(std::string_view dos_path) {
  size_t cut = dos_path.find_last_of("\\/:");
  return cut == std::string_view::npos ? dos_path : dos_path.substr(cut + 1);
}

std::string JoinDosPath(std::string_view dir, std::string_view name) {
  std::string out(dir);
  if (!out.empty() && out.back() != '\\' && out.back() != '/' && out.back() != ':') out += '\\';
  out += name;
  return out;
}

}  // namespace command
