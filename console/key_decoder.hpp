// Decoding of the bytes a terminal sends for its keys into BIOS key words (scan code in the
// high byte, character in the low byte; extended keys have character 0).
//
// The decoder is pure: it looks at the bytes received so far and says what the first of them
// make. Each call gives one step:
//
//   kKey       took `length` bytes, which make the key `key`;
//   kBreak     took one byte, Ctrl-C: the caller raises Ctrl-Break and queues nothing;
//   kRefused   took `length` bytes that make no key (an unknown or broken escape sequence, a
//              character with no CP437 code): they are dropped whole, never seen as keys;
//   kNeedMore  the bytes begin a sequence that is not complete yet: call again when more have
//              arrived, or with `silence` set once nothing has come for a while.
//
// Worked example, xterm's Alt-Up, ESC [ 1 ; 3 A, arriving in two reads "ESC [ 1" and "; 3 A":
//   "ESC [ 1", silence false   -> kNeedMore (a control sequence still waiting for its final byte)
//   "ESC [ 1 ; 3 A"            -> kKey, length 6, key 0x9800: final A is Up, parameter 1 the
//                                 key number, modifier 3 = 1 + Alt(2), and Alt-Up is scan 152.
// Had the silence come after "ESC [ 1", the call with `silence` set gives kRefused, length 3:
// a truncated sequence is dropped, it never becomes Esc, '[' and '1'.
#pragma once

#include <cstdint>

namespace keyboard {

enum class Step { kKey, kBreak, kRefused, kNeedMore };

struct Decoded {
  Step step;
  int length;    // bytes taken (0 with kNeedMore)
  uint16_t key;  // with kKey
};

// The longest escape sequence taken; a longer one is refused.
constexpr int kMaxSequence = 32;

// Decodes the first key in bytes[0..count). `silence`: nothing more has arrived for the Esc
// delay, so an incomplete sequence is finished as what it is (a lone ESC is the Esc key).
// `utf8`: the terminal sends UTF-8 (else its bytes are CP437 codes as they are).
Decoded DecodeKey(const uint8_t* bytes, int count, bool silence, bool utf8 = true);

// The key word for a DOS character code as typed on a PC keyboard with US layout: 'a' is
// 0x1E61, Enter 0x1C0D, Esc 0x011B, Ctrl-A 0x1E01; a code with no key of its own (CP437 128 and
// above, typed with Alt and the keypad on a PC) has scan code 0. Used for standard input that is
// not a terminal, where every byte is a key.
uint16_t KeyFromCode(uint8_t code);

}  // namespace keyboard
