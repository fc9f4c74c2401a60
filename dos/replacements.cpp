// The new texts of files that existed before the run, the holds on the files a program writes,
// and the commits that put the new texts in place (see replacements.hpp).
//
// What a program writes reaches a file's name by one rule, which keeps the files it replaced
// whole whenever it does not end normally:
// - A file that did not exist is created, empty, by CreateText, as DOS creates it; its text is
//   written into it as DOS writes it (by CloseText at the latest), since nothing older can be
//   lost. A program cut short leaves what it had closed, as DOS would.
// - A file that was there before is not touched while the program runs: its new text is
//   written into an unnamed file beside it (new_file.hpp) and takes the file's place only at
//   the program's normal end, or before the program starts another program, which may read
//   it. A CreateText or AppendText of it in between goes on with that new text. A program that
//   ends any other way (a run-time error, Ctrl-Break, a signal, input that ran out, even
//   SIGKILL) leaves the old file as it was, and no temporary behind. So TALLYCFG, which closes
//   its file after every door, cannot leave a previous TALLY.CFG half rewritten.
// - Once a program has started another program, the files it writes are the common work of
//   the programs of the run (the installer's order form, filled after its interpreter copied
//   the blank one in, and printed by another program): a new text then takes the old file's
//   place at each CloseText, whole.
// A device or named pipe is written directly, as there is nothing to keep.
//
// File sharing, as DOS gives it: from its CreateText until it ends, a program holds the file
// against other programs' CreateText and AppendText, which get access denied (5); readers are
// not held back. The hold is an open file description lock (F_OFD_SETLK) on the file itself,
// taken on the old file at CreateText and on the new one as it is made: unlike a classic POSIX
// lock it is not dropped when the program closes some other descriptor of the file (it opens
// and closes the file several times), it goes with the program's end however that comes (even
// SIGKILL), so no stale lock can stay, and it needs no lock file lying in the BBS directory.
// The locks are advisory: programs that do not ask are not stopped.
#include "dos/replacements.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <list>
#include <string>
#include <vector>

#include "dos/dos.hpp"
#include "dos/host_errors.hpp"
#include "dos/io_error.hpp"

