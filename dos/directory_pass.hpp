// One read of a directory's names, kept for the rest of the program while the directory stays
// as it was read: the case-blind lookup of a name and the sweep of stale temporaries both look
// through it, so that a directory is read at most once for every purpose as long as nothing
// in it changes. A directory whose entries have changed since (its change times differ) is
// read again.
#pragma once

#include <sys/stat.h>

#include <cstring>
#include <string_view>
#include <vector>

namespace dos::pass {

// The names of one read ("." and ".." left out), each ended by a NUL, one after the other:
// one allocation for a directory of any size.
class Names {
 public:
  template <class Visit>
  void ForEach(Visit visit) const {
    for (const char* p = blob_.data(); p < blob_.data() + blob_.size(); p += std::strlen(p) + 1) {
      visit(std::string_view(p));
    }
  }
  void Add(const char* name) { blob_.insert(blob_.end(), name, name + std::strlen(name) + 1); }
  void Reserve(size_t bytes) { blob_.reserve(bytes); }
  void Clear() { blob_.clear(); }

 private:
  std::vector<char> blob_;
};

// The names in the directory open as `dir`, whose fstat(2) is `st`: the pass kept for it when
// it still holds, else a new read. Null, with errno set, when the directory cannot be read.
const Names* Read(int dir, const struct stat& st);

// The pass kept for the directory whose fstat(2) is `st`, if it still holds; else null (the
// directory is not read for it).
const Names* Kept(const struct stat& st);

}  // namespace dos::pass
