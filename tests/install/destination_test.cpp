// The destination questions, the target directory and the eight copies, run with the real
// interpreter on a temporary machine. Each test ends once the copy screen with "Done!" has
// been checked: what follows belongs to later stages.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/harness/harness.hpp"
#include "tests/install/install_machine.hpp"

namespace install_test {
namespace {

using harness::Screen;

// Waits for the copy screen's "Done!" on row 10.
bool WaitDone(Screen& s) {
  return s.WaitForTextAt(40, 10, "Done!", 30s);
}

TEST(InstallDestination, EnterTwiceInstallsIntoCTally) {
  InstallMachine m;
  m.RecordCommands();
  Screen s(m.Installer(), m.Options());
  AcceptDefaults(s);
  ASSERT_TRUE(WaitDone(s));
  EXPECT_EQ(m.Commands(), (std::vector<std::string>{
                              "/CMD C:\\TALLY",
                              "/C COPY TALLY.EXE C:\\TALLY",
                              "/C COPY TALLYCFG.EXE C:\\TALLY",
                              "/C COPY PUNCH.EXE C:\\TALLY",
                              "/C COPY PUNCHCFG.EXE C:\\TALLY",
                              "/C COPY TALLY.DOC C:\\TALLY",
                              "/C COPY INSTALL.EXE C:\\TALLY",
                              "/C COPY FILE_ID.DIZ C:\\TALLY",
                              "/C COPY REGISTER.FRM C:\\TALLY",
                          }));
  ExpectPackageIn(m, "C/TALLY");
}

}  // namespace
}  // namespace install_test
