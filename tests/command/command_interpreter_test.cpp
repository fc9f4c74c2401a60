// COMMAND.COM run for real, as the installer runs it: one "/C" command line per start, drives
// C: and D: on scratch directories, messages read off the emulated screen and files checked
// byte for byte.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "tests/harness/harness.hpp"

namespace {

using namespace std::chrono_literals;

std::string AllBytes() {
  std::string bytes;
  for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
  return bytes;
}

// Every byte but Ctrl-Z, which ends a text for TYPE.
std::string AllTextBytes() {
  std::string bytes = AllBytes();
  bytes.erase(26, 1);
  return bytes;
}

// A host shell script under a DOS program name: the programs that the interpreter starts are
// native files, whatever their name says.
void WriteScript(const std::string& path, const std::string& body) {
  harness::WriteFile(path, "#!/bin/sh\n" + body);
  chmod(path.c_str(), 0755);
}

class Interpreter : public ::testing::Test {
 protected:
  struct Result {
    int code;
    std::string screen;
  };

  // Runs COMMAND.COM with the tail as one argument (as RunCommand passes it), from C:\.
  Result Run(const std::string& tail, std::map<std::string, std::string> env = {},
             std::vector<std::string> unset = {}) {
    harness::Options options = machine_.Options("C");
    for (auto& [name, value] : env) options.env[name] = value;
    options.unset_env = std::move(unset);
    harness::Screen screen({harness::Program("COMMAND.COM"), tail}, options);
    int code = screen.WaitExit(30s);
    return {code, screen.Dump()};
  }

  std::string C(const std::string& name) const { return machine_.Host("C/" + name); }
  std::string D(const std::string& name) const { return machine_.Host("D/" + name); }

  harness::ScratchMachine machine_;
};

std::vector<std::string> Entries(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    names.push_back(entry.path().filename().string());
  }
  return names;
}

