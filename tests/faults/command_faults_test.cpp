// COMMAND.COM run into faults, started from a host shell as a line-mode tool (its lines at the
// terminal's cursor): a missing drive, files it may not read or write, a full disk, a printer
// that fails or never finishes, and the interpreter killed outright while the program it
// started runs on. Each row says what must hold afterwards (see fault_table.hpp).
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "tests/faults/fault_table.hpp"

namespace faults {
namespace {

constexpr char kDoc[] = "C/BBS/TALLY.DOC";
constexpr char kDocBytes[] = "The manual.\r\n\f";
constexpr char kJobPid[] = "D/JOB.PID";

std::function<std::vector<std::string>(Bbs&)> Tail(std::string tail) {
  return [tail](Bbs&) { return std::vector<std::string>{harness::Program("COMMAND.COM"), tail}; };
}

void PlantDoc(Bbs& m, harness::Options&) {
  harness::WriteFile(m.Host(kDoc), kDocBytes);
  chmod(m.Host(kDoc).c_str(), 0666);
}

// A print command that never finishes; its shell writes its pid (the job's process group)
// first.
void PlantStuckPrinter(Bbs& m, harness::Options& o) {
  PlantDoc(m, o);
  o.env["DOSPRN"] = StuckPrintCommand(m.Host(kJobPid));
}

// Interrupts a print job that never finishes with `interrupt`; the job's whole process group
// must be gone then.
std::function<void(harness::Screen&, Bbs&)> InterruptStuckJob(
    std::function<void(harness::Screen&)> interrupt) {
  return [interrupt](harness::Screen& s, Bbs& m) {
    pid_t job = WaitJob(s, m.Host(kJobPid));
    if (job <= 0) return;
    interrupt(s);
    s.WaitExit(10s);
    EXPECT_TRUE(GroupGone(job)) << "the print job runs on";
  };
}

// A host shell starts the interpreter, which runs TALLYCFG; the shell stays (as a user's
// login shell would) until told to go by the file D/GO.
std::vector<std::string> ShellRunsInterpreterRunningTallycfg(Bbs& m) {
  return {"/bin/sh",
          "-c",
          "exec 3<&0; \"$0\" '/C Z:\\TALLYCFG.EXE' <&3 3<&- & echo $! >\"$1\"; wait;"
          " until [ -e \"$2\" ]; do sleep 0.05; done",
          harness::Program("COMMAND.COM"),
          m.Host("D/BOOTER.PID"),
          m.Host("D/GO")};
}

// The same, the interpreter started by a parent that never reaps it (NOREAP.EXE), so that
// once killed it stays a zombie.
std::vector<std::string> UnreapingParentRunsInterpreterRunningTallycfg(Bbs& m) {
  return {harness::Program("NOREAP.EXE"), m.Host("D/BOOTER.PID"), m.Host("D/GO"),
          harness::Program("COMMAND.COM"), "/C Z:\\TALLYCFG.EXE"};
}

// Whether the process is still on the kernel's books (running or a zombie), by /proc.
bool Listed(pid_t pid) {
  return std::filesystem::exists("/proc/" + std::to_string(pid));
}

// The interpreter, which booted the machine, is killed outright (SIGKILL) while TALLYCFG runs,
// and its parent reaps it (gone) or does not (`zombie`); TALLYCFG is answered to its end and
// must give the terminal back as the last of the session.
void KillTheBooterThenFinishTallycfg(harness::Screen& s, Bbs& m, bool zombie) {
  if (!WaitPrompt(s, "Path & Name Of Ansi Bulletin: ")) return;
  pid_t booter = WaitPid(s, m.Host("D/BOOTER.PID"));
  ASSERT_GT(booter, 0) << "the interpreter's pid was not written";
  ASSERT_EQ(kill(booter, SIGKILL), 0);
  pid_t shell = s.Pid();  // the session's process group: the parent's
  EXPECT_TRUE(WaitGone(shell, "COMMAND.COM")) << "the interpreter was not killed";
  if (!zombie) harness::WaitUntil([&] { return !Listed(booter); });
  EXPECT_EQ(Listed(booter), zombie)
      << (zombie ? "the interpreter was reaped, no zombie" : "the interpreter was not reaped");
  EXPECT_TRUE(GroupRuns(shell, "TALLYCFG.EXE")) << "TALLYCFG did not run on";
  Answer(s, "Path & Name Of Ansi Bulletin: ", "A");
  Answer(s, "Path & Name Of Ascii Bulletin: ", "B");
  Answer(s, "Number Of Doors On Your System: ", "0");
  s.WaitForText("Done!", 10s);
  EXPECT_TRUE(WaitGone(shell, "TALLYCFG.EXE")) << "TALLYCFG did not end";
  s.Settle(50ms);
  harness::WriteFile(m.Host("D/GO"), "");
}

// A shell with job control (as a user's login shell) starts the interpreter as a job of its
// own, which runs TALLYCFG; the shell stays until told to go by the file D/GO.
std::vector<std::string> JobShellRunsInterpreterRunningTallycfg(Bbs& m) {
  return {"/bin/dash",
          "-m",
          "-c",
          "\"$0\" '/C Z:\\TALLYCFG.EXE'; until [ -e \"$1\" ]; do sleep 0.05; done",
          harness::Program("COMMAND.COM"),
          m.Host("D/GO")};
}

// The first child of a process, as /proc lists it; 0 when it has none (yet).
pid_t FirstChild(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
  pid_t child = 0;
  in >> child;
  return child;
}

// The interpreter, which booted the machine and leads the job, is killed outright while
// TALLYCFG waits at its first question: the shell takes the terminal back, and TALLYCFG, which
// watches the booter, ends at once as the last program of the session and gives the terminal
// back, without a key typed (before: it slept on in the background, the terminal raw).
void KillTheJobsBooter(harness::Screen& s, Bbs& m) {
  if (!WaitPrompt(s, "Path & Name Of Ansi Bulletin: ")) return;
  pid_t booter = FirstChild(s.Pid());
  ASSERT_GT(booter, 0) << "the interpreter was not found";
  ASSERT_EQ(GroupMember(booter, "TALLYCFG.EXE") > 0, true) << "TALLYCFG is not in the job";
  ASSERT_EQ(kill(booter, SIGKILL), 0);
  EXPECT_TRUE(WaitGone(booter, "TALLYCFG.EXE")) << "TALLYCFG waits on\n" << s.Dump();
  s.Settle(50ms);
  harness::WriteFile(m.Host("D/GO"), "");
}

// Links in C:\BBS that lead out of the drive: LINKDIR to the directory OUT beside the drives
// (holding SECRET.TXT), PW.TXT to the host's /etc/passwd.
void PlantLinksOut(Bbs& m, harness::Options& o) {
  PlantDoc(m, o);
  std::filesystem::create_directory(m.Host("OUT"));
  harness::WriteFile(m.Host("OUT/SECRET.TXT"), "secret\r\n");
  std::filesystem::create_directory_symlink(m.Host("OUT"), m.Host("C/BBS/LINKDIR"));
  std::filesystem::create_symlink("/etc/passwd", m.Host("C/BBS/PW.TXT"));
}

// A copy of 512 MB (a sparse file, read fast) into C:\BBS, ended by the signal as soon as the
// interpreter holds the copy's unnamed file: neither the copy nor a temporary may be left.
void PlantBigFile(Bbs& m, harness::Options&) {
  harness::WriteFile(m.Host("D/BIG.DAT"), "");
  std::filesystem::resize_file(m.Host("D/BIG.DAT"), 512 << 20);
}

// `kept`: what C:\BBS held before, and holds afterwards.
std::function<void(harness::Screen&, Bbs&)> SignalWhileCopying(int sig,
                                                               std::vector<std::string> kept = {}) {
  return [sig, kept](harness::Screen& s, Bbs& m) {
    auto deadline = std::chrono::steady_clock::now() + 10s;
    bool seen = false;
    while (!seen && s.Running() && std::chrono::steady_clock::now() < deadline) {
      seen = harness::HoldsUnnamedFile(s.Pid(), m.Host("C/BBS"));
      if (!seen) std::this_thread::sleep_for(1ms);
    }
    EXPECT_TRUE(seen) << "the copy never got under way\n" << s.Dump();
    s.Signal(sig);
    s.WaitExit(10s);
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(m.Host("C/BBS"), ec)) {
      if (std::find(kept.begin(), kept.end(), entry.path().filename()) != kept.end()) continue;
      ADD_FAILURE() << "left in C:\\BBS: " << entry.path().filename();
    }
  };
}

// Redirections onto a full disk, and signals during a large one: ">" replaces a file as COPY
// does, whole or not at all, so the old text stays and no part of the new is left; ">>" adds
// to the file itself.
std::vector<FaultRow> RedirectionRows() {
  struct FullDisk {
    std::string name;
    std::string redirection;
    std::optional<std::string> old;    // C:\BBS\OUT.TXT before
    std::optional<std::string> after;  // and after, when it is to be checked
    bool checked;
  };
  const std::vector<FullDisk> full = {
      {"RedirectionOntoAFullDiskIsReported", ">", std::nullopt, std::nullopt, true},
      {"RedirectionOverAFileOnAFullDiskKeepsTheOldText", ">", "old text\r\n", "old text\r\n", true},
      {"RedirectionAppendedOnAFullDiskIsReported", ">>", "old text\r\n", std::nullopt, false},
  };
  std::vector<FaultRow> rows;
  for (const FullDisk& f : full) {
    FaultRow row{.name = f.name,
                 .plant =
                     [old = f.old](Bbs& m, harness::Options&) {
                       harness::WriteFile(m.Host("D/BIG.DAT"), std::string(100000, 'B'));
                       if (old) harness::WriteFile(m.Host("C/BBS/OUT.TXT"), *old);
                     },
                 .argv = Tail("/C TYPE D:\\BIG.DAT " + f.redirection + "C:\\BBS\\OUT.TXT"),
                 .exit_code = 1,
                 .last_lines = {"Insufficient disk space - C:\\BBS\\OUT.TXT"},
                 .small_disk = true};
    if (f.checked) row.files = {{"C/BBS/OUT.TXT", f.after}};
    rows.push_back(std::move(row));
  }
  for (int sig : {SIGTERM, SIGHUP}) {
    rows.push_back({.name = std::string(sig == SIGTERM ? "Sigterm" : "Sighup") +
                            "DuringALargeRedirectionKeepsTheOldText",
                    .plant =
                        [](Bbs& m, harness::Options& o) {
                          PlantBigFile(m, o);
                          harness::WriteFile(m.Host("C/BBS/OUT.TXT"), "old text\r\n");
                        },
                    .argv = Tail("/C TYPE D:\\BIG.DAT >C:\\BBS\\OUT.TXT"),
                    .act = SignalWhileCopying(sig, {"OUT.TXT"}),
                    .exit_code = 128 + sig,
                    .files = {{"C/BBS/OUT.TXT", "old text\r\n"}}});
  }
  return rows;
}

// Drive Z: (the interpreter and the package) on a scratch directory holding Z:\KEEP.TXT.
void PlantDriveZ(Bbs& m, harness::Options& o) {
  PlantDoc(m, o);
  std::filesystem::create_directory(m.Host("Z"));
  harness::WriteFile(m.Host("Z/KEEP.TXT"), "keep\r\n");
  o.env["DOSDRIVE_Z"] = m.Host("Z");
}

// Drive Z: is a read-only disk to every command: nothing is created, replaced or deleted there.
std::vector<FaultRow> DriveZRows() {
  struct Refused {
    std::string name;
    std::string tail;
    std::vector<std::string> last_lines;
  };
  const std::vector<Refused> refused = {
      {"CopyIntoDriveZ",
       "/C COPY TALLY.DOC Z:\\",
       {"Access denied - Z:\\", "        0 file(s) copied"}},
      {"CopyOverAFileOnDriveZ",
       "/C COPY TALLY.DOC Z:\\KEEP.TXT",
       {"Access denied - Z:\\KEEP.TXT", "        0 file(s) copied"}},
      {"RedirectionToANewFileOnDriveZ",
       "/C TYPE TALLY.DOC >Z:\\TALLY.DOC",
       {"Access denied - Z:\\TALLY.DOC"}},
      {"RedirectionOverAFileOnDriveZ",
       "/C TYPE TALLY.DOC >Z:\\KEEP.TXT",
       {"Access denied - Z:\\KEEP.TXT"}},
      {"RedirectionAppendedOnDriveZ",
       "/C TYPE TALLY.DOC >>Z:\\KEEP.TXT",
       {"Access denied - Z:\\KEEP.TXT"}},
      {"DeleteOnDriveZ", "/C DEL Z:\\KEEP.TXT", {"Access denied - Z:\\KEEP.TXT"}},
      {"MakeDirectoryOnDriveZ", "/C MD Z:\\TALLY.DOC", {"Unable to create directory"}},
  };
  std::vector<FaultRow> rows;
  for (const Refused& r : refused) {
    rows.push_back(
        {.name = r.name,
         .plant = PlantDriveZ,
         .argv = Tail(r.tail),
         .exit_code = 1,
         .last_lines = r.last_lines,
         .files = {{kDoc, kDocBytes}, {"Z/KEEP.TXT", "keep\r\n"}, {"Z/TALLY.DOC", std::nullopt}}});
  }
  return rows;
}

const std::vector<FaultRow> kPermissionRows = {
    {.name = "ReadOnlyTargetOfCopyIsNotWrittenOver",
     .plant =
         [](Bbs& m, harness::Options& o) {
           PlantDoc(m, o);
           harness::WriteFile(m.Host("C/DOORS/TALLY.DOC"), "old\r\n");
           chmod(m.Host("C/DOORS/TALLY.DOC").c_str(), 0444);
         },
     .argv = Tail("/C COPY TALLY.DOC C:\\DOORS"),
     .exit_code = 1,
     .last_lines = {"Access denied - C:\\DOORS", "        0 file(s) copied"},
     .files = {{kDoc, kDocBytes}, {"C/DOORS/TALLY.DOC", "old\r\n"}}},
    {.name = "ReadOnlyFileIsNotRedirectedInto",
     .plant =
         [](Bbs& m, harness::Options& o) {
           PlantDoc(m, o);
           harness::WriteFile(m.Host("C/BBS/OUT.TXT"), "old\r\n");
           chmod(m.Host("C/BBS/OUT.TXT").c_str(), 0444);
         },
     .argv = Tail("/C TYPE TALLY.DOC >OUT.TXT"),
     .exit_code = 1,
     .last_lines = {"Access denied - OUT.TXT"},
     .files = {{kDoc, kDocBytes}, {"C/BBS/OUT.TXT", "old\r\n"}}},
    // A directory that takes no new file holds a file that may be written: with no room for a
    // new text beside it, ">" writes the file itself.
    {.name = "RedirectionOverAFileInADirectoryThatTakesNoNewFile",
     .plant =
         [](Bbs& m, harness::Options& o) {
           PlantDoc(m, o);
           harness::WriteFile(m.Host("C/DOORS/OUT.TXT"), "old\r\n");
           chmod(m.Host("C/DOORS/OUT.TXT").c_str(), 0666);
           chmod(m.Host("C/DOORS").c_str(), 0555);
         },
     .argv = Tail("/C TYPE TALLY.DOC >C:\\DOORS\\OUT.TXT"),
     .exit_code = 0,
     .files = {{kDoc, kDocBytes}, {"C/DOORS/OUT.TXT", kDocBytes}}},
};

const std::vector<FaultRow> kRows = [] {
  std::vector<FaultRow> rows = AlsoAsNobody(kPermissionRows);
  std::vector<FaultRow> more = {
      {.name = "MissingDriveForType",
       .argv = Tail("/C TYPE Q:\\X.TXT"),
       .exit_code = 1,
       .last_lines = {"Invalid drive"}},
      {.name = "MissingDriveForCopy",
       .plant = PlantDoc,
       .argv = Tail("/C COPY TALLY.DOC Q:\\"),
       .exit_code = 1,
       .last_lines = {"Invalid drive", "        0 file(s) copied"},
       .files = {{kDoc, kDocBytes}}},
      {.name = "MissingDriveForChange",
       .argv = Tail("/C Q:"),
       .exit_code = 1,
       .last_lines = {"Invalid drive"}},
      {.name = "UnreadableFileIsNotTypedAsNobody",
       .plant =
           [](Bbs& m, harness::Options& o) {
             PlantDoc(m, o);
             chmod(m.Host(kDoc).c_str(), 0);
           },
       .argv = Tail("/C TYPE TALLY.DOC"),
       .exit_code = 1,
       .last_lines = {"Access denied - TALLY.DOC"},
       .as_nobody = true},
      {.name = "UnreadableFileIsNotCopiedAsNobody",
       .plant =
           [](Bbs& m, harness::Options& o) {
             PlantDoc(m, o);
             chmod(m.Host(kDoc).c_str(), 0);
           },
       .argv = Tail("/C COPY TALLY.DOC C:\\DOORS"),
       .exit_code = 1,
       .last_lines = {"Access denied - TALLY.DOC", "        0 file(s) copied"},
       .files = {{"C/DOORS/TALLY.DOC", std::nullopt}},
       .as_nobody = true},
      {.name = "DirectoryThatCannotBeWrittenGetsNoNewDirectoryAsNobody",
       .plant = [](Bbs& m, harness::Options&) { chmod(m.Host("C/DOORS").c_str(), 0555); },
       .argv = Tail("/C MD C:\\DOORS\\NEW"),
       .exit_code = 1,
       .last_lines = {"Unable to create directory"},
       .files = {{"C/DOORS/NEW", std::nullopt}},
       .as_nobody = true},
      {.name = "CopyOntoAFullDiskLeavesNoPartFile",
       .plant =
           [](Bbs& m, harness::Options&) {
             harness::WriteFile(m.Host("D/BIG.DAT"), std::string(100000, 'B'));
           },
       .argv = Tail("/C COPY D:\\BIG.DAT C:\\DOORS"),
       .exit_code = 1,
       .last_lines = {"Insufficient disk space", "        0 file(s) copied"},
       .files = {{"C/DOORS/BIG.DAT", std::nullopt}},
       .small_disk = true},
      {.name = "PrinterFileInADirectoryThatCannotBeWrittenAsNobody",
       .plant =
           [](Bbs& m, harness::Options& o) {
             PlantDoc(m, o);
             std::filesystem::create_directory(m.Host("D/S"));
             chmod(m.Host("D/S").c_str(), 0555);
             o.env["DOSPRN"] = "../../D/S/P";  // from C:\BBS, where it starts
           },
       .argv = Tail("/C TYPE TALLY.DOC >PRN"),
       .exit_code = 1,
       .last_lines = {"Printer not ready - cannot open ../../D/S/P: Permission denied"},
       .files = {{kDoc, kDocBytes}, {"D/S/P", std::nullopt}},
       .as_nobody = true},
      {.name = "ReadOnlyPrinterFileAsNobody",
       .plant =
           [](Bbs& m, harness::Options& o) {
             PlantDoc(m, o);
             harness::WriteFile(m.Host("D/P"), "earlier job\f");
             chmod(m.Host("D/P").c_str(), 0444);
             o.env["DOSPRN"] = "../../D/P";
           },
       .argv = Tail("/C TYPE TALLY.DOC >PRN"),
       .exit_code = 1,
       .last_lines = {"Printer not ready - cannot open ../../D/P: Permission denied"},
       .files = {{kDoc, kDocBytes}, {"D/P", "earlier job\f"}},
       .as_nobody = true},
      {.name = "PrinterFileThatIsADirectory",
       .plant =
           [](Bbs& m, harness::Options& o) {
             PlantDoc(m, o);
             o.env["DOSPRN"] = "../../D/GAMES";
           },
       .argv = Tail("/C TYPE TALLY.DOC >PRN"),
       .exit_code = 1,
       .last_lines = {"Printer not ready - cannot open ../../D/GAMES: Is a directory"},
       .files = {{kDoc, kDocBytes}, {"D/GAMES/", ""}}},
      {.name = "PrintCommandThatFails",
       .plant =
           [](Bbs& m, harness::Options& o) {
             PlantDoc(m, o);
             o.env["DOSPRN"] = "|cat >/dev/null; echo out of paper >&2; exit 3";
           },
       .argv = Tail("/C TYPE TALLY.DOC >PRN"),
       .exit_code = 1,
       .last_lines = {"Printer error - the print command failed (exit status 3): out of paper"},
       .files = {{kDoc, kDocBytes}}},
      {.name = "PrintJobThatNeverFinishesEndsAtCtrlC",
       .plant = PlantStuckPrinter,
       .argv = Tail("/C TYPE TALLY.DOC >PRN"),
       .act = InterruptStuckJob([](harness::Screen& s) { s.Type(kCtrlC); }),
       .exit_code = 1,
       .last_lines = {"Printer not ready - print job cancelled by Ctrl-Break"},
       .files = {{kDoc, kDocBytes}}},
      {.name = "PrintJobThatNeverFinishesEndsAtSigint",
       .plant = PlantStuckPrinter,
       .argv = Tail("/C TYPE TALLY.DOC >PRN"),
       .act = InterruptStuckJob([](harness::Screen& s) { s.Signal(SIGINT); }),
       .exit_code = 1,
       .last_lines = {"Printer not ready - print job cancelled by Ctrl-Break"},
       .files = {{kDoc, kDocBytes}}},
      {.name = "PrintJobThatNeverFinishesEndsWithTheInterpreterAtSigterm",
       .plant = PlantStuckPrinter,
       .argv = Tail("/C TYPE TALLY.DOC >PRN"),
       .act = InterruptStuckJob([](harness::Screen& s) { s.Signal(SIGTERM); }),
       .exit_code = 128 + SIGTERM,
       .files = {{kDoc, kDocBytes}}},
      {.name = "PrintJobThatNeverFinishesEndsWithTheInterpreterAtSighup",
       .plant = PlantStuckPrinter,
       .argv = Tail("/C TYPE TALLY.DOC >PRN"),
       .act = InterruptStuckJob([](harness::Screen& s) { s.Signal(SIGHUP); }),
       .exit_code = 128 + SIGHUP,
       .files = {{kDoc, kDocBytes}}},
      {.name = "TypeThroughALinkLeadingOutOfTheDrive",
       .plant = PlantLinksOut,
       .argv = Tail("/C TYPE LINKDIR\\SECRET.TXT"),
       .exit_code = 1,
       .last_lines = {"File not found - LINKDIR\\SECRET.TXT"},
       .files = {{"OUT/SECRET.TXT", "secret\r\n"}}},
      {.name = "TypeOfALinkToASystemFile",
       .plant = PlantLinksOut,
       .argv = Tail("/C TYPE PW.TXT"),
       .exit_code = 1,
       .last_lines = {"File not found - PW.TXT"}},
      {.name = "CopyThroughALinkLeadingOutOfTheDrive",
       .plant = PlantLinksOut,
       .argv = Tail("/C COPY TALLY.DOC C:\\BBS\\LINKDIR\\NEW.TXT"),
       .exit_code = 1,
       .last_lines = {"Path not found", "        0 file(s) copied"},
       .files = {{"OUT/NEW.TXT", std::nullopt}, {"OUT/SECRET.TXT", "secret\r\n"}}},
      {.name = "MakeDirectoryThroughALinkLeadingOutOfTheDrive",
       .plant = PlantLinksOut,
       .argv = Tail("/C MD LINKDIR\\MADE"),
       .exit_code = 1,
       .last_lines = {"Unable to create directory"},
       .files = {{"OUT/MADE", std::nullopt}}},
      // CLOCK$ is a device on DOS, like AUX: no file of that name is made, written or read.
      {.name = "ClockDeviceIsNoCopyTarget",
       .plant = PlantDoc,
       .argv = Tail("/C COPY TALLY.DOC CLOCK$"),
       .exit_code = 1,
       .last_lines = {"Path not found", "        0 file(s) copied"},
       .files = {{kDoc, kDocBytes}, {"C/BBS/CLOCK$", std::nullopt}}},
      {.name = "ClockDeviceIsNoRedirectionTarget",
       .plant = PlantDoc,
       .argv = Tail("/C TYPE TALLY.DOC >CLOCK$"),
       .exit_code = 1,
       .last_lines = {"File creation error - CLOCK$"},
       .files = {{kDoc, kDocBytes}, {"C/BBS/CLOCK$", std::nullopt}}},
      {.name = "ClockDeviceIsNoFileToType",
       .plant = [](Bbs& m, harness::Options&) { harness::WriteFile(m.Host("C/BBS/clock$"), "x"); },
       .argv = Tail("/C TYPE CLOCK$"),
       .exit_code = 1,
       .last_lines = {"File not found - CLOCK$"},
       .files = {{"C/BBS/clock$", "x"}}},
      {.name = "SigtermWhileCopyingLeavesNoTemporary",
       .plant = PlantBigFile,
       .argv = Tail("/C COPY D:\\BIG.DAT C:\\BBS"),
       .act = SignalWhileCopying(SIGTERM),
       .exit_code = 128 + SIGTERM,
       .files = {{"C/BBS/BIG.DAT", std::nullopt}}},
      {.name = "BooterKilledWhileItsChildRunsTheChildGivesTheTerminalBack",
       .argv = ShellRunsInterpreterRunningTallycfg,
       .act = [](harness::Screen& s, Bbs& m) { KillTheBooterThenFinishTallycfg(s, m, false); },
       .exit_code = 0,
       .last_lines = {"                                     Done!"},
       .files = {{"C/BBS/TALLY.CFG", Today() + "\r\nA\r\nB\r\n0\r\n"}}},
      {.name = "JobsBooterKilledWhileItsChildWaitsTheChildGivesTheTerminalBackAtOnce",
       .argv = JobShellRunsInterpreterRunningTallycfg,
       .act = KillTheJobsBooter,
       .exit_code = 0},
      {.name = "BooterKilledAndLeftAZombieWhileItsChildRunsTheChildGivesTheTerminalBack",
       .argv = UnreapingParentRunsInterpreterRunningTallycfg,
       .act = [](harness::Screen& s, Bbs& m) { KillTheBooterThenFinishTallycfg(s, m, true); },
       .exit_code = 0,
       .last_lines = {"                                     Done!"},
       .files = {{"C/BBS/TALLY.CFG", Today() + "\r\nA\r\nB\r\n0\r\n"}}},
  };
  for (FaultRow& row : more) rows.push_back(std::move(row));
  for (FaultRow& row : RedirectionRows()) rows.push_back(std::move(row));
  for (FaultRow& row : DriveZRows()) rows.push_back(std::move(row));
  return rows;
}();

class CommandFault : public ::testing::TestWithParam<FaultRow> {};

TEST_P(CommandFault, HoldsAfterwards) {
  RunRow(GetParam(), {harness::Program("COMMAND.COM")});
}

INSTANTIATE_TEST_SUITE_P(Command, CommandFault, ::testing::ValuesIn(kRows), RowName());

// The hidden names in a host directory.
std::vector<std::string> HiddenNames(const std::string& dir) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
    std::string name = entry.path().filename();
    if (name.front() == '.') names.push_back(name);
  }
  return names;
}

