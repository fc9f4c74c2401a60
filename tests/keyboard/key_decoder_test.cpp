// The key decoder against the sequences each terminal family sends, and against bytes that
// arrive in pieces, with and without the Esc delay's silence between them.
#include "console/key_decoder.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "tests/harness/harness.hpp"

namespace {

using keyboard::DecodeKey;
using keyboard::Step;

constexpr uint16_t kBreak = 0xFFFF;              // stands for a Ctrl-Break in the lists of keys
constexpr const char* kSilence = "\x01silence";  // between chunks: the Esc delay ran out

// Feeds the chunks as a reader would: after each chunk as much as decodes, keeping an
// incomplete tail; kSilence finishes the tail; the end of the list is a silence too.
std::vector<uint16_t> Feed(const std::vector<std::string>& chunks, bool utf8 = true) {
  std::vector<uint16_t> keys;
  std::string pending;
  auto decode = [&](bool silence) {
    while (!pending.empty()) {
      // An exact-size copy, so that a read past the end shows under AddressSanitizer.
      std::vector<uint8_t> bytes(pending.begin(), pending.end());
      auto d = DecodeKey(bytes.data(), static_cast<int>(bytes.size()), silence, utf8);
      if (d.step == Step::kNeedMore) {
        EXPECT_FALSE(silence) << "no more bytes are coming, yet the decoder waits";
        return;
      }
      EXPECT_GE(d.length, 1);
      EXPECT_LE(d.length, static_cast<int>(bytes.size()));
      if (d.length < 1 || d.length > static_cast<int>(bytes.size())) return;
      if (d.step == Step::kKey) keys.push_back(d.key);
      if (d.step == Step::kBreak) keys.push_back(kBreak);
      pending.erase(0, static_cast<size_t>(d.length));
    }
  };
  for (const std::string& chunk : chunks) {
    if (chunk == kSilence) {
      decode(true);
    } else {
      pending += chunk;
      decode(false);
    }
  }
  decode(true);
  return keys;
}

using harness::KeyWords;

struct Case {
  std::string bytes;
  std::vector<uint16_t> keys;
};

void CheckTable(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    EXPECT_EQ(KeyWords(Feed({c.bytes})), KeyWords(c.keys))
        << "input: " << harness::Printable(c.bytes);
  }
}

TEST(KeyDecoder, Characters) {
  CheckTable({
      {"a", {0x1E61}},
      {"A", {0x1E41}},
      {"z", {0x2C7A}},
      {"1", {0x0231}},
      {"!", {0x0221}},
      {" ", {0x3920}},
      {"~", {0x297E}},
      {"\r", {0x1C0D}},
      {"\r\n", {0x1C0D}},  // telnet line ends: one Enter
      {std::string("\r\0", 2), {0x1C0D}},
      {std::string("\r\0\r\0", 4), {0x1C0D, 0x1C0D}},
      {std::string("\r\0x", 3), {0x1C0D, 0x2D78}},
      {"\r\nx", {0x1C0D, 0x2D78}},
      {"\r\r", {0x1C0D, 0x1C0D}},
      {"\x7F", {0x0E08}},
      {"\x08", {0x0E08}},
      {"\t", {0x0F09}},
      {"\x01", {0x1E01}},  // Ctrl-A
      {"\x04", {0x2004}},  // Ctrl-D
      {"\x13", {0x1F13}},  // Ctrl-S
      {"\x1A", {0x2C1A}},  // Ctrl-Z
      {"\x03", {kBreak}},
      {"a\x03"
       "b",
       {0x1E61, kBreak, 0x3062}},
  });
}

