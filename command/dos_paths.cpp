// DOS paths for the interpreter's commands, resolved by the DOS layer (dos/host_path.hpp).
#include "command/dos_paths.hpp"

#include "dos/host_path.hpp"

namespace command {

ResolvedPath ResolvePath(std::string_view dos_path) {
  // kCreate: an existing entry is found whatever its case; a missing last name in an existing
  // directory gives its upper-case spelling, for the commands that create it.
  dos::HostPath path = dos::ToHost(dos_path, dos::Want::kCreate);
  ResolvedPath out;
  out.error = path.error;
  if (path.error == 0) out.host = std::move(path.host);
  return out;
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
