// The installer's first screen: the banner and the note, and its only two ways on.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/harness/harness.hpp"
#include "tests/install/install_machine.hpp"

namespace install_test {
namespace {

using harness::Screen;

TEST(InstallNote, EscEndsTheRunWithCode1BeforeAnythingIsTouched) {
  InstallMachine m;
  m.RecordCommands();
  Screen s(m.Installer(), m.Options());
  ASSERT_TRUE(s.WaitForTextAt(26, 20, "Enter = Continue     Esc = Quit"));
  s.Settle();
  EXPECT_FALSE(s.CursorVisible());
  s.Key("Esc");
  EXPECT_EQ(s.WaitExit(), 1);
  EXPECT_TRUE(s.CursorVisible());
  EXPECT_EQ(s.CursorColumn(), 1);
  EXPECT_EQ(s.CursorRow(), 24);
  EXPECT_EQ(m.Commands(), std::vector<std::string>{});
  EXPECT_EQ(m.List("C"), (std::vector<std::string>{"BBS/", "TALLYPKG/"}));
  EXPECT_EQ(s.TerminalModes(), s.InitialModes());
}

}  // namespace
}  // namespace install_test
