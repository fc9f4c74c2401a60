// TALLYCFG run into faults: its file in the way or read-only, a full disk, ending signals and
// Ctrl-C at its questions, a terminal that has stopped taking output, and a flood of keys at
// every question. Each row says what must hold afterwards (see fault_table.hpp).
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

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

// A previous TALLY.CFG of two doors, as a sysop's running system has it.
constexpr char kOldTwoDoors[] =
    "7 March 1994\r\nOLD.ANS\r\nOLD.ASC\r\n2\r\nGold Mine\r\nC:\\DOORS\\GOLD\r\n"
    "Space\r\nD:\\GAMES\r\n";

void PlantOldTwoDoors(Bbs& m, harness::Options&) {
  harness::WriteFile(m.Host(kConfig), kOldTwoDoors);
  chmod(m.Host(kConfig).c_str(), 0666);
}

// What TALLYCFG has closed by door 2 of a run that answers A, B, 2 and door 1: the header and
// door 1, as on DOS, where the file is closed after every door.
std::string UpToDoorTwo() {
  return Today() + "\r\nA\r\nB\r\n2\r\nGold\r\nC:\\DOORS\\GOLD\r\n";
}

// The answers up to door 2's name, then `end` (a key typed or a signal sent) while it is
// asked.
std::function<void(harness::Screen&, Bbs&)> AtDoorTwo(std::function<void(harness::Screen&)> end) {
  return [end](harness::Screen& s, Bbs&) {
    Answer(s, kAnsiPrompt, "A");
    Answer(s, kAsciiPrompt, "B");
    Answer(s, kCountPrompt, "2");
    Answer(s, kNamePrompt, "Gold");
    Answer(s, kPathPrompt, "C:\\DOORS\\GOLD");
    if (WaitPrompt(s, kNamePrompt)) end(s);
  };
}

void TypeCtrlC(harness::Screen& s) {
  s.Type(kCtrlC);
}
void SendSigterm(harness::Screen& s) {
  s.Signal(SIGTERM);
}
void SendSigkill(harness::Screen& s) {
  s.Signal(SIGKILL);
}

// SIGKILL while the program waits at the question `prompt`, after the answers before it.
std::function<void(harness::Screen&, Bbs&)> KillAt(std::string_view prompt) {
  return [prompt](harness::Screen& s, Bbs&) {
    const std::pair<const char*, const char*> answers[] = {
        {kAnsiPrompt, "A"}, {kAsciiPrompt, "B"}, {kCountPrompt, "1"}, {kNamePrompt, "Gold"}};
    for (const auto& [question, answer] : answers) {
      if (question == prompt) break;
      Answer(s, question, answer);
    }
    if (WaitPrompt(s, prompt)) s.Signal(SIGKILL);
  };
}

// Ends the program with a signal once it waits at its first question.
std::function<void(harness::Screen&, Bbs&)> SignalAtFirstQuestion(int sig) {
  return [sig](harness::Screen& s, Bbs&) {
    if (WaitPrompt(s, kAnsiPrompt)) s.Signal(sig);
  };
}

// The terminal stops taking output at the first question; then, with `typed` bytes typed
// (whose echo then waits for the terminal), SIGTERM (or `sig`). The terminal takes output
// again only once the program has ended, so nothing of the restore reaches it, but the modes
// must. The program reads no more keys than its type-ahead holds, and how many more it gets to
// once its echo waits for the terminal depends on the moment that happens: the signal comes
// once the type-ahead has been filled.
std::function<void(harness::Screen&, Bbs&)> SigtermWithOutputStopped(int typed, int sig = SIGTERM) {
  return [typed, sig](harness::Screen& s, Bbs&) {
    if (!WaitPrompt(s, kAnsiPrompt)) return;
    s.StopOutput();
    if (typed > 0) {
      s.Type(std::string(static_cast<size_t>(typed), 'x'));
      s.WaitInputLeft(std::max(typed - machine::kTypeAhead, 0), 10s);
    }
    s.Signal(sig);
    s.WaitExit(15s);
    EXPECT_FALSE(s.Running()) << "signal " << sig
                              << " did not end a program whose terminal takes no output";
    s.ResumeOutput();
  };
}

