// tally-install --remove: an installation undone. What the installation directory and the
// doors that its TALLY.CFG lists hold of the package is listed, the sysop is asked, and on a
// yes exactly those files go (see removal.cpp).
#pragma once

#include <string>

#include "launch/launcher.hpp"

namespace launch {

// Exit codes of the removal.
constexpr int kRemovedExitCode = 0;
constexpr int kNothingRemovedExitCode = 1;  // not confirmed, or nothing of the package there
constexpr int kNotAllRemovedExitCode = 2;   // a file could not be removed (it is named)

// The installation in `dir` (a DOS directory below a drive's root, "C:\TALLY") on the machine
// that the drive settings describe, the package to compare with in `package_dir` (the host
// directory of the installed package). The answer is read from standard input.
int RemoveInstallation(const Command& command, const std::string& dir,
                       const std::string& package_dir);

}  // namespace launch