// A COPY over an existing file killed outright at the one moment of its commit that leaves a
// name behind: its text has a hidden name and the old file is not yet replaced. The text was on
// the disk before (so the commit's rename has no data to flush and takes no longer than a
// link), the old file is whole, and the next program that writes in that directory, whatever
// it writes, removes the stranded copy.
struct NextWrite {
  std::string name;
  std::vector<std::string> argv;
  std::string input = "";  // typed to it
};

void PrintTo(const NextWrite& next, std::ostream* os) {
  *os << next.name;
}

class KilledCommit : public ::testing::TestWithParam<NextWrite> {};

TEST_P(KilledCommit, LeavesTheOldFileAndTheNextWriteRemovesTheTemporary) {
  Bbs m;
  harness::Options o = m.Options();
  harness::WriteFile(m.Host("D/BIG.DAT"), std::string(256 << 10, 'B'));
  harness::WriteFile(m.Host("C/BBS/BIG.DAT"), "old\r\n");
  harness::WriteFile(m.Host("C/BBS/OLD.TXT"), "old\r\n");
  harness::Options killed = o;
  killed.env["LD_PRELOAD"] = harness::TestBinDir() + "/libsignal_at_name.so";
  killed.env["DT_SIGNAL_AT_PROGRAM"] = "COMMAND.COM";
  killed.env["DT_SIGNAL_AT_NAME"] = ".BIG.DAT-*.$$$";
  killed.env["DT_SIGNAL_AT_SIGNAL"] = std::to_string(SIGKILL);
  killed.env["DT_SIGNAL_AT_MARK"] = m.Host("D/MARK");
  harness::RunResult r = harness::RunPiped(
      {harness::Program("COMMAND.COM"), "/C COPY D:\\BIG.DAT C:\\BBS"}, "", killed);
  EXPECT_EQ(r.exit_code, 128 + SIGKILL) << r.out << r.err;
  EXPECT_EQ(harness::ReadFile(m.Host("D/MARK")), "flushed\n");
  EXPECT_EQ(harness::ReadFile(m.Host("C/BBS/BIG.DAT")), "old\r\n");
  std::vector<std::string> stranded = HiddenNames(m.Host("C/BBS"));
  ASSERT_EQ(stranded.size(), 1u);
  EXPECT_EQ(harness::ReadFile(m.Host("C/BBS/" + stranded[0])), std::string(256 << 10, 'B'));

  const NextWrite& next = GetParam();
  r = harness::RunPiped(next.argv, next.input, o);
  EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
  EXPECT_EQ(HiddenNames(m.Host("C/BBS")), std::vector<std::string>{});
  EXPECT_EQ(harness::ReadFile(m.Host("C/BBS/BIG.DAT")), "old\r\n");
}

