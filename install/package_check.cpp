// The package check: before anything is asked or touched on disk, the package's eight files
// must be found, each in the current directory or in the root of the current drive. The first
// one missing is named on an error screen and the run ends with exit code 1.
#include "install/console_routines.hpp"
#include "install/stages.hpp"

using namespace dos;

namespace {

// In the order of the check.
constexpr std::string_view kPackageFiles[] = {
    "TALLY.EXE", "TALLYCFG.EXE", "PUNCH.EXE",    "PUNCHCFG.EXE",
    "TALLY.DOC", "FILE_ID.DIZ",  "REGISTER.FRM", "INSTALL.EXE",
};

}  // namespace

// Draws nothing when every file is there; the note screen stays.
void CheckPackage() {
  for (std::string_view name : kPackageFiles) {
    if (FindFile(name, "\\").Empty()) {
      ShowHalt("Program file ", name, " is missing. Program has been halted.");
    }
  }
}