bool IsDirectory(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// What a table row says of a file afterwards: nullptr, it must not exist (not even as a link);
// "<dir>", a directory; "", it exists; else its bytes.
void ExpectEntry(const std::string& path, const char* content) {
  struct stat st {};
  bool exists = lstat(path.c_str(), &st) == 0;
  if (content == nullptr) {
    EXPECT_FALSE(exists) << path;
  } else if (std::string_view(content) == "<dir>") {
    EXPECT_TRUE(IsDirectory(path)) << path;
  } else if (*content == '\0') {
    EXPECT_TRUE(exists) << path;
  } else {
    EXPECT_EQ(harness::ReadFile(path), content) << path;
  }
}

TEST_F(Interpreter, RefusesATailWithoutTheSwitch) {
  Result r = Run("MD X");
  EXPECT_NE(r.code, 0);
  EXPECT_NE(r.screen.find("/C"), std::string::npos) << r.screen;
  EXPECT_FALSE(harness::FileExists(C("X")));
}

TEST_F(Interpreter, MakesADirectoryOnceOnly) {
  Result r = Run("/CMD C:\\tally");  // as the installer sends it: no blank after /C
  EXPECT_EQ(r.code, 0) << r.screen;
  EXPECT_TRUE(IsDirectory(C("TALLY"))) << "new names are created in upper case";

  r = Run("/C MD C:\\TALLY");
  EXPECT_NE(r.code, 0);
  EXPECT_NE(r.screen.find("Unable to create directory"), std::string::npos) << r.screen;

  r = Run("/C MD D:\\DOORS\\");
  EXPECT_EQ(r.code, 0) << r.screen;
  EXPECT_TRUE(IsDirectory(D("DOORS")));

  r = Run("/C MD C:\\NOPE\\SUB");
  EXPECT_NE(r.screen.find("Unable to create directory"), std::string::npos) << r.screen;
  EXPECT_FALSE(harness::FileExists(C("NOPE")));
}

TEST_F(Interpreter, CopiesIntoADirectoryAndOntoAFile) {
  harness::WriteFile(C("TALLY.DAT"), AllBytes());
  ASSERT_EQ(mkdir(C("TALLY").c_str(), 0755), 0);

  Result r = Run("/C COPY tally.dat C:\\TALLY");
  EXPECT_EQ(r.code, 0) << r.screen;
  EXPECT_NE(r.screen.find("        1 file(s) copied"), std::string::npos) << r.screen;
  EXPECT_EQ(harness::ReadFile(C("TALLY/TALLY.DAT")), AllBytes());

  harness::WriteFile(D("OLD.DAT"), "an older, longer file that the copy replaces");
  r = Run("/C COPY TALLY.DAT D:\\old.dat");
  EXPECT_EQ(r.code, 0) << r.screen;
  EXPECT_EQ(harness::ReadFile(D("OLD.DAT")), AllBytes());
  EXPECT_FALSE(harness::FileExists(D("old.dat")));

  // Without a target: into the current directory.
  harness::WriteFile(D("FROM-D.TXT"), "from drive D");
  r = Run("/C COPY D:\\FROM-D.TXT");
  EXPECT_EQ(r.code, 0) << r.screen;
  EXPECT_EQ(harness::ReadFile(C("FROM-D.TXT")), "from drive D");
}

// Into a directory the copy takes the source's name as DOS makes it (a long one cut to 8.3,
// in upper case when new), also where the directory is reached through a link in the drive.
TEST_F(Interpreter, CopiesIntoADirectoryUnderTheSourcesDosName) {
  harness::WriteFile(C("LONGFILE.TXT"), "long");
  ASSERT_EQ(mkdir(C("TALLY").c_str(), 0755), 0);
  ASSERT_EQ(symlink(C("TALLY").c_str(), C("LINK").c_str()), 0);
  struct Case {
    const char* tail;
    const char* made;
  } cases[] = {
      {"/C COPY longfilename.txt D:\\", "LONGFILE.TXT"},
      {"/C COPY LONGFILE.TXT C:\\LINK", "TALLY/LONGFILE.TXT"},
      {"/C COPY longfile.txt D:", "LONGFILE.TXT"},
  };
  for (const Case& c : cases) {
    Result r = Run(c.tail);
    EXPECT_EQ(r.code, 0) << c.tail << "\n" << r.screen;
    std::string made = std::string(c.made).find('/') == std::string::npos ? D(c.made) : C(c.made);
    EXPECT_EQ(harness::FileExists(made) ? harness::ReadFile(made) : "(none)", "long") << c.tail;
    std::filesystem::remove(made);
  }
}

TEST_F(Interpreter, CopiedProgramStaysRunnable) {
  WriteScript(C("PUNCH.EXE"), "exit 0\n");
  ASSERT_EQ(Run("/C COPY PUNCH.EXE D:\\").code, 0);
  struct stat st {};
  ASSERT_EQ(stat(D("PUNCH.EXE").c_str(), &st), 0);
  EXPECT_TRUE(st.st_mode & S_IXUSR);
}

// A copy is never read-only, as DOS gives a copy no read-only attribute: a file that no one may
// write (a package on a CD-ROM, an archive unpacked with mode 0555) copies to one that its owner
// may write, a program keeps its execute bits, and a second COPY replaces the first copy.
TEST_F(Interpreter, CopyOfAReadOnlyFileCanBeCopiedOver) {
  harness::WriteFile(C("TALLY.DOC"), "first");
  ASSERT_EQ(chmod(C("TALLY.DOC").c_str(), 0444), 0);
  WriteScript(C("TALLY.EXE"), "exit 0\n");
  ASSERT_EQ(chmod(C("TALLY.EXE").c_str(), 0555), 0);
  for (const char* name : {"TALLY.DOC", "TALLY.EXE"}) {
    Result r = Run(std::string("/C COPY ") + name + " D:\\");
    EXPECT_EQ(r.code, 0) << name << "\n" << r.screen;
    struct stat st {};
    ASSERT_EQ(stat(D(name).c_str(), &st), 0) << name;
    EXPECT_TRUE(st.st_mode & S_IWUSR) << name << ": mode " << std::oct << st.st_mode;
    EXPECT_EQ((st.st_mode & 0111) != 0, std::string_view(name) == "TALLY.EXE") << name;
  }
  harness::WriteFile(C("NEW.DOC"), "second");
  Result r = Run("/C COPY NEW.DOC D:\\TALLY.DOC");
  EXPECT_EQ(r.code, 0) << r.screen;
  EXPECT_NE(r.screen.find("        1 file(s) copied"), std::string::npos) << r.screen;
  EXPECT_EQ(harness::ReadFile(D("TALLY.DOC")), "second");
}

// The copy bears the source's date and time of last change (DOS shows it in DIR), not the
// time it was last read, nor the time of the copy.
TEST_F(Interpreter, CopyKeepsTheSourcesTimeOfLastChange) {
  harness::WriteFile(C("TALLY.DAT"), "statistics");
  const struct timespec times[2] = {{978350400, 0},   // read: 2001-01-01 12:00
                                    {803219696, 0}};  // changed: 1995-06-15 12:34:56
  ASSERT_EQ(utimensat(AT_FDCWD, C("TALLY.DAT").c_str(), times, 0), 0);
  Result r = Run("/C COPY TALLY.DAT D:\\");
  ASSERT_EQ(r.code, 0) << r.screen;
  struct stat st {};
  ASSERT_EQ(stat(D("TALLY.DAT").c_str(), &st), 0);
  EXPECT_EQ(st.st_mtim.tv_sec, times[1].tv_sec);
  EXPECT_EQ(harness::ReadFile(D("TALLY.DAT")), "statistics");
}

TEST_F(Interpreter, NeverCopiesAFileOntoItself) {
  const std::string content = "the only copy of this text";
  harness::WriteFile(C("A.TXT"), content);
  ASSERT_EQ(mkdir(C("SUB").c_str(), 0755), 0);
  // Drive E: is the same host directory as C:, so E:\A.TXT is C:\A.TXT.
  const std::map<std::string, std::string> env = {{"DOSDRIVE_E", machine_.Host("C")}};
  for (std::string tail :
       {"/C COPY A.TXT A.TXT", "/C COPY A.TXT a.txt", "/C COPY a.txt", "/C COPY A.TXT .",
        "/C COPY A.TXT C:\\SUB\\..\\A.TXT", "/C COPY A.TXT E:\\A.TXT", "/C COPY A.TXT E:\\"}) {
    Result r = Run(tail, env);
    EXPECT_NE(r.code, 0) << tail;
    EXPECT_NE(r.screen.find("File cannot be copied onto itself"), std::string::npos) << tail << "\n"
                                                                                     << r.screen;
    EXPECT_NE(r.screen.find("        0 file(s) copied"), std::string::npos) << tail;
    EXPECT_EQ(harness::ReadFile(C("A.TXT")), content) << tail;
  }
}

// Another name for the same file is the same file: a hard link beside it, or a symbolic link
// inside the drive, either way round. The file and both names stay as they were.
TEST_F(Interpreter, NeverCopiesAFileOntoItselfThroughAnotherName) {
  const std::string content = "the only copy of this text";
  harness::WriteFile(C("A.TXT"), content);
  ASSERT_EQ(mkdir(C("SUB").c_str(), 0755), 0);
  ASSERT_EQ(link(C("A.TXT").c_str(), C("HARD.TXT").c_str()), 0);
  ASSERT_EQ(symlink("A.TXT", C("SOFT.TXT").c_str()), 0);
  ASSERT_EQ(symlink("../A.TXT", C("SUB/UP.TXT").c_str()), 0);
  for (std::string tail :
       {"/C COPY A.TXT HARD.TXT", "/C COPY hard.txt A.TXT", "/C COPY A.TXT SOFT.TXT",
        "/C COPY SOFT.TXT A.TXT", "/C COPY SUB\\UP.TXT C:\\A.TXT", "/C COPY A.TXT SUB\\UP.TXT",
        "/C COPY HARD.TXT SOFT.TXT"}) {
    Result r = Run(tail);
    EXPECT_NE(r.code, 0) << tail;
    EXPECT_NE(r.screen.find("File cannot be copied onto itself"), std::string::npos) << tail << "\n"
                                                                                     << r.screen;
    EXPECT_NE(r.screen.find("        0 file(s) copied"), std::string::npos) << tail;
    EXPECT_EQ(harness::ReadFile(C("A.TXT")), content) << tail;
    struct stat a {
    }, hard{}, soft{};
    ASSERT_EQ(stat(C("A.TXT").c_str(), &a), 0) << tail;
    ASSERT_EQ(stat(C("HARD.TXT").c_str(), &hard), 0) << tail;
    EXPECT_EQ(hard.st_ino, a.st_ino) << tail << ": HARD.TXT is still the same file";
    ASSERT_EQ(lstat(C("SOFT.TXT").c_str(), &soft), 0) << tail;
    EXPECT_TRUE(S_ISLNK(soft.st_mode)) << tail << ": SOFT.TXT is still a link";
    EXPECT_EQ(harness::ReadFile(C("SOFT.TXT")), content) << tail;
    EXPECT_EQ(harness::ReadFile(C("SUB/UP.TXT")), content) << tail;
  }
}

TEST_F(Interpreter, ExplainsACopyThatCannotBeMade) {
  harness::WriteFile(C("A.TXT"), "x");
  const std::pair<std::string, std::string> cases[] = {
      {"/C COPY NOPE.TXT D:\\", "File not found - NOPE.TXT"},
      {"/C COPY A.TXT Q:\\", "Invalid drive"},
      {"/C COPY A.TXT Q:\\A.TXT", "Invalid drive"},
      {"/C COPY A.TXT C:\\NOPE\\A.TXT", "Path not found"},
      {"/C COPY Q:\\A.TXT C:\\", "Invalid drive"},
  };
  for (const auto& [tail, message] : cases) {
    Result r = Run(tail);
    EXPECT_NE(r.code, 0) << tail;
    EXPECT_NE(r.screen.find(message), std::string::npos) << tail << "\n" << r.screen;
    EXPECT_NE(r.screen.find("        0 file(s) copied"), std::string::npos) << tail;
  }
  EXPECT_FALSE(harness::FileExists(C("NOPE")));
}

TEST_F(Interpreter, LeavesAReadOnlyTargetAlone) {
  harness::WriteFile(C("NEW.TXT"), "new");
  harness::WriteFile(D("OLD.TXT"), "old");
  chmod(D("OLD.TXT").c_str(), 0444);
  Result r = Run("/C COPY NEW.TXT D:\\OLD.TXT");
  EXPECT_NE(r.code, 0);
  EXPECT_NE(r.screen.find("Access denied - D:\\OLD.TXT"), std::string::npos) << r.screen;
  EXPECT_NE(r.screen.find("        0 file(s) copied"), std::string::npos) << r.screen;
  EXPECT_EQ(harness::ReadFile(D("OLD.TXT")), "old");
}

TEST_F(Interpreter, TypesToPrinterFileWithEveryByte) {
  // An order form ends in a form feed; the printer must get it.
  const std::string form = "ORDER FORM\r\nName: Sysop\r\n\x1b\x7f\r\n\f";
  harness::WriteFile(C("REGISTER.FRM"), form);
  const std::map<std::string, std::string> env = {{"DOSPRN", D("printer.out")}};

  Result r = Run("/C TYPE REGISTER.FRM>PRN", env);
  EXPECT_EQ(r.code, 0) << r.screen;
  EXPECT_EQ(harness::ReadFile(D("printer.out")), form);

  // Each job is appended; LPT1 is the same printer.
  r = Run("/C TYPE register.frm > lpt1:", env);
  EXPECT_EQ(r.code, 0) << r.screen;
  EXPECT_EQ(harness::ReadFile(D("printer.out")), form + form);
}

// TYPE ends a text at its first Ctrl-Z, as DOS's TYPE does, wherever its output goes: the
// Ctrl-Z and everything after it stay unwritten. A text that begins with one types nothing, and
// sends no print job.
TEST_F(Interpreter, TypeEndsATextAtItsCtrlZ) {
  const std::string big(70000, 'x');  // the Ctrl-Z beyond the first piece read
  const struct {
    const char* what;
    std::string text;
    std::string typed;
  } texts[] = {
      {"a Ctrl-Z after the last line", "first\r\nlast\r\n\x1a", "first\r\nlast\r\n"},
      {"text after the Ctrl-Z",
       "first\r\nlast\x1a"
       "after the end\r\n\x1a\r\n",
       "first\r\nlast"},
      {"a Ctrl-Z first",
       "\x1a"
       "after the end\r\n",
       ""},
      {"a Ctrl-Z far into the file",
       big + "\x1a"
             "after the end",
       big},
  };
  const std::map<std::string, std::string> printer = {{"DOSPRN", D("printer.out")}};
  for (const auto& t : texts) {
    SCOPED_TRACE(t.what);
    harness::WriteFile(C("TEXT.TXT"), t.text);
    std::filesystem::remove(D("printer.out"));

    Result r = Run("/C TYPE TEXT.TXT>OUT.TXT");
    EXPECT_EQ(r.code, 0) << r.screen;
    EXPECT_TRUE(harness::ReadFile(C("OUT.TXT")) == t.typed);
    r = Run("/C TYPE TEXT.TXT>PRN", printer);
    EXPECT_EQ(r.code, 0) << r.screen;
    if (t.typed.empty()) {
      EXPECT_FALSE(harness::FileExists(D("printer.out")));
    } else {
      EXPECT_TRUE(harness::ReadFile(D("printer.out")) == t.typed);
    }
    if (t.typed.size() < 80) {
      r = Run("/C TYPE TEXT.TXT");
      EXPECT_EQ(r.code, 0) << r.screen;
      EXPECT_EQ(r.screen.find("after"), std::string::npos) << r.screen;
      EXPECT_EQ(r.screen.find('\x1a'), std::string::npos) << r.screen;
      if (!t.typed.empty()) {
        EXPECT_NE(r.screen.find("first"), std::string::npos) << r.screen;
      }
    }
  }
}

TEST_F(Interpreter, CopiesToADevice) {
  const std::string form = "FORM\r\n\f";
  harness::WriteFile(C("REGISTER.FRM"), form);
  Result r = Run("/C COPY REGISTER.FRM prn", {{"DOSPRN", D("printer.out")}});
  EXPECT_EQ(r.code, 0) << r.screen;
  EXPECT_NE(r.screen.find("        1 file(s) copied"), std::string::npos) << r.screen;
  EXPECT_EQ(harness::ReadFile(D("printer.out")), form);
  r = Run("/C COPY REGISTER.FRM NUL:");
  EXPECT_EQ(r.code, 0) << r.screen;
  EXPECT_FALSE(harness::FileExists(C("NUL")));
  EXPECT_FALSE(harness::FileExists(C("NUL:")));
}

// COPY sends a file to the printer whole, Ctrl-Z included, as it copies any file.
TEST_F(Interpreter, PipesAPrintJobToACommand) {
  const std::string manual = AllBytes() + "\f";
  harness::WriteFile(C("TALLY.DOC"), manual);
  Result r = Run("/C COPY TALLY.DOC PRN", {{"DOSPRN", "|cat > '" + D("job.out") + "'"}});
  EXPECT_EQ(r.code, 0) << r.screen;
  EXPECT_EQ(harness::ReadFile(D("job.out")), manual);
}

// With DOSPRN unset, jobs go to the host's lp, whose text filter reads UTF-8: the job is
// converted from code page 437, its control codes (line ends, tabs, Ctrl-Z, the form feed)
// kept as they are. A stand-in lp on the PATH records what it gets.
class LpPrinter : public Interpreter {
 protected:
  void SetUp() override { WriteScript(D("lp"), "exec cat > '" + D("lp.job") + "'\n"); }

  // Prints the file with DOSPRN unset and gives what lp received.
  std::string PrintThroughLp(const std::string& bytes) {
    harness::WriteFile(C("JOB.TXT"), bytes);
    Result r =
        Run("/C COPY JOB.TXT PRN", {{"PATH", machine_.Host("D") + ":/usr/bin:/bin"}}, {"DOSPRN"});
    EXPECT_EQ(r.code, 0) << r.screen;
    return harness::ReadFile(D("lp.job"));
  }
};

TEST_F(LpPrinter, GetsTheJobAsUtf8Text) {
  const struct {
    const char* what;
    std::string dos;
    std::string utf8;
  } cases[] = {
      {"accented names",
       "Name: Jos\x82 Pe\xa4"
       "a, M\x81ller\r\n",
       "Name: Jos\u00e9 Pe\u00f1a, M\u00fcller\r\n"},
      {"box drawing and shades", "\xda\xc4\xbf\r\n\xc0\xc4\xd9\r\n\xb0\xb1\xb2\xdb\r\n",
       "\u250c\u2500\u2510\r\n\u2514\u2500\u2518\r\n\u2591\u2592\u2593\u2588\r\n"},
      {"control codes kept", "a\tb\r\n\x1a\x1b\x7f\r\n\f", "a\tb\r\n\x1a\x1b\x7f\r\n\f"},
  };
  for (const auto& c : cases) EXPECT_EQ(PrintThroughLp(c.dos), c.utf8) << c.what;
}

// What lp gets is what iconv makes of the same job printed to a DOSPRN file, every byte of
// code page 437 included, so that a printer file reads as the paper would.
TEST_F(LpPrinter, GetsWhatIconvMakesOfAPrinterFile) {
  const std::string job = AllBytes() + "\r\n\f";
  harness::WriteFile(C("JOB.TXT"), job);
  Result r = Run("/C COPY JOB.TXT PRN", {{"DOSPRN", D("printer.out")}});
  ASSERT_EQ(r.code, 0) << r.screen;
  ASSERT_EQ(harness::ReadFile(D("printer.out")), job);  // the file keeps the DOS bytes
  harness::RunResult iconv =
      harness::RunPiped({"/usr/bin/iconv", "-f", "CP437", "-t", "UTF-8", D("printer.out")}, "");
  ASSERT_EQ(iconv.exit_code, 0) << iconv.err;
  EXPECT_EQ(PrintThroughLp(job), iconv.out);
}

TEST_F(Interpreter, ReportsAPrinterThatTakesNothing) {
  harness::WriteFile(C("A.TXT"), "page\f");
  // No DOSPRN and no lp on the PATH.
  Result r = Run("/C TYPE A.TXT>PRN", {{"PATH", machine_.Host("D")}}, {"DOSPRN"});
  EXPECT_NE(r.code, 0);
  EXPECT_NE(r.screen.find("Printer not ready"), std::string::npos) << r.screen;

  // A bar that names no command.
  r = Run("/C TYPE A.TXT>PRN", {{"DOSPRN", "| "}});
  EXPECT_NE(r.code, 0);
  EXPECT_NE(r.screen.find("Printer not ready"), std::string::npos) << r.screen;

  r = Run("/C TYPE A.TXT>PRN", {{"DOSPRN", "|cat >/dev/null; exit 3"}});
  EXPECT_NE(r.code, 0);
  EXPECT_NE(r.screen.find("Printer error"), std::string::npos) << r.screen;

  r = Run("/C TYPE A.TXT>PRN", {{"DOSPRN", D("no-such-dir/printer.out")}});
  EXPECT_NE(r.code, 0);
  EXPECT_NE(r.screen.find("Printer not ready"), std::string::npos) << r.screen;

  // A write that fails is reported, not dropped.
  r = Run("/C TYPE A.TXT>PRN", {{"DOSPRN", "/dev/full"}});
  EXPECT_NE(r.code, 0);
  EXPECT_NE(r.screen.find("Printer error"), std::string::npos) << r.screen;
}

TEST_F(Interpreter, RedirectsToAFileUnchanged) {
  harness::WriteFile(C("BIN.DAT"), AllTextBytes());
  Result r = Run("/C TYPE BIN.DAT>out.dat");
  EXPECT_EQ(r.code, 0) << r.screen;
  EXPECT_EQ(harness::ReadFile(C("OUT.DAT")), AllTextBytes());
  r = Run("/C TYPE BIN.DAT >> OUT.DAT");
  EXPECT_EQ(harness::ReadFile(C("OUT.DAT")), AllTextBytes() + AllTextBytes());
  r = Run("/C TYPE BIN.DAT>NUL");
  EXPECT_EQ(r.code, 0);
  EXPECT_FALSE(harness::FileExists(C("NUL")));

  // A read-only file is neither replaced nor appended to, whoever runs the interpreter.
  harness::WriteFile(C("KEEP.TXT"), "keep");
  chmod(C("KEEP.TXT").c_str(), 0444);
  for (std::string tail : {"/C TYPE BIN.DAT>KEEP.TXT", "/C TYPE BIN.DAT >> keep.txt"}) {
    r = Run(tail);
    EXPECT_NE(r.code, 0) << tail;
    EXPECT_NE(r.screen.find("Access denied - "), std::string::npos) << tail << "\n" << r.screen;
    EXPECT_EQ(harness::ReadFile(C("KEEP.TXT")), "keep") << tail;
  }

  // A write that fails is reported: drive E: is /dev here, and E:\FULL its full disk.
  r = Run("/C TYPE BIN.DAT>E:\\FULL", {{"DOSDRIVE_E", "/dev"}});
  EXPECT_NE(r.code, 0);
  EXPECT_NE(r.screen.find("Insufficient disk space - E:\\FULL"), std::string::npos) << r.screen;

  // A command's report goes where its output goes, an error message to the screen.
  harness::WriteFile(C("A.TXT"), "x");
  r = Run("/C COPY A.TXT D:\\>COPY.LOG");
  EXPECT_EQ(harness::ReadFile(C("COPY.LOG")), "        1 file(s) copied\r\n");
  EXPECT_EQ(r.screen.find("copied"), std::string::npos) << r.screen;
  r = Run("/C TYPE MISSING.TXT>PRN", {{"DOSPRN", D("printer.out")}});
  EXPECT_NE(r.screen.find("File not found - MISSING.TXT"), std::string::npos) << r.screen;
  EXPECT_FALSE(harness::FileExists(D("printer.out"))) << "an empty job is not sent";
}

// > replaces what was there: an older file longer than the new output keeps none of its tail,
// whatever the spelling of its name.
TEST_F(Interpreter, RedirectingOntoALongerFileLeavesOnlyTheNewOutput) {
  harness::WriteFile(C("SHORT.TXT"), "new\r\n");
  const std::pair<std::string, std::string> cases[] = {
      {"/C TYPE SHORT.TXT>OLD.TXT", "OLD.TXT"},
      {"/C TYPE SHORT.TXT > old.txt", "OLD.TXT"},
      {"/C TYPE SHORT.TXT>lower.txt", "lower.txt"},  // an existing lower-case name
      {"/C COPY SHORT.TXT D:\\>LOG.TXT", "LOG.TXT"},
  };
  for (const auto& [tail, name] : cases) {
    harness::WriteFile(C(name), std::string(300, 'o') + "\r\nold tail\r\n\x1A");
    Result r = Run(tail);
    EXPECT_EQ(r.code, 0) << tail << "\n" << r.screen;
    EXPECT_EQ(harness::ReadFile(C(name)),
              name == "LOG.TXT" ? "        1 file(s) copied\r\n" : "new\r\n")
        << tail;
  }
}

// Host directories and files in lower and mixed case, reached by names typed in any case.
TEST_F(Interpreter, FindsHostNamesWhateverTheCaseTyped) {
  ASSERT_EQ(mkdir(C("bbs").c_str(), 0755), 0);
  ASSERT_EQ(mkdir(C("bbs/Doors").c_str(), 0755), 0);
  harness::WriteFile(C("bbs/Doors/Gold.cfg"), "gold\r\n");
  harness::WriteFile(C("readme.txt"), "read me\r\n");
  const struct {
    const char* tail;
    const char* out;  // the host file that the command's output reached, below C:
    const char* expected;
  } cases[] = {
      {"/C TYPE C:\\BBS\\DOORS\\GOLD.CFG>OUT.TXT", "OUT.TXT", "gold\r\n"},
      {"/C TYPE c:\\bbs\\doors\\gold.cfg>OUT.TXT", "OUT.TXT", "gold\r\n"},
      {"/C TYPE Bbs\\dOORS\\gOLD.cFG>OUT.TXT", "OUT.TXT", "gold\r\n"},
      {"/C TYPE README.TXT>OUT.TXT", "OUT.TXT", "read me\r\n"},
      {"/C TYPE ReadMe.Txt>OUT.TXT", "OUT.TXT", "read me\r\n"},
      {"/C TYPE README.TXT>bBS\\doors\\OUT.TXT", "bbs/Doors/OUT.TXT", "read me\r\n"},
      {"/C COPY bBs\\DoOrS\\GOLD.CFG D:\\", nullptr, nullptr},
      {"/C CD Bbs", nullptr, nullptr},
      {"/C CD BBS\\DOORS", nullptr, nullptr},
      {"/C CD bbs\\doors", nullptr, nullptr},
      {"/C MD bBs\\dOORS\\NEW", nullptr, nullptr},
      {"/C DEL bbs\\DOORS\\out.txt", nullptr, nullptr},
  };
  for (const auto& c : cases) {
    Result r = Run(c.tail);
    EXPECT_EQ(r.code, 0) << c.tail << "\n" << r.screen;
    if (c.out != nullptr) {
      EXPECT_EQ(harness::ReadFile(C(c.out)), c.expected) << c.tail;
    }
  }
  EXPECT_EQ(harness::ReadFile(D("GOLD.CFG")), "gold\r\n");
  EXPECT_TRUE(IsDirectory(C("bbs/Doors/NEW")));
  EXPECT_FALSE(harness::FileExists(C("bbs/Doors/OUT.TXT"))) << "deleted as bbs\\DOORS\\out.txt";
  EXPECT_FALSE(harness::FileExists(C("BBS"))) << "no second BBS beside bbs";
  EXPECT_FALSE(harness::FileExists(C("bbs/DOORS"))) << "no second DOORS beside Doors";
}

// A target named in another case than the host's entry is that entry, in a directory of a few
// files (its spellings looked up) and in one of thousands (read, for a name of many letters):
// COPY writes into it, MD refuses it, and no second entry differing only in case appears.
TEST_F(Interpreter, ANewNameInAnotherCaseIsTheEntryThere) {
  harness::WriteFile(C("SRC.TXT"), "new text\r\n");
  for (int fillers : {0, 3000}) {
    SCOPED_TRACE(std::to_string(fillers) + " other files");
    std::string sub = "S" + std::to_string(fillers);
    ASSERT_EQ(mkdir(C(sub).c_str(), 0755), 0);
    for (int i = 0; i < fillers; ++i) harness::WriteFile(C(sub + "/z" + std::to_string(i)), "");
    harness::WriteFile(C(sub + "/Config.Txt"), "old\r\n");
    harness::WriteFile(C(sub + "/aB"), "old\r\n");
    for (const char* target : {"CONFIG.TXT", "AB"}) {
      Result r = Run("/C COPY SRC.TXT " + sub + "\\" + target);
      EXPECT_EQ(r.code, 0) << r.screen;
      EXPECT_TRUE(r.screen.find("1 file(s) copied") != std::string::npos) << r.screen;
      r = Run("/C MD " + sub + "\\" + target);
      EXPECT_TRUE(r.screen.find("1 file(s) copied") == std::string::npos) << r.screen;
    }
    EXPECT_EQ(harness::ReadFile(C(sub + "/Config.Txt")), "new text\r\n");
    EXPECT_EQ(harness::ReadFile(C(sub + "/aB")), "new text\r\n");
    EXPECT_FALSE(harness::FileExists(C(sub + "/CONFIG.TXT")));
    EXPECT_FALSE(harness::FileExists(C(sub + "/AB")));
    EXPECT_EQ(Entries(C(sub)).size(), static_cast<size_t>(fillers) + 2);
  }
}

// A hidden temporary that a COPY killed at the moment of its commit left (named as this system
// names them, and held by no lock) is removed by the next COPY there that reads the directory
// anyway (a new name of many letters, in no spelling a lookup by name finds), that replaces a
// file there (which names a temporary of its own), or that finds the directory marked as one
// where a temporary was named; one that a running program holds stays.
TEST_F(Interpreter, SweepsATemporaryAKilledCopyLeft) {
  harness::WriteFile(C("SRC.TXT"), "new text\r\n");
  const struct {
    const char* label;
    const char* target;  // in C:\T
    bool existing;       // the target is there before the COPY
    bool marked;         // the directory carries the mark of a temporary named there
  } cases[] = {
      {"a new name of many letters", "NEWTARGE.TXT", false, false},
      {"a file replaced", "X.TXT", true, false},
      {"a new name of one letter in a marked directory", "Y", false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    std::filesystem::remove_all(C("T"));
    ASSERT_EQ(mkdir(C("T").c_str(), 0755), 0);
    if (c.existing) harness::WriteFile(C(std::string("T/") + c.target), "old\r\n");
    const std::string stale = C("T/.X.TXT-Ab12Cd.$$$");
    const std::string held = C("T/.X.TXT-Ef34Gh.$$$");
    harness::WriteFile(stale, "left\r\n");
    harness::WriteFile(held, "in use\r\n");
    if (c.marked) {
      ASSERT_EQ(setxattr(C("T").c_str(), "user.dos.temporaries", "1", 1, 0), 0) << strerror(errno);
    }
    int holder = open(held.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    ASSERT_EQ(fcntl(holder, F_OFD_SETLK, &lock), 0);
    Result r = Run(std::string("/C COPY SRC.TXT T\\") + c.target);
    EXPECT_EQ(r.code, 0) << r.screen;
    EXPECT_EQ(harness::ReadFile(C(std::string("T/") + c.target)), "new text\r\n");
    EXPECT_FALSE(harness::FileExists(stale));
    EXPECT_TRUE(harness::FileExists(held));
    close(holder);
  }
}

// A named pipe that no one serves ends the command with a message at once: the interpreter// A
// named pipe that no one serves ends the command with a message at once: the interpreter never sits
// in the open, where no key could end it.
TEST_F(Interpreter, NeverWaitsForANamedPipe) {
  harness::WriteFile(C("A.TXT"), "x");
  ASSERT_EQ(mkfifo(C("PIPE").c_str(), 0666), 0);
  const struct {
    const char* tail;
    bool printer;
    const char* message;
  } cases[] = {
      {"/C COPY PIPE D:\\", false, "File not found - PIPE"},
      {"/C TYPE A.TXT>PIPE", false, "File creation error - PIPE"},
      {"/C TYPE A.TXT>PRN", true, "Printer not ready"},
  };
  for (const auto& c : cases) {
    std::map<std::string, std::string> env;
    if (c.printer) env["DOSPRN"] = C("PIPE");
    Result r = Run(c.tail, env);
    EXPECT_EQ(r.code, 1) << c.tail << "\n" << r.screen;
    EXPECT_NE(r.screen.find(c.message), std::string::npos) << c.tail << "\n" << r.screen;
  }
  EXPECT_FALSE(harness::FileExists(D("PIPE")));
}

TEST_F(Interpreter, QuotedGreaterThanIsPartOfThePath) {
  harness::WriteFile(C("A.TXT"), "x");
  Result r = Run("/C TYPE \"X>Y.TXT\"");
  EXPECT_NE(r.screen.find("File not found - X>Y.TXT"), std::string::npos) << r.screen;
  r = Run("/C COPY A.TXT \"B>C.TXT\"");
  EXPECT_NE(r.code, 0);
  EXPECT_FALSE(harness::FileExists(C("Y.TXT")));
  EXPECT_FALSE(harness::FileExists(C("C.TXT")));
  EXPECT_FALSE(harness::FileExists(C("B")));
}

TEST_F(Interpreter, DeletesAFile) {
  harness::WriteFile(C("PUNCH.CFG"), "Gold Mine\r\n0");
  EXPECT_EQ(Run("/C DEL punch.cfg").code, 0);
  EXPECT_FALSE(harness::FileExists(C("PUNCH.CFG")));
  Result r = Run("/C ERASE PUNCH.CFG");
  EXPECT_NE(r.screen.find("File not found - PUNCH.CFG"), std::string::npos) << r.screen;

  // A read-only file stays, whoever runs the interpreter.
  harness::WriteFile(C("KEEP.TXT"), "keep");
  chmod(C("KEEP.TXT").c_str(), 0444);
  r = Run("/C DEL KEEP.TXT");
  EXPECT_NE(r.code, 0);
  EXPECT_NE(r.screen.find("Access denied - KEEP.TXT"), std::string::npos) << r.screen;
  EXPECT_EQ(harness::ReadFile(C("KEEP.TXT")), "keep");
}

TEST_F(Interpreter, RunsProgramsFromTheCurrentDirectoryThenPath) {
  WriteScript(C("HELLO.COM"), "echo \"COM $1\" > RAN.TXT\n");
  WriteScript(C("HELLO.EXE"), "echo EXE > RAN.TXT\n");
  ASSERT_EQ(mkdir(C("BIN").c_str(), 0755), 0);
  WriteScript(C("BIN/TOOL.EXE"), "echo TOOL > TOOL.TXT\n");

  Result r = Run("/C hello first");
  EXPECT_EQ(r.code, 0) << r.screen;
  EXPECT_EQ(harness::ReadFile(C("RAN.TXT")), "COM first\n") << ".COM comes before .EXE";
  Run("/C HELLO.EXE");
  EXPECT_EQ(harness::ReadFile(C("RAN.TXT")), "EXE\n");

  // A host-style element is no DOS path and is passed over.
  r = Run("/C TOOL", {{"PATH", "/usr/bin:/bin;C:\\NOPE;C:\\BIN"}});
  EXPECT_EQ(r.code, 0) << r.screen;
  EXPECT_EQ(harness::ReadFile(C("TOOL.TXT")), "TOOL\n");

  for (std::string tail : {"/C NOSUCH", "/C BIN", "/C HELLO.TXT"}) {
    r = Run(tail, {{"PATH", "C:\\"}});
    EXPECT_NE(r.code, 0) << tail;
    EXPECT_NE(r.screen.find("Bad command or file name"), std::string::npos) << tail;
  }
}

TEST_F(Interpreter, RefusesADosExecutable) {
  harness::WriteFile(C("OLDTOOL.EXE"),
                     std::string("MZ\x90\0\3\0\0\0", 8) + "rest of a DOS program");
  chmod(C("OLDTOOL.EXE").c_str(), 0755);
  Result r = Run("/C OLDTOOL");
  EXPECT_NE(r.code, 0);
  EXPECT_NE(r.screen.find("Cannot run OLDTOOL.EXE: it is a DOS program"), std::string::npos)
      << r.screen;
}

// An executable file that is no program of any kind this machine knows (no header it can
// load, no "#!" line) is said to be that, not taken for a file the user may not run.
TEST_F(Interpreter, RefusesAnExecutableThatIsNoProgram) {
  harness::WriteFile(C("STRANGE.EXE"), std::string("\x01\x02\0\xFFnot a program", 17));
  chmod(C("STRANGE.EXE").c_str(), 0755);
  Result r = Run("/C STRANGE");
  EXPECT_NE(r.code, 0);
  EXPECT_NE(r.screen.find("Cannot run STRANGE.EXE: it is not a program this machine can run"),
            std::string::npos)
      << r.screen;
  EXPECT_EQ(r.screen.find("Access denied"), std::string::npos) << r.screen;
}

TEST_F(Interpreter, ChildDriveAndDirectoryStayInForce) {
  ASSERT_EQ(mkdir(C("TALLY").c_str(), 0755), 0);
  ASSERT_EQ(mkdir(D("DOORS").c_str(), 0755), 0);
  // A program that runs interpreters one after another on the same machine, as the installer
  // does: what the first changes, the next ones see.
  WriteScript(C("STEPS.COM"),
              "\"$CMD\" '/C CD\\tally'\n"
              "\"$CMD\" '/C CD>C:\\WHERE1.TXT'\n"
              "\"$CMD\" '/CD:'\n"
              "\"$CMD\" '/C CD DOORS'\n"
              "\"$CMD\" '/C CD>C:\\WHERE2.TXT'\n"
              "\"$CMD\" '/C CD C:>C:\\WHERE3.TXT'\n"
              "\"$CMD\" '/C CD C:\\>NUL'\n"
              "\"$CMD\" '/C CD>C:\\WHERE4.TXT'\n");
  Result r = Run("/C STEPS", {{"CMD", harness::Program("COMMAND.COM")}});
  EXPECT_EQ(r.code, 0) << r.screen;
  EXPECT_EQ(harness::ReadFile(C("WHERE1.TXT")), "C:\\TALLY\r\n");
  EXPECT_EQ(harness::ReadFile(C("WHERE2.TXT")), "D:\\DOORS\r\n");
  EXPECT_EQ(harness::ReadFile(C("WHERE3.TXT")), "C:\\TALLY\r\n");
  // CD with another drive's path changes that drive's directory, not the current drive.
  EXPECT_EQ(harness::ReadFile(C("WHERE4.TXT")), "D:\\DOORS\r\n");
}

TEST_F(Interpreter, ExplainsABadDriveOrDirectory) {
  const std::pair<std::string, std::string> cases[] = {
      {"/CQ:", "Invalid drive"},
      {"/C CD\\NOPE", "Invalid directory"},
      {"/C CD Q:\\", "Invalid drive"},
  };
  for (const auto& [tail, message] : cases) {
    Result r = Run(tail);
    EXPECT_NE(r.code, 0) << tail;
    EXPECT_NE(r.screen.find(message), std::string::npos) << tail << "\n" << r.screen;
  }
}

// Every built-in, its name typed as the installer sends it (upper case) and as sysops type it
// (lower case, or a capital first); DOS takes any case. C:\ holds REAL.TXT and SUB.
struct BuiltinCase {
  const char* label;
  const char* command;  // in upper case, as the installer sends it
  const char* message;  // on the screen; "" for none looked for
  const char* file;     // below C:'s root, checked afterwards; "" for none
  const char* content;  // its bytes; nullptr: it must not exist; "<dir>": a directory
};

const BuiltinCase kBuiltinCases[] = {
    {"ChangeDir", "CD D:", "D:\\", "", nullptr},
    {"ChangeDirJoined", "CD\\SUB", "", "", nullptr},  // the name ends at the backslash
    {"ChangeDirLong", "CHDIR D:", "D:\\", "", nullptr},
    {"MakeDir", "MD NEW", "", "NEW", "<dir>"},
    {"MakeDirLong", "MKDIR NEW", "", "NEW", "<dir>"},
    {"Copy", "COPY REAL.TXT NEW.TXT", "1 file(s) copied", "NEW.TXT", "inside\r\n"},
    {"Type", "TYPE REAL.TXT", "inside", "", nullptr},
    {"Delete", "DEL REAL.TXT", "", "REAL.TXT", nullptr},
    {"Erase", "ERASE REAL.TXT", "", "REAL.TXT", nullptr},
    {"DriveChange", "D:", "", "", nullptr},
};

enum class NameCase { kUpper, kLower, kCapitalFirst };

// The command with its name (the letters it starts with) in that case: "Copy REAL.TXT ...".
std::string InCase(std::string command, NameCase name_case) {
  for (size_t i = 0; i < command.size() && std::isalpha(static_cast<unsigned char>(command[i]));
       ++i) {
    bool upper = name_case == NameCase::kUpper || (name_case == NameCase::kCapitalFirst && i == 0);
    if (!upper) {
      command[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(command[i])));
    }
  }
  return command;
}

using BuiltinParam = std::tuple<BuiltinCase, NameCase>;

class InterpreterBuiltin : public Interpreter,
                           public ::testing::WithParamInterface<BuiltinParam> {};

std::string BuiltinCaseName(const ::testing::TestParamInfo<BuiltinParam>& info) {
  static const char* const kCaseNames[] = {"Upper", "Lower", "CapitalFirst"};
  return std::string(std::get<0>(info.param).label) +
         kCaseNames[static_cast<int>(std::get<1>(info.param))];
}

TEST_P(InterpreterBuiltin, TakesItsNameInAnyCase) {
  const auto& [c, name_case] = GetParam();
  harness::WriteFile(C("REAL.TXT"), "inside\r\n");
  ASSERT_EQ(mkdir(C("SUB").c_str(), 0755), 0);
  std::string tail = "/C " + InCase(c.command, name_case);
  Result r = Run(tail);
  EXPECT_EQ(r.code, 0) << tail << "\n" << r.screen;
  EXPECT_EQ(r.screen.find("Bad command or file name"), std::string::npos) << tail << "\n"
                                                                          << r.screen;
  if (*c.message != '\0') {
    EXPECT_NE(r.screen.find(c.message), std::string::npos) << tail << "\n" << r.screen;
  }
  if (*c.file != '\0') ExpectEntry(C(c.file), c.content);
}

INSTANTIATE_TEST_SUITE_P(Names, InterpreterBuiltin,
                         ::testing::Combine(::testing::ValuesIn(kBuiltinCases),
                                            ::testing::Values(NameCase::kUpper, NameCase::kLower,
                                                              NameCase::kCapitalFirst)),
                         BuiltinCaseName);

// One command in a drive C: that holds links and names DOS treats specially. OUT is a
// directory beside C:'s root (its name begins with the root's own): nothing there may change.
//   IN.TXT -> REAL.TXT    SUBLINK -> SUB    PW.TXT -> /etc/passwd
//   OUT.TXT -> <root>-OUT/SECRET.TXT    LINKDIR -> <root>-OUT    DANGLE.CFG -> <root>-OUT/NEW.CFG
struct CommandCase {
  const char* label;
  const char* tail;
  int code;
  const char* message;  // on the screen; "" for none looked for
  const char* file;     // below C:'s root, checked afterwards; "" for none
  const char* content;  // its bytes; nullptr: it must not exist; "<dir>": a directory
};

const CommandCase kCommandCases[] = {
    {"TypeInsideLink", "/C TYPE IN.TXT", 0, "inside", "", nullptr},
    {"TypeSystemFileLink", "/C TYPE PW.TXT", 1, "File not found - PW.TXT", "", nullptr},
    {"TypeThroughOutsideDir", "/C TYPE LINKDIR\\SECRET.TXT", 1,
     "File not found - LINKDIR\\SECRET.TXT", "", nullptr},
    {"CopyIntoOutsideDir", "/C COPY REAL.TXT C:\\LINKDIR\\NEW.TXT", 1, "Path not found", "",
     nullptr},
    {"CopyFromOutside", "/C COPY OUT.TXT STOLEN.TXT", 1, "File not found - OUT.TXT", "STOLEN.TXT",
     nullptr},
    {"CopyOntoDanglingOutside", "/C COPY REAL.TXT DANGLE.CFG", 1, "0 file(s) copied", "", nullptr},
    {"CopyThroughInsideLinks", "/C COPY IN.TXT SUBLINK\\B.TXT", 0, "1 file(s) copied", "SUB/B.TXT",
     "inside\r\n"},
    {"MakeDirInOutsideDir", "/C MD LINKDIR\\MADE", 1, "Unable to create directory", "", nullptr},
    {"ChangeDirToOutsideDir", "/C CD LINKDIR", 1, "Invalid directory", "", nullptr},
    {"DeleteOutsideLink", "/C DEL OUT.TXT", 1, "File not found - OUT.TXT", "OUT.TXT", ""},
    {"RedirectOntoOutsideLink", "/C TYPE REAL.TXT>OUT.TXT", 1, "File creation error - OUT.TXT", "",
     nullptr},
    {"RedirectIntoOutsideDir", "/C CD>LINKDIR\\NEW.TXT", 1,
     "File creation error - LINKDIR\\NEW.TXT", "", nullptr},
    {"RedirectThroughInsideLink", "/C CD>>IN.TXT", 0, "", "REAL.TXT", "inside\r\nC:\\\r\n"},
    {"MakeDirDropsTrailingDot", "/C MD DIR.", 0, "", "DIR", "<dir>"},
    {"MakeDirDropsTrailingDots", "/C MD \"NEW . .\"", 0, "", "NEW", "<dir>"},
    {"MakeDirDevice", "/C MD CON", 1, "Unable to create directory", "CON", nullptr},
    {"MakeDirDeviceWithExtension", "/C MD lpt1.dir", 1, "Unable to create directory", "LPT1.DIR",
     nullptr},
    {"MakeDirBelowDevice", "/C MD NUL\\SUB", 1, "Unable to create directory", "NUL", nullptr},
    {"CopyOntoDeviceName", "/C COPY REAL.TXT AUX", 1, "0 file(s) copied", "AUX", nullptr},
    {"CopyOntoDeviceWithExtension", "/C COPY REAL.TXT COM1.TXT", 1, "0 file(s) copied", "COM1.TXT",
     nullptr},
    {"RedirectToNulStillWorks", "/C TYPE REAL.TXT>NUL", 0, "", "NUL", nullptr},
    {"RedirectToConStillWorks", "/C TYPE REAL.TXT>CON", 0, "inside", "CON", nullptr},
    {"CopyIntoDirWithTrailingDot", "/C COPY REAL.TXT DOOR.", 0, "1 file(s) copied", "DOOR/REAL.TXT",
     "inside\r\n"},
    {"CopyIgnoresSwitchesAround", "/C COPY /Y REAL.TXT C1.TXT /V", 0, "1 file(s) copied", "C1.TXT",
     "inside\r\n"},
    {"CopyIgnoresSwitchesFirst", "/C COPY /A /B REAL.TXT C2.TXT", 0, "1 file(s) copied", "C2.TXT",
     "inside\r\n"},
    {"CopyIgnoresSwitchesBetween", "/C COPY REAL.TXT /b C3.TXT /y", 0, "1 file(s) copied", "C3.TXT",
     "inside\r\n"},
    {"CopySwitchesAreNoParameters", "/C COPY /Y /V", 1, "Required parameter missing", "", nullptr},
};

class InterpreterCommand : public Interpreter, public ::testing::WithParamInterface<CommandCase> {
 protected:
  void SetUp() override {
    root_ = std::filesystem::canonical(machine_.Host("C")).string();
    outside_ = root_ + "-OUT";
    std::filesystem::create_directory(outside_);
    harness::WriteFile(outside_ + "/SECRET.TXT", "outside secret\r\n");
    harness::WriteFile(C("REAL.TXT"), "inside\r\n");
    ASSERT_EQ(mkdir(C("SUB").c_str(), 0755), 0);
    ASSERT_EQ(mkdir(C("DOOR").c_str(), 0755), 0);
    ASSERT_EQ(symlink("REAL.TXT", C("IN.TXT").c_str()), 0);
    ASSERT_EQ(symlink("SUB", C("SUBLINK").c_str()), 0);
    ASSERT_EQ(symlink("/etc/passwd", C("PW.TXT").c_str()), 0);
    ASSERT_EQ(symlink((outside_ + "/SECRET.TXT").c_str(), C("OUT.TXT").c_str()), 0);
    ASSERT_EQ(symlink(outside_.c_str(), C("LINKDIR").c_str()), 0);
    ASSERT_EQ(symlink((outside_ + "/NEW.CFG").c_str(), C("DANGLE.CFG").c_str()), 0);
  }
  void TearDown() override { std::filesystem::remove_all(outside_); }

  std::string root_;
  std::string outside_;
};

TEST_P(InterpreterCommand, KeepsToTheDriveAndToDosNames) {
  const CommandCase& c = GetParam();
  Result r = Run(c.tail);
  EXPECT_EQ(r.code, c.code) << r.screen;
  if (*c.message != '\0') {
    EXPECT_NE(r.screen.find(c.message), std::string::npos) << r.screen;
  }
  if (*c.file != '\0') ExpectEntry(C(c.file), c.content);
  EXPECT_EQ(harness::ReadFile(outside_ + "/SECRET.TXT"), "outside secret\r\n");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(outside_),
                          std::filesystem::directory_iterator()),
            1)
      << "a file was made outside the drive";
  EXPECT_EQ(harness::ReadFile(C("REAL.TXT")).substr(0, 8), "inside\r\n");
}

