// The code page 437 table: glyphs the screens depend on, the way back from Unicode for typed
// characters, UTF-8 encoding and the ASCII stand-ins.
#include "console/cp437.hpp"

#include <gtest/gtest.h>
#include <iconv.h>

#include <cstdint>
#include <cstdio>

#include "tests/harness/harness.hpp"

namespace {

TEST(Cp437, GlyphsOfTheCodesTheScreensUse) {
  struct Case {
    int ch;
    char32_t glyph;
  } cases[] = {
      {196, U'\u2500'},  {179, U'\u2502'},  {218, U'\u250C'},  {191, U'\u2510'},  {192, U'\u2514'},
      {217, U'\u2518'},  {177, U'\u2592'},  {254, U'\u25A0'},  {1, U'\u263A'},    {127, U'\u2302'},
      {0xE1, U'\u00DF'}, {0x80, U'\u00C7'}, {0xFF, U'\u00A0'}, {205, U'\u2550'},  {219, U'\u2588'},
      {0x10, U'\u25BA'}, {0x1F, U'\u25BC'}, {0x9E, U'\u20A7'}, {0xA9, U'\u2310'}, {'A', U'A'},
  };
  for (const Case& c : cases) {
    // ToUnicode takes a byte, so the codes are held as int and narrowed here, which also lets a
    // failure print the number and not a character.
    EXPECT_EQ(cp437::ToUnicode(static_cast<uint8_t>(c.ch)), c.glyph) << "code " << c.ch;
  }
}

// The PC's glyphs for the control codes, as its character generator draws them.
TEST(Cp437, ControlCodesShowThePcGlyphs) {
  const char32_t kControlGlyphs[32] = {
      0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  // 00: nothing, smileys
      0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,  // 08
      0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  // 10
      0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,  // 18: arrows
  };
  for (int ch = 0; ch < 32; ++ch) {
    EXPECT_EQ(static_cast<uint32_t>(cp437::ToUnicode(static_cast<uint8_t>(ch))),
              static_cast<uint32_t>(kControlGlyphs[ch]))
        << "code " << ch;
    // Code 0 is compared with ToUnicode only: that gives 0 for it, while the harness's table gives
    // a blank.
    if (ch > 0) {
      EXPECT_EQ(static_cast<uint32_t>(harness::GlyphFromCp437(static_cast<uint8_t>(ch))),
                static_cast<uint32_t>(kControlGlyphs[ch]))
          << "code " << ch << " in the harness's table";
    }
  }
  // Printable ASCII stands for itself, 32 to 126. Code 127 is checked apart because it has a glyph
  // of its own, U+2302, and not the control character DEL.
  for (int ch = 32; ch < 127; ++ch) {
    EXPECT_EQ(static_cast<uint32_t>(cp437::ToUnicode(static_cast<uint8_t>(ch))),
              static_cast<uint32_t>(ch))
        << "code " << ch;
  }
  EXPECT_EQ(static_cast<uint32_t>(cp437::ToUnicode(127)), 0x2302u);  // the house
}

// The upper half against the system's own CP437 table, through iconv.
TEST(Cp437, UpperHalfAgreesWithTheSystemsCodePageTable) {
  iconv_t cd = iconv_open("UTF-32LE", "CP437");
  // iconv_open reports failure as -1 cast to its handle type, not as null. The assertion ends the
  // test there, so the loop never hands iconv a bad descriptor.
  ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1)) << "the C library has no CP437 table";
  for (int ch = 128; ch < 256; ++ch) {
    char in[1] = {static_cast<char>(ch)};
    unsigned char out[4] = {};
    // iconv moves both pointers on and counts both sizes down, so all four are set up anew for
    // each code.
    char* in_at = in;
    char* out_at = reinterpret_cast<char*>(out);
    size_t in_left = 1, out_left = 4;
    ASSERT_NE(iconv(cd, &in_at, &in_left, &out_at, &out_left), static_cast<size_t>(-1))
        << "code " << ch;
    // Nothing left of the four bytes means that exactly one UTF-32 unit was written. The LE in the
    // encoding's name fixes the byte order, so no byte order mark takes up the room.
    ASSERT_EQ(out_left, 0u) << "code " << ch;
    // Puts the little-endian bytes together: code 0x80 arrives as C7 00 00 00 and gives 0xC7. The
    // top byte is widened to unsigned first, as a shift by 24 could otherwise reach the sign bit
    // of an int.
    uint32_t want = out[0] | out[1] << 8 | out[2] << 16 | static_cast<uint32_t>(out[3]) << 24;
    EXPECT_EQ(static_cast<uint32_t>(cp437::ToUnicode(static_cast<uint8_t>(ch))), want)
        << "code " << ch;
    EXPECT_EQ(static_cast<uint32_t>(harness::GlyphFromCp437(static_cast<uint8_t>(ch))), want)
        << "code " << ch << " in the harness's table";
  }
  iconv_close(cd);
}