namespace dos {
namespace {

std::list<Replacement> g_replacements;

// That the run is being cut short, noted from a signal handler or on the way out of Ctrl-Break
// or ended input, so that no exit handler that may run afterwards takes the new texts for a
// normal end's.
volatile sig_atomic_t g_cut_short = 0;

// Whether this program has started another program: from then on the files it writes are
// the run's common work, which the programs it starts read.
bool g_started_others = false;

// The files this program created (they did not exist before it): written in place.
struct Made {
  Place place;
  dev_t dev;
  ino_t ino;
};

std::vector<Made> g_made;

// The files this program holds, each by a descriptor with its lock, kept until the program
// ends (or the file is erased or replaced).
struct Hold {
  dev_t dev;
  ino_t ino;
  Fd fd;
};

std::vector<Hold> g_holds;

}  // namespace

Place PlaceOf(const HostPath& path) {
  struct stat st {};
  if (fstat(path.dir.Get(), &st) != 0) return {};
  return {st.st_dev, st.st_ino, path.name};
}

Replacement* ReplacementAt(const Place& place) {
  for (Replacement& r : g_replacements) {
    if (r.place == place) return &r;
  }
  return nullptr;
}

Replacement* ReplacementOpen() {
  for (Replacement& r : g_replacements) {
    if (r.writer != nullptr) return &r;
  }
  return nullptr;
}

Replacement* ReplacementWrittenBy(const TextFile& f) {
  for (Replacement& r : g_replacements) {
    if (r.writer == &f) return &r;
  }
  return nullptr;
}

bool MadeThisRun(const Place& place, const struct stat& st) {
  for (const Made& made : g_made) {
    if (made.place == place && made.dev == st.st_dev && made.ino == st.st_ino) return true;
  }
  return false;
}

void ForgetMade(const Place& place) {
  std::erase_if(g_made, [&](const Made& made) { return made.place == place; });
}

bool Held(const struct stat& st) {
  for (const Hold& hold : g_holds) {
    if (hold.dev == st.st_dev && hold.ino == st.st_ino) return true;
  }
  return false;
}

// Takes the write lock on the open file: false when another program holds it. A file system
// that has no such locks does not stop the program.
bool Lock(int fd) {
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  if (fcntl(fd, F_OFD_SETLK, &lock) == 0) return true;
  return errno != EAGAIN && errno != EACCES;
}

// Keeps a descriptor of the open file `fd` (with the lock on it) until the program ends.
void Keep(int fd) {
  struct stat st {};
  Fd kept(fcntl(fd, F_DUPFD_CLOEXEC, 0));
  if (!kept.Valid() || fstat(kept.Get(), &st) != 0 || Held(st)) return;
  g_holds.push_back({st.st_dev, st.st_ino, std::move(kept)});
}

void Release(dev_t dev, ino_t ino) {
  std::erase_if(g_holds, [&](const Hold& hold) { return hold.dev == dev && hold.ino == ino; });
}

// Claims the existing regular file `name` in the directory `dir` for writing: true when this
// program holds it already or could take the lock; false (access denied pending) when another
// program holds it. `keep` holds it until the program ends.
bool Claim(int dir, const std::string& name, bool keep) {
  Fd fd(openat(dir, name.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (!fd.Valid()) {
    SetIoError(DosError(errno));
    return false;
  }
  struct stat st {};
  bool ok = fstat(fd.Get(), &st) == 0 && (Held(st) || Lock(fd.Get()));
  if (!ok) SetIoError(kAccessDenied);
  if (ok && keep) Keep(fd.Get());
  return ok;
}

void Drop(Replacement& r) {
  g_replacements.remove_if([&](const Replacement& x) { return &x == &r; });
}

// Puts the finished new text in the old file's place.
void Commit(Replacement& r) {
  if (r.failed) {
    Drop(r);
    return;
  }
  // A file that another program has put there meanwhile and still holds is not replaced.
  struct stat now {};
  bool there = fstatat(r.dir.Get(), r.place.name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0;
  if (there && S_ISREG(now.st_mode) && !Held(now) && !Claim(r.dir.Get(), r.place.name, false)) {
    Drop(r);
    return;
  }
  // The new file gets the old one's owner, where that may be given.
  if (geteuid() == 0 && fchown(r.text.Get(), r.old.st_uid, r.old.st_gid) != 0) {
    // The owner could not be kept: the file is still written.
  }
  // What takes the place of an old file's content must be on the disk first, or a crash could
  // leave the name empty with the old content gone; an empty old file loses nothing.
  if (!r.text.Commit(r.old.st_mode & 07777, r.old.st_size > 0)) SetIoError(DosError(errno));
  if (there) Release(now.st_dev, now.st_ino);
  Drop(r);
}

// Copies the whole of `in` to the empty `out`. False with errno set.
bool CopyContent(int in, int out) {
  for (;;) {
    ssize_t n = copy_file_range(in, nullptr, out, nullptr, size_t{1} << 30, 0);
    if (n == 0) return true;
    if (n > 0) continue;
    if (errno == EINTR) continue;
    if (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) {
      return false;
    }
    break;
  }
  char buffer[65536];
  for (;;) {
    ssize_t n = read(in, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n == 0;
    for (ssize_t done = 0; done < n;) {
      ssize_t w = write(out, buffer + done, static_cast<size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w < 0) return false;
      done += w;
    }
  }
}

// A descriptor of its own (for the TextFile to close) on a replacement's new text, which the
// TextFile `f` writes from now on: emptied first for a CreateText.
int WriteReplacement(Replacement& r, TextFile& f, bool create) {
  Fd fd(fcntl(r.text.Get(), F_DUPFD_CLOEXEC, 0));
  if (!fd.Valid() || (create && ftruncate(fd.Get(), 0) != 0)) {
    SetIoError(DosError(errno));
    return -1;
  }
  if (create) r.failed = false;
  r.writer = &f;
  return fd.Release();
}

// A descriptor for reading the new text of a replacement, with an offset of its own.
Fd ReadReplacement(const Replacement& r) {
  char self[64];
  std::snprintf(self, sizeof self, "/proc/self/fd/%d", r.text.Get());
  Fd fd(open(self, O_RDONLY | O_CLOEXEC));
  if (!fd.Valid()) fd.Reset(fcntl(r.text.Get(), F_DUPFD_CLOEXEC, 0));
  if (fd.Valid()) lseek(fd.Get(), 0, SEEK_SET);
  return fd;
}

Replacement& AddReplacement() {
  return g_replacements.emplace_back();
}

void DropReplacements() {
  g_replacements.clear();
}

void NoteMade(const Place& place, const struct stat& st) {
  g_made.push_back({place, st.st_dev, st.st_ino});
}

bool StartedOthers() {
  return g_started_others;
}

bool CutShort() {
  return g_cut_short != 0;
}

void CommitClosedFiles() {
  for (auto it = g_replacements.begin(); it != g_replacements.end();) {
    Replacement& r = *it++;
    if (r.writer == nullptr) Commit(r);
  }
}

void CommitWrittenFiles() {
  g_started_others = true;
  CommitClosedFiles();
}

void NoteCutShort() {
  g_cut_short = 1;
}

}  // namespace dos
