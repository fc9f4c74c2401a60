// INSTALL run into faults on the installer tests' machine (C:\TALLYPKG holds the package,
// C:\BBS the doors, Z: the interpreter): COMSPEC missing, wrong or a directory; package files
// it may not read; REGISTER.FRM, TALLY.CFG and PUNCH.CFG read-only or a directory in the way;
// TALLY.CFG shapes for the door deployment; a flood of keys at every question; and SIGHUP,
// SIGTERM and Ctrl-C at every stage, also while a child runs. Each row says what must hold
// afterwards (see fault_table.hpp).
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "tests/faults/fault_table.hpp"
#include "tests/install_stages/stages.hpp"

namespace faults {
namespace {

using harness::Screen;
using install_test::InstallMachine;

// A row of this table: the fault planted in the installer's machine, the way through INSTALL,
// and in `expect` the row's name and everything that must hold afterwards.
struct InstallRow {
  std::function<void(InstallMachine&, harness::Options&)> plant;
  std::function<void(Screen&, InstallMachine&)> act;
  FaultRow expect;
  // The program and its arguments when not the installer alone.
  std::function<std::vector<std::string>(InstallMachine&)> argv{};
  bool long_run = false;  // minutes of interpreter runs: left out of the sanitizer build
  // With expect.small_disk: the size of drive D:'s disk when it is to have room for part of
  // the package (it is then not filled first).
  std::function<size_t()> disk_size{};
};

void PrintTo(const InstallRow& row, std::ostream* os) {
  *os << row.expect.name;
}

struct InstallRowName {
  std::string operator()(const ::testing::TestParamInfo<InstallRow>& info) const {
    return info.param.expect.name;
  }
};

using Plant = std::function<void(InstallMachine&, harness::Options&)>;
using Act = std::function<void(Screen&, InstallMachine&)>;

const std::string kHeader = "7 March 1994\r\nA.ANS\r\nA.ASC\r\n";
const std::string kForm = install_test::ExpectedForm(install_test::PlainOwner());
const std::string kShippedForm = install_test::PackageBytes("REGISTER.FRM");
constexpr char kJobPid[] = "JOB.PID";
// An unattended run's keys (a named pipe) and its log.
constexpr char kKeys[] = "D/KEYS";
constexpr char kLog[] = "D/INSTALL.LOG";

// The last lines of the closing text for C:\TALLY.
const std::vector<std::string> kClosing = {
    "And add the following line to the Batch file your BBS calls each time it",
    "recycles:",
    "",
    "                                C:\\TALLY\\TALLY",
};

// The closing text's last lines, then the files that the installation lacks.
std::vector<std::string> ClosingAndMissing(std::string_view dir,
                                           const std::vector<std::string>& missing) {
  std::vector<std::string> lines = {
      "And add the following line to the Batch file your BBS calls each time it",
      "recycles:",
      "",
      std::string(32, ' ') + std::string(dir) + "\\TALLY",
      "",
      "The installation is not complete. Missing:"};
  for (const std::string& path : missing) lines.push_back("    " + path);
  return lines;
}

// The halting error screen's two lines when the installation directory got none of the files.
std::vector<std::string> NotInstalled(std::string_view dir) {
  return {std::string(38, ' ') + "Error!", "",
          std::string(9, ' ') + "Could not install into " + std::string(dir) +
              ". Program has been halted."};
}

// Through the note and the destination questions, with the defaults, up to the copies.
void ToTheCopies(Screen& s, InstallMachine&) {
  install_test::AcceptDefaults(s);
}

// Through the note and the destination questions, the owner's answers, No at both offers: up
// to TALLYCFG and the doors.
void ToTheDoors(Screen& s, InstallMachine&) {
  if (!install_test::ReachOwnerDetails(s)) return;
  install_test::OwnerAndNoPrints(s, install_test::PlainOwner());
}

// Through the owner's answers, up to the order form's writing.
void ToTheOrderForm(Screen& s, InstallMachine&) {
  if (!install_test::ReachOwnerDetails(s)) return;
  install_test::TypeAddress(s, install_test::PlainOwner());
  install_test::ConfirmAndTypeSource(s, install_test::PlainOwner());
}

// TALLYCFG's part is a script that leaves this TALLY.CFG.
Plant Leaves(std::string config) {
  return
      [config](InstallMachine& m, harness::Options&) { install_test::ScriptTallycfg(m, config); };
}

Plant Both(Plant first, Plant second) {
  return [first, second](InstallMachine& m, harness::Options& o) {
    first(m, o);
    second(m, o);
  };
}

// A read-only file, in a directory that every user may write (the rows run as nobody too).
Plant ReadOnlyFile(std::string path, std::string bytes) {
  return [path, bytes](InstallMachine& m, harness::Options&) {
    std::string dir = std::filesystem::path(m.Host(path)).parent_path();
    std::filesystem::create_directories(dir);
    chmod(dir.c_str(), 0777);
    harness::WriteFile(m.Host(path), bytes);
    chmod(m.Host(path).c_str(), 0444);
  };
}

Plant DirectoryInTheWay(std::string path) {
  return [path](InstallMachine& m, harness::Options&) {
    std::filesystem::create_directories(m.Host(path));
    harness::WriteFile(m.Host(path + "/KEEP.TXT"), "keep\r\n");
  };
}

Plant Unreadable(std::string path) {
  return [path](InstallMachine& m, harness::Options&) { chmod(m.Host(path).c_str(), 0); };
}

// A print command that never finishes; its shell writes its pid (the job's process group)
// first.
Plant StuckPrinter() {
  return [](InstallMachine& m, harness::Options& o) {
    o.env["DOSPRN"] = StuckPrintCommand(m.Host(kJobPid));
  };
}

// TALLY.CFG with three doors and a count beyond them: every door gets its logger, and the
// passes past the end of the file leave nothing behind in the installation directory.
InstallRow CountPastTheEndWithThreeDoors(int count, std::string name) {
  return {.plant = Leaves(kHeader + std::to_string(count) +
                          "\r\nGold Mine\r\nC:\\BBS\\DOORS\\GOLD\r\nSpace\r\n"
                          "C:\\BBS\\DOORS\\SPACE\r\nLast\r\nC:\\BBS\r\n"),
          .act = ToTheDoors,
          .expect = {.name = std::move(name),
                     .exit_code = 0,
                     .last_lines = kClosing,
                     .files = {{"C/BBS/DOORS/GOLD/PUNCH.CFG", "Gold Mine\r\n0"},
                               {"C/BBS/DOORS/SPACE/PUNCH.CFG", "Space\r\n0"},
                               {"C/BBS/PUNCH.CFG", "Last\r\n0"},
                               {"C/TALLY/PUNCH.CFG", std::nullopt}}},
          .long_run = count > 1000};
}

// The stages, each reached by a function that returns with the installer (or its child)
// waiting there.
void AtNote(Screen& s, InstallMachine&) {
  s.WaitForText("Enter = Continue");
}
void AtDestination(Screen& s, InstallMachine&) {
  if (!s.WaitForText("Enter = Continue")) return;
  s.Key("Enter");
  install_test::WaitCursor(s, 51, 12);
}
// The copies: MD and two copies pass, the third (PUNCH.EXE) waits in the interpreter.
void WhileCopying(Screen& s, InstallMachine& m) {
  install_test::AcceptDefaults(s);
  install_test::WaitCommands(s, m, 4);
}
void AtOwner(Screen& s, InstallMachine&) {
  install_test::ReachOwnerDetails(s);
}
void AtFormQuestion(Screen& s, InstallMachine&) {
  if (!install_test::ReachOwnerDetails(s)) return;
  install_test::TypeAddress(s, install_test::PlainOwner());
  install_test::ConfirmAndTypeSource(s, install_test::PlainOwner());
  install_test::WaitFormQuestion(s);
}
void WhilePrinting(Screen& s, InstallMachine& m) {
  AtFormQuestion(s, m);
  s.Type("Y");
  if (!s.WaitForText("Hit Enter To Continue", 15s)) return;
  s.Type("\r");
  WaitJob(s, m.Host(kJobPid));
}
void WhileTallycfgAsks(Screen& s, InstallMachine& m) {
  ToTheDoors(s, m);
  WaitPrompt(s, "Path & Name Of Ansi Bulletin: ", 20s);
}
// A door's pass: its PUNCH.CFG copied, PUNCH.EXE waits in the interpreter.
void WhileADoorIsCopied(Screen& s, InstallMachine& m) {
  ToTheDoors(s, m);
  install_test::WaitCommands(s, m, 16, 20s);
}

Plant HoldAt(int passed) {
  return [passed](InstallMachine& m, harness::Options& o) {
    m.RecordCommands();
    m.HoldCommands(passed);
    o = m.Options();
  };
}

const std::string kOneDoor = kHeader + "1\r\nGold Mine\r\nC:\\BBS\\DOORS\\GOLD\r\n";

struct Stage {
  std::string name;
  Plant plant;
  Act reach;
  std::vector<std::pair<std::string, std::optional<std::string>>> files;
  Act after{};  // further checks once the program has ended
  // The installer itself waits there for a key, so Ctrl-C ends it (exit 255) with the same
  // files; while a child runs, Ctrl-C is the child's (rows of their own below).
  bool own_question = false;
};

void AtDirectoryName(Screen& s, InstallMachine& m) {
  AtDestination(s, m);
  s.Key("Enter");
  install_test::WaitCursor(s, 51, 13);
}
void AtConfirmation(Screen& s, InstallMachine&) {
  if (!install_test::ReachOwnerDetails(s)) return;
  install_test::TypeAddress(s, install_test::PlainOwner());
}
void AtSource(Screen& s, InstallMachine& m) {
  AtConfirmation(s, m);
  s.Type("Y");
  install_test::WaitCursor(s, 9, 13);
}
void AtManualQuestion(Screen& s, InstallMachine& m) {
  AtFormQuestion(s, m);
  s.Type("N");
  install_test::WaitManualQuestion(s);
}
void AtPrinterReady(Screen& s, InstallMachine& m) {
  AtFormQuestion(s, m);
  s.Type("Y");
  s.WaitForText("Hit Enter To Continue", 15s);
}

const std::vector<Stage> kStages = {
    {"AtTheNoteScreen", Leaves(kOneDoor), AtNote, {{"C/TALLY", std::nullopt}}, {}, true},
    {"AtTheDriveQuestion", Leaves(kOneDoor), AtDestination, {{"C/TALLY", std::nullopt}}, {}, true},
    {"AtTheDirectoryQuestion",
     Leaves(kOneDoor),
     AtDirectoryName,
     {{"C/TALLY", std::nullopt}},
     {},
     true},
    {"WhileAPackageFileIsCopied",
     Both(Leaves(kOneDoor), HoldAt(3)),
     WhileCopying,
     {{"C/TALLY/TALLY.EXE", install_test::PackageBytes("TALLY.EXE")},
      {"C/TALLY/PUNCH.EXE", std::nullopt}}},
    {"AtTheOwnersName",
     Leaves(kOneDoor),
     AtOwner,
     {{"C/TALLY/REGISTER.FRM", kShippedForm}, {"C/TALLYPKG/REGISTER.FRM", kShippedForm}},
     {},
     true},
    {"AtTheConfirmation",
     Leaves(kOneDoor),
     AtConfirmation,
     {{"C/TALLY/REGISTER.FRM", kShippedForm}},
     {},
     true},
    {"AtTheCopySource",
     Leaves(kOneDoor),
     AtSource,
     {{"C/TALLY/REGISTER.FRM", kShippedForm}},
     {},
     true},
    {"AtTheFormPrintQuestion",
     Leaves(kOneDoor),
     AtFormQuestion,
     {{"C/TALLY/REGISTER.FRM", kForm}, {"C/TALLYPKG/REGISTER.FRM", kShippedForm}},
     {},
     true},
    {"AtThePrinterReadyWait",
     Leaves(kOneDoor),
     AtPrinterReady,
     {{"C/TALLY/REGISTER.FRM", kForm}},
     {},
     true},
    {"WhileAPrintJobNeverFinishes",
     Both(Leaves(kOneDoor), StuckPrinter()),
     WhilePrinting,
     {{"C/TALLY/REGISTER.FRM", kForm}},
     [](Screen&, InstallMachine& m) {
       std::string text = harness::ReadFile(m.Host(kJobPid));
       EXPECT_TRUE(GroupGone(std::stoi(text))) << "the print job runs on";
     }},
    {"AtTheManualPrintQuestion",
     Leaves(kOneDoor),
     AtManualQuestion,
     {{"C/TALLY/REGISTER.FRM", kForm}},
     {},
     true},
    {"WhileTallycfgAsks", {}, WhileTallycfgAsks, {{"C/TALLY/REGISTER.FRM", kForm}}},
    {"WhileADoorsFileIsCopied",
     Both(Leaves(kOneDoor), HoldAt(15)),
     WhileADoorIsCopied,
     {{"C/TALLY/PUNCH.CFG", std::nullopt},
      {"C/BBS/DOORS/GOLD/PUNCH.CFG", "Gold Mine\r\n0"},
      {"C/BBS/DOORS/GOLD/PUNCH.EXE", std::nullopt}}},
};

// SIGHUP and SIGTERM at every stage, and Ctrl-C at the installer's own questions: the program
// ends by the signal, the terminal is given back, and what the stage had done so far stays as
// it was; nothing is left half made.
std::vector<InstallRow> SignalRows() {
  std::vector<InstallRow> rows;
  for (const Stage& stage : kStages) {
    if (stage.own_question) {
      InstallRow row;
      row.plant = stage.plant;
      Act reach = stage.reach;
      row.act = [reach](Screen& s, InstallMachine& m) {
        reach(s, m);
        s.Type(kCtrlC);
      };
      row.expect.name = "CtrlC" + stage.name;
      row.expect.exit_code = 255;
      row.expect.files = stage.files;
      rows.push_back(std::move(row));
    }
    for (int sig : {SIGHUP, SIGTERM}) {
      InstallRow row;
      row.plant = stage.plant ? stage.plant : [](InstallMachine&, harness::Options&) {};
      Act reach = stage.reach;
      Act after = stage.after;
      row.act = [reach, after, sig](Screen& s, InstallMachine& m) {
        reach(s, m);
        s.Signal(sig);
        s.WaitExit(15s);
        if (after) after(s, m);
      };
      row.expect.name = std::string(sig == SIGHUP ? "Sighup" : "Sigterm") + stage.name;
      row.expect.exit_code = 128 + sig;
      row.expect.files = stage.files;
      rows.push_back(std::move(row));
    }
  }
  return rows;
}

// Every question of the installer, TALLYCFG's included, gets 5,000 characters at once, then
// Ctrl-A (which empties the line) and the real answer; a yes-or-no question the 5,000
// characters and the answer.
void FloodEveryQuestion(Screen& s, InstallMachine&) {
  const std::string flood(5000, 'x');
  auto line = [&](std::string_view answer) { s.Type(flood + "\x01" + std::string(answer) + "\r"); };
  if (!s.WaitForText("Enter = Continue")) return;
  s.Type(flood + "\r");
  if (!install_test::WaitCursor(s, 51, 12)) return;
  line("");
  if (!install_test::WaitCursor(s, 51, 13)) return;
  line("");
  const install_test::Owner owner = install_test::PlainOwner();
  int row = 12;
  for (const std::string* answer :
       {&owner.name, &owner.address, &owner.city, &owner.state, &owner.zip}) {
    if (!install_test::WaitCursor(s, 21, row++, 30s)) return;
    line(*answer);
  }
  if (!install_test::WaitCursor(s, 50, 19)) return;
  s.Type(flood + "Y");
  if (!install_test::WaitCursor(s, 9, 13)) return;
  line(owner.source);
  if (!install_test::WaitFormQuestion(s)) return;
  s.Type(flood + "N");
  if (!install_test::WaitManualQuestion(s)) return;
  s.Type(flood + "N");
  for (auto [prompt, answer] : std::initializer_list<std::pair<const char*, const char*>>{
           {"Path & Name Of Ansi Bulletin: ", "A.ANS"},
           {"Path & Name Of Ascii Bulletin: ", "A.ASC"},
           {"Number Of Doors On Your System: ", "1"},
           {"Door Name: ", "Gold Mine"},
           {"Door Full Path: ", "C:\\BBS\\DOORS\\GOLD"}}) {
    if (!WaitPrompt(s, prompt, 20s)) return;
    line(answer);
  }
}

// The rows of permission faults; each runs as the test's user and as nobody.
std::vector<InstallRow> PermissionRows() {
  std::vector<InstallRow> rows = {
      {.plant = Both(Leaves(kOneDoor), ReadOnlyFile("C/TALLY/REGISTER.FRM", "old form\r\n")),
       .act = ToTheOrderForm,
       .expect = {.name = "ReadOnlyRegisterFrmIsNotWrittenOver",
                  .exit_code = 5,
                  .last_lines = {"        A friend's BBS", "Runtime error 005 at *"},
                  .lines_anywhere = true,
                  .files = {{"C/TALLY/REGISTER.FRM", "old form\r\n"},
                            {"C/TALLYPKG/REGISTER.FRM", kShippedForm}}}},
      // The real TALLYCFG refuses the read-only file; the installer deploys the doors it lists.
      {.plant = ReadOnlyFile("C/TALLY/TALLY.CFG", kOneDoor),
       .act = ToTheDoors,
       .expect = {.name = "ReadOnlyTallyCfgIsNotWrittenOver",
                  .exit_code = 0,
                  .last_lines = kClosing,
                  .files = {{"C/TALLY/TALLY.CFG", kOneDoor},
                            {"C/BBS/DOORS/GOLD/PUNCH.CFG", "Gold Mine\r\n0"},
                            {"C/TALLY/PUNCH.CFG", std::nullopt}}}},
      // The step that makes the door's PUNCH.CFG anew does not take a read-only one away.
      {.plant = Both(Leaves(kOneDoor), ReadOnlyFile("C/TALLY/PUNCH.CFG", "Old\r\n0")),
       .act = ToTheDoors,
       .expect = {.name = "ReadOnlyPunchCfgInTheInstallationDirectoryIsNotWrittenOver",
                  .exit_code = 5,
                  .last_lines = {"Runtime error 005 at *"},
                  .files = {{"C/TALLY/PUNCH.CFG", "Old\r\n0"},
                            {"C/BBS/DOORS/GOLD/PUNCH.CFG", std::nullopt}}}},
      {.plant = Both(Leaves(kOneDoor), ReadOnlyFile("C/BBS/DOORS/GOLD/PUNCH.CFG", "Old\r\n0")),
       .act = ToTheDoors,
       .expect = {.name = "ReadOnlyPunchCfgInADoorIsNotWrittenOver",
                  .exit_code = 0,
                  .last_lines = kClosing,
                  .files = {{"C/BBS/DOORS/GOLD/PUNCH.CFG", "Old\r\n0"},
                            {"C/BBS/DOORS/GOLD/PUNCH.EXE", install_test::PackageBytes("PUNCH.EXE")},
                            {"C/TALLY/PUNCH.CFG", std::nullopt}}}},
  };
  std::vector<InstallRow> out = rows;
  for (InstallRow& row : rows) {
    row.expect.name += "AsNobody";
    row.expect.as_nobody = true;
    out.push_back(std::move(row));
  }
  return out;
}

// Ctrl-C at every stage. At the installer's own questions it ends the installer; while a
// child runs it is the child's, and the installer goes on.
std::vector<InstallRow> CtrlCRows() {
  auto ctrl_c_at = [](Act reach) {
    return [reach](Screen& s, InstallMachine& m) {
      reach(s, m);
      s.Type(kCtrlC);
    };
  };
  return {
      {.plant = Both(Leaves(kHeader + "0\r\n"), HoldAt(3)),
       .act =
           [](Screen& s, InstallMachine& m) {
             WhileCopying(s, m);
             // Nobody reads the key until the held command goes on: the interpreter then.
             s.Type(kCtrlC);
             m.ReleaseCommands();
             if (!install_test::WaitCursor(s, 21, 12, 30s)) return;
             install_test::OwnerAndNoPrints(s, install_test::PlainOwner());
           },
       // The copy that Ctrl-C ended is missing from the installation.
       .expect = {.name = "CtrlCWhileAPackageFileIsCopied",
                  .exit_code = 252,
                  .last_lines = ClosingAndMissing("C:\\TALLY", {"C:\\TALLY\\PUNCH.EXE"}),
                  .files = {{"C/TALLY/REGISTER.FRM", kForm}}}},
      {.plant = Both(Leaves(kHeader + "0\r\n"), StuckPrinter()),
       .act =
           [](Screen& s, InstallMachine& m) {
             WhilePrinting(s, m);
             s.Type(kCtrlC);
             // The interpreter's message stands until the installer's next screen.
             s.WaitForOutput("Printer not ready - print job cancelled by Ctrl-Break", 15s);
             std::string text = harness::ReadFile(m.Host(kJobPid));
             EXPECT_TRUE(GroupGone(std::stoi(text))) << "the print job runs on";
             if (!install_test::WaitManualQuestion(s)) return;
             s.Type("N");
           },
       .expect = {.name = "CtrlCWhileAPrintJobNeverFinishes",
                  .exit_code = 0,
                  .last_lines = kClosing,
                  .files = {{"C/TALLY/REGISTER.FRM", kForm}}}},
      {.plant = [](InstallMachine&, harness::Options&) {},
       .act = ctrl_c_at(WhileTallycfgAsks),
       // A fresh machine: TALLY.CFG exists, empty, from TALLYCFG's CreateText on, so the
       // installer reads no door from it and goes on to its closing text.
       .expect = {.name = "CtrlCWhileTallycfgAsks",
                  .exit_code = 0,
                  .last_lines = kClosing,
                  .files = {{"C/TALLY/REGISTER.FRM", kForm},
                            {"C/TALLY/TALLY.CFG", ""},
                            {"C/TALLY/PUNCH.CFG", std::nullopt},
                            {"C/BBS/DOORS/GOLD/PUNCH.CFG", std::nullopt},
                            {"C/BBS/DOORS/GOLD/PUNCH.EXE", std::nullopt}}}},
      {.plant = Both(Leaves(kOneDoor), HoldAt(15)),
       .act =
           [](Screen& s, InstallMachine& m) {
             WhileADoorIsCopied(s, m);
             // Nobody reads the key until the held command goes on: the interpreter then.
             s.Type(kCtrlC);
             m.ReleaseCommands();
           },
       .expect = {.name = "CtrlCWhileADoorsFileIsCopied",
                  .exit_code = 252,
                  .last_lines = ClosingAndMissing("C:\\TALLY", {"C:\\BBS\\DOORS\\GOLD\\PUNCH.EXE"}),
                  .files = {{"C/TALLY/PUNCH.CFG", std::nullopt},
                            {"C/BBS/DOORS/GOLD/PUNCH.CFG", "Gold Mine\r\n0"}}}},
  };
}

// A host shell starts INSTALL and stays, as a user's login shell would, until told to go by
// the file GO; INSTALL's pid goes into INSTALL.PID.
std::vector<std::string> ShellRunsInstall(InstallMachine& m) {
  return {"/bin/sh",
          "-c",
          "exec 3<&0; \"$0\" <&3 3<&- & echo $! >\"$1\"; wait;"
          " until [ -e \"$2\" ]; do sleep 0.05; done",
          m.Installer()[0],
          m.Host("INSTALL.PID"),
          m.Host("GO")};
}

// The same, INSTALL started by a parent that never reaps it (NOREAP.EXE), so that once killed
// it stays a zombie: ended for every program of the session, TALLYCFG two levels below it too.
std::vector<std::string> UnreapingParentRunsInstall(InstallMachine& m) {
  return {harness::Program("NOREAP.EXE"), m.Host("INSTALL.PID"), m.Host("GO"), m.Installer()[0]};
}

// INSTALL, which booted the machine, is killed outright while TALLYCFG (below the interpreter)
// asks; TALLYCFG is answered to its end. It must leave the terminal as it is, for the
// interpreter is still running: the interpreter, the last of the session, gives it back, once.
void KillInstallWhileTallycfgAsks(Screen& s, InstallMachine& m) {
  WhileTallycfgAsks(s, m);
  pid_t shell = s.Pid();
  ASSERT_EQ(kill(std::stoi(harness::ReadFile(m.Host("INSTALL.PID"))), SIGKILL), 0);
  EXPECT_TRUE(WaitGone(shell, "INSTALL.EXE")) << "INSTALL was not killed";
  size_t before = s.Output().size();
  Answer(s, "Path & Name Of Ansi Bulletin: ", "A.ANS");
  Answer(s, "Path & Name Of Ascii Bulletin: ", "A.ASC");
  Answer(s, "Number Of Doors On Your System: ", "0");
  EXPECT_TRUE(WaitGone(shell, "TALLYCFG.EXE")) << "TALLYCFG did not end";
  EXPECT_TRUE(WaitGone(shell, "COMMAND.COM")) << "the interpreter did not end";
  s.Settle(50ms);
  std::string after = s.Output().substr(before);
  size_t restores = 0;
  for (size_t at = after.find("\x1b[?7h"); at != std::string::npos;
       at = after.find("\x1b[?7h", at + 1)) {
    ++restores;
  }
  EXPECT_EQ(restores, 1u) << "the terminal is to be given back once, by the last program";
  harness::WriteFile(m.Host("GO"), "");
}

// The installer sends itself `sig` the moment its PUNCH.CFG comes into being in the
// installation directory, before the step's first call after it (signal_at_name.cpp).
Plant SignalWhenPunchCfgIsMade(int sig) {
  return [sig](InstallMachine&, harness::Options& o) {
    o.env["LD_PRELOAD"] = harness::TestBinDir() + "/libsignal_at_name.so";
    o.env["DT_SIGNAL_AT_PROGRAM"] = "INSTALL.EXE";
    o.env["DT_SIGNAL_AT_NAME"] = "PUNCH.CFG";
    o.env["DT_SIGNAL_AT_SIGNAL"] = std::to_string(sig);
  };
}

// SIGTERM, SIGHUP and SIGKILL at the very moment the door's PUNCH.CFG exists: the catchable
// ones leave nothing, SIGKILL leaves it to the next program that writes in the installation
// directory (here a COPY into it), which removes it.
std::vector<InstallRow> PunchCfgMadeRows() {
  std::vector<InstallRow> rows;
  for (int sig : {SIGTERM, SIGHUP, SIGKILL}) {
    InstallRow row;
    row.plant = Both(Leaves(kOneDoor), SignalWhenPunchCfgIsMade(sig));
    row.act = [sig](Screen& s, InstallMachine& m) {
      ToTheDoors(s, m);
      s.WaitExit(30s);
      if (sig != SIGKILL) return;
      harness::Options o = m.Options();
      o.cwd = m.Host("C/TALLY");
      harness::RunResult r = harness::RunPiped(
          {harness::Program("COMMAND.COM"), "/C COPY TALLY.DOC C:\\TALLY\\X.DOC"}, "", o);
      EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    };
    row.expect.name = std::string(sig == SIGTERM  ? "Sigterm"
                                  : sig == SIGHUP ? "Sighup"
                                                  : "Sigkill") +
                      "TheMomentADoorsPunchCfgIsMade";
    row.expect.exit_code = 128 + sig;
    row.expect.files = {{"C/TALLY/PUNCH.CFG", std::nullopt},
                        {"C/TALLY/REGISTER.FRM", kForm},
                        {"C/BBS/DOORS/GOLD/PUNCH.CFG", std::nullopt}};
    row.expect.killed = sig == SIGKILL;
    rows.push_back(std::move(row));
  }
  return rows;
}

std::vector<InstallRow> Rows() {
  std::vector<InstallRow> rows = {
      // COMSPEC.
      {.plant = Both(Leaves(kHeader + "0\r\n"),
                     [](InstallMachine&, harness::Options& o) {
                       o.env.erase("COMSPEC");
                       o.unset_env.push_back("COMSPEC");
                     }),
       .act = ToTheDoors,
       .expect = {.name = "ComspecMissingIsSetAtBoot",
                  .exit_code = 0,
                  .last_lines = kClosing,
                  .files = {{"C/TALLY/REGISTER.FRM", kForm},
                            {"C/TALLY/TALLY.CFG", kHeader + "0\r\n"},
                            {"C/TALLYPKG/REGISTER.FRM", kShippedForm}}}},
      // The installation directory cannot be made without an interpreter: the run halts after
      // the copies, with nothing written, the shipped order form as it was.
      {.plant = Both(Leaves(kOneDoor),
                     [](InstallMachine&, harness::Options& o) {
                       o.env["COMSPEC"] = "C:\\NOWHERE\\COMMAND.COM";
                     }),
       .act = ToTheCopies,
       .expect = {.name = "ComspecNamingNoFile",
                  .exit_code = 1,
                  .last_lines = NotInstalled("C:\\TALLY"),
                  .files = {{"C/TALLY", std::nullopt},
                            {"C/TALLYPKG/REGISTER.FRM", kShippedForm},
                            {"C/TALLYPKG/TALLY.CFG", std::nullopt}}}},
      {.plant = Both(Leaves(kOneDoor),
                     [](InstallMachine&, harness::Options& o) { o.env["COMSPEC"] = "C:\\BBS"; }),
       .act = ToTheCopies,
       .expect = {.name = "ComspecNamingADirectory",
                  .exit_code = 1,
                  .last_lines = NotInstalled("C:\\TALLY"),
                  .files = {{"C/TALLY", std::nullopt},
                            {"C/TALLYPKG/REGISTER.FRM", kShippedForm},
                            {"C/TALLYPKG/TALLY.CFG", std::nullopt}}}},

      // Files in the way.
      {.plant = Both(Leaves(kOneDoor), DirectoryInTheWay("C/TALLY/REGISTER.FRM")),
       .act = ToTheOrderForm,
       .expect = {.name = "DirectoryNamedRegisterFrm",
                  .exit_code = 5,
                  .last_lines = {"        A friend's BBS", "Runtime error 005 at *"},
                  .lines_anywhere = true,
                  .files = {{"C/TALLY/REGISTER.FRM/KEEP.TXT", "keep\r\n"},
                            {"C/TALLYPKG/REGISTER.FRM", kShippedForm}}}},
      {.plant = Both(Leaves(kOneDoor), DirectoryInTheWay("C/TALLY/TALLY.CFG")),
       .act = ToTheDoors,
       .expect = {.name = "DirectoryNamedTallyCfg",
                  .exit_code = 5,
                  .last_lines = {"Runtime error 005 at *"},
                  .files = {{"C/TALLY/TALLY.CFG/KEEP.TXT", "keep\r\n"},
                            {"C/TALLY/REGISTER.FRM", kForm}}}},
      {.plant = Both(Leaves(kOneDoor), DirectoryInTheWay("C/TALLY/PUNCH.CFG")),
       .act = ToTheDoors,
       .expect = {.name = "DirectoryNamedPunchCfgInTheInstallationDirectory",
                  .exit_code = 5,
                  .last_lines = {"Runtime error 005 at *"},
                  .files = {{"C/TALLY/PUNCH.CFG/KEEP.TXT", "keep\r\n"},
                            {"C/BBS/DOORS/GOLD/PUNCH.CFG", std::nullopt}}}},
      {.plant = Both(Leaves(kOneDoor), DirectoryInTheWay("C/BBS/DOORS/GOLD/PUNCH.CFG")),
       .act = ToTheDoors,
       .expect = {.name = "DirectoryNamedPunchCfgInADoorsDirectory",
                  .exit_code = 252,
                  .last_lines = ClosingAndMissing("C:\\TALLY", {"C:\\BBS\\DOORS\\GOLD\\PUNCH.CFG"}),
                  .files = {{"C/BBS/DOORS/GOLD/PUNCH.CFG/KEEP.TXT", "keep\r\n"},
                            {"C/BBS/DOORS/GOLD/PUNCH.EXE", install_test::PackageBytes("PUNCH.EXE")},
                            {"C/TALLY/PUNCH.CFG", std::nullopt}}}},

      // TALLY.CFG as the installer reads it back.
      {.plant = Leaves(kHeader + "1\r\n" + std::string("Gold\0Mine", 9) +
                       "\r\nC:\\BBS\\DOORS\\GOLD\r\n"),
       .act = ToTheDoors,
       .expect = {.name = "TallyCfgWithANulByteInADoorName",
                  .exit_code = 0,
                  .last_lines = kClosing,
                  .files = {{"C/BBS/DOORS/GOLD/PUNCH.CFG", std::string("Gold\0Mine\r\n0", 12)},
                            {"C/TALLY/PUNCH.CFG", std::nullopt}}}},
      {.plant = Leaves(kHeader + "1\r\nGold Mine\r\n" + std::string("C:\\BBS\\DOORS\\GO\0LD", 18) +
                       "\r\n"),
       .act = ToTheDoors,
       .expect = {.name = "TallyCfgWithANulByteInADoorPath",
                  .exit_code = 252,
                  // The NUL shows as a blank.
                  .last_lines = ClosingAndMissing(
                      "C:\\TALLY",
                      {"C:\\BBS\\DOORS\\GO*", "C:\\BBS\\DOORS\\GO*", "C:\\BBS\\DOORS\\GO*"}),
                  .files = {{"C/BBS/DOORS/GOLD/PUNCH.CFG", std::nullopt},
                            {"C/BBS/DOORS/GO", std::nullopt},
                            {"C/TALLY/PUNCH.CFG", std::nullopt}}}},
      {.plant = Leaves(kHeader + "2\r\nGold Mine\r\nC:\\BBS\\DOORS\\GOLD\r\n\x1aSpace\r\n"
                                 "C:\\BBS\\DOORS\\SPACE\r\n"),
       .act = ToTheDoors,
       .expect = {.name = "TallyCfgEndedByCtrlZ",
                  .exit_code = 0,
                  .last_lines = kClosing,
                  .files = {{"C/BBS/DOORS/GOLD/PUNCH.CFG", "Gold Mine\r\n0"},
                            {"C/BBS/DOORS/SPACE/PUNCH.CFG", std::nullopt},
                            {"C/TALLY/PUNCH.CFG", std::nullopt}}}},
      {.plant = Leaves("7 March 1994\r\n" + std::string(10000, 'A') + "\r\nA.ASC\r\n1\r\n" +
                       std::string(10000, 'N') + "\r\nC:\\BBS\\DOORS\\GOLD\r\n"),
       .act = ToTheDoors,
       .expect = {.name = "TallyCfgWithTenThousandCharacterLines",
                  .exit_code = 0,
                  .last_lines = kClosing,
                  .files = {{"C/BBS/DOORS/GOLD/PUNCH.CFG", std::string(255, 'N') + "\r\n0"},
                            {"C/TALLY/PUNCH.CFG", std::nullopt}}}},
      {.plant = Leaves(kHeader + "1\r\nGold Mine\r\nC:\\BBS\\DOORS\\GOLD"),
       .act = ToTheDoors,
       .expect = {.name = "TallyCfgWithoutAFinalLineEnd",
                  .exit_code = 0,
                  .last_lines = kClosing,
                  .files = {{"C/BBS/DOORS/GOLD/PUNCH.CFG", "Gold Mine\r\n0"},
                            {"C/TALLY/PUNCH.CFG", std::nullopt}}}},
      {.plant = Leaves(kHeader +
                       "2\r\nUp\r\nC:\\..\\..\\..\\ETC\r\nUp Too\r\n..\\..\\..\\..\\..\\TMP\r\n"),
       .act = ToTheDoors,
       .expect = {.name = "TallyCfgWithDoorPathsClimbingAboveTheRoot",
                  .exit_code = 252,
                  .last_lines = ClosingAndMissing(
                      "C:\\TALLY",
                      {"C:\\..\\..\\..\\ETC\\PUNCH.CFG", "C:\\..\\..\\..\\ETC\\PUNCH.EXE",
                       "C:\\..\\..\\..\\ETC\\PUNCHCFG.EXE", "..\\..\\..\\..\\..\\TMP\\PUNCH.CFG",
                       "..\\..\\..\\..\\..\\TMP\\PUNCH.EXE",
                       "..\\..\\..\\..\\..\\TMP\\PUNCHCFG.EXE"}),
                  .files = {{"ETC", std::nullopt},
                            {"TMP", std::nullopt},
                            {"PUNCH.CFG", std::nullopt},
                            {"C/TALLY/PUNCH.CFG", std::nullopt}}}},

      // Keys.
      {.plant = [](InstallMachine&, harness::Options&) {},
       .act = FloodEveryQuestion,
       .expect = {.name = "FiveThousandCharactersTypedAtOnceAtEveryQuestion",
                  .exit_code = 0,
                  .last_lines = kClosing,
                  .files = {{"C/TALLY/REGISTER.FRM", kForm},
                            {"C/TALLY/TALLY.CFG",
                             Today() + "\r\nA.ANS\r\nA.ASC\r\n1\r\nGold Mine\r\n"
                                       "C:\\BBS\\DOORS\\GOLD\r\n"},
                            {"C/BBS/DOORS/GOLD/PUNCH.CFG", "Gold Mine\r\n0"},
                            {"C/TALLY/PUNCH.CFG", std::nullopt}}}},
      // Every pass runs, those past the end of the file too (an empty name and directory).
      CountPastTheEndWithThreeDoors(40, "TallyCfgCountOf40WithThreeDoors"),
      // The largest count: 32,764 passes past the end, and the count is reached without
      // running the door number round. Some 98,000 interpreter runs: labelled long.
      CountPastTheEndWithThreeDoors(32767, "TallyCfgCountOf32767WithThreeDoors"),
  };
  // The terminal stops taking output while TALLYCFG asks; SIGTERM ends all three programs,
  // and the modes are given back though none of the restore's bytes can be.
  rows.push_back({.plant = [](InstallMachine&, harness::Options&) {},
                  .act =
                      [](Screen& s, InstallMachine& m) {
                        WhileTallycfgAsks(s, m);
                        s.StopOutput();
                        s.Signal(SIGTERM);
                        s.WaitExit(15s);
                        EXPECT_FALSE(s.Running()) << "SIGTERM did not end the installer";
                        s.ResumeOutput();
                      },
                  .expect = {.name = "SigtermWhileTheTerminalTakesNoOutputAndTallycfgAsks",
                             .exit_code = 128 + SIGTERM,
                             .files = {{"C/TALLY/REGISTER.FRM", kForm}, {"C/TALLY/TALLY.CFG", ""}},
                             .restore_shown = false}});
  // An unattended installation with its output to a log, ended by SIGTERM while TALLYCFG
  // waits for its first answer: the log ends with TALLYCFG's screen, once.
  rows.push_back(
      {.plant = [](InstallMachine& m,
                   harness::Options&) { ASSERT_EQ(mkfifo(m.Host(kKeys).c_str(), 0600), 0); },
       .act =
           [](Screen& s, InstallMachine& m) {
             int keys = open(m.Host(kKeys).c_str(), O_WRONLY | O_CLOEXEC);
             ASSERT_GE(keys, 0);
             const install_test::Owner o = install_test::PlainOwner();
             std::string script = "\r\r\r" + o.name + "\r" + o.address + "\r" + o.city + "\r" +
                                  o.state + "\r" + o.zip + "\rY" + o.source + "\rNN";
             EXPECT_EQ(write(keys, script.data(), script.size()),
                       static_cast<ssize_t>(script.size()));
             pid_t tallycfg = 0;
             s.WaitUntil([&] { return (tallycfg = GroupMember(s.Pid(), "TALLYCFG.EXE")) != 0; },
                         20s);
             if (tallycfg != 0 && WaitPolling(tallycfg)) s.Signal(SIGTERM);
             s.WaitExit(20s);
             close(keys);
             std::vector<std::string> lines = harness::Lines(harness::ReadFile(m.Host(kLog)));
             for (std::string& line : lines) line.erase(line.find_last_not_of(' ') + 1);
             while (!lines.empty() && lines.back().empty()) lines.pop_back();
             ASSERT_FALSE(lines.empty()) << "the log is empty";
             EXPECT_EQ(lines.back(), "       Path & Name Of Ansi Bulletin:");
             EXPECT_EQ(std::count(lines.begin(), lines.end(), lines.back()), 1);
           },
       .expect = {.name = "SigtermWhileTallycfgAsksWithTheOutputToALog",
                  .exit_code = 128 + SIGTERM,
                  .files = {{"C/TALLY/REGISTER.FRM", kForm}, {"C/TALLY/TALLY.CFG", ""}}},
       .argv =
           [](InstallMachine& m) {
             return std::vector<std::string>{
                 "/bin/sh",        "-c",          "exec \"$0\" <\"$1\" >\"$2\"",
                 m.Installer()[0], m.Host(kKeys), m.Host(kLog)};
           }});
  rows.push_back(
      {.plant = [](InstallMachine&, harness::Options&) {},
       .act = KillInstallWhileTallycfgAsks,
       .expect = {.name = "InstallKilledWhileTallycfgAsksTheLastProgramGivesTheTerminalBack",
                  .exit_code = 0,
                  .files = {{"C/TALLY/TALLY.CFG", Today() + "\r\nA.ANS\r\nA.ASC\r\n0\r\n"},
                            {"C/TALLY/REGISTER.FRM", kForm}}},
       .argv = ShellRunsInstall});
  rows.push_back(
      {.plant = [](InstallMachine&, harness::Options&) {},
       .act = KillInstallWhileTallycfgAsks,
       .expect =
           {.name =
                "InstallKilledAndLeftAZombieWhileTallycfgAsksTheLastProgramGivesTheTerminalBack",
            .exit_code = 0,
            .files = {{"C/TALLY/TALLY.CFG", Today() + "\r\nA.ANS\r\nA.ASC\r\n0\r\n"},
                      {"C/TALLY/REGISTER.FRM", kForm}}},
       .argv = UnreapingParentRunsInstall});
  // A drive that does not exist: the interpreter says so for MD and every copy, and the run
  // halts after the copies: nothing is written in the package's directory, where the installer
  // stands.
  rows.push_back(
      {.plant = Leaves(kOneDoor),
       .act = [](Screen& s, InstallMachine&) { install_test::AnswerDestination(s, "Q", ""); },
       .expect = {.name = "MissingInstallationDrive",
                  .exit_code = 1,
                  .last_lines = NotInstalled("Q:\\TALLY"),
                  .files = {{"C/TALLYPKG/REGISTER.FRM", kShippedForm},
                            {"C/TALLYPKG/TALLY.CFG", std::nullopt},
                            {"C/TALLYPKG/PUNCH.CFG", std::nullopt},
                            {"C/BBS/DOORS/GOLD/PUNCH.CFG", std::nullopt}}}});
  // Drive D: full: every copy is refused for want of space, and the run halts after the
  // copies; nothing half written is left.
  rows.push_back(
      {.plant = Leaves(kOneDoor),
       .act = [](Screen& s, InstallMachine&) { install_test::AnswerDestination(s, "D", ""); },
       .expect = {.name = "FullDiskAtTheInstallationDrive",
                  .exit_code = 1,
                  .last_lines = NotInstalled("D:\\TALLY"),
                  .files = {{"D/TALLY/", ""},
                            {"D/TALLY/TALLY.EXE", std::nullopt},
                            {"D/TALLY/REGISTER.FRM", std::nullopt},
                            {"C/TALLYPKG/REGISTER.FRM", kShippedForm}},
                  .small_disk = true}});
  // A drive with room for part of the package: TALLY.EXE, TALLYCFG.EXE (here TALLYCFG's small
  // script) and PUNCH.EXE fit, and the small files after them; PUNCHCFG.EXE and INSTALL.EXE do
  // not, and the door gets no PUNCHCFG.EXE. The closing text still comes, then what is missing, and
  // the run's own exit code.
  rows.push_back(
      {.plant = Leaves(kOneDoor),
       .act =
           [](Screen& s, InstallMachine&) {
             install_test::AnswerDestination(s, "D", "");
             if (!install_test::WaitCursor(s, 21, 12, 30s)) return;
             install_test::OwnerAndNoPrints(s, install_test::PlainOwner());
           },
       .expect = {.name = "InstallationDriveWithRoomForPartOfThePackage",
                  .exit_code = 252,
                  .last_lines = ClosingAndMissing(
                      "D:\\TALLY", {"D:\\TALLY\\PUNCHCFG.EXE", "D:\\TALLY\\INSTALL.EXE",
                                    "C:\\BBS\\DOORS\\GOLD\\PUNCHCFG.EXE"}),
                  .files = {{"D/TALLY/TALLY.EXE", install_test::PackageBytes("TALLY.EXE")},
                            {"D/TALLY/PUNCH.EXE", install_test::PackageBytes("PUNCH.EXE")},
                            {"D/TALLY/PUNCHCFG.EXE", std::nullopt},
                            {"D/TALLY/INSTALL.EXE", std::nullopt},
                            {"D/TALLY/REGISTER.FRM", kForm},
                            {"C/BBS/DOORS/GOLD/PUNCH.CFG", "Gold Mine\r\n0"},
                            {"C/BBS/DOORS/GOLD/PUNCHCFG.EXE", std::nullopt}},
                  .small_disk = true},
       .disk_size =
           [] {
             size_t pages = 16;  // the small files, and the order form's new text
             for (const char* file : {"TALLY.EXE", "PUNCH.EXE"}) {
               pages += (install_test::PackageBytes(file).size() + 4095) / 4096;
             }
             return pages * 4096;
           }});
  // A door on a full drive: its three copies are refused for want of space.
  rows.push_back({.plant = Both(Leaves(kHeader + "1\r\nGames\r\nD:\\GAMES\r\n"),
                                [](InstallMachine& m, harness::Options&) {
                                  std::filesystem::create_directories(m.Host("D/GAMES"));
                                }),
                  .act = ToTheDoors,
                  .expect = {.name = "DoorOnAFullDrive",
                             .exit_code = 252,
                             .last_lines = ClosingAndMissing(
                                 "C:\\TALLY", {"D:\\GAMES\\PUNCH.CFG", "D:\\GAMES\\PUNCH.EXE",
                                               "D:\\GAMES\\PUNCHCFG.EXE"}),
                             .files = {{"D/GAMES/PUNCH.CFG", std::nullopt},
                                       {"D/GAMES/PUNCH.EXE", std::nullopt},
                                       {"C/TALLY/PUNCH.CFG", std::nullopt},
                                       {"C/TALLY/REGISTER.FRM", kForm}},
                             .small_disk = true}});
  // A door typed as Z:\, the drive of the interpreter and the package (here a scratch copy of
  // it): a read-only disk, on which nothing is written.
  rows.push_back(
      {.plant = Both(Leaves(kHeader + "1\r\nZed\r\nZ:\\\r\n"),
                     [](InstallMachine& m, harness::Options& o) {
                       std::filesystem::create_directories(m.Host("Z"));
                       std::filesystem::copy_file(harness::Program("COMMAND.COM"),
                                                  m.Host("Z/COMMAND.COM"));
                       o.env["DOSDRIVE_Z"] = m.Host("Z");
                       o.env["COMSPEC"] = "Z:\\COMMAND.COM";
                     }),
       .act = ToTheDoors,
       .expect = {.name = "DoorOnDriveZ",
                  .exit_code = 252,
                  .last_lines = ClosingAndMissing(
                      "C:\\TALLY", {"Z:\\PUNCH.CFG", "Z:\\PUNCH.EXE", "Z:\\PUNCHCFG.EXE"}),
                  .files = {{"Z/PUNCH.CFG", std::nullopt},
                            {"Z/PUNCH.EXE", std::nullopt},
                            {"Z/PUNCHCFG.EXE", std::nullopt},
                            {"C/TALLY/PUNCH.CFG", std::nullopt},
                            {"C/TALLY/REGISTER.FRM", kForm}}}});
  // Package files that may not be read (only nobody is stopped by that): the copy is refused,
  // and without its TALLYCFG the installation gets no TALLY.CFG.
  rows.push_back({.plant = Both(Leaves(kOneDoor), Unreadable("C/TALLYPKG/TALLY.DOC")),
                  .act = ToTheDoors,
                  .expect = {.name = "UnreadablePackageManualAsNobody",
                             .exit_code = 252,
                             .last_lines = ClosingAndMissing("C:\\TALLY", {"C:\\TALLY\\TALLY.DOC"}),
                             .files = {{"C/TALLY/TALLY.DOC", std::nullopt},
                                       {"C/TALLY/REGISTER.FRM", kForm},
                                       {"C/BBS/DOORS/GOLD/PUNCH.CFG", "Gold Mine\r\n0"}},
                             .as_nobody = true}});
  rows.push_back({.plant = Both(Leaves(kOneDoor), Unreadable("C/TALLYPKG/TALLYCFG.EXE")),
                  .act = ToTheDoors,
                  .expect = {.name = "UnreadablePackageTallycfgAsNobody",
                             .exit_code = 2,
                             .last_lines = {"Runtime error 002 at *"},
                             .files = {{"C/TALLY/TALLYCFG.EXE", std::nullopt},
                                       {"C/TALLY/TALLY.CFG", std::nullopt},
                                       {"C/TALLY/REGISTER.FRM", kForm}},
                             .as_nobody = true}});
  for (auto group : {PermissionRows(), CtrlCRows(), PunchCfgMadeRows()}) {
    rows.insert(rows.end(), group.begin(), group.end());
  }
  std::vector<InstallRow> signals = SignalRows();
  rows.insert(rows.end(), signals.begin(), signals.end());
  return rows;
}

class InstallFault : public ::testing::TestWithParam<InstallRow> {};

TEST_P(InstallFault, HoldsAfterwards) {
  const InstallRow& row = GetParam();
#ifdef DT_SANITIZER_BUILD
  if (row.long_run) {
    GTEST_SKIP() << "about 98,000 interpreter runs take too long under the sanitizers; the "
                    "normal build runs this row";
  }
#endif
  InstallMachine m;
  harness::Options options = m.Options();
  if (row.expect.as_nobody && geteuid() == 0) {
    harness::OpenToEveryone(m.Host(""));
    options.uid = harness::kNobody;
    options.gid = harness::kNobody;
  }
  // The full disk is drive D:.
  std::unique_ptr<SmallDisk> disk;
  if (row.expect.small_disk) {
    disk = row.disk_size ? std::make_unique<SmallDisk>(m.Host("D"), row.disk_size())
                         : std::make_unique<SmallDisk>(m.Host("D"));
    if (!disk->Mounted()) {
      GTEST_SKIP() << "a full disk is a small tmpfs that the test mounts, and it cannot ("
                   << disk->Problem() << "); run the tests as root for this row";
    }
  }
  if (row.plant) row.plant(m, options);
  if (disk && !row.disk_size) disk->Fill();
  Screen s(row.argv ? row.argv(m) : m.Installer(), options);
  row.act(s, m);
  int code = s.WaitExit(row.long_run ? 600s : 30s);
  s.Settle(20ms);
  m.ReleaseCommands();
  CheckAfterwards(s, code, row.expect, [&m](std::string_view path) { return m.Host(path); });
}

INSTANTIATE_TEST_SUITE_P(Install, InstallFault, ::testing::ValuesIn(Rows()), InstallRowName());

}  // namespace
}  // namespace faults

