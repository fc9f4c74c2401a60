// The new texts of files that existed before the run, the holds on the files a program writes,
// and the commits that put the new texts in place (the rule is explained at the top of
// replacements.cpp). The TextFile services (text_file.cpp) use the rest of this; the program's
// start of another program and its being cut short use the last two.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <string>

#include "dos/descriptor.hpp"
#include "dos/host_walk.hpp"
#include "dos/new_file.hpp"

namespace dos {

class TextFile;

// Where a file is: its directory (by device and inode) and its name there.
struct Place {
  dev_t dev = 0;
  ino_t ino = 0;
  std::string name;
  bool operator==(const Place&) const = default;
};

// A file that existed before the run, being rewritten: its new text waits in `text` until the
// commit. `writer` is the TextFile writing it now (none between a CloseText and the next
// CreateText or AppendText); `failed` marks a write that failed, after which it replaces
// nothing.
struct Replacement {
  Place place;
  Fd dir;
  NewFile text;
  struct stat old {};
  const TextFile* writer = nullptr;
  bool failed = false;
  bool at_close = false;  // takes the old file's place at each CloseText
};

Place PlaceOf(const HostPath& path);

// The replacement of the file at `place`, the one a TextFile writes now, the one `f` writes;
// nullptr when there is none.
Replacement* ReplacementAt(const Place& place);
Replacement* ReplacementOpen();
Replacement* ReplacementWrittenBy(const TextFile& f);
Replacement& AddReplacement();
void Drop(Replacement& r);
void DropReplacements();  // every one, none committed

// Puts the finished new text in the old file's place.
void Commit(Replacement& r);
// Commits every replacement that no TextFile writes now.
void CommitClosedFiles();

// A descriptor of its own (for the TextFile to close) on a replacement's new text, which the
// TextFile `f` writes from now on: emptied first for a CreateText. -1 with the code pending.
int WriteReplacement(Replacement& r, TextFile& f, bool create);
// A descriptor for reading the new text of a replacement, with an offset of its own.
Fd ReadReplacement(const Replacement& r);

// The files this program created (they did not exist before it), which are written in place.
void NoteMade(const Place& place, const struct stat& st);
bool MadeThisRun(const Place& place, const struct stat& st);
void ForgetMade(const Place& place);

// The holds: whether this program holds the file; takes the lock on an open file (false when
// another program holds it; a file system without such locks does not stop the program);
// keeps a descriptor with its lock until the program ends; lets a file go.
bool Held(const struct stat& st);
bool Lock(int fd);
void Keep(int fd);
void Release(dev_t dev, ino_t ino);
// Claims the existing regular file `name` in the directory `dir` for writing: true when this
// program holds it already or could take the lock; false (access denied pending) when another
// program holds it. `keep` holds it until the program ends.
bool Claim(int dir, const std::string& name, bool keep);

// Copies the whole of `in` to the empty `out`. False with errno set.
bool CopyContent(int in, int out);

// Whether this program has started another program: from then on the files it writes are the
// run's common work, which the programs it starts read, and a new text takes the old file's
// place at each close.
bool StartedOthers();
// Before another program starts: every file rewritten and closed takes the old one's place
// now, so that the other program reads what this one wrote; from then on, a file rewritten
// takes the old one's place at each close.
void CommitWrittenFiles();

// Notes, async-signal-safely, that the run is being cut short (an ending signal, Ctrl-Break,
// input that ran out): a CommitOpenFiles after it abandons instead.
void NoteCutShort();
bool CutShort();

}  // namespace dos