// The terminal stops taking output at the first question, a paste is typed, and once the
// program sleeps on the terminal to take the paste's echo (asleep, but not in poll, where it
// waits for keys), SIGINT: a Ctrl-Break, which ends the program even so.
void SigintWhileTheEchoWaits(harness::Screen& s, Bbs&) {
  if (!WaitPrompt(s, kAnsiPrompt)) return;
  s.StopOutput();
  s.Type(std::string(300, 'x'));
  std::string wchan = "/proc/" + std::to_string(s.Pid()) + "/wchan";
  std::string where;
  auto waits_for_the_terminal = [&] {
    std::ifstream in(wchan);
    where.clear();
    std::getline(in, where);
    return !where.empty() && where != "0" && where.find("poll") == std::string::npos;
  };
  EXPECT_TRUE(s.WaitUntil(waits_for_the_terminal))
      << "the echo never waited for the terminal: " << where;
  s.Signal(SIGINT);
  s.WaitExit(15s);
  EXPECT_FALSE(s.Running()) << "SIGINT did not end a program whose terminal takes no output";
  s.ResumeOutput();
}

// Stopped at the first question (SIGTSTP to `stop`: the program, or one of its session), the
// terminal is the user's again: its modes, the cursor shown. Going on (SIGCONT to `go_on`), it
// is raw again and the whole screen is drawn anew; the questions are then answered to the end.
// `stop` and `go_on` give the pids from the program's (the first of the session).
std::function<void(harness::Screen&, Bbs&)> StoppedAndGoneOn(std::function<pid_t(pid_t)> stop,
                                                             std::function<pid_t(pid_t)> go_on) {
  return [stop, go_on](harness::Screen& s, Bbs&) {
    if (!WaitPrompt(s, kAnsiPrompt)) return;
    std::string raw = s.TerminalModes();
    pid_t stopped = stop(s.Pid());
    ASSERT_GT(stopped, 0);
    kill(stopped, SIGTSTP);
    // The whole session stops, the program that booted it last.
    EXPECT_TRUE(WaitStopped(s.Pid())) << "the session did not stop";
    EXPECT_TRUE(WaitStopped(stopped)) << "the program told to stop did not";
    s.Settle(50ms);
    EXPECT_EQ(s.TerminalModes(), s.InitialModes()) << "the modes were not given back";
    EXPECT_TRUE(s.CursorVisible()) << "the cursor was left hidden";
    size_t before = s.Output().size();
    kill(go_on(s.Pid()), SIGCONT);
    EXPECT_TRUE(s.WaitUntil([&] {
      return s.Output().find("Path & Name Of Ansi Bulletin:", before) != std::string::npos;
    })) << "the screen was not drawn anew\n"
        << s.Dump();
    EXPECT_EQ(s.TerminalModes(), raw) << "the terminal is not raw again";
    Answer(s, kAnsiPrompt, "A");
    Answer(s, kAsciiPrompt, "B");
    Answer(s, kCountPrompt, "0");
  };
}

