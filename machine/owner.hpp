// Who gives the user's terminal back at the end of a session (see owner.cpp); used by
// machine.cpp only.
#pragma once

#include "machine/machine.hpp"

namespace machine {

// Puts this attached program into the machine's table of running programs.
void JoinRunningPrograms(Machine& m);

// Takes this program off the table; true when it is the one to give the terminal back.
bool LeaveRunningPrograms(Machine& m, bool booter);

}  // namespace machine