INSTANTIATE_TEST_SUITE_P(Commands, InterpreterCommand, ::testing::ValuesIn(kCommandCases),
                         [](const ::testing::TestParamInfo<CommandCase>& info) {
                           return std::string(info.param.label);
                         });

// DOS names only, as DOS takes them: a name longer than 8.3 is cut (the name to 8, the
// extension to 3) where it is made and where it is looked up; a name with a character that
// DOS refuses, or with more than one dot, is refused; and a host entry whose name is no DOS
// name is reached by no DOS path. C:\ holds REAL.TXT, PROGRAMS.DAT and the directory
// TALLYPRO, and host entries that DOS cannot name: LongDirName (holding X.TXT), "Gold Mine"
// (holding PUNCH.CFG), A+B and README.TEXT.
struct DosNameCase {
  const char* label;
  const char* command;  // after "/C "
  int code;
  const char* message;  // on the screen; "" for none looked for
  const char* made;     // the one entry the command adds below C:'s root; "" for none
  const char* content;  // its bytes, or "<dir>" for a directory
  const char* entered;  // the current directory afterwards, for CD; nullptr when not looked at
};

const DosNameCase kDosNameCases[] = {
    {"MakeDirLongName", "MD LONGDIRNAME", 0, "", "LONGDIRN", "<dir>", nullptr},
    {"MakeDirLongExtension", "MD NEWDIRECTORY.LONG", 0, "", "NEWDIREC.LON", "<dir>", nullptr},
    {"MakeDirBelowALongName", "MD TALLYPROGRAM\\SUBDIRECTORY", 0, "", "TALLYPRO/SUBDIREC", "<dir>",
     nullptr},
    {"MakeDirBlank", "MD \"NEW DIR\"", 1, "Unable to create directory", "", "", nullptr},
    {"MakeDirPlus", "MD A+C", 1, "Unable to create directory", "", "", nullptr},
    {"MakeDirBrackets", "MD [NEW]", 1, "Unable to create directory", "", "", nullptr},
    {"MakeDirTwoDots", "MD A.B.C", 1, "Unable to create directory", "", "", nullptr},
    {"MakeDirNothingBeforeTheDot", "MD .NEW", 1, "Unable to create directory", "", "", nullptr},
    {"MakeDirInABlankHostName", "MD \"Gold Mine\\NEW\"", 1, "Unable to create directory", "", "",
     nullptr},
    {"MakeDirInALongHostName", "MD LongDirName\\NEW", 1, "Unable to create directory", "", "",
     nullptr},
    {"CopyToALongName", "COPY REAL.TXT LONGFILENAME.TEXT", 0, "1 file(s) copied", "LONGFILE.TEX",
     "inside\r\n", nullptr},
    {"CopyIntoALongName", "COPY REAL.TXT TALLYPROGRAM", 0, "1 file(s) copied", "TALLYPRO/REAL.TXT",
     "inside\r\n", nullptr},
    {"CopyFromALongName", "COPY PROGRAMSFILE.DATA NEW.DAT", 0, "1 file(s) copied", "NEW.DAT",
     "data\r\n", nullptr},
    {"CopyToABlank", "COPY REAL.TXT \"NEW FILE.TXT\"", 1, "0 file(s) copied", "", "", nullptr},
    {"CopyToTwoDots", "COPY REAL.TXT NEW.TXT.BAK", 1, "0 file(s) copied", "", "", nullptr},
    {"CopyToASemicolon", "COPY REAL.TXT \"NEW;1\"", 1, "0 file(s) copied", "", "", nullptr},
    {"CopyIntoABlankHostName", "COPY REAL.TXT \"Gold Mine\"", 1, "0 file(s) copied", "", "",
     nullptr},
    {"CopyFromABlankHostName", "COPY \"Gold Mine\\PUNCH.CFG\" NEW.CFG", 1,
     "File not found - Gold Mine\\PUNCH.CFG", "", "", nullptr},
    {"CopyFromALongHostName", "COPY LongDirName\\X.TXT NEW.TXT", 1,
     "File not found - LongDirName\\X.TXT", "", "", nullptr},
    {"CopyFromALongHostFile", "COPY README.TEXT NEW.TXT", 1, "File not found - README.TEXT", "", "",
     nullptr},
    {"TypeFromABlankHostName", "TYPE \"Gold Mine\\PUNCH.CFG\"", 1,
     "File not found - Gold Mine\\PUNCH.CFG", "", "", nullptr},
    {"RedirectToALongName", "CD>LONGFILENAME.TXT", 0, "", "LONGFILE.TXT", "C:\\\r\n", nullptr},
    {"RedirectToABlank", "CD>\"NEW FILE\"", 1, "File creation error - NEW FILE", "", "", nullptr},
    {"RedirectIntoABlankHostName", "CD>\"Gold Mine\\OUT.TXT\"", 1,
     "File creation error - Gold Mine\\OUT.TXT", "", "", nullptr},
    {"ChangeDirLongName", "CD TALLYPROGRAM", 0, "", "", "", "C:\\TALLYPRO"},
    {"ChangeDirLongNameInLowerCase", "CD \\tallyprogram.", 0, "", "", "", "C:\\TALLYPRO"},
    {"ChangeDirLongHostName", "CD LongDirName", 1, "Invalid directory", "", "", "C:\\"},
    {"ChangeDirBlankHostName", "CD \"Gold Mine\"", 1, "Invalid directory", "", "", "C:\\"},
    {"ChangeDirRefusedHostName", "CD A+B", 1, "Invalid directory", "", "", "C:\\"},
    {"ChangeDirUpAtTheRoot", "CD ..", 1, "Invalid directory", "", "", "C:\\"},
};

