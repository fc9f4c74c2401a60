// EraseIfCutShort and StepFinished: a file that only a step's end makes right or removes (the
// installer's PUNCH.CFG, made in the installation directory, copied into a door's directory and
// erased) is named before it is made, and made by CreateText with a hidden twin, both on the
// table of temporary files for the step's length (unfinished_step.hpp): a program cut short in
// the middle of the step leaves none of it behind, and one killed outright leaves it to the
// next program that writes there, which removes it.
#include "dos/unfinished_step.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "dos/dos.hpp"
#include "dos/host_walk.hpp"
#include "dos/new_file.hpp"
#include "dos/signals_held.hpp"
#include "dos/temp_files.hpp"

namespace dos {
namespace {

// The step's file: its directory and name, and once it is made, its twin's name and the two
// slots of the table of temporaries.
Fd g_dir;
std::string g_name;
std::string g_twin;
int g_file_slot = -1;
int g_twin_slot = -1;

bool SameDirectory(int a, int b) {
  struct stat sa {
  }, sb{};
  return fstat(a, &sa) == 0 && fstat(b, &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

}  // namespace

void EraseIfCutShort(std::string_view name) {
  StepFinished();
  HostPath file = ToHost(name, Want::kCreate);
  if (file.error != 0) return;
  g_dir = std::move(file.dir);
  g_name = file.name;
}

void StepFinished() {
  SignalsHeld held;
  // The twin goes first: a kill in between leaves a file of one name, which stays.
  if (!g_twin.empty() && g_dir.Valid()) unlinkat(g_dir.Get(), g_twin.c_str(), 0);
  temp_files::Forget(g_twin_slot);
  temp_files::Forget(g_file_slot);
  g_twin_slot = g_file_slot = -1;
  g_twin.clear();
  g_name.clear();
  g_dir.Reset();
}

namespace step {

bool IsStepFile(int dir, const std::string& name) {
  return g_dir.Valid() && g_twin.empty() && name == g_name && SameDirectory(dir, g_dir.Get());
}

int MakeStepFile(int dir, const std::string& name) {
  MarkTemporaries(dir);  // a temporary is named here: the next write must look
  SignalsHeld held;
  Fd fd;
  std::string twin;
  for (int attempt = 0; !fd.Valid() && attempt < 100; ++attempt) {
    twin = TempName(name);
    fd.Reset(openat(dir, twin.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (!fd.Valid() && errno != EEXIST) return -1;
  }
  if (!fd.Valid()) return -1;
  // Held from the start, so that no other program's sweep takes it for a temporary left over.
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  fcntl(fd.Get(), F_OFD_SETLK, &lock);
  int twin_slot = temp_files::Add(dir, twin);
  if (linkat(dir, twin.c_str(), dir, name.c_str(), 0) != 0) {
    int error = errno;
    unlinkat(dir, twin.c_str(), 0);
    temp_files::Forget(twin_slot);
    errno = error;
    return -1;
  }
  g_twin = twin;
  g_twin_slot = twin_slot;
  g_file_slot = temp_files::Add(dir, name);
  return fd.Release();
}

}  // namespace step
}  // namespace dos