// Stopped at the first question by SIGSTOP (which no program sees coming), another program
// writes on the terminal meanwhile; going on (SIGCONT), the program draws its whole screen
// again, every cell and colour as before, and is answered to the end.
void StoppedFromOutsideWhileAnotherProgramWrites(harness::Screen& s, Bbs&) {
  if (!WaitPrompt(s, kAnsiPrompt)) return;
  const std::string text = s.Dump();
  const std::string colours = s.DumpColors();
  ASSERT_EQ(kill(s.Pid(), SIGSTOP), 0);
  ASSERT_TRUE(WaitStopped(s.Pid())) << "the program did not stop";
  {
    // The same terminal, opened anew, as another program of the user's would have it.
    std::string terminal = "/proc/" + std::to_string(s.Pid()) + "/fd/1";
    int fd = open(terminal.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(fd, 0) << terminal;
    const std::string scribble =
        "\x1b[0m\x1b[H\x1b[2J\x1b[5;30H\x1b[1;33;44mwritten by another program";
    EXPECT_EQ(write(fd, scribble.data(), scribble.size()), static_cast<ssize_t>(scribble.size()));
    close(fd);
  }
  s.WaitForText("written by another program");
  kill(s.Pid(), SIGCONT);
  s.WaitUntil([&] { return s.Dump() == text && s.DumpColors() == colours; });
  EXPECT_EQ(s.Dump(), text) << "the screen was not drawn anew";
  EXPECT_EQ(s.DumpColors(), colours) << "the colours were not drawn anew";
  Answer(s, kAnsiPrompt, "A");
  Answer(s, kAsciiPrompt, "B");
  Answer(s, kCountPrompt, "0");
}

pid_t Itself(pid_t pid) {
  return pid;
}

// The session's TALLYCFG, below the interpreter.
pid_t ItsTallycfg(pid_t pid) {
  pid_t found = 0;
  harness::WaitUntil([&] { return (found = GroupMember(pid, "TALLYCFG.EXE")) != 0; });
  return found;
}

// The whole process group, as a shell's job control goes on with a job.
pid_t ItsGroup(pid_t pid) {
  return -pid;
}

// A drive setting that the machine cannot use, in place of DOSDRIVE_C: the program refuses to
// start with one line on standard error (naming the setting, what is wrong, and the drive
// letters there are), exit code 3, nothing drawn and nothing created.
FaultRow RefusedDriveSetting(std::string row_name, std::string setting,
                             std::function<std::string(Bbs&)> value, std::string why) {
  auto planted_value = std::make_shared<std::string>();
  return {.name = std::move(row_name),
          .plant =
              [setting, value, planted_value](Bbs& m, harness::Options& o) {
                *planted_value = value(m);
                o.env.erase("DOSDRIVE_C");
                o.env[setting] = *planted_value;
              },
          .act =
              [setting, why, planted_value](harness::Screen& s, Bbs&) {
                EXPECT_EQ(s.WaitExit(), 3);
                EXPECT_EQ(s.Stderr(),
                          "TALLYCFG.EXE: " + setting + "=" + *planted_value + ": " + why + "\n");
                EXPECT_EQ(s.Output(), "") << "nothing drawn";
              },
          .exit_code = 3,
          .files = {{kConfig, std::nullopt}, {"C/TALLY.CFG", std::nullopt}},
          .restore_shown = false};  // it never takes the terminal over: only its modes count
}

// A directory below the machine whose path is longer than a drive's root can be.
std::string LongRoot(Bbs& m) {
  std::string path = m.Host("C");
  while (path.size() < 1100) {
    path += "/" + std::string(100, 'D');
    std::filesystem::create_directory(path);
  }
  return path;
}

// A directory below the machine whose canonical path is exactly `length` characters long.
std::function<std::string(Bbs&)> RootOfLength(size_t length) {
  return [length](Bbs& m) {
    std::string path = std::filesystem::canonical(m.Host("C")).string();
    while (path.size() < length) {
      size_t name = std::min<size_t>(length - path.size() - 1, 200);
      // No name of a single character left over at the end: it would take two.
      if (length - path.size() - 1 - name == 1) --name;
      path += "/" + std::string(name, 'R');
      std::filesystem::create_directory(path);
    }
    return path;
  };
}

std::string DriveC(Bbs& m) {
  return m.Host("C");
}

constexpr char kLettersAllowed[] = "the drives are DOSDRIVE_C to DOSDRIVE_Z";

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
      RefusedDriveSetting("DriveSettingInLowerCase", "DOSDRIVE_c", DriveC,
                          std::string("the drive letter must be upper case; ") + kLettersAllowed),
      RefusedDriveSetting("DriveSettingWithTwoLetters", "DOSDRIVE_CC", DriveC,
                          std::string("not the name of a drive; ") + kLettersAllowed),
      RefusedDriveSetting("DriveSettingWithoutTheUnderscore", "DOSDRIVEC", DriveC,
                          std::string("not the name of a drive; ") + kLettersAllowed),
      RefusedDriveSetting("DriveSettingForDriveA", "DOSDRIVE_A", DriveC,
                          std::string("drive A: cannot be set; ") + kLettersAllowed),
      RefusedDriveSetting("DriveSettingForDriveB", "DOSDRIVE_B", DriveC,
                          std::string("drive B: cannot be set; ") + kLettersAllowed),
      RefusedDriveSetting("DriveSettingWithADigit", "DOSDRIVE_1", DriveC,
                          std::string("not the name of a drive; ") + kLettersAllowed),
      RefusedDriveSetting("DriveSettingNameAllInLowerCase", "dosdrive_d", DriveC,
                          std::string("not the name of a drive; ") + kLettersAllowed),
      RefusedDriveSetting("DriveRootLongerThanTheMachineHolds", "DOSDRIVE_C", LongRoot,
                          "the path is longer than the 1023 characters a drive's root can have"),
      RefusedDriveSetting("DriveRootOf1024Characters", "DOSDRIVE_C", RootOfLength(1024),
                          "the path is longer than the 1023 characters a drive's root can have"),
      // The longest root the machine holds is a drive like any other: TALLYCFG started in it
      // asks its first question there.
      {.name = "DriveRootOf1023CharactersBoots",
       .plant =
           [](Bbs& m, harness::Options& o) {
             std::string root = RootOfLength(1023)(m);
             ASSERT_EQ(root.size(), 1023u);
             o.env["DOSDRIVE_C"] = root;
             o.cwd = root;
           },
       .act =
           [](harness::Screen& s, Bbs&) {
             if (WaitPrompt(s, kAnsiPrompt)) s.Type(kCtrlC);
           },
       .exit_code = 255,
       .last_lines = {"       Path & Name Of Ansi Bulletin: ^C"}},
      // Settings whose names only look alike are none of the machine's business.
      {.name = "SettingsThatNameNoDriveAreLeftAlone",
       .plant =
           [](Bbs& m, harness::Options& o) {
             o.env["OLD_DOSDRIVE_c"] = m.Host("D");
             o.env["DOSDRV_A"] = m.Host("D");
           },
       .act =
           [](harness::Screen& s, Bbs&) {
             if (WaitPrompt(s, kAnsiPrompt)) s.Type(kCtrlC);
           },
       .exit_code = 255,
       .last_lines = {"       Path & Name Of Ansi Bulletin: ^C"}},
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
      {.name = "StoppedAndGoneOnAtTheFirstQuestion",
       .plant = PlantOld,
       .act = StoppedAndGoneOn(Itself, Itself),
       .exit_code = 0,
       .last_lines = {"                                     Done!"},
       .files = {{kConfig, Today() + "\r\nA\r\nB\r\n0\r\n"}}},
      {.name = "StoppedFromOutsideWhileAnotherProgramWritesIsDrawnAnew",
       .plant = PlantOld,
       .act = StoppedFromOutsideWhileAnotherProgramWrites,
       .exit_code = 0,
       .last_lines = {"                                     Done!"},
       .files = {{kConfig, Today() + "\r\nA\r\nB\r\n0\r\n"}}},
      // Below the interpreter, which booted the machine: TALLYCFG told to stop stops the whole
      // session, and the session goes on together.
      {.name = "StoppedAndGoneOnBelowTheInterpreter",
       .plant = PlantOld,
       .argv =
           [](Bbs&) {
             return std::vector<std::string>{harness::Program("COMMAND.COM"),
                                             "/C Z:\\TALLYCFG.EXE"};
           },
       .act = StoppedAndGoneOn(ItsTallycfg, ItsGroup),
       .exit_code = 0,
       .last_lines = {"                                     Done!"},
       .files = {{kConfig, Today() + "\r\nA\r\nB\r\n0\r\n"}}},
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
       .files = {{kConfig, kOld}}},
      // Ended at door 2: a previous TALLY.CFG stays as it was, byte for byte; without one,
      // the file holds what was closed (the header and door 1).
      {.name = "CtrlCAtDoorTwoKeepsThePreviousFile",
       .plant = PlantOldTwoDoors,
       .act = AtDoorTwo(TypeCtrlC),
       .exit_code = 255,
       .last_lines = {"          Door Name: ^C"},
       .files = {{kConfig, kOldTwoDoors}}},
      {.name = "SigtermAtDoorTwoKeepsThePreviousFile",
       .plant = PlantOldTwoDoors,
       .act = AtDoorTwo(SendSigterm),
       .exit_code = 128 + SIGTERM,
       .files = {{kConfig, kOldTwoDoors}}},
      {.name = "CtrlCAtDoorTwoWithoutAPreviousFile",
       .act = AtDoorTwo(TypeCtrlC),
       .exit_code = 255,
       .last_lines = {"          Door Name: ^C"},
       .files = {{kConfig, UpToDoorTwo()}}},
      {.name = "SigtermAtDoorTwoWithoutAPreviousFile",
       .act = AtDoorTwo(SendSigterm),
       .exit_code = 128 + SIGTERM,
       .files = {{kConfig, UpToDoorTwo()}}},
      {.name = "SigkillAtDoorTwoKeepsThePreviousFile",
       .plant = PlantOldTwoDoors,
       .act = AtDoorTwo(SendSigkill),
       .exit_code = 128 + SIGKILL,
       .files = {{kConfig, kOldTwoDoors}},
       .killed = true},
      // SIGKILL at each question: no temporary anywhere, the previous file whole.
      {.name = "SigkillAtTheAnsiQuestion",
       .plant = PlantOldTwoDoors,
       .act = KillAt(kAnsiPrompt),
       .exit_code = 128 + SIGKILL,
       .files = {{kConfig, kOldTwoDoors}},
       .killed = true},
      {.name = "SigkillAtTheAsciiQuestion",
       .plant = PlantOldTwoDoors,
       .act = KillAt(kAsciiPrompt),
       .exit_code = 128 + SIGKILL,
       .files = {{kConfig, kOldTwoDoors}},
       .killed = true},
      {.name = "SigkillAtTheCountQuestion",
       .plant = PlantOldTwoDoors,
       .act = KillAt(kCountPrompt),
       .exit_code = 128 + SIGKILL,
       .files = {{kConfig, kOldTwoDoors}},
       .killed = true},
      {.name = "SigkillAtADoorsName",
       .plant = PlantOldTwoDoors,
       .act = KillAt(kNamePrompt),
       .exit_code = 128 + SIGKILL,
       .files = {{kConfig, kOldTwoDoors}},
       .killed = true},
      {.name = "SigkillAtADoorsPath",
       .plant = PlantOldTwoDoors,
       .act = KillAt(kPathPrompt),
       .exit_code = 128 + SIGKILL,
       .files = {{kConfig, kOldTwoDoors}},
       .killed = true},
      // Without a previous file, the one made by CreateText stays, empty: the header was
      // never closed.
      {.name = "SigkillAtTheCountQuestionWithoutAPreviousFile",
       .act = KillAt(kCountPrompt),
       .exit_code = 128 + SIGKILL,
       .files = {{kConfig, ""}},
       .killed = true},
      // A door directory whose host name is UTF-8 (ÜBER), typed at a UTF-8 terminal: the
      // typed Ü is code 154 of code page 437, and that name finds the directory; TALLY.CFG
      // holds the path in code page 437, as typed.
      {.name = "DoorDirectoryWithAUtf8HostNameTyped",
       .plant =
           [](Bbs& m, harness::Options&) {
             std::filesystem::create_directory(
                 m.Host("C/DOORS/\xC3\x9C"
                        "BER"));
           },
       .act =
           [](harness::Screen& s, Bbs&) {
             Answer(s, kAnsiPrompt, "A");
             Answer(s, kAsciiPrompt, "B");
             Answer(s, kCountPrompt, "1");
             Answer(s, kNamePrompt, "Gold");
             Answer(s, kPathPrompt,
                    "C:\\DOORS\\\xC3\x9C"
                    "BER");
           },
       .exit_code = 0,
       .last_lines = {"                                     Done!"},
       .files = {{kConfig, Today() + "\r\nA\r\nB\r\n1\r\nGold\r\nC:\\DOORS\\\x9A"
                                     "BER\r\n"}}},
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
  // SIGINT is Ctrl-Break, which ends the program at its next key read or screen write: bounded
  // as SIGTERM is when the terminal takes no output.
  for (auto [name, act] :
       {std::pair{"SigintWhileTheTerminalTakesNoOutput", SigtermWithOutputStopped(0, SIGINT)},
        {"SigintWhileTheEchoOfAPasteWaitsForTheTerminal", SigintWhileTheEchoWaits}}) {
    rows.push_back({.name = name,
                    .plant = PlantOld,
                    .act = act,
                    .exit_code = 255,
                    .last_lines = {"       Path & Name Of Ansi Bulletin:"},
                    .files = {{kConfig, kOld}},
                    .restore_shown = false});
  }
  return rows;
}();

