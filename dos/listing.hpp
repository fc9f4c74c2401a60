// The names in a directory open as a descriptor, read through a descriptor of the listing's
// own, so that the listing is of that very directory and goes with the object.
#pragma once

#include <dirent.h>

namespace dos {

class Listing {
 public:
  explicit Listing(int dir);
  ~Listing();
  Listing(const Listing&) = delete;
  Listing& operator=(const Listing&) = delete;

  // False, with errno set, when the directory could not be read.
  bool Opened() const { return dir_ != nullptr; }
  // The next name, "." and ".." left out; nullptr at the end.
  const char* Next();

 private:
  DIR* dir_ = nullptr;
};

}  // namespace dos