std::vector<std::string> Interpreter(std::string tail) {
  return {harness::Program("COMMAND.COM"), std::move(tail)};
}

INSTANTIATE_TEST_SUITE_P(
    Command, KilledCommit,
    ::testing::Values(NextWrite{"Copy", Interpreter("/C COPY C:\\BBS\\OLD.TXT C:\\BBS\\NEW.TXT")},
                      NextWrite{"RedirectionToANewFile",
                                Interpreter("/C TYPE C:\\BBS\\OLD.TXT >C:\\BBS\\NEW.TXT")},
                      NextWrite{"RedirectionOverAFile",
                                Interpreter("/C TYPE C:\\BBS\\BIG.DAT >C:\\BBS\\OLD.TXT")},
                      NextWrite{"RedirectionAppended",
                                Interpreter("/C TYPE C:\\BBS\\BIG.DAT >>C:\\BBS\\OLD.TXT")},
                      NextWrite{"NewTallyCfg", {harness::Program("TALLYCFG.EXE")}, "A\rB\r0\r"},
                      NextWrite{"NewPunchCfg", {harness::Program("PUNCHCFG.EXE")}, "Gold\r"}),
    [](const ::testing::TestParamInfo<NextWrite>& info) { return info.param.name; });

}  // namespace
}  // namespace faults
