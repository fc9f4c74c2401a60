// The signals that concern the terminal (see signals.cpp).
#pragma once

#include <sys/types.h>

namespace terminal {

// Installs the handlers: SIGINT is Ctrl-Break, SIGWINCH notes a new size, SIGPIPE and SIGTTOU
// are ignored; the ending and crash signals end a running child program first and, in the
// program that booted the machine, give the terminal back before the signal takes its usual
// course.
void InstallSignalHandlers();

// A routine (async-signal-safe) that removes what the program's unfinished work left, such as
// temporary files. It runs on every way out that abandons that work: an ending signal,
// Ctrl-Break, the end of input while a key is awaited.
void SetEndingCleanup(void (*cleanup)());
void RunEndingCleanup();

// Ctrl-Break's flag: raised by SIGINT's handler, and by a Ctrl-C that the keyboard reads
// (keyboard.hpp's RequestBreak, BreakPending and ClearBreak are how the programs see it).
// Async-signal-safe.
void RaiseBreak();
// A SIGINT's break (`shown`: its "^C" is on the screen already), and what the pending break
// came as (keyboard.hpp's RequestSignalledBreak, BreakSignalled and BreakShown).
void RaiseSignalledBreak(bool shown);
bool BreakRaised();
bool BreakRaisedBySignal();
bool BreakRaisedShown();
void LowerBreak();  // no break pending, nor where one came from

// The child program this program waits for (0 when none). An ending signal (SIGTERM, SIGHUP,
// ...) given to this program meanwhile is passed on to the child, which is waited for (two
// seconds at most) before the terminal is given back: nothing of the session draws on the
// terminal after that. A child that leads a process group of its own (a print command) gets
// the signal for its whole group.
void SetRunningChild(pid_t pid, bool own_group = false);

// True when the terminal has changed size since the last Present. A program that waits for a
// key presents then, so that a terminal made large enough shows the screen at once.
bool ResizePending();

// True once after each change of the terminal's size (and after the session went on from a
// stop, when the terminal may have changed size too).
bool TakeResize();

// While one of these lives, an ending signal (SIGTERM, SIGHUP...) waits: for the writing of
// the transcript and the moves of the screen that it is written from, which a handler that
// writes the last screen must not cut in two. Nests.
class EndingSignalsWait {
 public:
  EndingSignalsWait();
  ~EndingSignalsWait();
  EndingSignalsWait(const EndingSignalsWait&) = delete;
  EndingSignalsWait& operator=(const EndingSignalsWait&) = delete;
};

// In a handler of an ending signal: what this program has for the transcript is written, and,
// in the program that gives the terminal back, the last screen (transcript.cpp). Once.
void FinishTranscript();

}  // namespace terminal
