// INSTALL's small console routines that the stages and the main sequence share: the cursor,
// the banner, the key reads of the question loops, the alert, the halting error screen, and
// typed names made safe for a command tail. They call nothing of the stages.
#pragma once

#include <cstdint>
#include <string_view>

#include "dos/dos.hpp"

// The question loops' last key and whether an accepted key has come.
extern uint8_t KeyCode;
extern bool Answered;
// Whether the last key ReadKeyCode gave was an extended key. Its code is the scan code plus 128
// kept to 8 bits, so Ctrl-Up (141) comes out as 13 and Alt-Left (155) as 27: the questions
// that wait for Enter, Esc or a letter take only character keys.
extern bool ExtendedKey;

// The cursor through the video BIOS, its end line kept as the BIOS holds it: the start line
// 32 hides it, the end line minus one shows the normal one.
void HideCursor();
void ShowCursor();

void DrawBanner();      // clears, draws the title and the notice line; the cursor on row 24
uint8_t ReadKeyCode();  // a key; an extended key as its scan code + 128
void AlertBeep();       // 3000 Hz for 100 ms

// The halting error screen: "Error!", then the message (`before`, `name`, `after`) on row 12;
// exit code 1.
[[noreturn]] void ShowHalt(std::string_view before, std::string_view name, std::string_view after);

// A path or name typed by the sysop, made safe to put into a command tail: unchanged unless
// it holds a character that the interpreter would take for a redirection or a pipe, in which
// case it is quoted, so that it stays one word and the command refuses it as a name.
ShortString CommandArgument(std::string_view text);