TEST(KeyDecoder, Utf8IsTranslatedToCp437) {
  CheckTable({
      {"\xC3\xA9", {0x82}},      // e acute
      {"\xC3\xBC", {0x81}},      // u diaeresis
      {"\xE2\x94\x82", {179}},   // box vertical
      {"\xE2\x96\x91", {176}},   // light shade
      {"\xC3\x9F", {225}},       // sharp s
      {"\xE2\x82\xAC", {}},      // euro sign: no CP437 code, ignored
      {"\xF0\x9F\x98\x80", {}},  // emoji: ignored
      {"\xC3"
       "a",
       {0x1E61}},  // broken sequence: the bad lead byte is dropped
      {"\xFF"
       "a",
       {0x1E61}},
      {"\xE0\x80\x80", {}},  // overlong forms: of NUL, and of "A" in three bytes
      {"\xE0\x81\x81", {}},
      {"\xC0\x80", {}},
      {"\xC1\x81", {}},
      {"\xF0\x80\x80\x80", {}},
      {"\xF0\x80\x81\x81", {}},
      // Glyphs whose only CP437 code is a control code are no keys: typed, they would act as
      // Ctrl-A, Esc, Enter or Ctrl-U. The glyph of 127 is a character like any other.
      {"\xE2\x98\xBA", {}},  // white smiling face, code 1
      {"\xE2\x86\x90", {}},  // leftwards arrow, code 27
      {"\xE2\x99\xAA", {}},  // eighth note, code 13
      {"\xC2\xA7", {}},      // section sign, code 21
      {"\xE2\x80\xA2", {}},  // bullet, code 7
      {"a\xE2\x99\xAA"
       "b",
       {0x1E61, 0x3062}},
      {"\xE2\x8C\x82", {127}},  // house, code 127
  });
  // A terminal that types CP437 sends the codes themselves.
  EXPECT_EQ(KeyWords(Feed({"\x82\xB3"}, false)), KeyWords({0x82, 0xB3}));
}

TEST(KeyDecoder, AltLettersAndDigits) {
  // Meta sends escape: ESC before the key.
  const std::string rows[] = {"QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM"};
  const int first[] = {16, 30, 44};
  for (int r = 0; r < 3; ++r) {
    for (size_t i = 0; i < rows[r].size(); ++i) {
      uint16_t want = static_cast<uint16_t>((first[r] + i) << 8);
      std::string lower = std::string("\x1B") + static_cast<char>(rows[r][i] + 32);
      std::string upper = std::string("\x1B") + rows[r][i];
      EXPECT_EQ(KeyWords(Feed({lower})), KeyWords({want}))
          << "input: " << harness::Printable(lower);
      EXPECT_EQ(KeyWords(Feed({upper})), KeyWords({want}))
          << "input: " << harness::Printable(upper);
    }
  }
  CheckTable({
      {"\x1B"
       "1",
       {120 << 8}},
      {"\x1B"
       "9",
       {128 << 8}},
      {"\x1B"
       "0",
       {129 << 8}},
      {"\x1B-", {130 << 8}},
      {"\x1B=", {131 << 8}},
      {"\x1B\x7F", {0x0E00}},          // Alt-Backspace
      {"\x1B\x01", {0x011B, 0x1E01}},  // Esc, then Ctrl-A
  });
}

TEST(KeyDecoder, Xterm) {
  CheckTable({
      {"\x1B[A", {72 << 8}},
      {"\x1B[B", {80 << 8}},
      {"\x1B[C", {77 << 8}},
      {"\x1B[D", {75 << 8}},
      {"\x1B[H", {71 << 8}},
      {"\x1B[F", {79 << 8}},
      {"\x1BOA", {72 << 8}},  // application cursor mode
      {"\x1BOD", {75 << 8}},
      {"\x1BOH", {71 << 8}},
      {"\x1BOF", {79 << 8}},
      {"\x1BOP", {59 << 8}},
      {"\x1BOS", {62 << 8}},
      {"\x1B[15~", {63 << 8}},
      {"\x1B[17~", {64 << 8}},
      {"\x1B[21~", {68 << 8}},
      {"\x1B[23~", {133 << 8}},
      {"\x1B[24~", {134 << 8}},
      {"\x1B[2~", {82 << 8}},
      {"\x1B[3~", {83 << 8}},
      {"\x1B[5~", {73 << 8}},
      {"\x1B[6~", {81 << 8}},
      // Modifiers: 2 Shift, 3 Alt, 5 Ctrl; Alt before Ctrl before Shift.
      {"\x1B[1;5D", {115 << 8}},
      {"\x1B[1;5C", {116 << 8}},
      {"\x1B[1;5H", {119 << 8}},
      {"\x1B[1;5F", {117 << 8}},
      {"\x1B[5;5~", {132 << 8}},
      {"\x1B[6;5~", {118 << 8}},
      {"\x1B[1;3A", {152 << 8}},
      {"\x1B[1;2A", {72 << 8}},  // Shift-Up is Up on a PC
      {"\x1B[1;2P", {84 << 8}},
      {"\x1B[1;5P", {94 << 8}},
      {"\x1B[1;3P", {104 << 8}},
      {"\x1B[1;7P", {104 << 8}},  // Ctrl+Alt: Alt wins
      {"\x1B[1;6S", {97 << 8}},   // Ctrl+Shift: Ctrl wins
      {"\x1B[15;2~", {88 << 8}},
      {"\x1B[21;2~", {93 << 8}},
      {"\x1B[21;5~", {103 << 8}},
      {"\x1B[21;3~", {113 << 8}},
      {"\x1B[23;2~", {135 << 8}},
      {"\x1B[24;2~", {136 << 8}},
      {"\x1B[23;5~", {137 << 8}},
      {"\x1B[24;5~", {138 << 8}},
      {"\x1B[23;3~", {139 << 8}},
      {"\x1B[24;3~", {140 << 8}},
      {"\x1B[3;5~", {147 << 8}},
      {"\x1B[1;9A", {72 << 8}},      // Meta alone: a PC has none
      {"\x1BO5D", {115 << 8}},       // older xterms: modifier inside SS3
      {"\x1B[Z", {0x0F00}},          // Shift-Tab
      {"\x1B[27;5;97~", {0x1E01}},   // modifyOtherKeys: Ctrl-A
      {"\x1B[27;3;120~", {0x2D00}},  // modifyOtherKeys: Alt-X
      {"\x1B[97;5u", {0x1E01}},      // CSI u: Ctrl-A
  });
}

