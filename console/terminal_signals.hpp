// The signals that concern the terminal (see signals.cpp).
#pragma once

namespace terminal {

// Installs the handlers: SIGINT is Ctrl-Break, SIGWINCH notes a new size, SIGPIPE and SIGTTOU
// are ignored; in the program that booted the machine, the ending and crash signals give the
// terminal back before the signal takes its usual course.
void InstallSignalHandlers(bool booter);

// True once after each change of the terminal's size.
bool TakeResize();

}  // namespace terminal
