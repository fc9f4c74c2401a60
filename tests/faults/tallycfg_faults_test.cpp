// TALLYCFG run into faults: its file in the way or read-only, a full disk, ending signals and
// Ctrl-C at its questions, a terminal that has stopped taking output, and a flood of keys at
// every question. Each row says what must hold afterwards (see fault_table.hpp).
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "machine/machine.hpp"
#include "tests/faults/fault_table.hpp"

namespace faults {
namespace {

constexpr char kAnsiPrompt[] = "Path & Name Of Ansi Bulletin: ";
constexpr char kAsciiPrompt[] = "Path & Name Of Ascii Bulletin: ";
constexpr char kCountPrompt[] = "Number Of Doors On Your System: ";
constexpr char kNamePrompt[] = "Door Name: ";
constexpr char kPathPrompt[] = "Door Full Path: ";

constexpr char kOld[] = "7 March 1994\r\nOLD.ANS\r\nOLD.ASC\r\n0\r\n";
constexpr char kConfig[] = "C/BBS/TALLY.CFG";

void PlantOld(Bbs& m, harness::Options&) {
  harness::WriteFile(m.Host(kConfig), kOld);
  chmod(m.Host(kConfig).c_str(), 0666);
}

// Ends the program with a signal once it waits at its first question.
std::function<void(harness::Screen&, Bbs&)> SignalAtFirstQuestion(int sig) {
  return [sig](harness::Screen& s, Bbs&) {
    if (WaitPrompt(s, kAnsiPrompt)) s.Signal(sig);
  };
}

// The terminal stops taking output at the first question; then, with `typed` bytes typed
// (whose echo then waits for the terminal), SIGTERM. The terminal takes output again only
// once the program has ended, so nothing of the restore reaches it, but the modes must.
// The program reads no more keys than its type-ahead holds, and how many more it gets to once
// its echo waits for the terminal depends on the moment that happens: the signal comes once
// the type-ahead has been filled.
std::function<void(harness::Screen&, Bbs&)> SigtermWithOutputStopped(int typed) {
  return [typed](harness::Screen& s, Bbs&) {
    if (!WaitPrompt(s, kAnsiPrompt)) return;
    s.StopOutput();
    if (typed > 0) {
      s.Type(std::string(static_cast<size_t>(typed), 'x'));
      s.WaitInputLeft(std::max(typed - machine::kTypeAhead, 0), 10s);
    }
    s.Signal(SIGTERM);
    auto deadline = std::chrono::steady_clock::now() + 15s;
    while (s.Running() && std::chrono::steady_clock::now() < deadline) s.Settle(20ms);
    EXPECT_FALSE(s.Running()) << "SIGTERM did not end a program whose terminal takes no output";
    s.ResumeOutput();
  };
}

const std::vector<FaultRow> kPermissionRows = {
    {.name = "ReadOnlyTallyCfgIsNotWrittenOver",
     .plant =
         [](Bbs& m, harness::Options&) {
           harness::WriteFile(m.Host(kConfig), kOld);
           chmod(m.Host(kConfig).c_str(), 0444);
         },
     .exit_code = 5,
     .last_lines = {"Runtime error 005 at *"},
     .files = {{kConfig, kOld}}},
};

const std::vector<FaultRow> kRows = [] {
  std::vector<FaultRow> rows = AlsoAsNobody(kPermissionRows);
  std::vector<FaultRow> more = {
      {.name = "DirectoryNamedTallyCfgStaysAndStopsTheRun",
       .plant =
           [](Bbs& m, harness::Options&) {
             std::filesystem::create_directory(m.Host(kConfig));
             harness::WriteFile(m.Host("C/BBS/TALLY.CFG/KEEP.TXT"), "keep\r\n");
           },
       .exit_code = 5,
       .last_lines = {"Runtime error 005 at *"},
       .files = {{"C/BBS/TALLY.CFG/", ""}, {"C/BBS/TALLY.CFG/KEEP.TXT", "keep\r\n"}}},
      {.name = "StartDirectoryThatCannotBeWrittenStopsTheRunAsNobody",
       .plant = [](Bbs& m, harness::Options&) { chmod(m.Host("C/BBS").c_str(), 0555); },
       .exit_code = 5,
       .last_lines = {"Runtime error 005 at *"},
       .files = {{kConfig, std::nullopt}},
       .as_nobody = true},
      // A start directory that has gone: a message on standard error before anything is drawn,
      // and no TALLY.CFG anywhere.
      {.name = "StartDirectoryDeletedBeforeTheStart",
       .argv =
           [](Bbs&) {
             return std::vector<std::string>{
                 "/bin/sh", "-c", "mkdir GONE && cd GONE && rmdir ../GONE && exec \"$0\"",
                 harness::Program("TALLYCFG.EXE")};
           },
       .exit_code = 253,
       .files = {{kConfig, std::nullopt}, {"C/TALLY.CFG", std::nullopt}},
       .restore_shown = false},  // it never takes the terminal over: only its modes are looked at
      {.name = "TallyCfgLinkDanglingOutOfTheDrive",
       .plant =
           [](Bbs& m, harness::Options&) {
             std::filesystem::create_directory(m.Host("OUT"));
             std::filesystem::create_symlink(m.Host("OUT/NEW.CFG"), m.Host(kConfig));
           },
       .exit_code = 2,
       .last_lines = {"Runtime error 002 at *"},
       .files = {{"OUT/NEW.CFG", std::nullopt}}},
      {.name = "FullDiskIsReportedAndTheOldFileKept",
       .plant = PlantOld,
       .act =
           [](harness::Screen& s, Bbs&) {
             Answer(s, kAnsiPrompt, "A");
             Answer(s, kAsciiPrompt, "B");
             Answer(s, kCountPrompt, "0");
           },
       .exit_code = 101,
       .last_lines = {"Runtime error 101 at *"},
       .files = {{kConfig, kOld}},
       .small_disk = true},
      {.name = "SigtermWhileTheTerminalTakesNoOutput",
       .plant = PlantOld,
       .act = SigtermWithOutputStopped(0),
       .exit_code = 128 + SIGTERM,
       .last_lines = {"       Path & Name Of Ansi Bulletin:"},
       .files = {{kConfig, kOld}},
       .restore_shown = false},
      {.name = "SigtermWhileTheEchoOfAPasteWaitsForTheTerminal",
       .plant = PlantOld,
       .act = SigtermWithOutputStopped(300),
       .exit_code = 128 + SIGTERM,
       .last_lines = {"       Path & Name Of Ansi Bulletin:"},
       .files = {{kConfig, kOld}},
       .restore_shown = false},
      {.name = "SigtermAtTheFirstQuestion",
       .plant = PlantOld,
       .act = SignalAtFirstQuestion(SIGTERM),
       .exit_code = 128 + SIGTERM,
       .last_lines = {"       Path & Name Of Ansi Bulletin:"},
       .files = {{kConfig, kOld}}},
      {.name = "SighupAtTheFirstQuestion",
       .plant = PlantOld,
       .act = SignalAtFirstQuestion(SIGHUP),
       .exit_code = 128 + SIGHUP,
       .last_lines = {"       Path & Name Of Ansi Bulletin:"},
       .files = {{kConfig, kOld}}},
      {.name = "CtrlCAtTheFirstQuestion",
       .plant = PlantOld,
       .act =
           [](harness::Screen& s, Bbs&) {
             if (WaitPrompt(s, kAnsiPrompt)) s.Type(kCtrlC);
           },
       .exit_code = 255,
       .last_lines = {"       Path & Name Of Ansi Bulletin: ^C"},
       .files = {{kConfig, kOld}}},
      {.name = "CtrlCAtADoorsDirectory",
       .plant = PlantOld,
       .act =
           [](harness::Screen& s, Bbs&) {
             Answer(s, kAnsiPrompt, "A");
             Answer(s, kAsciiPrompt, "B");
             Answer(s, kCountPrompt, "2");
             Answer(s, kNamePrompt, "Gold");
             if (WaitPrompt(s, kPathPrompt)) s.Type(kCtrlC);
           },
       .exit_code = 255,
       .last_lines = {"          Door Full Path: ^C"},
       .files = {{kConfig, Today() + "\r\nA\r\nB\r\n2\r\n"}}},
      // A second TALLYCFG in the same directory while the first asks: the first holds its
      // TALLY.CFG against other writers, so the second stops with access denied; the first is
      // then ended by Ctrl-C, and the previous file is whole.
      {.name = "SecondRunInTheSameDirectoryWhileTheFirstAsks",
       .plant = PlantOld,
       .act =
           [](harness::Screen& s, Bbs& m) {
             if (!WaitPrompt(s, kAnsiPrompt)) return;
             harness::Screen second({harness::Program("TALLYCFG.EXE")}, m.Options());
             EXPECT_EQ(second.WaitExit(), 5) << second.Dump();
             EXPECT_TRUE(second.WaitForText("Runtime error 005 at "));
             EXPECT_EQ(second.TerminalModes(), second.InitialModes());
             s.Type(kCtrlC);
           },
       .exit_code = 255,
       .last_lines = {"       Path & Name Of Ansi Bulletin: ^C"},
       .files = {{kConfig, kOld}}},
      // Each answer keeps the first 126 characters typed; a count that is not a number is
      // asked again, a directory that cannot be entered too.
      {.name = "FiveThousandCharactersTypedAtOnceAtEveryQuestion",
       .act =
           [](harness::Screen& s, Bbs&) {
             Answer(s, kAnsiPrompt, std::string(5000, 'A'));
             Answer(s, kAsciiPrompt, std::string(5000, 'B'));
             Answer(s, kCountPrompt, std::string(5000, '#'));
             Answer(s, kCountPrompt, "1");
             Answer(s, kNamePrompt, std::string(5000, 'N'));
             Answer(s, kPathPrompt, std::string(5000, 'P'));
             Answer(s, kNamePrompt, "Gold");
             Answer(s, kPathPrompt, "C:\\DOORS\\GOLD");
           },
       .exit_code = 0,
       .last_lines = {"                                     Done!"},
       .files = {{kConfig, Today() + "\r\n" + std::string(126, 'A') + "\r\n" +
                               std::string(126, 'B') + "\r\n1\r\nGold\r\nC:\\DOORS\\GOLD\r\n"}}},
  };
  for (FaultRow& row : more) rows.push_back(std::move(row));
  return rows;
}();

class TallycfgFault : public ::testing::TestWithParam<FaultRow> {};

TEST_P(TallycfgFault, HoldsAfterwards) {
  RunRow(GetParam(), {harness::Program("TALLYCFG.EXE")});
}

INSTANTIATE_TEST_SUITE_P(Tallycfg, TallycfgFault, ::testing::ValuesIn(kRows), RowName());

}  // namespace
}  // namespace faults
