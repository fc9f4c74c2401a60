// PUNCHCFG run into faults in a door's directory: PUNCH.CFG in the way or read-only, a full
// disk, ending signals and Ctrl-C at its question, a terminal that has stopped taking output,
// and a flood of keys. Each row says what must hold afterwards (see fault_table.hpp).
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>

#include "machine/machine.hpp"
#include "tests/faults/fault_table.hpp"

namespace faults {
namespace {

constexpr char kOld[] = "Old Door\r\n0\r\n";
constexpr char kConfig[] = "C/DOORS/GOLD/PUNCH.CFG";
constexpr char kNameRow[] = "             Door Name:";

// The name is typed over the shaded field, the cursor at its start (column 25, row 5).
bool WaitQuestion(harness::Screen& s) {
  if (s.WaitUntil([&] {
        return s.CursorColumn() == 25 && s.CursorRow() == 5 &&
               s.Text(14, 5, 10) == std::string("Door Name:");
      })) {
    return true;
  }
  ADD_FAILURE() << "PUNCHCFG did not ask for the door's name\n" << s.Dump();
  return false;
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

// PUNCHCFG with its output to a log, D:\LOG (a transcript), and its keys from the terminal, or
// from the named pipe D:\KEYS when `scripted`.
constexpr char kLog[] = "D/LOG";
constexpr char kKeys[] = "D/KEYS";
std::function<std::vector<std::string>(Bbs&)> ToALog(bool scripted) {
  return [scripted](Bbs& m) {
    std::string keys = scripted ? " <\"$2\"" : "";
    return std::vector<std::string>{
        "/bin/sh",    "-c",         "exec \"$0\" >\"$1\"" + keys, harness::Program("PUNCHCFG.EXE"),
        m.Host(kLog), m.Host(kKeys)};
  };
}

// The screen at the question as the log holds it, the last row as `name_row` ends.
std::string LoggedScreen(std::string_view name_row) {
  return "                                Punch v1.0 bETA\n"
         "                               \u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500"
         "\u2500\u2500\u2500\u2500\u2500\u2500\n"
         "                     Individual Door Configuration Utility\n"
         "\n"
         "             Door Name: " +
         std::string(name_row) + "\n";
}

// The 16 shades of the name's field as the log shows them (UTF-8), after `typed`.
std::string Shades(size_t shown) {
  std::string out;
  for (size_t i = 0; i < shown; ++i) out += "\u2592";
  return out;
}

void PlantOld(Bbs& m, harness::Options&) {
  harness::WriteFile(m.Host(kConfig), kOld);
  chmod(m.Host(kConfig).c_str(), 0666);
}

// `sig` at the question, the output to a log, which then ends with the screen of the moment,
// the name's row as `name_row` ends.
FaultRow SignalWithTheOutputToALog(std::string name, int sig, int exit_code, std::string name_row) {
  return {.name = std::move(name),
          .plant = PlantOld,
          .argv = ToALog(false),
          .act =
              [sig](harness::Screen& s, Bbs&) {
                if (WaitPolling(s.Pid())) s.Signal(sig);
              },
          .exit_code = exit_code,
          .files = {{kConfig, kOld}, {kLog, LoggedScreen(name_row)}}};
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
      // Drive Z: (the interpreter and the package) is a read-only disk.
      {.name = "StartedOnDriveZItWritesNothingThere",
       .plant =
           [](Bbs& m, harness::Options& o) {
             std::filesystem::create_directory(m.Host("Z"));
             o.env["DOSDRIVE_Z"] = m.Host("Z");
             o.cwd = m.Host("Z");
           },
       .act = Typed("Gold Mine\r"),
       .exit_code = 5,
       .last_lines = {NameRow("Gold Mine"), "Runtime error 005 at *"},
       .files = {{"Z/PUNCH.CFG", std::nullopt}}},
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
             s.WaitExit(15s);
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
      // With the output to a log, the log ends with the last screen on every way out.
      SignalWithTheOutputToALog("SigtermWithTheOutputToALog", SIGTERM, 128 + SIGTERM, Shades(16)),
      SignalWithTheOutputToALog("SighupWithTheOutputToALog", SIGHUP, 128 + SIGHUP, Shades(16)),
      SignalWithTheOutputToALog("SigintWithTheOutputToALog", SIGINT, 255, "^C" + Shades(14)),
      {.name = "ScriptedCtrlCWithTheOutputToALog",
       .plant =
           [](Bbs& m, harness::Options& o) {
             PlantOld(m, o);
             ASSERT_EQ(mkfifo(m.Host(kKeys).c_str(), 0600), 0);
           },
       .argv = ToALog(true),
       .act =
           [](harness::Screen& s, Bbs& m) {
             // Opened once PUNCHCFG's shell opens it to read; the break comes at the question.
             int keys = open(m.Host(kKeys).c_str(), O_WRONLY | O_CLOEXEC);
             ASSERT_GE(keys, 0);
             if (WaitPolling(s.Pid())) {
               EXPECT_EQ(write(keys, "\x03", 1), 1);
             }
             s.WaitExit();
             close(keys);
           },
       .exit_code = 255,
       .files = {{kConfig, kOld}, {kLog, LoggedScreen("^C" + Shades(14))}}},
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

// The shared machine a program attaches to, of this build's layout but with contents that do
// not add up (garbage with the right header, or one value out of its range): PUNCHCFG refuses
// it with one line on standard error and exit code 3, draws nothing and writes nothing; never
// a crash. A sound machine made the same way is attached to and used.
class DamagedMachine : public ::testing::Test {
 protected:
  DamagedMachine() { std::filesystem::create_directory(dir_ / "C"); }

  // PUNCHCFG in C:\ of the machine in `segment` (a file, descriptor 9 in DOSMACHINE).
  harness::RunResult Run(const machine::Machine& segment) {
    harness::WriteFile(dir_ / "SEGMENT",
                       std::string_view(reinterpret_cast<const char*>(&segment), sizeof segment));
    harness::Options o;
    o.cwd = dir_ / "C";
    o.env["DOSMACHINE"] = "9";
    return harness::RunPiped({"/bin/sh", "-c", "exec \"$0\" 9<>\"$1\"",
                              harness::Program("PUNCHCFG.EXE"), dir_ / "SEGMENT"},
                             "Gold Mine\r", o);
  }

  // A machine as a booting program leaves it: drive C: on the door's directory, current.
  std::unique_ptr<machine::Machine> Sound() {
    auto m = std::make_unique<machine::Machine>();
    m->magic = machine::kMagic;
    m->version = machine::kVersion;
    m->size = sizeof(machine::Machine);
    m->booter = getppid();  // running, and no program of the session
    m->cursor_end = 7;
    m->cursor_start = 6;
    std::string root = dir_ / "C";
    std::memcpy(m->drive_root[2], root.c_str(), root.size() + 1);
    m->current_drive = 2;
    return m;
  }

  void ExpectRefused(const harness::RunResult& r, const std::string& what) {
    EXPECT_EQ(r.exit_code, 3) << what << "\n" << r.err;
    EXPECT_TRUE(r.err.starts_with("PUNCHCFG.EXE: the machine that DOSMACHINE=9 names is damaged ("))
        << what << ": " << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << what << ": " << r.err;
    EXPECT_EQ(r.out, "") << what << ": nothing drawn";
    EXPECT_FALSE(harness::FileExists(dir_ / "C/PUNCH.CFG")) << what;
  }

  harness::TempDir dir_;
};

TEST_F(DamagedMachine, SoundOneIsUsed) {
  harness::RunResult r = Run(*Sound());
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(harness::ReadFile(dir_ / "C/PUNCH.CFG"), "Gold Mine\r\n0\r\n");
}

TEST_F(DamagedMachine, GarbageWithTheRightHeaderIsRefused) {
  std::mt19937 random(18);
  for (int i = 0; i < 100; ++i) {
    auto m = Sound();
    auto* bytes = reinterpret_cast<unsigned char*>(m.get());
    for (size_t at = 0; at < sizeof(machine::Machine); ++at) bytes[at] = random() & 0xFF;
    m->magic = machine::kMagic;
    m->version = machine::kVersion;
    m->size = sizeof(machine::Machine);
    ExpectRefused(Run(*m), "garbage " + std::to_string(i));
  }
}

TEST_F(DamagedMachine, OneValueOutOfItsRangeIsRefused) {
  const struct {
    const char* what;
    void (*damage)(machine::Machine&);
  } cases[] = {
      {"cursor row 25", [](machine::Machine& m) { m.cursor_row = machine::kRows; }},
      {"cursor column 200", [](machine::Machine& m) { m.cursor_col = 200; }},
      {"keyboard buffer's head", [](machine::Machine& m) { m.key_head = machine::kTypeAhead; }},
      {"keyboard buffer's tail", [](machine::Machine& m) { m.key_tail = 60000; }},
      {"current drive 26", [](machine::Machine& m) { m.current_drive = machine::kDrives; }},
      {"a root without its end",
       [](machine::Machine& m) { std::memset(m.drive_root[25], 'x', machine::kHostPathMax); }},
      {"a directory without its end",
       [](machine::Machine& m) { std::memset(m.drive_dir[2], 'x', machine::kDosPathMax); }},
      {"a flag of 2", [](machine::Machine& m) { std::memset(&m.view.transcript, 2, 1); }},
      {"output row -3", [](machine::Machine& m) { m.view.stream_row = -3; }},
      {"output column 300", [](machine::Machine& m) { m.view.stream_col = 300; }},
      {"logged rows 26", [](machine::Machine& m) { m.view.logged_rows = 26; }},
      {"terminal's cursor row 1000", [](machine::Machine& m) { m.view.cursor_row = 1000; }},
      {"terminal's colours 300", [](machine::Machine& m) { m.view.attr = 300; }},
      {"no booter", [](machine::Machine& m) { m.booter = 0; }},
      {"a running program -5", [](machine::Machine& m) { m.programs[3].pid = -5; }},
  };
  for (const auto& c : cases) {
    auto m = Sound();
    c.damage(*m);
    ExpectRefused(Run(*m), c.what);
  }
}

// Every flag of the machine is looked at, each alone: a byte of 2 in any one of them.
TEST_F(DamagedMachine, EachFlagOutOfItsRangeIsRefused) {
  const struct {
    const char* what;
    bool machine::Machine::*flag;
    bool machine::TerminalView::*view_flag;
  } cases[] = {
      {"what the terminal shows is known", nullptr, &machine::TerminalView::valid},
      {"the terminal is too small", nullptr, &machine::TerminalView::too_small},
      {"the bell changed", nullptr, &machine::TerminalView::bell_changed},
      {"a draw under way", nullptr, &machine::TerminalView::drawing},
      {"a screen drawn", nullptr, &machine::TerminalView::drawn},
      {"the cursor at a fresh row", nullptr, &machine::TerminalView::at_fresh_row},
      {"a transcript", nullptr, &machine::TerminalView::transcript},
      {"plain lines", nullptr, &machine::TerminalView::lines},
      {"questions shown", nullptr, &machine::TerminalView::show_questions},
      {"input ended", &machine::Machine::input_ended, nullptr},
      {"input after CR", &machine::Machine::input_after_cr, nullptr},
      {"input ran out", &machine::Machine::input_ran_out, nullptr},
      {"modes saved", &machine::Machine::modes_saved, nullptr},
  };
  for (const auto& c : cases) {
    auto m = Sound();
    bool* flag = c.flag != nullptr ? &(m.get()->*c.flag) : &(m->view.*c.view_flag);
    std::memset(flag, 2, 1);
    ExpectRefused(Run(*m), c.what);
  }
}

// Each bounded index or count one step past its bound, at either end.
TEST_F(DamagedMachine, EachIndexOnePastItsBoundIsRefused) {
  const struct {
    const char* what;
    void (*damage)(machine::Machine&);
  } cases[] = {
      {"cursor column 80", [](machine::Machine& m) { m.cursor_col = machine::kColumns; }},
      {"keyboard buffer's head 256", [](machine::Machine& m) { m.key_head = machine::kTypeAhead; }},
      {"keyboard buffer's tail 256", [](machine::Machine& m) { m.key_tail = machine::kTypeAhead; }},
      {"current drive past Z", [](machine::Machine& m) { m.current_drive = machine::kDrives; }},
      {"booter -1", [](machine::Machine& m) { m.booter = -1; }},
      {"a running program -1", [](machine::Machine& m) { m.programs[0].pid = -1; }},
      {"output row 25", [](machine::Machine& m) { m.view.stream_row = machine::kRows; }},
      {"output row -1", [](machine::Machine& m) { m.view.stream_row = -1; }},
      {"output column 81", [](machine::Machine& m) { m.view.stream_col = machine::kColumns + 1; }},
      {"output column -1", [](machine::Machine& m) { m.view.stream_col = -1; }},
      {"logged rows -1", [](machine::Machine& m) { m.view.logged_rows = -1; }},
      {"terminal's cursor column 81",
       [](machine::Machine& m) { m.view.cursor_col = machine::kColumns + 1; }},
      {"terminal's cursor column -2", [](machine::Machine& m) { m.view.cursor_col = -2; }},
      {"terminal's cursor row 26",
       [](machine::Machine& m) { m.view.cursor_row = machine::kRows + 1; }},
      {"terminal's cursor row -2", [](machine::Machine& m) { m.view.cursor_row = -2; }},
      {"terminal's colours 256", [](machine::Machine& m) { m.view.attr = 256; }},
      {"terminal's colours -2", [](machine::Machine& m) { m.view.attr = -2; }},
      {"cursor shown 2", [](machine::Machine& m) { m.view.cursor_visible = 2; }},
      {"cursor shown -2", [](machine::Machine& m) { m.view.cursor_visible = -2; }},
      {"cursor style 7", [](machine::Machine& m) { m.view.cursor_style = 7; }},
      {"cursor style -2", [](machine::Machine& m) { m.view.cursor_style = -2; }},
  };
  for (const auto& c : cases) {
    auto m = Sound();
    c.damage(*m);
    ExpectRefused(Run(*m), c.what);
  }
}

}  // namespace
}  // namespace faults
