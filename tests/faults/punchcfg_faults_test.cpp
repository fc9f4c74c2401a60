// PUNCHCFG run into faults in a door's directory: PUNCH.CFG in the way or read-only, a full
// disk, ending signals and Ctrl-C at its question, a terminal that has stopped taking output,
// and a flood of keys. Each row says what must hold afterwards (see fault_table.hpp).
#include <signal.h>
#include <sys/stat.h>

#include <filesystem>

#include "tests/faults/fault_table.hpp"

namespace faults {
namespace {

constexpr char kOld[] = "Old Door\r\n0\r\n";
constexpr char kConfig[] = "C/DOORS/GOLD/PUNCH.CFG";
constexpr char kNameRow[] = "             Door Name:";

// The name is typed over the shaded field, the cursor at its start (column 25, row 5).
bool WaitQuestion(harness::Screen& s) {
  auto deadline = std::chrono::steady_clock::now() + 10s;
  while (s.CursorColumn() != 25 || s.CursorRow() != 5 ||
         s.Text(14, 5, 10) != std::string("Door Name:")) {
    if (!s.Running() || std::chrono::steady_clock::now() > deadline) {
      ADD_FAILURE() << "PUNCHCFG did not ask for the door's name\n" << s.Dump();
      return false;
    }
    s.Settle(20ms);
  }
  return true;
}

std::function<void(harness::Screen&, Bbs&)> Typed(std::string keys) {
  return [keys](harness::Screen& s, Bbs&) {
    if (WaitQuestion(s)) s.Type(keys);
  };
}

std::function<void(harness::Screen&, Bbs&)> SignalAtTheQuestion(int sig) {
  return [sig](harness::Screen& s, Bbs&) {
    if (WaitQuestion(s)) s.Signal(sig);
  };
}

void PlantOld(Bbs& m, harness::Options&) {
  harness::WriteFile(m.Host(kConfig), kOld);
  chmod(m.Host(kConfig).c_str(), 0666);
}

// The field of 16 shades (177) the name is typed over, after the prompt.
std::string NameRow(std::string_view typed) {
  std::string row = std::string(kNameRow) + " " + std::string(typed);
  if (typed.size() < 16) row += std::string(16 - typed.size(), '\xB1');
  return row;
}

const std::vector<FaultRow> kPermissionRows = {
    {.name = "ReadOnlyPunchCfgIsNotWrittenOver",
     .plant =
         [](Bbs& m, harness::Options&) {
           harness::WriteFile(m.Host(kConfig), kOld);
           chmod(m.Host(kConfig).c_str(), 0444);
         },
     .act = Typed("Gold Mine\r"),
     .exit_code = 5,
     .last_lines = {NameRow("Gold Mine"), "Runtime error 005 at *"},
     .files = {{kConfig, kOld}}},
};

const std::vector<FaultRow> kRows = [] {
  std::vector<FaultRow> rows = AlsoAsNobody(kPermissionRows);
  std::vector<FaultRow> more = {
      {.name = "DirectoryNamedPunchCfgStaysAndStopsTheRun",
       .plant =
           [](Bbs& m, harness::Options&) {
             std::filesystem::create_directory(m.Host(kConfig));
             harness::WriteFile(m.Host("C/DOORS/GOLD/PUNCH.CFG/KEEP.TXT"), "keep\r\n");
           },
       .act = Typed("Gold Mine\r"),
       .exit_code = 5,
       .last_lines = {NameRow("Gold Mine"), "Runtime error 005 at *"},
       .files = {{"C/DOORS/GOLD/PUNCH.CFG/", ""}, {"C/DOORS/GOLD/PUNCH.CFG/KEEP.TXT", "keep\r\n"}}},
      {.name = "DoorDirectoryThatCannotBeWrittenStopsTheRunAsNobody",
       .plant = [](Bbs& m, harness::Options&) { chmod(m.Host("C/DOORS/GOLD").c_str(), 0555); },
       .act = Typed("Gold Mine\r"),
       .exit_code = 5,
       .last_lines = {NameRow("Gold Mine"), "Runtime error 005 at *"},
       .files = {{kConfig, std::nullopt}},
       .as_nobody = true},
      {.name = "FullDiskIsReportedAndTheOldFileKept",
       .plant = PlantOld,
       .act = Typed("Gold Mine\r"),
       .exit_code = 101,
       .last_lines = {NameRow("Gold Mine"), "Runtime error 101 at *"},
       .files = {{kConfig, kOld}},
       .small_disk = true},
      {.name = "SigtermWhileTheTerminalTakesNoOutput",
       .plant = PlantOld,
       .act =
           [](harness::Screen& s, Bbs&) {
             if (!WaitQuestion(s)) return;
             s.StopOutput();
             s.Type("Gold Mine");
             s.WaitInputTaken(10s);
             s.Signal(SIGTERM);
             auto deadline = std::chrono::steady_clock::now() + 15s;
             while (s.Running() && std::chrono::steady_clock::now() < deadline) s.Settle(20ms);
             EXPECT_FALSE(s.Running()) << "SIGTERM did not end it";
             s.ResumeOutput();
           },
       .exit_code = 128 + SIGTERM,
       .last_lines = {NameRow("")},
       .files = {{kConfig, kOld}},
       .restore_shown = false},
      {.name = "SigtermAtTheQuestion",
       .plant = PlantOld,
       .act = SignalAtTheQuestion(SIGTERM),
       .exit_code = 128 + SIGTERM,
       .last_lines = {NameRow("")},
       .files = {{kConfig, kOld}}},
      {.name = "SighupAtTheQuestion",
       .plant = PlantOld,
       .act = SignalAtTheQuestion(SIGHUP),
       .exit_code = 128 + SIGHUP,
       .last_lines = {NameRow("")},
       .files = {{kConfig, kOld}}},
      {.name = "CtrlCAtTheQuestion",
       .plant = PlantOld,
       .act = Typed(kCtrlC),
       .exit_code = 255,
       .last_lines = {NameRow("^C")},
       .files = {{kConfig, kOld}}},
      // The answer keeps the first 126 characters typed.
      {.name = "FiveThousandCharactersTypedAtOnce",
       .plant = PlantOld,
       .act = Typed(std::string(5000, 'N') + "\r"),
       .exit_code = 0,
       .last_lines = {"                                    Done!"},
       .files = {{kConfig, std::string(126, 'N') + "\r\n0\r\n"}}},
  };
  for (FaultRow& row : more) rows.push_back(std::move(row));
  return rows;
}();

class PunchcfgFault : public ::testing::TestWithParam<FaultRow> {};

TEST_P(PunchcfgFault, HoldsAfterwards) {
  FaultRow row = GetParam();
  // PUNCHCFG runs in the door's directory.
  auto plant = row.plant;
  row.plant = [plant](Bbs& m, harness::Options& o) {
    o.cwd = m.Host("C/DOORS/GOLD");
    plant(m, o);
  };
  RunRow(row, {harness::Program("PUNCHCFG.EXE")});
}

INSTANTIATE_TEST_SUITE_P(Punchcfg, PunchcfgFault, ::testing::ValuesIn(kRows), RowName());

}  // namespace
}  // namespace faults
