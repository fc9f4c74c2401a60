// Terminal key sequences to BIOS key words (see key_decoder.hpp for the steps).
//
// The terminals we meet and what they send:
//   xterm (and tmux, screen, most emulators): CSI A-D / H / F for the cursor keys, SS3 A-D H F
//     in application cursor mode, SS3 P-S for F1-F4, CSI n ~ for the editing keys and F5-F12;
//     a modifier as a second parameter, 1 + (Shift 1, Alt 2, Ctrl 4): ESC [ 1 ; 5 D is
//     Ctrl-Left, ESC [ 15 ; 2 ~ Shift-F5. Alt on a plain key is ESC before it (meta sends
//     escape).
//   VT220: CSI 1~ to 6~ (Find/Home, Insert, Remove/Delete, Select/End, Prev, Next), CSI 11~ up
//     to 24~ for F1-F12, and F13-F20 (25~ to 34~), which PC-minded terminals send for
//     Shift-F3 to Shift-F10.
//   Linux console: CSI [ A to CSI [ E for F1-F5, CSI 1~ to 6~ for the editing keys.
//   rxvt: CSI 7~ / 8~ for Home / End; the last byte says the modifier: ~ none, $ Shift,
//     ^ Ctrl, @ Ctrl+Shift (ESC [ 3 ^ is Ctrl-Del); CSI a-d are Shift-arrows, SS3 a-d
//     Ctrl-arrows; ESC before a whole sequence is Alt.
//   ANSI-BBS terminals: CSI A-D, CSI H Home, CSI K End, CSI @ Insert, CSI V / CSI U PgUp /
//     PgDn, SS3 P-S for F1-F4 and SS3 t u v l w x for F5-F10.
// Where two of them disagree the xterm meaning wins (rxvt's Shift-F1 is ESC [ 23 ~, which is
// F11 everywhere else).
//
// A PC keyboard has one key word per key and modifier, with Alt before Ctrl before Shift: a
// key pressed with several modifiers gives the word of the strongest one.
#include "console/key_decoder.hpp"

#include <array>

#include "console/cp437.hpp"

