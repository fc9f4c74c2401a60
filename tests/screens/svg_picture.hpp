// A picture of the emulated screen as a person sees it in the terminal: the 80 x 25 cells
// in the VGA colours, each glyph as text in a monospace font, blinking cells blinking and the
// cursor, when it is shown, where the program left it. Written as SVG, the same bytes for the
// same screen.
#pragma once

#include <string>
#include <string_view>

#include "tests/harness/harness.hpp"

namespace screens {

// The screen that `s` shows now, with `title` as the picture's title.
std::string SvgPicture(harness::Screen& s, std::string_view title);

}  // namespace screens