TEST(KeyDecoder, Vt220AndLinuxConsole) {
  CheckTable({
      {"\x1B[1~", {71 << 8}},
      {"\x1B[4~", {79 << 8}},
      {"\x1B[11~", {59 << 8}},
      {"\x1B[14~", {62 << 8}},
      {"\x1B[25~", {86 << 8}},  // F13: Shift-F3
      {"\x1B[34~", {93 << 8}},  // F20: Shift-F10
      {"\x1B[[A", {59 << 8}},
      {"\x1B[[B", {60 << 8}},
      {"\x1B[[E", {63 << 8}},
  });
}

TEST(KeyDecoder, Rxvt) {
  CheckTable({
      {"\x1B[7~", {71 << 8}},
      {"\x1B[8~", {79 << 8}},
      {"\x1B[2$", {82 << 8}},   // Shift-Ins
      {"\x1B[3^", {147 << 8}},  // Ctrl-Del
      {"\x1B[5^", {132 << 8}},
      {"\x1B[6^", {118 << 8}},
      {"\x1B[7^", {119 << 8}},
      {"\x1B[8^", {117 << 8}},
      {"\x1B[11^", {94 << 8}},
      {"\x1B[21^", {103 << 8}},
      {"\x1B[13$", {86 << 8}},
      {"\x1B[2@", {146 << 8}},  // Ctrl+Shift-Ins: Ctrl wins
      {"\x1B[a", {72 << 8}},    // Shift-Up
      {"\x1BOd", {115 << 8}},   // Ctrl-Left
      {"\x1BOc", {116 << 8}},
      {"\x1B\x1B[A", {152 << 8}},  // Alt-Up: ESC before the sequence
      {"\x1B\x1B[5~", {153 << 8}},
      {"\x1B\x1BOP", {104 << 8}},
  });
}

TEST(KeyDecoder, TmuxAndScreen) {
  // TERM=screen / tmux: VT220 editing keys, xterm cursor and function keys.
  CheckTable({
      {"\x1B[1~", {71 << 8}},
      {"\x1B[4~", {79 << 8}},
      {"\x1BOA", {72 << 8}},
      {"\x1BOP", {59 << 8}},
      {"\x1B[1;5D", {115 << 8}},
      {"\x1B[6;5~", {118 << 8}},
      {"\x1B[200~ab\x1B[201~", {0x1E61, 0x3062}},  // paste brackets are dropped
  });
}

TEST(KeyDecoder, AnsiBbs) {
  CheckTable({
      {"\x1B[A", {72 << 8}},
      {"\x1B[H", {71 << 8}},
      {"\x1B[K", {79 << 8}},
      {"\x1B[@", {82 << 8}},
      {"\x1B[V", {73 << 8}},
      {"\x1B[U", {81 << 8}},
      {"\x1BOt", {63 << 8}},
      {"\x1BOu", {64 << 8}},
      {"\x1BOv", {65 << 8}},
      {"\x1BOl", {66 << 8}},
      {"\x1BOw", {67 << 8}},
      {"\x1BOx", {68 << 8}},
  });
}

