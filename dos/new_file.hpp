// A file's new content, written where no one sees it and put in the file's place in one step:
// an unnamed file (O_TMPFILE) in the directory the file is to be in, which takes the file's
// name only at its commit. A program cut short, even by SIGKILL, leaves nothing of it behind,
// and a half-written file never shows under the name. Where the file system has no unnamed
// files, a hidden temporary named "." + name + "-XXXXXX.$$$" stands in, removed on every way
// out but SIGKILL; SweepStaleTemporaries removes such a one that its program left.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

#include "dos/descriptor.hpp"

namespace dos {

class NewFile {
 public:
  NewFile() = default;
  ~NewFile() { Discard(); }
  NewFile(const NewFile&) = delete;
  NewFile& operator=(const NewFile&) = delete;

  // Makes the new file for `name` in the directory open as `dir`, readable and writable by
  // this program alone until its commit, and locked (F_OFD_SETLK) for its whole life: the
  // lock is what tells a temporary in use from one left behind. False with errno set.
  bool Make(int dir, const std::string& name);
  bool Made() const { return fd_.Valid(); }
  int Get() const { return fd_.Get(); }

  // Gives the file `mode` and puts it in place of `name` (replacing what is there), its text
  // on the disk first when `sync` (so that a crash cannot leave the name empty). False with
  // errno set; the new file is then discarded.
  bool Commit(mode_t mode, bool sync);

  // Drops the new file; the name keeps what it had.
  void Discard();

 private:
  bool LinkAs(const std::string& name);

  Fd dir_;
  Fd fd_;
  std::string name_;
  std::string temp_;  // the hidden temporary's name, while there is one
  int slot_ = -1;
};

// The name of a hidden temporary for the file `name`: "." + name + "-" + six random letters
// and digits + ".$$$".
std::string TempName(const std::string& name);
// The file's name that a temporary of exactly that shape was made for; "" for any other name
// (a sysop's ".notes.$$$", a visible BACKUP.$$$), which is no temporary of this system's.
std::string_view TempNameOf(std::string_view temp);

// Marks the directory open as `dir` as one where a temporary is about to be named: until a
// sweep finds none left there, every write in it reads the directory to sweep (new_file.cpp).
void MarkTemporaries(int dir);

// Removes the temporaries of this system that a program cut short by SIGKILL left in the
// directory open as `dir`: names of TempName's exact shape that no running program holds a
// lock on, and with such a one, the name it was made for when that is the same file (an
// unfinished step's file, see unfinished_step.hpp). Done once per directory and program,
// before its first write there; without a read of the directory where it carries no mark
// (MarkTemporaries) and this program has not read it anyway, since then nothing can have been
// left.
void SweepStaleTemporaries(int dir);
}  // namespace dos
