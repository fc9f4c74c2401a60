// The real terminal behind the emulated screen: its modes, what it can show, and drawing the
// difference between the shared screen cells and what it shows now.
#pragma once

#include <sys/types.h>

namespace terminal {

// In the program that boots the machine: saves the user's terminal modes into the machine,
// puts the terminal into raw mode, learns what it can show (TERM, COLORTERM, the locale),
// asks for 80 x 25 when it is smaller, and installs the signal handlers with `install_handlers`
// (signals.hpp's InstallSignalHandlers) while every signal is held, so that none comes between
// the terminal taken over and a handler there to give it back. Standard input that is not a
// terminal is left alone.
void Boot(void (*install_handlers)());

// In a program that attached to a running machine: learns what the terminal can show and
// installs the signal handlers with `install_handlers`; the modes are already set, unless a
// host program that the booter lent the terminal to has started this program: then the
// terminal is made raw here, and Detach, at this program's end, gives the host program its
// modes back. A `line_tool` leaves the modes as it found them until it reads a key.
void Attach(void (*install_handlers)(), bool line_tool = false);
void Detach();

// True when keys are read from the terminal: this program has it in raw mode. False for a
// line tool (the interpreter from a shell) that has read no key, and when standard input is
// no terminal: the keyboard then leaves the terminal's input alone, and Ctrl-C comes as SIGINT.
bool KeysFromTerminal();

// True when Ctrl-C typed now is echoed by the terminal itself as "^C": a line tool's plain
// lines in the user's line mode, with echo of control characters on.
bool EchoesBreak();

// Lines mode: what the screen holds up to the cursor is on the terminal already (its own echo).
void TakeAsShown();

// Before the first key read: puts the terminal into raw mode if this program has not yet
// (a line tool), without dropping what has been typed.
void TakeKeyboard();

// Draws what differs between the machine's cells, cursor and cursor shape and what the
// terminal shows, with as few bytes as it can, and flushes.
void Present();

// The same for the next Send: every console write ends with it. A drawn screen is only noted
// as changed, and drawn at the Send as one difference; plain text (a transcript, plain lines)
// is put into the output buffer at once and waits there.
void PresentHeld();

// Draws what is noted as changed and writes the output buffer to the terminal now. The console
// calls it whenever the program would wait (no key waiting), before a pause and a command and
// at the end; until then the writes in between wait together.
void Send();

// PresentHeld's note (renderer.cpp): writes since the last Present that the next Send draws.
void NoteUnpresented();
bool Unpresented();
// The screen is about to scroll up a row: what is noted is drawn first (into the output
// buffer), so that text written on the bottom row goes out before the line feed that moves it
// up, and the scroll costs a line feed, as when every write was drawn at once. The console
// asks for it while no key is waiting.
void BeforeScroll();

// Forget what the terminal shows: the next Present repaints the whole screen. Used after a
// child program that did not attach to the machine.
void Invalidate();

// How this session's output is shown, decided by the program that boots the machine before
// terminal::Boot (`booter`): drawn on the terminal, or as a plain-text transcript when standard
// output is not a terminal or TERM is dumb or unset; and, for a `line_tool` (the interpreter
// started from a shell), as plain lines at the terminal's cursor. A full-screen program (not
// a line tool) that attaches to a machine in lines mode takes the terminal over.
void ChooseOutput(bool booter, bool line_tool);

// The top row of the screen is about to scroll off: a transcript writes its text out.
void RowLeaving();

// The whole screen is about to be cleared: a transcript writes its text out.
void ScreenWiping();

// The program waits for a key or a line: a transcript on a terminal writes out what the user
// must see to answer, down to the cursor.
void AwaitingInput();

// The end of the run, in the program that booted the machine, after its last Present: the
// terminal's cursor goes to the start of a fresh row below the text (the screen's own cursor
// is unchanged); a terminal too small to show the screen gets it as text lines after the
// notice; a transcript ends with the last screen's rows.
void Finish();

// The terminal bell, once (drawn output is presented first).
void Bell();

// A tone: the bell, with the pitch and length set first on terminals that can (the Linux
// console). Does not wait.
void Tone(int hertz, int ms);

// In the program that booted the machine, around a host program that uses the terminal
// itself: Lend gives the terminal the user's own modes (echo, line editing, signals), autowrap,
// the cursor shown in the user's shape and plain colours; TakeBack gives it the modes it had
// before (raw) again, and the next Present repaints the whole screen. Nothing in other
// programs.
void Lend();
void TakeBack();

// In the program that booted the machine, when the session is stopped (SIGTSTP): Suspend gives
// the user's terminal back as Restore does (modes, cursor, colours); Resume, once the session
// goes on, takes it again in the modes from before, and the next Present repaints the whole
// screen, which the shell has written on meanwhile. Resume alone in other programs. Both
// async-signal-safe.
void Suspend();
void Resume();

// In the program that booted the machine (or, once that has died, in the last program of the
// session still running): gives back the user's terminal (modes, cursor shown in the user's
// own shape, colours reset), leaving the cursor where the screen's cursor is so that the shell
// prompt follows the text. Elsewhere it does nothing. Every write is bounded, so a terminal
// that takes no output cannot hold it; the modes go back whatever happens. Async-signal-safe
// enough for the fatal-signal path.
void Restore();

}  // namespace terminal
