// Every program started with one of its standard descriptors closed ("<&-", ">&-", "2>&-", as a
// daemon or a careless script starts it), on the sysop's terminal otherwise. The descriptor
// is no input, or output to nowhere: the run ends as it would have, its messages reach the
// descriptors still open, and the machine's shared memory, opened after the start, never takes
// the closed descriptor's number (keys would then be read from the screen's memory, and the
// screen or the messages written into the machine).
#include <fcntl.h>

#include <filesystem>
#include <fstream>

#include "console/console.hpp"
#include "tests/faults/fault_table.hpp"

namespace faults {
namespace {

namespace fs = std::filesystem;

constexpr char kInputEnded[] = "Input ended while the program was waiting for a key.";

// One program's run: how it is started, the program that asks (the interpreter's child for
// the interpreter), the question it waits at, the keys of the whole dialogue and how the run
// ends.
struct Dialogue {
  std::string name;
  std::string start;  // the start directory below the machine
  std::vector<std::string> argv;
  std::string asking;
  std::string question;  // on the screen while it waits
  std::string keys;
  int exit_code;
  int exit_code_without_input;  // the interpreter's own: 0, as it ran the program
  std::vector<std::string> last_lines;
  std::vector<std::pair<std::string, std::optional<std::string>>> files;
  // Without input: the files made before the first key is read (TALLYCFG's CreateText makes
  // TALLY.CFG, empty, before its first question); every other file of `files` must not exist.
  std::vector<std::pair<std::string, std::optional<std::string>>> files_without_input{};
};

const std::vector<Dialogue>& Dialogues() {
  static const std::vector<Dialogue> dialogues = {
      {.name = "Tallycfg",
       .start = "C/BBS",
       .argv = {harness::Program("TALLYCFG.EXE")},
       .asking = "TALLYCFG.EXE",
       .question = "Path & Name Of Ansi Bulletin:",
       .keys = "A\rB\r0\r",
       .exit_code = 0,
       .exit_code_without_input = console::kInputEndedExitCode,
       .last_lines = {"                                     Done!"},
       .files = {{"C/BBS/TALLY.CFG", Today() + "\r\nA\r\nB\r\n0\r\n"}},
       .files_without_input = {{"C/BBS/TALLY.CFG", ""}}},
      {.name = "Punchcfg",
       .start = "C/DOORS/GOLD",
       .argv = {harness::Program("PUNCHCFG.EXE")},
       .asking = "PUNCHCFG.EXE",
       .question = "Door Name:",
       .keys = "Gold Mine\r",
       .exit_code = 0,
       .exit_code_without_input = console::kInputEndedExitCode,
       .last_lines = {"                                    Done!"},
       .files = {{"C/DOORS/GOLD/PUNCH.CFG", "Gold Mine\r\n0\r\n"}}},
      // The interpreter as a sysop starts it from a shell, running PUNCHCFG.
      {.name = "InterpreterRunningPunchcfg",
       .start = "C/DOORS/GOLD",
       .argv = {harness::Program("COMMAND.COM"), "/C Z:\\PUNCHCFG.EXE"},
       .asking = "PUNCHCFG.EXE",
       .question = "Door Name:",
       .keys = "Gold Mine\r",
       .exit_code = 0,
       .exit_code_without_input = 0,
       .last_lines = {"                                    Done!"},
       .files = {{"C/DOORS/GOLD/PUNCH.CFG", "Gold Mine\r\n0\r\n"}}},
      // Past the note, the package check finds no package where INSTALL was started.
      {.name = "Install",
       .start = "C/BBS",
       .argv = {harness::Program("INSTALL.EXE")},
       .asking = "INSTALL.EXE",
       .question = "Esc = Quit",
       .keys = "\r",
       .exit_code = 1,
       .exit_code_without_input = console::kInputEndedExitCode,
       .last_lines = {"         Program file TALLY.EXE is missing. Program has been halted."},
       .files = {{"C/TALLY", std::nullopt}}},
  };
  return dialogues;
}

// The program and the processes below it.
std::vector<pid_t> ProcessTree(pid_t top) {
  std::vector<pid_t> tree = {top};
  for (size_t i = 0; i < tree.size(); ++i) {
    std::string task = std::to_string(tree[i]);
    std::ifstream children("/proc/" + task + "/task/" + task + "/children");
    for (pid_t child; children >> child;) tree.push_back(child);
  }
  return tree;
}

std::string ProcessName(pid_t pid) {
  std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
  std::string name;
  std::getline(comm, name);
  return name;
}

// The descriptors on which the process has the machine's shared memory open.
std::vector<int> MachineDescriptors(pid_t pid) {
  std::vector<int> fds;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
    std::error_code link_error;
    std::string target = fs::read_symlink(entry.path(), link_error).string();
    if (target.find("dos-machine") != std::string::npos) {
      fds.push_back(std::stoi(entry.path().filename().string()));
    }
  }
  return fds;
}

// Waits until the asking program has the machine open and the terminal is in its raw mode,
// i.e. keys typed now are read as keys; false, with a failure, when that does not come.
bool WaitAsking(harness::Screen& s, const Dialogue& d) {
  auto asking = [&] {
    if (s.TerminalModes() == s.InitialModes()) return false;
    for (pid_t pid : ProcessTree(s.Pid())) {
      if (ProcessName(pid) == d.asking && !MachineDescriptors(pid).empty()) return true;
    }
    return false;
  };
  if (s.WaitUntil(asking)) return true;
  ADD_FAILURE() << d.asking << " did not come to ask\n" << s.Dump();
  return false;
}

// What a descriptor of the process is open on ("/dev/null", "/dev/pts/3", "pipe:[...]").
std::string OpenOn(pid_t pid, int fd) {
  std::error_code ec;
  return fs::read_symlink("/proc/" + std::to_string(pid) + "/fd/" + std::to_string(fd), ec)
      .string();
}

// The descriptor's access mode (O_RDONLY, O_WRONLY or O_RDWR), from /proc; -1 unknown.
int AccessMode(pid_t pid, int fd) {
  std::ifstream info("/proc/" + std::to_string(pid) + "/fdinfo/" + std::to_string(fd));
  for (std::string field; info >> field;) {
    if (field == "flags:") {
      int flags = -1;
      info >> std::oct >> flags;
      return flags < 0 ? -1 : flags & O_ACCMODE;
    }
  }
  return -1;
}

// Every process of the program's tree holds the machine above the standard descriptors, and
// has the closed one open on /dev/null, for reading or for writing as the descriptor is used,
// the others on what the program was given.
void ExpectStandardDescriptors(harness::Screen& s, int closed) {
  for (pid_t pid : ProcessTree(s.Pid())) {
    for (int fd : MachineDescriptors(pid)) {
      EXPECT_GT(fd, 2) << ProcessName(pid) << " has the machine's memory on descriptor " << fd;
    }
    for (int fd = 0; fd <= 2; ++fd) {
      EXPECT_EQ(OpenOn(pid, fd) == "/dev/null", fd == closed)
          << ProcessName(pid) << "'s descriptor " << fd << " is open on " << OpenOn(pid, fd);
    }
    int mode = AccessMode(pid, closed);
    EXPECT_TRUE(mode == O_RDWR || mode == (closed == 0 ? O_RDONLY : O_WRONLY))
        << ProcessName(pid) << "'s descriptor " << closed << " has the access mode " << mode;
  }
}

const char* const kDescriptorNames[] = {"Input", "Output", "Error"};
const char* const kClosing[] = {"<&-", ">&-", "2>&-"};

FaultRow Row(const Dialogue& d, int fd) {
  FaultRow row;
  row.name = d.name + "WithStandard" + kDescriptorNames[fd] + "Closed";
  std::string start = d.start;
  row.plant = [start](Bbs& m, harness::Options& o) { o.cwd = m.Host(start); };
  std::vector<std::string> argv = {"/bin/sh", "-c", std::string("exec \"$@\" ") + kClosing[fd],
                                   "sh"};
  argv.insert(argv.end(), d.argv.begin(), d.argv.end());
  row.argv = [argv](Bbs&) { return argv; };
  row.files = d.files;
  if (fd == 0) {
    // No input: the end of the input at the first key read, told on the screen (INSTALL
    // draws its closing line below).
    row.exit_code = d.exit_code_without_input;
    row.last_lines = {kInputEnded};
    row.lines_anywhere = true;
    for (auto& file : row.files) file.second = std::nullopt;
    if (!d.files_without_input.empty()) row.files = d.files_without_input;
    return row;
  }
  row.act = [d, fd](harness::Screen& s, Bbs&) {
    if (!WaitAsking(s, d)) return;
    if (fd == 2) s.WaitForText(d.question);
    ExpectStandardDescriptors(s, fd);
    s.Type(d.keys);
  };
  row.exit_code = d.exit_code;
  if (fd == 1) {
    // The screen goes nowhere: nothing of it, nor of the restore, reaches the terminal.
    row.restore_shown = false;
  } else {
    row.last_lines = d.last_lines;
  }
  return row;
}

std::vector<FaultRow> Rows() {
  std::vector<FaultRow> rows;
  for (const Dialogue& d : Dialogues()) {
    for (int fd = 0; fd <= 2; ++fd) rows.push_back(Row(d, fd));
  }
  return rows;
}

class StandardDescriptorClosed : public ::testing::TestWithParam<FaultRow> {};

TEST_P(StandardDescriptorClosed, HoldsAfterwards) {
  RunRow(GetParam(), {});
}

INSTANTIATE_TEST_SUITE_P(Programs, StandardDescriptorClosed, ::testing::ValuesIn(Rows()),
                         RowName());

}  // namespace
}  // namespace faults
