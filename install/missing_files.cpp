// INSTALL, what the installation lacks: the stages note each file that should have been put in
// place and was not (a package file in the installation directory, one of a door's three), and
// after the closing text the run names them and ends with an exit code of its own.
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "install/console_routines.hpp"
#include "install/stages.hpp"

using namespace dos;

namespace {

// The files the installation lacks, the first kNamedMissing of them by name.
constexpr int kNamedMissing = 20;
ShortString MissingFiles[kNamedMissing];
long MissingCount;

// Whether standard error is the terminal that shows the screen, which has the lines already.
bool ErrorsOnTheScreen() {
  struct stat out {
  }, err{};
  return isatty(STDOUT_FILENO) && isatty(STDERR_FILENO) && fstat(STDOUT_FILENO, &out) == 0 &&
         fstat(STDERR_FILENO, &err) == 0 && out.st_rdev == err.st_rdev;
}

}  // namespace

void NoteMissing(std::string_view path) {
  if (MissingCount < kNamedMissing) MissingFiles[MissingCount] = path;
  ++MissingCount;
}

// After the closing text, which the installation shows whatever the commands did: the files it
// lacks, on the screen (and so in an unattended run's log) and on standard error, and an exit
// code of their own, so that neither the sysop nor a script takes it for a whole installation.
void ShowMissing() {
  if (MissingCount == 0) return;
  std::string report = "The installation is not complete. Missing:\n";
  stopping::WriteLine();
  SetTextColor(kLightRed);
  stopping::WriteText("The installation is not complete. Missing:");
  stopping::WriteLine();
  SetTextColor(kYellow);
  for (long i = 0; i < MissingCount && i < kNamedMissing; ++i) {
    stopping::WriteText("", 4);
    stopping::WriteText(MissingFiles[i]);
    stopping::WriteLine();
    report += "    " + std::string(MissingFiles[i].View()) + "\n";
  }
  if (MissingCount > kNamedMissing) {
    std::string more = "and " + std::to_string(MissingCount - kNamedMissing) + " more";
    stopping::WriteText("", 4);
    stopping::WriteText(more);
    stopping::WriteLine();
    report += "    " + more + "\n";
  }
  SetTextColor(kLightGray);
  if (!ErrorsOnTheScreen()) (void)!write(STDERR_FILENO, report.data(), report.size());
  Terminate(kIncompleteExitCode);
}
