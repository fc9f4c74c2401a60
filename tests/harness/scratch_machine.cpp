// The tests' scratch machine (see harness.hpp).
#include <filesystem>

#include "tests/harness/harness.hpp"

namespace harness {

// Builds a temporary directory tree whose C and D subdirectories a program under test gets as its
// drives, through the DOSDRIVE_C and DOSDRIVE_D variables.
ScratchMachine::ScratchMachine(std::initializer_list<std::string_view> dirs) {
  Make({"C", "D"});
  Make(dirs);
}

// An empty path means the temporary directory itself, the parent of both drives.
std::string ScratchMachine::Host(std::string_view path) const {
  return path.empty() ? tmp_.Path() : tmp_ / path;
}

void ScratchMachine::Make(std::initializer_list<std::string_view> dirs) const {
  for (std::string_view dir : dirs) std::filesystem::create_directories(Host(dir));
}

harness::Options ScratchMachine::Options(std::string_view start) const {
  harness::Options o;
  o.cwd = Host(start);
  o.env["DOSDRIVE_C"] = Host("C");
  o.env["DOSDRIVE_D"] = Host("D");
  return o;
}

}  // namespace harness
