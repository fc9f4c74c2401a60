// The console's line editor (ReadLine) and single-key reads (ReadKey, KeyPressed).
//
// The editor keeps what is typed, echoes it at the cursor in the current colours, and knows
// the DOS editing keys: Backspace or Ctrl-S takes back the last character, Esc or Ctrl-A the
// whole line, Ctrl-D and Ctrl-F bring back one or all of the rest of the previous line from
// where the cursor is, Enter ends the line. The previous line is the last one entered in this
// program; it is kept here, in the program, not in the machine: a child program starts with
// none, as a fresh DOS program would.
#include <cstdint>

#include "console/console.hpp"
#include "console/keyboard.hpp"
#include "console/terminal/terminal.hpp"

namespace console {
namespace {

constexpr int kHeldMax = 126;  // a typed line holds at most this many characters

char g_previous[kHeldMax];
int g_previous_length = 0;

// The scan code of an extended key, given by the next ReadKey without waiting; -1 when none.
int g_pending_scan = -1;

// The next key word, waiting for it. Never returns at a Ctrl-Break or at the end of input.
// What has been written goes to the terminal when the program is about to wait (WaitKey), not
// at every key: while typed-ahead keys are waiting, the screens they bring go out together.
uint16_t NextKey() {
  for (;;) {
    CheckBreak();
    terminal::AwaitingInput();
    uint16_t key = 0;
    if (keyboard::WaitKey(key)) return key;
    if (keyboard::BreakPending()) {
      CheckBreak();
      // Ctrl-Break handling is suspended (a child program owns it): the break is not ours.
      if (keyboard::BreakPending()) keyboard::ClearBreak();
      continue;
    }
    if (keyboard::InputEnded()) InputEnded();
  }
}

// Takes back one echoed character: backspace, blank, backspace.
void EraseOne() {
  WriteChar(8);
  WriteChar(' ');
  WriteChar(8);
}

}  // namespace

ShortString ReadLine(int bound) {
  char held[kHeldMax];
  int length = 0;
  auto append = [&](uint8_t ch) {
    held[length++] = static_cast<char>(ch);
    WriteChar(ch);
  };
  for (;;) {
    uint16_t key = NextKey();
    auto ch = static_cast<uint8_t>(key & 0xFF);
    if (ch == 0) continue;  // extended keys
    if (ch >= 32) {
      if (length < kHeldMax) append(ch);
      continue;
    }
    switch (ch) {
      case 8:   // Backspace
      case 19:  // Ctrl-S
        if (length > 0) {
          --length;
          EraseOne();
        }
        break;
      case 27:  // Esc
      case 1:   // Ctrl-A
        while (length > 0) {
          --length;
          EraseOne();
        }
        break;
      case 4:  // Ctrl-D: one character of the previous line
        if (length < g_previous_length && length < kHeldMax) {
          append(static_cast<uint8_t>(g_previous[length]));
        }
        break;
      case 6:  // Ctrl-F: all the rest of it
        while (length < g_previous_length && length < kHeldMax) {
          append(static_cast<uint8_t>(g_previous[length]));
        }
        break;
      case 13:  // Enter
        WriteChar(13);
        WriteChar(10);
        for (int i = 0; i < length; ++i) g_previous[i] = held[i];
        g_previous_length = length;
        if (bound > ShortString::kCapacity) bound = ShortString::kCapacity;
        if (bound < 0) bound = 0;
        return ShortString(
            std::string_view(held, static_cast<size_t>(length < bound ? length : bound)));
      default:  // other control keys, Ctrl-Z among them
        break;
    }
  }
}

uint8_t ReadKey() {
  CheckBreak();
  if (g_pending_scan >= 0) {
    auto scan = static_cast<uint8_t>(g_pending_scan);
    g_pending_scan = -1;
    return scan;
  }
  uint16_t key = NextKey();
  auto ch = static_cast<uint8_t>(key & 0xFF);
  if (ch == 0) g_pending_scan = key >> 8;
  return ch;
}

bool KeyPressed() {
  CheckBreak();
  if (g_pending_scan >= 0) return true;
  keyboard::Poll();
  if (keyboard::KeyWaiting()) return true;
  terminal::Send();  // no key: what has been written is on the terminal while the program looks
  return false;
}

}  // namespace console