class InterpreterName : public Interpreter, public ::testing::WithParamInterface<DosNameCase> {
 protected:
  void SetUp() override {
    harness::WriteFile(C("REAL.TXT"), "inside\r\n");
    harness::WriteFile(C("PROGRAMS.DAT"), "data\r\n");
    for (const char* dir : {"TALLYPRO", "LongDirName", "Gold Mine", "A+B"}) {
      ASSERT_EQ(mkdir(C(dir).c_str(), 0755), 0) << dir;
    }
    harness::WriteFile(C("LongDirName/X.TXT"), "x\r\n");
    harness::WriteFile(C("Gold Mine/PUNCH.CFG"), "Gold Mine\r\n0");
    harness::WriteFile(C("README.TEXT"), "read me\r\n");
    before_ = Tree();
  }

  // Every entry below C:'s root, host spelling, directories ending in "/".
  std::vector<std::string> Tree() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(machine_.Host("C"))) {
      std::string name = std::filesystem::relative(entry.path(), machine_.Host("C")).string();
      names.push_back(entry.is_directory() ? name + "/" : name);
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  // The interpreter started by the probe, as the installer starts it: the current directory
  // it leaves, as GetCurrentDir gives it then.
  std::string EnteredBy(const std::string& tail) {
    harness::TempDir log;
    std::string steps = "runcomspec:" + tail + " cwd:0";
    std::replace(steps.begin() + 11, steps.end() - 6, ' ', '_');
    harness::Options options;
    options.cwd = machine_.Host("C");
    options.env = {{"DOSDRIVE_C", machine_.Host("C")},
                   {"DOSDRIVE_Z", harness::BinDir()},
                   {"DOSPROBE_OUT", log / "log"}};
    options.unset_env = {"COMSPEC"};
    harness::Screen screen({harness::Program("DOSPROBE.EXE"), steps}, options);
    EXPECT_EQ(screen.WaitExit(30s), 0) << screen.Dump();
    std::string text = harness::FileExists(log / "log") ? harness::ReadFile(log / "log") : "";
    const std::string mark = "cwd=";
    size_t at = text.find(mark);
    return at == std::string::npos
               ? text
               : text.substr(at + mark.size(), text.find('\n', at) - at - mark.size());
  }

  std::vector<std::string> before_;
};

