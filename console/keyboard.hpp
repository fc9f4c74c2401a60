// The keyboard: bytes from the terminal (or from standard input that is not a terminal)
// decoded into BIOS key words and kept in the machine's type-ahead buffer.
//
// A BIOS key word holds the scan code in its high byte and the character in its low byte; an
// extended key (function, cursor, Alt) has character 0.
#pragma once

#include <cstdint>

namespace keyboard {

// Reads whatever has arrived, without waiting, and decodes it into the type-ahead. A lone Esc
// becomes the Esc key once 5 ms have passed with nothing behind it.
void Poll();

// True when a key is waiting (after a Poll).
bool KeyWaiting();

// Waits for a key and takes it from the type-ahead. Gives false, without a key, when a
// Ctrl-Break is pending or when standard input has ended and no key is left.
bool WaitKey(uint16_t& key);

// Waits `ms` milliseconds, taking in what is typed meanwhile as it comes, so that every key
// keeps the moment it was typed: an Esc stays the Esc key though another key follows it later
// in the wait. The keys stay in the type-ahead, and a Ctrl-Break stays pending, for later reads.
// A terminal that grows large enough meanwhile gets the screen at once.
void Idle(int ms);

// Empties the type-ahead (and anything received but not yet decoded).
void Discard();

// Ctrl-Break: Ctrl-C typed at the keyboard, or SIGINT. RequestBreak is async-signal-safe.
void RequestBreak();
// A SIGINT to this program: a Ctrl-Break that stays this program's through a suspension of its
// Ctrl-Break handling for a child program (console::SuspendBreak), to be acted on once that
// ends. `shown`: the child program of ours that the signal ended as well has written the "^C"
// already. Async-signal-safe.
void RequestSignalledBreak(bool shown);
bool BreakPending();
bool BreakSignalled();  // the pending Ctrl-Break came as SIGINT
bool BreakShown();      // and its "^C" is on the screen already
void ClearBreak();

// True once standard input, not a terminal, has reached its end and the type-ahead is empty.
bool InputEnded();

}  // namespace keyboard
