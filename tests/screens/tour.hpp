// The tour of the screens: a whole installation as a sysop runs it (two doors, the printer
// going to a file), then TALLYCFG and PUNCHCFG on their own, each under a pseudo-terminal. At
// every screen that a user sees, once it is drawn whole and waits for the user, the screen is
// taken as a picture; the installation is recorded as well.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace screens {

struct Picture {
  std::string name;  // the file name, "install-note.svg"
  std::string svg;
};

struct Tour {
  std::vector<Picture> pictures;  // in the order a user sees them
  std::string cast;               // the installation, in the asciicast format
};

// Runs the programs (built beside the tests) and takes the pictures; a step that does not come
// fails the current test and ends the tour there.
Tour TakeTour();

// The last picture of the installation, which the recording's output also ends with.
inline constexpr char kClosingPicture[] = "install-closing.svg";

// The picture of the screen that `output`, a program's output from a cleared terminal, leaves
// on an 80 x 25 terminal, under the closing picture's title.
std::string ReplayedClosingPicture(std::string_view output);

}  // namespace screens
