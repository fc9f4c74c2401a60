// The terminal and keyboard tests run the terminal layer inside the test process or in
// children of it. Started from a terminal (a developer's shell), they must leave it as they
// found it: run here from a pseudo-terminal, its modes afterwards are those it had before.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/harness/harness.hpp"

namespace {

using namespace std::chrono_literals;

TEST(TerminalTests, LeaveTheTerminalTheyAreStartedFromAsItWas) {
  const std::vector<std::vector<std::string>> runs = {
      // The signal tests run their programs on pseudo-terminals of their own, and expect a
      // process of their own each, as CTest gives them.
      {DT_TERMINAL_TESTS, "--gtest_filter=-Signals.*"},
      {DT_KEYBOARD_TESTS},
  };
  for (const auto& argv : runs) {
    SCOPED_TRACE(argv[0]);
    harness::Screen s(argv);
    EXPECT_EQ(s.WaitExit(60s), 0) << s.Dump();
    EXPECT_EQ(s.TerminalModes(), s.InitialModes());
  }
}

}  // namespace
