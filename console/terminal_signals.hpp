// The signals that concern the terminal (see signals.cpp).
#pragma once

namespace terminal {

// Installs the handlers: SIGINT is Ctrl-Break, SIGWINCH notes a new size, SIGPIPE and SIGTTOU
// are ignored; the ending and crash signals end a running child program first and, in the
// program that booted the machine, give the terminal back before the signal takes its usual
// course.
void InstallSignalHandlers();

// True once after each change of the terminal's size.
bool TakeResize();

}  // namespace terminal
