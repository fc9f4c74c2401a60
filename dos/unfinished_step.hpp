// The file layer's side of a step's unfinished file (EraseIfCutShort, dos.hpp): CreateText
// asks whether the file it is to make is the step's, and has it made here.
#pragma once

#include <string>

namespace dos::step {

// Whether `name` in the directory open as `dir` is the file that the step under way is to
// make.
bool IsStepFile(int dir, const std::string& name);

// Makes the step's file, new and empty, as `name` in the directory open as `dir`, and gives a
// descriptor of it open for reading and writing, locked against other programs; -1 with errno
// set (EEXIST: the name is taken). The file is made under a hidden temporary's name first
// (new_file.hpp's TempName) and then given its own as a second name, both noted for removal on
// a sudden end, all with the ending signals held off: there is no moment in which a signal
// leaves the file behind, and should SIGKILL end the program, the next program that writes in
// that directory finds the temporary no one holds and removes it and the file together.
int MakeStepFile(int dir, const std::string& name);

}  // namespace dos::step
