// The pending I/O error of this program, as the other DOS service files set and test it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace dos {

// Leaves `code` pending. An earlier pending code is kept: the first failure is the one the
// run-time error report names, since later ones (a close of a file that never opened) are
// usually its consequences.
void SetIoError(int code);
bool IoErrorPending();
int PendingIoError();  // the pending code (0 for none), left pending

// The module number shown as the segment of a run-time error's place, from the name of the
// source file of the stopping call; 0 for a file this table does not know.
uint16_t ModuleNumber(std::string_view source_file);

// "Runtime error 002 at 0001:002A." and CR LF.
std::string RunTimeErrorReport(int code, std::string_view source_file, unsigned line);

}  // namespace dos