TEST_P(InterpreterName, IsTakenAsDosTakesIt) {
  const DosNameCase& c = GetParam();
  std::string tail = std::string("/C ") + c.command;
  Result r = Run(tail);
  EXPECT_EQ(r.code, c.code) << tail << "\n" << r.screen;
  if (*c.message != '\0') {
    EXPECT_NE(r.screen.find(c.message), std::string::npos) << tail << "\n" << r.screen;
  }
  std::vector<std::string> expected = before_;
  if (*c.made != '\0') {
    bool dir = std::string_view(c.content) == "<dir>";
    expected.push_back(std::string(c.made) + (dir ? "/" : ""));
    std::sort(expected.begin(), expected.end());
    if (!dir) {
      EXPECT_EQ(harness::ReadFile(C(c.made)), c.content);
    }
  }
  EXPECT_EQ(Tree(), expected) << tail;
  if (c.entered != nullptr) {
    EXPECT_EQ(EnteredBy(tail), c.entered) << tail;
  }
}

INSTANTIATE_TEST_SUITE_P(Names, InterpreterName, ::testing::ValuesIn(kDosNameCases),
                         [](const ::testing::TestParamInfo<DosNameCase>& info) {
                           return std::string(info.param.label);
                         });

// A COPY cut short, however that comes, even by SIGKILL, leaves neither a target nor a
// temporary file: the copy has no name until it is complete. The copy is stopped (SIGSTOP) the
// moment the interpreter holds its unnamed file, so that the way out comes while it is surely
// under way.
struct CutCopyCase {
  const char* label;
  int signal;  // 0: Ctrl-C typed at the terminal
  int code;
};