class TallycfgFault : public ::testing::TestWithParam<FaultRow> {};

TEST_P(TallycfgFault, HoldsAfterwards) {
  RunRow(GetParam(), {harness::Program("TALLYCFG.EXE")});
}

INSTANTIATE_TEST_SUITE_P(Tallycfg, TallycfgFault, ::testing::ValuesIn(kRows), RowName());

// A script whose answers run out at door 2: the previous TALLY.CFG stays as it was; without
// one, the file holds what was closed (the header and door 1).
TEST(TallycfgInputEnded, AtDoorTwoLeavesThePreviousFileOrWhatWasClosed) {
  const std::string answers = "A\rB\r2\rGold\rC:\\DOORS\\GOLD\r";
  for (bool previous : {true, false}) {
    SCOPED_TRACE(previous ? "with a previous TALLY.CFG" : "without one");
    Bbs m;
    harness::Options o = m.Options();
    if (previous) PlantOldTwoDoors(m, o);
    harness::RunResult r = harness::RunPiped({harness::Program("TALLYCFG.EXE")}, answers, o);
    EXPECT_EQ(r.exit_code, 254) << r.out << r.err;
    EXPECT_EQ(harness::ReadFile(m.Host(kConfig)), previous ? kOldTwoDoors : UpToDoorTwo());
  }
}

}  // namespace
}  // namespace faults

