// GetEnvVar: the program's environment, as DOS keeps it: NAME=value entries, names in upper
// case.
#include <unistd.h>

#include <string>

#include "dos/dos.hpp"
#include "dos/dos_names.hpp"

extern char** environ;

namespace dos {

ShortString GetEnvVar(std::string_view name) {
  std::string key = names::UpperCase(name.substr(0, 31)) + "=";
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    std::string_view text = *entry;
    if (text.substr(0, key.size()) == key) return text.substr(key.size());
  }
  return {};
}

}  // namespace dos