const CutCopyCase kCutCopyCases[] = {
    {"Sigterm", SIGTERM, 128 + SIGTERM},
    {"Sighup", SIGHUP, 128 + SIGHUP},
    {"Sigint", SIGINT, 255},
    {"CtrlBreak", 0, 255},
    {"Sigkill", SIGKILL, 128 + SIGKILL},
};

class CutCopy : public Interpreter, public ::testing::WithParamInterface<CutCopyCase> {};

TEST_P(CutCopy, LeavesNoTemporary) {
  const CutCopyCase& c = GetParam();
  {
    // 256 MiB of holes: quick to make, and reading them still takes the copy a while.
    int fd = open(C("BIG.DAT").c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, off_t{256} << 20), 0);
    close(fd);
  }
  harness::Options options = machine_.Options("C");
  harness::Screen screen({harness::Program("COMMAND.COM"), "/C COPY BIG.DAT D:\\"}, options);
  bool caught = false;
  for (auto until = std::chrono::steady_clock::now() + 20s;
       !caught && std::chrono::steady_clock::now() < until && screen.Running();) {
    caught = harness::HoldsUnnamedFile(screen.Pid(), machine_.Host("D")) &&
             kill(screen.Pid(), SIGSTOP) == 0;
  }
  if (!caught) GTEST_SKIP() << "the copy ended before it could be caught (a cloning file system)";
  EXPECT_EQ(Entries(machine_.Host("D")), std::vector<std::string>{})
      << "a copy under way has a name";
  if (c.signal != 0) {
    kill(screen.Pid(), c.signal);
  } else {
    screen.Type("\x03");
  }
  kill(screen.Pid(), SIGCONT);
  EXPECT_EQ(screen.WaitExit(30s), c.code) << screen.Dump();
  EXPECT_EQ(Entries(machine_.Host("D")), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(WaysOut, CutCopy, ::testing::ValuesIn(kCutCopyCases),
                         [](const ::testing::TestParamInfo<CutCopyCase>& info) {
                           return std::string(info.param.label);
                         });

}  // namespace

