// What the tests of the installer's later stages share: the way to the owner details screen,
// the owner's answers and the order form they should give, and a package whose TALLYCFG.EXE
// is a small script that leaves a chosen TALLY.CFG, so that deployment can be tried on any
// file without the dialogue.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "tests/harness/harness.hpp"
#include "tests/install/install_machine.hpp"

namespace install_test {

// The answers of the two owner screens.
struct Owner {
  std::string name;
  std::string address;
  std::string city;
  std::string state;
  std::string zip;
  std::string source;
};

// A sysop with a plain address.
Owner PlainOwner();

// The order form the installer should write for these answers (as kept, i.e. already cut to
// their bounds), byte for byte: the package's blank REGISTER.FRM, as shipped, with the
// answers after their labels on lines 32, 34, 36 and 42.
std::string ExpectedForm(const Owner& kept);

// Enter on the note screen and at both destination questions, then waits for the name field
// of the owner details screen (column 21, row 12).
bool ReachOwnerDetails(harness::Screen& s, harness::Where where = {});

// Types the five answers of the first screen, each once its field waits; leaves the question
// "Is This Correct?" waiting.
void TypeAddress(harness::Screen& s, const Owner& owner, harness::Where where = {});
// Y at the question, then the copy source on the second screen.
void ConfirmAndTypeSource(harness::Screen& s, const Owner& owner, harness::Where where = {});

// Whether the cursor stands on the shade mark of the form's print question (column 63, row 12).
bool WaitFormQuestion(harness::Screen& s, harness::Where where = {});
bool WaitManualQuestion(harness::Screen& s, harness::Where where = {});

// From the start to the form's print question: Enter through the note screen and both
// destination questions, the owner's answers typed and confirmed; whether the question came.
bool ReachFormQuestion(harness::Screen& s, const Owner& owner, harness::Where where = {});

// From the owner details to TALLYCFG: the owner's answers confirmed, N at both print offers.
void OwnerAndNoPrints(harness::Screen& s, const Owner& owner, harness::Where where = {});

// Makes the package's TALLYCFG.EXE a script that copies `config` into TALLY.CFG of the
// directory it runs in (the installation directory), or writes nothing at all when `config`
// is absent (`write` false); `more` is further shell text that the script runs after that.
void ScriptTallycfg(const InstallMachine& m, std::string_view config, bool write = true,
                    std::string_view more = "");

// The name generator of a parameterised suite whose cases carry a `label`: the case by its
// label in the test's name.
template <typename Case>
std::string LabelOf(const testing::TestParamInfo<Case>& info) {
  return info.param.label;
}

// The run's options with no printer to be had: DOSPRN unset, and PATH a directory that holds
// only cp (for the TALLYCFG script), so that there is no lp either.
harness::Options WithoutPrinter(const InstallMachine& m);

// A door as typed into TALLYCFG.
struct TypedDoor {
  std::string name;
  std::string path;
};

// Every answer of a whole installation as a script gives them: Enter on the note screen, the
// drive and directory answers (empty: the defaults), PlainOwner's answers confirmed, both print
// offers taken (Enter at each printer prompt), then TALLYCFG's bulletins C:\BBS\BULL5.ANS and
// C:\BBS\BULL5.ASC and these doors.
std::string ScriptedAnswers(std::string_view drive, std::string_view directory,
                            const std::vector<TypedDoor>& doors);

// A TALLY.CFG of these lines, each ended with CR LF.
std::string CfgLines(std::initializer_list<std::string_view> lines);

// Whether the file below the machine's temporary directory exists.
bool Exists(const InstallMachine& m, std::string_view path);
std::string Read(const InstallMachine& m, std::string_view path);

}  // namespace install_test
