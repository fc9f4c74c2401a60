// One scripted installation (every answer from a pipe, one door, the printer a file) with
// INSTALL.EXE under valgrind's memcheck: any error it finds fails the run. The interpreter and
// TALLYCFG that INSTALL starts run as they are, so the run stays quick.
#include <unistd.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "tests/install_stages/stages.hpp"

namespace install_test {
namespace {

TEST(InstallUnderMemcheck, ScriptedRunReportsNoError) {
  const std::string valgrind = DT_VALGRIND;
  if (valgrind.empty() || access(valgrind.c_str(), X_OK) != 0) {
    GTEST_SKIP() << "valgrind is not installed";
  }
  InstallMachine m;
  const Owner o = PlainOwner();
  const std::string address =
      o.name + "\r" + o.address + "\r" + o.city + "\r" + o.state + "\r" + o.zip + "\r";
  // Defaults; the address refused once, then confirmed; the form printed, the manual not;
  // TALLYCFG with one door.
  const std::string answers = "\r\r\r" + std::string(5, '\r') + "N" + address + "Y" + o.source +
                              "\r" + "Y" + "secret\r" + "N" +
                              "A\rB\r1\rGold Mine\rC:\\BBS\\DOORS\\GOLD\r";
  harness::Options options = m.Options();
  options.timeout = 120s;
  options.env["DOSPAUSE_PERCENT"] = "0";
  harness::RunResult r =
      harness::RunPiped({valgrind, "--tool=memcheck", "--error-exitcode=99", "--quiet",
                         "--trace-children=no", m.Host("C/TALLYPKG/INSTALL.EXE")},
                        answers, options);
  EXPECT_EQ(r.exit_code, 0) << r.err << "\n" << r.out;
  EXPECT_EQ(Read(m, "C/BBS/DOORS/GOLD/PUNCH.CFG"), "Gold Mine\r\n0");
  EXPECT_EQ(Read(m, "C/TALLY/REGISTER.FRM"), ExpectedForm(o));
  EXPECT_EQ(m.PrinterOutput(), ExpectedForm(o));
}

}  // namespace
}  // namespace install_test