namespace {

// Each interpreter's output starts where the one before left the cursor, as the installer
// relies on: the cursor is the session's, not each program's.
TEST(InterpreterScreen, OutputStartsAtTheSharedCursor) {
  harness::TempDir c;
  WriteScript(c / "TWICE.COM",
              "\"$CMD\" '/C CD'\n"
              "\"$CMD\" '/C COPY NOPE.TXT X'\n"
              "\"$CMD\" '/C CD'\n");
  harness::Options options;
  options.cwd = c.Path();
  options.env = {{"DOSDRIVE_C", c.Path()}, {"CMD", harness::Program("COMMAND.COM")}};
  harness::Screen screen({harness::Program("COMMAND.COM"), "/C TWICE"}, options);
  ASSERT_EQ(screen.WaitExit(30s), 0) << screen.Dump();
  int first = 0;
  for (int row = 1; row <= 21 && first == 0; ++row) {
    if (screen.Text(1, row, 4) == "C:\\ ") first = row;
  }
  ASSERT_NE(first, 0) << screen.Dump();
  EXPECT_EQ(screen.Text(1, first + 1, 25), "File not found - NOPE.TXT") << screen.Dump();
  EXPECT_EQ(screen.Text(1, first + 2, 24), "        0 file(s) copied") << screen.Dump();
  EXPECT_EQ(screen.Text(1, first + 3, 4), "C:\\ ") << screen.Dump();
  EXPECT_EQ(screen.CursorRow(), first + 4);
  EXPECT_EQ(screen.CursorColumn(), 1);
}

}  // namespace

