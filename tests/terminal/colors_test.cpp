// The colours as SGR sequences, in each of the three colour modes.
#include "console/terminal/colors.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

using colors::Mode;

std::string Sgr(Mode mode, int from, int to) {
  char out[colors::kMaxSgr];
  return std::string(out, colors::Sgr(mode, from, static_cast<uint8_t>(to), out));
}

std::string Name(Mode mode) {
  switch (mode) {
    case Mode::kAnsi16:
      return "16";
    case Mode::kAnsi8:
      return "8";
    case Mode::kNone:
      return "no";
    case Mode::kPalette256:
      return "256";
    case Mode::kTrueColor:
      break;
  }
  return "24-bit";
}

TEST(Colors, SgrFromStateToState) {
  struct Case {
    Mode mode;
    int from, to;
    const char* expected;
  } cases[] = {
      // From an unknown state: reset first, then everything.
      {Mode::kAnsi16, -1, 0x07, "\x1b[0;37;40m"},
      {Mode::kAnsi16, -1, 0x1E, "\x1b[0;93;44m"},    // yellow on blue
      {Mode::kAnsi16, -1, 0x9C, "\x1b[0;91;44;5m"},  // blinking light red on blue
      {Mode::kPalette256, -1, 0x07, "\x1b[0;38;5;248;48;5;16m"},
      {Mode::kTrueColor, -1, 0x4F, "\x1b[0;38;2;255;255;255;48;2;170;0;0m"},
      // Only what changes.
      {Mode::kAnsi16, 0x07, 0x07, ""},
      {Mode::kAnsi16, 0x07, 0x01, "\x1b[34m"},  // PC blue is ANSI 4
      {Mode::kAnsi16, 0x07, 0x06, "\x1b[33m"},  // brown
      {Mode::kAnsi16, 0x07, 0x0C, "\x1b[91m"},  // light red: bright, not bold
      {Mode::kAnsi16, 0x07, 0x37, "\x1b[46m"},
      {Mode::kAnsi16, 0x07, 0x87, "\x1b[5m"},
      {Mode::kAnsi16, 0x87, 0x07, "\x1b[25m"},
      {Mode::kAnsi16, 0x17, 0x9E, "\x1b[93;5m"},
      {Mode::kAnsi16, 0x17, 0xCE, "\x1b[93;41;5m"},
      {Mode::kPalette256, 0x07, 0x06, "\x1b[38;5;130m"},
      {Mode::kPalette256, 0x07, 0x08, "\x1b[38;5;240m"},
      {Mode::kPalette256, 0x07, 0x70, "\x1b[38;5;16;48;5;248m"},
      {Mode::kTrueColor, 0x07, 0x06, "\x1b[38;2;170;85;0m"},
      {Mode::kTrueColor, 0x07, 0x17, "\x1b[48;2;0;0;170m"},
      // Eight colours: bright foregrounds bold, which only a reset takes off again.
      {Mode::kAnsi8, -1, 0x07, "\x1b[0;37;40m"},
      {Mode::kAnsi8, -1, 0x1E, "\x1b[0;1;33;44m"},    // yellow on blue
      {Mode::kAnsi8, -1, 0x9C, "\x1b[0;1;31;44;5m"},  // blinking light red on blue
      {Mode::kAnsi8, 0x07, 0x0F, "\x1b[1m"},          // white: light grey made bold
      {Mode::kAnsi8, 0x07, 0x0C, "\x1b[1;31m"},
      {Mode::kAnsi8, 0x0C, 0x0E, "\x1b[33m"},  // bold stays
      {Mode::kAnsi8, 0x0F, 0x07, "\x1b[0;37;40m"},
      {Mode::kAnsi8, 0x9F, 0x97, "\x1b[0;37;44;5m"},
      {Mode::kAnsi8, 0x9F, 0x1F, "\x1b[25m"},
      {Mode::kAnsi8, 0x07, 0x01, "\x1b[34m"},
      // No colours: a reset from an unknown state, then nothing.
      {Mode::kNone, -1, 0x1E, "\x1b[0m"},
      {Mode::kNone, 0x1E, 0x9C, ""},
      {Mode::kNone, 0x07, 0x70, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Sgr(c.mode, c.from, c.to), c.expected)
        << Name(c.mode) << " colours, from " << std::hex << c.from << " to " << c.to;
  }
}

