// Runs a drawing with standard output going to a memory file, for tests that look at the
// bytes the terminal layer writes.
#pragma once

#include <functional>
#include <string>

namespace terminal_test {

// Attaches the terminal layer with the capture in place (so that it learns the output's
// modes from it), runs `draw` and gives back every byte it wrote.
std::string Capture(const std::function<void()>& draw);

}  // namespace terminal_test
