// A program file to start, found beneath its drive's root and held open. What is looked at
// before the start (whether it is a program of ours, whether it is a DOS executable) is read
// from the held file, and the held file is what the host starts: no name is looked up again
// between the walk and the start, so a directory swapped for a link meanwhile cannot make
// another file run, nor one outside the drive.
#pragma once

#include <string>
#include <string_view>

#include "dos/descriptor.hpp"

namespace dos {

struct ProgramFile {
  int error = 0;          // 0, or the DOS code why there is nothing to start
  std::string host;       // the host path as walked: the name the program is started by
  Fd file;                // the file, open for reading when it is a regular file that may be
                          // read, else as a path only (O_PATH), which is enough to start it
  bool readable = false;  // `file` is open for reading
  std::string start;      // its first bytes (up to 4); empty when it cannot be read
};

// The program file that the DOS path names (no search), reached through the walk beneath the
// drive's root. Its own name may be a link to anywhere, which is followed, as the host starts
// a program through a link; the directories on the way may not lead out.
ProgramFile OpenProgram(std::string_view dos_path);

// Whether the held file is a native executable, which the host starts from the descriptor
// alone. Anything else (a script) is read again by its interpreter, through the descriptor,
// which the started program must then inherit.
bool IsNativeExecutable(const ProgramFile& program);

// The DOS code for a host failure to start a program (exec's errno).
int StartError(int host_errno);

// RunCommand (dos.hpp) of a program file already open.
void RunCommand(const ProgramFile& program, std::string_view tail, int output_fd = -1);

}  // namespace dos