namespace {

// A host program started by an interpreter that boots its own machine (from a shell) has the
// terminal in the user's own modes while it runs: it can ask a question and read the answer,
// typed with the terminal's echo and line editing.
TEST(InterpreterScreen, AHostProgramFromAShellCanBeAnsweredByTyping) {
  harness::TempDir c;
  WriteScript(c / "ASK.EXE",
              "printf 'Your name? '\n"
              "read name\n"
              "echo \"Hello, $name.\"\n"
              "read done\n");
  harness::Options options;
  options.cwd = c.Path();
  options.env = {{"DOSDRIVE_C", c.Path()}};
  harness::Screen screen({harness::Program("COMMAND.COM"), "/C ASK"}, options);
  ASSERT_TRUE(screen.WaitForText("Your name? "));
  EXPECT_EQ(screen.TerminalModes(), screen.InitialModes()) << "the user's modes while it runs";
  screen.Type("Bxb");
  screen.Key("Backspace");
  screen.Key("Backspace");
  screen.Type("ob\r");
  ASSERT_TRUE(screen.WaitForText("Hello, Bob."));
  int row = screen.CursorRow() - 1;
  EXPECT_EQ(screen.Text(1, row - 1, 14), "Your name? Bob") << screen.Dump();
  EXPECT_EQ(screen.Text(1, row, 11), "Hello, Bob.") << screen.Dump();
  screen.Type("\r");
  EXPECT_EQ(screen.WaitExit(30s), 0);
  EXPECT_EQ(screen.TerminalModes(), screen.InitialModes());
  // Its output stays on the terminal after the interpreter has ended.
  EXPECT_EQ(screen.Text(1, row - 1, 14), "Your name? Bob") << screen.Dump();
  EXPECT_EQ(screen.Text(1, row, 11), "Hello, Bob.") << screen.Dump();
}

// Scripted, the interpreter leaves the script's bytes to the host program that reads them.
TEST(InterpreterScreen, AHostProgramReadsTheScriptOfAScriptedInterpreter) {
  harness::TempDir c;
  WriteScript(c / "ASK.EXE", "printf 'Your name? '\nread name\necho \"Hello, $name.\"\n");
  harness::Options options;
  options.cwd = c.Path();
  options.env = {{"DOSDRIVE_C", c.Path()}};
  harness::RunResult r =
      harness::RunPiped({harness::Program("COMMAND.COM"), "/C ASK"}, "Bob\n", options);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, "Your name? Hello, Bob.\n") << r.err;
}

// A program of ours that such a host program starts reads its keys raw, as the machine does,
// and gives the host program the user's modes back at its end.
TEST(InterpreterScreen, OurProgramStartedByAHostProgramFromAShellReadsKeysAsEver) {
  harness::TempDir c;
  harness::TempDir log;
  WriteScript(c / "TWO.EXE",
              "\"$PROBE\" 'conwrite:Door: conreadline conwriteln'\n"
              "printf 'Again? '\n"
              "read answer\n"
              "echo \"got $answer\"\n"
              "read done\n");
  harness::Options options;
  options.cwd = c.Path();
  options.env = {{"DOSDRIVE_C", c.Path()},
                 {"PROBE", harness::Program("DOSPROBE.EXE")},
                 {"DOSPROBE_OUT", log / "log"}};
  harness::Screen screen({harness::Program("COMMAND.COM"), "/C TWO"}, options);
  ASSERT_TRUE(screen.WaitForText("Door:"));
  EXPECT_NE(screen.TerminalModes(), screen.InitialModes()) << "raw for our program";
  screen.Type("Gold Mx");
  screen.Key("Backspace");
  screen.Type("ine\r");
  ASSERT_TRUE(screen.WaitForText("Again? "));
  EXPECT_EQ(screen.TerminalModes(), screen.InitialModes()) << "the user's again";
  screen.Type("yes\r");
  ASSERT_TRUE(screen.WaitForText("got yes"));
  screen.Type("\r");
  EXPECT_EQ(screen.WaitExit(30s), 0);
  EXPECT_EQ(harness::ReadFile(log / "log"), "line=Gold Mine\n");
}

// ">" and ">>" take a host program's standard output; its standard error stays on the screen.
// Our own programs draw on the screen whatever the redirection says.
TEST(InterpreterScreen, RedirectionTakesAHostProgramsOutput) {
  harness::TempDir c;
  WriteScript(c / "HELLO.EXE",
              "echo \"hello from the host\"\n"
              "echo \"a problem\" >&2\n");
  harness::TempDir printer;
  harness::Options options;
  options.cwd = c.Path();
  options.env = {{"DOSDRIVE_C", c.Path()},
                 {"DOSDRIVE_T", harness::TestBinDir()},
                 {"DOSPRN", printer / "jobs"}};
  options.capture_stderr = false;  // standard error on the terminal, as from a shell
  struct Case {
    const char* tail;
    const char* file;     // host file in C: that receives the output ("" none)
    const char* content;  // what it holds afterwards
  };
  const Case cases[] = {
      {"/C HELLO > OUT.TXT", "OUT.TXT", "hello from the host\n"},
      {"/C HELLO >> OUT.TXT", "OUT.TXT", "hello from the host\nhello from the host\n"},
      {"/C HELLO > NUL", "", ""},
      {"/C HELLO > PRN", "", ""},
  };
  for (const Case& k : cases) {
    harness::Screen screen({harness::Program("COMMAND.COM"), k.tail}, options);
    EXPECT_EQ(screen.WaitExit(30s), 0) << k.tail;
    if (*k.file != '\0') {
      EXPECT_EQ(harness::ReadFile(c / k.file), k.content) << k.tail;
    }
    EXPECT_EQ(screen.Output().find("hello from the host"), std::string::npos) << k.tail;
    EXPECT_NE(screen.Output().find("a problem"), std::string::npos) << k.tail;
  }
  EXPECT_FALSE(harness::FileExists(c / "NUL"));
  EXPECT_EQ(harness::ReadFile(printer / "jobs"), "hello from the host\n");

  harness::Screen own(
      {harness::Program("COMMAND.COM"), "/C T:\\DOSPROBE.EXE conwrite:drawn > OWN.TXT"}, options);
  EXPECT_EQ(own.WaitExit(30s), 0);
  EXPECT_EQ(own.Text(1, 1, 5), "drawn") << own.Dump();
  EXPECT_EQ(harness::ReadFile(c / "OWN.TXT"), "");
}

// A DOSDRIVE_ setting that names no directory a program can enter stops the boot: one line on
// standard error, nothing drawn, nothing created, a nonzero exit code.
TEST(InterpreterSettings, ADriveSettingThatNamesNoUsableDirectoryStopsTheBoot) {
  harness::TempDir scratch;
  std::string start = scratch / "start";
  ASSERT_EQ(mkdir(start.c_str(), 0755), 0);
  ASSERT_EQ(chmod(scratch.Path().c_str(), 0755), 0);
  harness::WriteFile(scratch / "afile", "keep");
  std::string locked = scratch / "locked";
  ASSERT_EQ(mkdir(locked.c_str(), 0), 0);
  ASSERT_EQ(chmod(locked.c_str(), 0), 0);
  // Root enters any directory: the row with no search permission runs as nobody.
  std::vector<std::string> as_user;
  bool can_be_refused = true;
  if (geteuid() == 0) {
    can_be_refused = std::filesystem::exists("/usr/bin/setpriv");
    as_user = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
  }
  struct Case {
    std::string drive;
    std::string value;
    std::string message;
    bool unprivileged;
  };
  const Case cases[] = {
      {"DOSDRIVE_C", scratch / "typo",
       "COMMAND.COM: DOSDRIVE_C=" + (scratch / "typo") + ": no such directory\n", false},
      {"DOSDRIVE_C", scratch / "afile",
       "COMMAND.COM: DOSDRIVE_C=" + (scratch / "afile") + ": not a directory\n", false},
      {"DOSDRIVE_D", "typo", "COMMAND.COM: DOSDRIVE_D=typo: no such directory\n",
       false},  // from the start directory
      {"DOSDRIVE_C", locked,
       "COMMAND.COM: DOSDRIVE_C=" + locked + ": cannot be entered (no search permission)\n", true},
  };
  for (const Case& k : cases) {
    if (k.unprivileged && !can_be_refused) continue;
    harness::Options options;
    options.cwd = start;
    options.env = {{k.drive, k.value}};
    if (k.drive != "DOSDRIVE_C") options.env["DOSDRIVE_C"] = start;
    std::vector<std::string> argv = k.unprivileged ? as_user : std::vector<std::string>{};
    argv.push_back(harness::Program("COMMAND.COM"));
    argv.push_back("/C MD FOO");
    harness::Screen screen(argv, options);
    EXPECT_EQ(screen.WaitExit(30s), 3) << k.value;
    EXPECT_EQ(screen.Stderr(), k.message);
    EXPECT_EQ(screen.Output(), "") << k.value << ": nothing drawn";
    EXPECT_EQ(screen.TerminalModes(), screen.InitialModes()) << k.value;
  }
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(start)) {
    left.push_back(entry.path().filename().string());
  }
  EXPECT_EQ(left, std::vector<std::string>{}) << "nothing created in the start directory";
  EXPECT_EQ(harness::ReadFile(scratch / "afile"), "keep");
  chmod(locked.c_str(), 0755);
  if (!can_be_refused) {
    GTEST_SKIP() << "the directory without search permission was not tried: running as root, "
                    "without setpriv to run as nobody";
  }
}

}  // namespace
