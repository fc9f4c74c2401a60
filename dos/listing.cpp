// Directory listings through descriptors (see listing.hpp).
#include "dos/listing.hpp"

#include <fcntl.h>

#include <cstring>

#include "dos/descriptor.hpp"

namespace dos {

Listing::Listing(int dir) {
  // Opening "." anew gives the listing a read position of its own; a dup would share and move that
  // of `dir`.
  Fd fd(openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd.Valid()) return;
  dir_ = fdopendir(fd.Get());
  if (dir_ != nullptr) fd.Release();  // the listing owns it now
}

Listing::~Listing() {
  if (dir_ != nullptr) closedir(dir_);
}

// The name returned lies in storage of the stream, so it must be used or copied before the next
// call.
const char* Listing::Next() {
  while (dir_ != nullptr) {
    dirent* entry = readdir(dir_);
    if (entry == nullptr) return nullptr;
    if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
      return entry->d_name;
    }
  }
  return nullptr;
}

}  // namespace dos