TEST(Cp437, AgreesWithTheHarnessTableAndRoundTrips) {
  // The harness keeps a table of its own for reading screens back; the two must agree.
  for (int ch = 1; ch < 256; ++ch) {
    char32_t glyph = cp437::ToUnicode(static_cast<uint8_t>(ch));
    EXPECT_EQ(glyph, harness::GlyphFromCp437(static_cast<uint8_t>(ch))) << "code " << ch;
    // Getting each code back means that no two codes from 1 to 255 may share a glyph. A glyph
    // changed to one already in the table would fail here for one of the two.
    EXPECT_EQ(cp437::Cp437FromUnicode(glyph), ch) << "code " << ch;
  }
}

// Look-alikes go one way only: Greek beta is taken as 0xE1, yet 0xE1 shows as U+00DF. Likewise
// 0x7F has no code although code 127 exists, since that one is reached through U+2302.
TEST(Cp437, UnicodeWithoutACodeAndLookAlikes) {
  struct Case {
    char32_t code;
    int expected;
  } cases[] = {
      {U'\u20AC', -1},                  // euro sign
      {U'\u4E2D', -1},                  // a CJK character
      {U'\U0001F600', -1}, {0x7F, -1},  // DEL is no character
      {U'\u03B2', 0xE1},                // Greek beta for the sharp s
      {U'\u03BC', 0xE6},                // Greek mu for the micro sign
      {U'\u00E9', 0x82},   {U'\u00A0', 0xFF},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(cp437::Cp437FromUnicode(c.code), c.expected)
        << "U+" << std::hex << static_cast<uint32_t>(c.code);
  }
}