// Each VGA colour as its documented 24-bit value, the xterm palette entry chosen for it and
// its ANSI foreground, each as the terminal receives it for that colour on black.
struct VgaColour {
  const char* name;
  uint32_t rgb;
  int palette;
  int ansi;  // foreground SGR
};
const VgaColour kVgaColours[16] = {
    {"black", 0x000000, 16, 30},       {"blue", 0x0000AA, 19, 34},
    {"green", 0x00AA00, 34, 32},       {"cyan", 0x00AAAA, 37, 36},
    {"red", 0xAA0000, 124, 31},        {"magenta", 0xAA00AA, 127, 35},
    {"brown", 0xAA5500, 130, 33},      {"light grey", 0xAAAAAA, 248, 37},
    {"dark grey", 0x555555, 240, 90},  {"light blue", 0x5555FF, 63, 94},
    {"light green", 0x55FF55, 83, 92}, {"light cyan", 0x55FFFF, 87, 96},
    {"light red", 0xFF5555, 203, 91},  {"light magenta", 0xFF55FF, 207, 95},
    {"yellow", 0xFFFF55, 227, 93},     {"white", 0xFFFFFF, 231, 97},
};

TEST(Colors, EachVgaColourExactly) {
  for (int i = 0; i < 16; ++i) {
    const VgaColour& c = kVgaColours[i];
    const int r = static_cast<int>(c.rgb >> 16), g = static_cast<int>(c.rgb >> 8 & 0xFF),
              b = static_cast<int>(c.rgb & 0xFF);
    colors::Rgb vga = colors::Vga(i);
    EXPECT_EQ(vga.r, r) << c.name;
    EXPECT_EQ(vga.g, g) << c.name;
    EXPECT_EQ(vga.b, b) << c.name;
    EXPECT_EQ(Sgr(Mode::kTrueColor, -1, i), "\x1b[0;38;2;" + std::to_string(r) + ";" +
                                                std::to_string(g) + ";" + std::to_string(b) +
                                                ";48;2;0;0;0m")
        << c.name;
    EXPECT_EQ(Sgr(Mode::kPalette256, -1, i),
              "\x1b[0;38;5;" + std::to_string(c.palette) + ";48;5;16m")
        << c.name;
    EXPECT_EQ(Sgr(Mode::kAnsi16, -1, i), "\x1b[0;" + std::to_string(c.ansi) + ";40m") << c.name;
    if (i < 8) {  // and as a background, under white
      EXPECT_EQ(Sgr(Mode::kTrueColor, -1, 0x0F | i << 4),
                "\x1b[0;38;2;255;255;255;48;2;" + std::to_string(r) + ";" + std::to_string(g) +
                    ";" + std::to_string(b) + "m")
          << c.name << " background";
      EXPECT_EQ(Sgr(Mode::kPalette256, -1, 0x0F | i << 4),
                "\x1b[0;38;5;231;48;5;" + std::to_string(c.palette) + "m")
          << c.name << " background";
      EXPECT_EQ(Sgr(Mode::kAnsi16, -1, 0x0F | i << 4),
                "\x1b[0;97;" + std::to_string(c.ansi + 10) + "m")
          << c.name << " background";
    }
  }
}

TEST(Colors, NearestPaletteEntries) {
  // The cube's levels are 0, 95, 135, 175, 215, 255; the greys 8 + 10 n.
  const int expected[16] = {16,  19, 34, 37, 124, 127, 130, 248,
                            240, 63, 83, 87, 203, 207, 227, 231};
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(colors::Palette256(i), expected[i]) << "VGA colour " << i;
  }
}

}  // namespace