namespace faults {
namespace {

// A hidden temporary that a program killed at the moment of its commit left behind (named as
// this system names them, and held by no one) is removed by the next program that writes a
// file in that directory, and with one that has a second name (a step's file), that name when
// it is the same file; a name of any other shape is no temporary of ours and stays, as does one
// that a running program still holds (its lock).
TEST(TallycfgNextStart, RemovesOnlyTheTemporariesThatKilledProgramsLeft) {
  struct Planted {
    std::string name;
    bool removed;
  };
  const std::vector<Planted> planted = {
      {".TALLY.CFG-Ab12Cd.$$$", true},  // a commit's, stranded
      {".GOLD.TXT-zz0099.$$$", true},
      {".PUNCH.CFG-Xy34Zw.$$$", true},  // a step's file and its own name, PUNCH.CFG
      {"PUNCH.CFG", true},
      {".DOOR.TXT-Qr56St.$$$", true},  // a second name that is another file than DOOR.TXT
      {"DOOR.TXT", false},
      {".TALLY.CFG-Ef34Gh.$$$", false},  // held by a running program
      {".notes.$$$", false},             // the sysop's own
      {"BACKUP.$$$", false},
      {".KEEP.$$", false},
      {".TALLY.CFG-Ab12C.$$$", false},  // five letters
      {".TALLY.CFG-Ab1_Cd.$$$", false},
      {".-Ab12Cd.$$$", false},  // no name
      {"..TALLY.CFG-Ab12Cd.$$$", false},
  };
  Bbs m;
  harness::Options o = m.Options();
  PlantOldTwoDoors(m, o);
  auto host = [&m](const std::string& name) { return m.Host("C/BBS/" + name); };
  for (const Planted& p : planted) {
    if (p.name == "PUNCH.CFG" || p.name.starts_with(".DOOR.TXT-")) continue;
    harness::WriteFile(host(p.name), p.name + "\r\n");
  }
  ASSERT_EQ(link(host(".PUNCH.CFG-Xy34Zw.$$$").c_str(), host("PUNCH.CFG").c_str()), 0);
  harness::WriteFile(host("OTHER.TXT"), "other\r\n");
  ASSERT_EQ(link(host("OTHER.TXT").c_str(), host(".DOOR.TXT-Qr56St.$$$").c_str()), 0);
  int holder = open(host(".TALLY.CFG-Ef34Gh.$$$").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(holder, 0);
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  ASSERT_EQ(fcntl(holder, F_OFD_SETLK, &lock), 0);
  harness::RunResult r = harness::RunPiped({harness::Program("TALLYCFG.EXE")}, "A\rB\r0\r", o);
  EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
  for (const Planted& p : planted) {
    EXPECT_EQ(harness::FileExists(host(p.name)), !p.removed) << p.name;
  }
  EXPECT_EQ(harness::ReadFile(host("OTHER.TXT")), "other\r\n");
  EXPECT_EQ(harness::ReadFile(m.Host(kConfig)), Today() + "\r\nA\r\nB\r\n0\r\n");
  close(holder);
}

}  // namespace
}  // namespace faults