// Decodes one UTF-8 sequence; -1 when malformed.
long DecodeUtf8(const char* s, int length) {
  // Where char is signed, a byte such as 0xE2 would be negative and pass the test for being below
  // 0x80.
  auto b = [s](int i) { return static_cast<unsigned char>(s[i]); };
  if (length == 1 && b(0) < 0x80) return b(0);
  // A lead byte 110xxxxx and one continuation byte 10xxxxxx: C3 87 gives 3 << 6 | 7, which is
  // 0xC7.
  if (length == 2 && (b(0) & 0xE0) == 0xC0 && (b(1) & 0xC0) == 0x80) {
    long code = ((b(0) & 0x1F) << 6) | (b(1) & 0x3F);
    return code >= 0x80 ? code : -1;  // no overlong forms
  }
  // Three bytes carry 4, 6 and 6 bits: E2 94 80 gives 0x2000 + 0x500 + 0, the line glyph U+2500.
  if (length == 3 && (b(0) & 0xF0) == 0xE0 && (b(1) & 0xC0) == 0x80 && (b(2) & 0xC0) == 0x80) {
    long code = ((b(0) & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F);
    return code >= 0x800 ? code : -1;
  }
  // Four-byte forms end here too, as no glyph of the code page lies above U+FFFF.
  return -1;
}

TEST(Cp437, Utf8OfEveryCode) {
  for (int ch = 0; ch < 256; ++ch) {
    char out[4];
    int length = cp437::EncodeUtf8(static_cast<uint8_t>(ch), out);
    char32_t expected = harness::GlyphFromCp437(static_cast<uint8_t>(ch));  // 0 as a blank
    // The length is checked along with the bytes: one that doesn't fit the lead byte decodes to
    // -1, which equals no glyph.
    EXPECT_EQ(DecodeUtf8(out, length), static_cast<long>(expected)) << "code " << ch;
  }
}

TEST(Cp437, AsciiStandIns) {
  struct Case {
    int ch;
    char expected;
  } cases[] = {{196, '-'}, {179, '|'},  {205, '='}, {218, '+'}, {217, '+'},  {197, '+'},
               {176, '#'}, {177, '#'},  {178, '#'}, {219, '#'}, {0x82, 'e'}, {0x9A, 'U'},
               {0, ' '},   {0xFF, ' '}, {'x', 'x'}, {'~', '~'}, {0x1B, '<'}};
  for (const Case& c : cases) {
    EXPECT_EQ(cp437::ToAscii(static_cast<uint8_t>(c.ch)), c.expected) << "code " << c.ch;
  }
  for (int ch = 0; ch < 256; ++ch) {
    char a = cp437::ToAscii(static_cast<uint8_t>(ch));
    // Bytes from 0x80 up fail whether char is signed or not: as negative numbers they miss the
    // lower bound, as positive ones the upper.
    EXPECT_TRUE(a >= 0x20 && a < 0x7F) << "code " << ch << " gives byte " << int(a);
    EXPECT_EQ(a, harness::AsciiFromCp437(static_cast<uint8_t>(ch))) << "code " << ch;
  }
}

// A text's UTF-8: the bytes below 128 kept (a form feed is a printer's, not a glyph).
TEST(Cp437, TextAsUtf8) {
  std::string out = "x";
  cp437::AppendUtf8(out, "\x81\xC4\f\r\n");
  EXPECT_EQ(out, "x\u00FC\u2500\f\r\n");
}

// One character from the start of some bytes: what it is, how many bytes it takes, or why not.
TEST(Cp437, DecodesOneUtf8Character) {
  using Step = cp437::Utf8Char::Step;
  struct Case {
    const char* bytes;
    Step step;
    int length;
    char32_t code;
  } cases[] = {
      {"A", Step::kChar, 1, U'A'},
      {"\xC3\xBC", Step::kChar, 2, U'\u00FC'},
      {"\xE2\x94\x80", Step::kChar, 3, U'\u2500'},
      {"\xF0\x9F\x98\x80", Step::kChar, 4, U'\U0001F600'},
      {"\xE2\x94", Step::kNeedMore, 2, 0},
      {"\x80", Step::kBroken, 1, 0},              // a stray continuation byte
      {"\xC0\x80", Step::kBroken, 1, 0},          // an overlong NUL
      {"\xE0\x80\x80", Step::kBroken, 1, 0},      // overlong
      {"\xED\xA0\x80", Step::kBroken, 1, 0},      // a surrogate
      {"\xF4\x90\x80\x80", Step::kBroken, 1, 0},  // beyond U+10FFFF
      {"\xE2\x94"
       "A",
       Step::kBroken, 2, 0},  // broken off by an ASCII byte
  };
  for (const Case& c : cases) {
    std::string_view bytes = c.bytes;
    cp437::Utf8Char ch =
        cp437::DecodeUtf8(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    EXPECT_EQ(ch.step, c.step) << harness::Printable(bytes);
    EXPECT_EQ(ch.length, c.length) << harness::Printable(bytes);
    if (c.step == Step::kChar) {
      EXPECT_EQ(ch.code, c.code) << harness::Printable(bytes);
    }
  }
}

}  // namespace