TEST(KeyDecoder, UnknownSequencesAreDroppedWhole) {
  CheckTable({
      {"\x1B[99~a", {0x1E61}},
      {"\x1B[?1;2c", {}},  // a device-attributes answer
      {"\x1B[>0;95;0c", {}},
      {"\x1B[1;5Y", {}},
      {"\x1B[1;2;3;4;5~", {}},
      {"\x1B[12:3A", {}},
      {"\x1B[1 q", {}},  // an intermediate byte
      {"\x1BOz", {}},
      {"\x1B[[Z", {}},
      {"\x1B[1;\x1B[A", {72 << 8}},  // a broken-off sequence, then an arrow
  });
}

// What a person types and how it arrives: in one read, in several without a pause, or with
// the Esc delay's silence between.
TEST(KeyDecoder, EscAltAndSplitSequences) {
  struct Split {
    std::vector<std::string> chunks;
    std::vector<uint16_t> keys;
  };
  const Split cases[] = {
      {{"\x1B"}, {0x011B}},
      {{"\x1B", kSilence, "x"}, {0x011B, 0x2D78}},  // Esc, then x
      {{"\x1Bx"}, {0x2D00}},                        // Alt-X
      {{"\x1B", "x"}, {0x2D00}},                    // still Alt-X: no silence between
      {{"\x1B", "[A"}, {72 << 8}},                  // an arrow split across two reads
      {{"\x1B", "[", "A"}, {72 << 8}},
      {{"\x1B[", "1;", "5", "D"}, {115 << 8}},
      {{"\x1B\x1B"}, {0x011B, 0x011B}},
      {{"\x1B", kSilence, "\x1B", kSilence}, {0x011B, 0x011B}},
      {{"\x1B", "\x1B", "[", "B"}, {160 << 8}},  // rxvt Alt-Down in pieces
      {{"\x1B[1"}, {}},                          // truncated by the silence: dropped
      {{"\x1B[1;5", kSilence, "D"}, {0x2044}},   // ... and what follows is a key of its own
      {{"\x1BO"}, {24 << 8}},                    // ESC O alone is Alt-O
      {{"\x1B["}, {26 << 8}},                    // ESC [ alone is Alt-[
      {{"\xC3", "\xA9"}, {0x82}},
      {{"\xC3", kSilence, "a"}, {0x1E61}},
      {{"\r", "\n"}, {0x1C0D, 0x1C0A}},  // apart, LF is Ctrl-Enter
  };
  for (const Split& c : cases) {
    std::string shown;
    for (const std::string& chunk : c.chunks) {
      shown += chunk == kSilence ? std::string("(silence) ") : harness::Printable(chunk) + "| ";
    }
    EXPECT_EQ(KeyWords(Feed(c.chunks)), KeyWords(c.keys)) << "input: " << shown;
  }
}

// Whatever the bytes, every step takes at least one byte and no more than it was given, and a
// silence leaves nothing undecided (Feed checks all three).
TEST(KeyDecoder, AnyBytesDecodeInSteps) {
  const std::string alphabet = std::string("\x1B[O;~$^@0123456789ABCDPHFZabcdu\r\n\x03\x7F") +
                               "\xC3\xA9\xE2\x94\xF0\x80\xFF";
  std::mt19937 random(12345);
  for (int trial = 0; trial < 5000; ++trial) {
    std::vector<std::string> chunks;
    int pieces = 1 + static_cast<int>(random() % 4);
    for (int p = 0; p < pieces; ++p) {
      std::string chunk;
      int n = 1 + static_cast<int>(random() % 12);
      for (int i = 0; i < n; ++i) chunk += alphabet[random() % alphabet.size()];
      chunks.push_back(chunk);
      if (random() % 3 == 0) chunks.push_back(kSilence);
    }
    Feed(chunks);
    if (testing::Test::HasFailure()) {
      std::string shown;
      for (const auto& chunk : chunks) shown += harness::Printable(chunk) + "| ";
      FAIL() << "input: " << shown;
    }
  }
  // A control sequence longer than any key is refused, not waited for forever.
  std::string endless = "\x1B[" + std::string(keyboard::kMaxSequence + 8, '1');
  std::vector<uint8_t> bytes(endless.begin(), endless.end());
  auto d = DecodeKey(bytes.data(), static_cast<int>(bytes.size()), false);
  EXPECT_EQ(d.step, Step::kRefused);
}

}  // namespace
