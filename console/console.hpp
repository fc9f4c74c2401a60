// The PC text console as a program sees it: an 80 x 25 colour text screen with a cursor, the
// keyboard, the speaker and a millisecond wait. Positions are column, row from 1, 1.
//
// These operations know nothing of the DOS error convention; the DOS layer (dos/dos.hpp)
// wraps the text reads and writes so that they do nothing while an I/O error is pending.
#pragma once

#include <cstdint>
#include <string_view>

#include "console/short_string.hpp"

namespace console {

// Called before StartUp by a program that is a line tool (the interpreter): when it boots the
// machine itself (started from a shell), its output is plain lines at the terminal's cursor,
// without clearing or colours; attached to a running machine, it writes into the shared
// screen as every program does.
void WritesLines();

// Attaches to the session's machine (booting it when there is none), takes the current colours
// from the cell under the cursor, and sets up the real terminal. Safe to call more than once.
void StartUp();

// Flushes the screen and, in the program that booted the machine, gives the user's terminal
// back as it was (modes, cursor shape, colours). Called on every way out.
void ShutDown();

// The sixteen colours by their VGA names: all of them for the foreground, the first eight for
// the background. kBlink added to a foreground colour makes it blink: kYellow + kBlink is 30.
enum Color : int {
  kBlack,
  kBlue,
  kGreen,
  kCyan,
  kRed,
  kMagenta,
  kBrown,
  kLightGray,
  kDarkGray,
  kLightBlue,
  kLightGreen,
  kLightCyan,
  kLightRed,
  kLightMagenta,
  kYellow,
  kWhite,
};
constexpr int kBlink = 16;

// The screen.
void ClearScreen();
void ClearToEol();
void MoveTo(int column, int row);   // ignored when outside 1-80, 1-25
int WhereX();                       // cursor column, 1-80
int WhereY();                       // cursor row, 1-25
void SetTextColor(int color);       // foreground color mod 16; blink when color >= 16
void SetTextBackground(int color);  // background color mod 8
uint8_t TextAttr();                 // the current colours as an attribute byte
void SetTextAttr(uint8_t attr);

// Writes at the cursor in the current colours, after width - length blanks when the width is
// larger; never cut. 7 bell, 8 left (not past column 1), 10 down, 13 to column 1; every other
// code its glyph. Wraps after column 80, scrolls below row 25. On screen when it returns.
void WriteText(std::string_view text, int width = 0);
void WriteChar(uint8_t ch, int width = 0);
void WriteNumber(long value, int width = 0);
void WriteLine();  // CR then LF

// The line editor: the first `bound` characters (at most 255) of a typed line.
ShortString ReadLine(int bound);

// A key without echo: a character's code, or 0 and then the scan code at the next call.
uint8_t ReadKey();
bool KeyPressed();

// True when a person at the terminal sees the screen and types the keys: the screen is drawn
// on the terminal (not written as a transcript or as plain lines) and keys come from it.
bool SeenAtTheTerminal();

// Speaker tone of `hertz` for `ms` milliseconds (below 19 Hz only the wait).
void Beep(int hertz, int ms);
// Waits `ms` milliseconds; keys typed meanwhile stay for later reads.
void Pause(int ms);

// Video BIOS service 01h: the cursor's start and end scan lines (start bit 5 hides it).
void SetCursorShape(uint8_t start, uint8_t end);
// The BIOS data byte 0040:0060: the cursor's current end scan line.
uint8_t BiosCursorEndLine();

// Ctrl-Break: when one is pending, discards waiting keys, writes "^C" and a line end, and ends
// the program with exit code 255. Called by every key read and screen write.
void CheckBreak();

// Where the terminal is in the user's line mode (a line tool that reads no key), Ctrl-C comes
// as SIGINT and the terminal has echoed it as "^C" itself: the screen takes that in as written
// and a line end follows, so that a message after it starts its own row. True when it did.
bool TakeEchoedBreak();

// Suspends this program's Ctrl-Break handling (while a child program runs), or ends the
// suspension. Suspensions nest: a stage that suspends around several commands stays suspended
// through each command's own. A Ctrl-Break typed meanwhile is dropped; one pending before stays
// pending, and so does a SIGINT that comes meanwhile.
void SuspendBreak(bool suspended);

// Standard input, not a terminal, has ended while the program waits for a key: says so on the
// screen and ends the program with kInputEndedExitCode.
constexpr int kInputEndedExitCode = 254;
// The message is written once a session: a program that ends this way because its child did
// (InputRanOut) only ends with the same exit code.
[[noreturn]] void InputEnded();
// Whether a program of this session (this one or a child) has ended through InputEnded: a
// script that ran out of answers, not merely input that has been read to its end.
bool InputRanOut();

}  // namespace console
