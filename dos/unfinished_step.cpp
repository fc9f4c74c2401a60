// EraseIfCutShort and StepFinished: a file that only a step's end makes right or removes (the
// installer's PUNCH.CFG, made in the installation directory, copied into a door's directory and
// erased) is put on the table of temporary files for the step's length, so that a program cut
// short in the middle of the step leaves none of it behind.
#include "dos/dos.hpp"
#include "dos/host_walk.hpp"
#include "dos/temp_files.hpp"

namespace dos {
namespace {

int g_slot = -1;

}  // namespace

void EraseIfCutShort(std::string_view name) {
  StepFinished();
  HostPath file = ToHost(name, Want::kExisting);
  if (file.error == 0) g_slot = temp_files::Add(file.dir.Get(), file.name);
}

void StepFinished() {
  temp_files::Forget(g_slot);
  g_slot = -1;
}

}  // namespace dos