namespace keyboard {
namespace {

constexpr uint8_t kEscByte = 0x1B;
constexpr uint16_t kEscKey = 0x011B;
constexpr uint16_t kEnterKey = 0x1C0D;
constexpr uint16_t kBackspaceKey = 0x0E08;

// Modifier bits as xterm counts them (its parameter is 1 + these).
constexpr int kShift = 1;
constexpr int kAlt = 2;
constexpr int kCtrl = 4;

// PC scan codes of the US-layout keys, by the ASCII character each types.
constexpr std::array<uint8_t, 128> MakeScanTable() {
  std::array<uint8_t, 128> table{};
  struct Row {
    const char* plain;
    const char* shifted;
    uint8_t first;
  };
  constexpr Row rows[] = {
      {"1234567890-=", "!@#$%^&*()_+", 2},
      {"qwertyuiop[]", "QWERTYUIOP{}", 16},
      {"asdfghjkl;'`", "ASDFGHJKL:\"~", 30},
      {"\\zxcvbnm,./", "|ZXCVBNM<>?", 43},
  };
  for (const Row& row : rows) {
    for (int i = 0; row.plain[i] != '\0'; ++i) {
      table[static_cast<uint8_t>(row.plain[i])] = static_cast<uint8_t>(row.first + i);
      table[static_cast<uint8_t>(row.shifted[i])] = static_cast<uint8_t>(row.first + i);
    }
  }
  table[' '] = 57;
  return table;
}
constexpr std::array<uint8_t, 128> kScanOf = MakeScanTable();

// The keys with extended codes, and their scan codes plain, with Shift, Ctrl and Alt.
enum Named { kUp, kDown, kRight, kLeft, kHome, kEnd, kPgUp, kPgDn, kIns, kDel, kF1 };
struct Scans {
  uint8_t plain, shift, ctrl, alt;
};
constexpr Scans kNamedScans[] = {
    {72, 72, 141, 152},   {80, 80, 145, 160},   {77, 77, 116, 157}, {75, 75, 115, 155},
    {71, 71, 119, 151},   {79, 79, 117, 159},   {73, 73, 132, 153}, {81, 81, 118, 161},
    {82, 82, 146, 162},   {83, 83, 147, 163},   {59, 84, 94, 104},  {60, 85, 95, 105},
    {61, 86, 96, 106},    {62, 87, 97, 107},    {63, 88, 98, 108},  {64, 89, 99, 109},
    {65, 90, 100, 110},   {66, 91, 101, 111},   {67, 92, 102, 112}, {68, 93, 103, 113},
    {133, 135, 137, 139}, {134, 136, 138, 140},
};

uint16_t NamedKey(int named, int mods) {
  const Scans& s = kNamedScans[named];
  uint8_t scan = (mods & kAlt)     ? s.alt
                 : (mods & kCtrl)  ? s.ctrl
                 : (mods & kShift) ? s.shift
                                   : s.plain;
  return static_cast<uint16_t>(scan << 8);
}

// xterm's modifier parameter (1 + bits; 9 and above add Meta, which a PC lacks).
int Modifiers(int param) {
  return param > 1 ? (param - 1) & 7 : 0;
}

Decoded Key(int length, uint16_t key) {
  return {Step::kKey, length, key};
}
Decoded Refuse(int length) {
  return {Step::kRefused, length, 0};
}
Decoded NeedMore() {
  return {Step::kNeedMore, 0, 0};
}

// Alt with a character key: letters and punctuation give their scan code with character 0, the
// digit row its own codes 120-131. 0 when the PC has no Alt word for it.
uint16_t AltKey(uint8_t ch) {
  if (ch >= 128) return 0;
  uint8_t scan = kScanOf[ch];
  if (scan >= 2 && scan <= 13) return static_cast<uint16_t>((scan + 118) << 8);
  if (scan >= 16 && scan <= 53) return static_cast<uint16_t>(scan << 8);
  return 0;
}

// A key that xterm's modifyOtherKeys (CSI 27 ; m ; c ~) or the CSI c ; m u form reports by its
// character code.
uint16_t OtherKey(int code, int mods) {
  if (code <= 0 || code >= 128) return 0;
  auto ch = static_cast<uint8_t>(code);
  if (mods & kAlt) {
    if (ch == kEscByte) return 0x0100;
    if (ch == 127 || ch == 8) return 0x0E00;
    if (ch == 13) return 0x1C00;
    return AltKey(ch);
  }
  if (mods & kCtrl) {
    if ((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z')) {
      if ((ch & 0x1F) == 3) return 0;  // Ctrl-C arrives as byte 3 when it is Ctrl-Break
      return KeyFromCode(static_cast<uint8_t>(ch & 0x1F));
    }
    if (ch == '@' || ch == ' ' || ch == '2') return 0x0300;
  }
  if (ch == 127) return kBackspaceKey;
  return KeyFromCode(ch);
}

// The VT220 key numbers of CSI n ~ (1 to 34): the key, and whether the number implies Shift.
// F13-F20 (25 to 34, gaps at 27 and 30) are what PC-minded terminals send for Shift-F3 to
// Shift-F10.
struct VtNumber {
  int8_t named;  // -1: no key has this number
  bool shift;
};
constexpr VtNumber kNoKey{-1, false};
constexpr VtNumber kVtNumbers[] = {
    kNoKey,           {kHome, false},   {kIns, false},    {kDel, false},     {kEnd, false},
    {kPgUp, false},   {kPgDn, false},   {kHome, false},   {kEnd, false},     kNoKey,
    kNoKey,           {kF1, false},     {kF1 + 1, false}, {kF1 + 2, false},  {kF1 + 3, false},
    {kF1 + 4, false}, kNoKey,           {kF1 + 5, false}, {kF1 + 6, false},  {kF1 + 7, false},
    {kF1 + 8, false}, {kF1 + 9, false}, kNoKey,           {kF1 + 10, false}, {kF1 + 11, false},
    {kF1 + 2, true},  {kF1 + 3, true},  kNoKey,           {kF1 + 4, true},   {kF1 + 5, true},
    kNoKey,           {kF1 + 6, true},  {kF1 + 7, true},  {kF1 + 8, true},   {kF1 + 9, true},
};

// Sets `named` and any Shift implied by the number; false when no key has it.
bool VtKey(int n, int& named, int& mods) {
  constexpr int kCount = sizeof kVtNumbers / sizeof kVtNumbers[0];
  if (n < 0 || n >= kCount || kVtNumbers[n].named < 0) return false;
  named = kVtNumbers[n].named;
  if (kVtNumbers[n].shift) mods |= kShift;
  return true;
}

// The key that CSI ends with a letter for, in xterm's and the ANSI-BBS terminals' common form
// (cursor keys, Home, End, F1-F4); -1 for other final bytes.
int LetterNamed(uint8_t final) {
  constexpr char kFinals[] = "ABCDHFPQRS";
  constexpr int kNamed[] = {kUp, kDown, kRight, kLeft, kHome, kEnd, kF1, kF1 + 1, kF1 + 2, kF1 + 3};
  for (int i = 0; kFinals[i] != '\0'; ++i) {
    if (kFinals[i] == final) return kNamed[i];
  }
  return -1;
}

// CSI A, or CSI 1 ; m A with a modifier.
uint16_t LetterKey(int named, const int* p, int count, int mods) {
  if (count > 2 || (count >= 1 && p[0] > 1)) return 0;
  return NamedKey(named, mods | (count == 2 ? Modifiers(p[1]) : 0));
}

// The sequences without parameters that the ANSI-BBS terminals (End, PgUp, PgDn, Insert) and
// rxvt (Shift-arrows) send, and Shift-Tab; 0 for other final bytes.
uint16_t BareKey(uint8_t final, int mods) {
  switch (final) {
    case 'K':
      return NamedKey(kEnd, mods);
    case 'V':
      return NamedKey(kPgUp, mods);
    case 'U':
      return NamedKey(kPgDn, mods);
    case '@':
      return NamedKey(kIns, mods);
    case 'Z':
      return 0x0F00;
    case 'a':
    case 'b':
    case 'c':
    case 'd': {
      constexpr int kArrows[] = {kUp, kDown, kRight, kLeft};
      return NamedKey(kArrows[final - 'a'], mods | kShift);
    }
    default:
      return 0;
  }
}

// CSI n ~ (xterm, VT220, with xterm's modifier as a second parameter) and rxvt's CSI n $ / ^ /
// @, whose last byte is the modifier: $ Shift, ^ Ctrl, @ Ctrl+Shift.
uint16_t NumberedKey(uint8_t final, const int* p, int count, int mods) {
  if (final == '$') {
    mods |= kShift;
  } else if (final == '^') {
    mods |= kCtrl;
  } else if (final == '@') {
    mods |= kCtrl | kShift;
  } else if (final != '~') {
    return 0;
  }
  if (final == '~' && count == 2) mods |= Modifiers(p[1]);
  if (count < 1 || count > 2 || (final != '~' && count != 1)) return 0;
  int named = 0;
  if (!VtKey(p[0], named, mods)) return 0;
  return NamedKey(named, mods);
}

// The key of a complete control sequence CSI params final; 0 when it is none we know.
uint16_t CsiKey(uint8_t final, const int* p, int count, int mods) {
  if (int named = LetterNamed(final); named >= 0) return LetterKey(named, p, count, mods);
  if (count == 0) {
    if (uint16_t key = BareKey(final, mods)) return key;
  }
  if (final == 'u')
    return count >= 1 ? OtherKey(p[0], mods | (count >= 2 ? Modifiers(p[1]) : 0)) : 0;
  // xterm's modifyOtherKeys: CSI 27 ; m ; c ~.
  if (final == '~' && count == 3 && p[0] == 27) return OtherKey(p[2], mods | Modifiers(p[1]));
  return NumberedKey(final, p, count, mods);
}

// The Linux console's F1-F5, CSI [ A to CSI [ E; `b` points at the ESC of ESC [ [.
Decoded DecodeLinuxFunctionKey(const uint8_t* b, int n, bool silence, int mods) {
  if (n == 3) return silence ? Refuse(3) : NeedMore();
  if (b[3] >= 'A' && b[3] <= 'E') return Key(4, NamedKey(kF1 + b[3] - 'A', mods));
  return (b[3] >= 0x20 && b[3] <= 0x7E) ? Refuse(4) : Refuse(3);
}

// Where a control sequence's final byte is, from `i` (just past the parameters) on: sets
// `final` (-1 when it has not arrived yet) and counts the intermediate bytes. The step is
// kNeedMore while the sequence goes on, kRefused (with the bytes to drop) when it broke off,
// kKey (length unused) when the final byte is there.
Decoded FindFinal(const uint8_t* b, int n, int i, bool has_params, bool silence, int& final,
                  int& intermediates) {
  final = -1;
  intermediates = 0;
  while (i < n && i < kMaxSequence) {
    uint8_t c = b[i];
    if (c == '$' && intermediates == 0 && has_params) {  // rxvt's Shift mark
      final = c;
      return Key(i + 1, 0);
    }
    if (c >= 0x20 && c <= 0x2F) {
      ++intermediates;
      ++i;
      continue;
    }
    if (c >= 0x40 && c <= 0x7E) {
      final = c;
      return Key(i + 1, 0);
    }
    return Refuse(i);  // not part of a control sequence: what came before is broken off
  }
  if (i >= kMaxSequence) return Refuse(i);
  return silence ? Refuse(n) : NeedMore();
}

// The numeric parameters of b[begin, end): up to four, separated by ';'. False for anything
// else (sub-parameters with ':', more than four).
bool ReadParameters(const uint8_t* b, int begin, int end, int* p, int& count) {
  count = 0;
  for (int j = begin; j < end; ++j) {
    uint8_t c = b[j];
    if (count == 0) count = 1;
    if (c == ';') {
      if (count == 4) return false;
      ++count;
    } else if (c >= '0' && c <= '9') {
      int& v = p[count - 1];
      if (v < 10000) v = v * 10 + (c - '0');
    } else {
      return false;
    }
  }
  return true;
}

// ESC [ ...: `b` points at the ESC, `mods` are modifiers already known (rxvt's ESC ESC [ ...).
Decoded DecodeCsi(const uint8_t* b, int n, bool silence, int mods) {
  if (n == 2) return silence ? Key(2, 0x1A00) : NeedMore();  // ESC [ and no more: Alt-[
  if (b[2] == '[') return DecodeLinuxFunctionKey(b, n, silence, mods);
  const int params_begin = 2;
  int i = params_begin;
  while (i < n && b[i] >= 0x30 && b[i] <= 0x3F && i < kMaxSequence) ++i;
  const int params_end = i;
  int final = -1;
  int intermediates = 0;
  Decoded found = FindFinal(b, n, i, params_end > params_begin, silence, final, intermediates);
  if (found.step != Step::kKey) return found;
  const int length = found.length;

  // Private sequences (CSI ? ..., CSI > ...) and intermediates are answers, not keys.
  if (intermediates > 0) return Refuse(length);
  if (params_end > params_begin && b[params_begin] >= '<') return Refuse(length);
  int p[4] = {0, 0, 0, 0};
  int count = 0;
  if (!ReadParameters(b, params_begin, params_end, p, count)) return Refuse(length);
  uint16_t key = CsiKey(static_cast<uint8_t>(final), p, count, mods);
  return key != 0 ? Key(length, key) : Refuse(length);
}

// ESC O ...: the single-shift form of the cursor keys and F1-F4.
Decoded DecodeSs3(const uint8_t* b, int n, bool silence, int mods) {
  if (n == 2) return silence ? Key(2, AltKey('O')) : NeedMore();  // ESC O and no more: Alt-O
  int i = 2;
  int modifier = 0;  // old xterms: ESC O 5 A; some send ESC O 1 ; 5 P
  while (i < n && i < 8 && ((b[i] >= '0' && b[i] <= '9') || b[i] == ';')) {
    modifier = b[i] == ';' ? 0 : modifier * 10 + (b[i] - '0');
    ++i;
  }
  if (i == n) return silence ? Refuse(n) : NeedMore();
  uint8_t c = b[i];
  if (c < 0x40 || c > 0x7E) return Refuse(i);
  const int length = i + 1;
  mods |= Modifiers(modifier);
  switch (c) {
    case 'A':
      return Key(length, NamedKey(kUp, mods));
    case 'B':
      return Key(length, NamedKey(kDown, mods));
    case 'C':
      return Key(length, NamedKey(kRight, mods));
    case 'D':
      return Key(length, NamedKey(kLeft, mods));
    case 'H':
      return Key(length, NamedKey(kHome, mods));
    case 'F':
      return Key(length, NamedKey(kEnd, mods));
    case 'P':
    case 'Q':
    case 'R':
    case 'S':
      return Key(length, NamedKey(kF1 + c - 'P', mods));
    case 'a':
      return Key(length, NamedKey(kUp, mods | kCtrl));  // rxvt Ctrl-arrows
    case 'b':
      return Key(length, NamedKey(kDown, mods | kCtrl));
    case 'c':
      return Key(length, NamedKey(kRight, mods | kCtrl));
    case 'd':
      return Key(length, NamedKey(kLeft, mods | kCtrl));
    case 't':
      return Key(length, NamedKey(kF1 + 4, mods));  // ANSI-BBS F5-F10
    case 'u':
      return Key(length, NamedKey(kF1 + 5, mods));
    case 'v':
      return Key(length, NamedKey(kF1 + 6, mods));
    case 'l':
      return Key(length, NamedKey(kF1 + 7, mods));
    case 'w':
      return Key(length, NamedKey(kF1 + 8, mods));
    case 'x':
      return Key(length, NamedKey(kF1 + 9, mods));
    case 'M':
      return Key(length, kEnterKey);  // keypad Enter
    case 'j':
      return Key(length, 0x372A);  // keypad * + - . / =
    case 'k':
      return Key(length, 0x4E2B);
    case 'm':
      return Key(length, 0x4A2D);
    case 'n':
      return Key(length, KeyFromCode('.'));
    case 'o':
      return Key(length, KeyFromCode('/'));
    case 'X':
      return Key(length, KeyFromCode('='));
    default:
      return Refuse(length);
  }
}

Decoded DecodeEscape(const uint8_t* b, int n, bool silence) {
  if (n == 1) return silence ? Key(1, kEscKey) : NeedMore();
  uint8_t c = b[1];
  if (c == '[') return DecodeCsi(b, n, silence, 0);
  if (c == 'O') return DecodeSs3(b, n, silence, 0);
  if (c == kEscByte) {
    // rxvt sends Alt with a cursor or function key as ESC before its whole sequence; two ESCs
    // with anything else behind them are the Esc key typed twice.
    if (n == 2) return silence ? Key(1, kEscKey) : NeedMore();
    if (b[2] != '[' && b[2] != 'O') return Key(1, kEscKey);
    Decoded inner = b[2] == '[' ? DecodeCsi(b + 1, n - 1, silence, kAlt)
                                : DecodeSs3(b + 1, n - 1, silence, kAlt);
    if (inner.step != Step::kNeedMore) inner.length += 1;
    return inner;
  }
  if (c == 0x7F || c == 0x08) return Key(2, 0x0E00);  // Alt-Backspace
  if (c == 0x0D) return Key(2, 0x1C00);               // Alt-Enter
  if (c == 0x09) return Key(2, 0xA500);               // Alt-Tab
  if (uint16_t alt = AltKey(c)) return Key(2, alt);
  // Esc typed just before another key: Esc now, the other key at the next step.
  return Key(1, kEscKey);
}

Decoded DecodeUtf8(const uint8_t* b, int n, bool silence) {
  cp437::Utf8Char ch = cp437::DecodeUtf8(b, static_cast<size_t>(n));
  if (ch.step == cp437::Utf8Char::Step::kNeedMore) return silence ? Refuse(n) : NeedMore();
  if (ch.step == cp437::Utf8Char::Step::kBroken) return Refuse(ch.length);
  int code = cp437::Cp437FromUnicode(ch.code);
  // No CP437 character: ignored. Nor is a glyph whose only code is a control code a key (a
  // typed smiley would clear the line as Ctrl-A, an arrow act as Esc, a note end the line):
  // the control keys are the terminal's control bytes, never a character typed.
  if (code < 0x20 || code > 255) return Refuse(ch.length);
  return Key(ch.length, static_cast<uint16_t>(code));
}

}  // namespace

uint16_t KeyFromCode(uint8_t code) {
  switch (code) {
    case 0:
      return 0x0300;  // Ctrl-@
    case 8:
      return kBackspaceKey;
    case 9:
      return 0x0F09;
    case 10:
      return 0x1C0A;  // Ctrl-Enter
    case 13:
      return kEnterKey;
    case 27:
      return kEscKey;
    case 28:
      return 0x2B1C;  // Ctrl-backslash
    case 29:
      return 0x1B1D;  // Ctrl-]
    case 30:
      return 0x071E;  // Ctrl-^
    case 31:
      return 0x0C1F;  // Ctrl-_
    case 127:
      return 0x0E7F;  // Ctrl-Backspace
    default:
      break;
  }
  if (code >= 1 && code <= 26) return static_cast<uint16_t>(kScanOf['a' + code - 1] << 8 | code);
  if (code < 128) return static_cast<uint16_t>(kScanOf[code] << 8 | code);
  return code;
}

Decoded DecodeKey(const uint8_t* bytes, int count, bool silence, bool utf8) {
  if (count <= 0) return NeedMore();
  uint8_t c = bytes[0];
  if (c == kEscByte) return DecodeEscape(bytes, count, silence);
  switch (c) {
    case 0x03:
      return {Step::kBreak, 1, 0};
    case 0x0D:
      // Telnet ends a line with CR LF or CR NUL; both are one Enter when they come together.
      if (count > 1 && (bytes[1] == 0x0A || bytes[1] == 0x00)) return Key(2, kEnterKey);
      return Key(1, kEnterKey);
    case 0x7F:
      return Key(1, kBackspaceKey);  // most terminals' Backspace
    default:
      break;
  }
  if (c < 0x80) return Key(1, KeyFromCode(c));
  if (!utf8) return Key(1, c);
  return DecodeUtf8(bytes, count, silence);
}

}  // namespace keyboard