namespace faults {
namespace {

// A hand-edited TALLY.CFG whose DoorPath runs past 255 characters: the installer reads its
// first 255, shows them whole, and each copy command, cut to 126 characters, does what its
// cut path says and nothing else: it copies its one file to the name the cut leaves (the cut
// falls inside the last name), no other file is made or left anywhere, and the run ends as
// usual. The path runs through 43 directories D below the door's to a name of 300 letters.
TEST(InstallLongDoorPath, EachCopyDoesWhatItsCutPathSays) {
  InstallMachine m;
  std::string dirs;
  std::string host_dirs = "C/BBS/DOORS/GOLD";
  for (int i = 0; i < 43; ++i) {
    dirs += "D\\";
    host_dirs += "/D";
  }
  std::filesystem::create_directories(m.Host(host_dirs));
  std::string name;
  while (name.size() < 300) name += "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  const std::string door = "C:\\BBS\\DOORS\\GOLD\\" + dirs + name;
  install_test::ScriptTallycfg(m, kHeader + "1\r\nGold Mine\r\n" + door + "\r\n");
  Screen s(m.Installer(), m.Options());
  ToTheDoors(s, m);
  ASSERT_TRUE(s.WaitForText("Installation Complete.", 30s)) << s.Dump();
  // The door's own directory got none of the three: the installation is not complete.
  EXPECT_EQ(s.WaitExit(), 252);
  // "/C COPY PUNCH.CFG " and "/C COPY PUNCH.EXE " leave 108 characters of the path, so both
  // name one file (PUNCH.EXE's copy replaces PUNCH.CFG's); "/C COPY PUNCHCFG.EXE " 105.
  EXPECT_EQ(m.List(host_dirs), (std::vector<std::string>{"A", "ABCD"}));
  EXPECT_TRUE(harness::ReadFile(m.Host(host_dirs + "/ABCD")) ==
              install_test::PackageBytes("PUNCH.EXE"));
  EXPECT_TRUE(harness::ReadFile(m.Host(host_dirs + "/A")) ==
              install_test::PackageBytes("PUNCHCFG.EXE"));
  EXPECT_EQ(m.List("C/BBS/DOORS/GOLD"), std::vector<std::string>{"D/"});
  EXPECT_EQ(m.List("C/BBS/DOORS"), (std::vector<std::string>{"GOLD/", "SPACE/"}));
  EXPECT_FALSE(harness::FileExists(m.Host("C/TALLY/PUNCH.CFG")));
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(m.Host(""), ec);
       !ec && it != std::filesystem::end(it); it.increment(ec)) {
    EXPECT_NE(it->path().filename().string().front(), '.') << "left: " << it->path();
  }
}

}  // namespace
}  // namespace faults
