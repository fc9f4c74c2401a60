// The package check: run on a temporary machine whose package directory lacks files, holds
// directories in their place, or keeps a file only in the drive's root.
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/harness/harness.hpp"
#include "tests/install/install_machine.hpp"

namespace install_test {
namespace {

namespace fs = std::filesystem;
using harness::Screen;

// Enter on the note screen, then the error screen naming `file`, exit code 1, nothing run.
void ExpectMissing(InstallMachine& m, const std::vector<std::string>& argv, std::string_view file) {
  m.RecordCommands();
  Screen s(argv, m.Options());
  ASSERT_TRUE(s.WaitForText("Enter = Continue"));
  s.Key("Enter");
  ASSERT_TRUE(s.WaitForTextAt(39, 10, "Error!"));
  const std::string message =
      "Program file " + std::string(file) + " is missing. Program has been halted.";
  ASSERT_TRUE(s.WaitForTextAt(10, 12, message));
  EXPECT_EQ(s.WaitExit(), 1);

  // The note is gone: only the two lines of the error screen are left.
  ExpectHaltScreen(s, message);
  EXPECT_EQ(m.Commands(), std::vector<std::string>{});
  EXPECT_EQ(m.List("C"), (std::vector<std::string>{"BBS/", "TALLYPKG/"}));
  EXPECT_EQ(s.TerminalModes(), s.InitialModes());
}

// Each of the first seven files missing in turn: the error screen names it.
class InstallMissingFile : public testing::TestWithParam<std::string> {};

TEST_P(InstallMissingFile, IsNamedOnTheErrorScreen) {
  InstallMachine m;
  fs::remove(m.Host("C/TALLYPKG/" + GetParam()));
  ExpectMissing(m, m.Installer(), GetParam());
}

INSTANTIATE_TEST_SUITE_P(EachInTurn, InstallMissingFile,
                         testing::Values("TALLY.EXE", "TALLYCFG.EXE", "PUNCH.EXE", "PUNCHCFG.EXE",
                                         "TALLY.DOC", "FILE_ID.DIZ", "REGISTER.FRM"),
                         [](const testing::TestParamInfo<std::string>& info) {
                           std::string name = info.param;
                           for (char& c : name) {
                             if (c == '.') c = '_';
                           }
                           return name;
                         });

// The installer started under another name, with no INSTALL.EXE in the directory or the root:
// the check finds the other seven and fails on the last one.
TEST(InstallPackageCheck, RunUnderAnotherNameItMissesInstallExe) {
  InstallMachine m;
  fs::rename(m.Host("C/TALLYPKG/INSTALL.EXE"), m.Host("C/TALLYPKG/SETUP.EXE"));
  ExpectMissing(m, {m.Host("C/TALLYPKG/SETUP.EXE")}, "INSTALL.EXE");
}

TEST(InstallPackageCheck, TheFirstMissingFileInTheListIsNamed) {
  InstallMachine m;
  fs::remove(m.Host("C/TALLYPKG/TALLY.DOC"));
  fs::remove(m.Host("C/TALLYPKG/PUNCH.EXE"));
  ExpectMissing(m, m.Installer(), "PUNCH.EXE");
}

// Only a file counts as a package file: a directory, a named pipe, a socket or a device of
// its name is none, in the package's directory or in the root.
struct NotAFile {
  const char* label;
  // Makes the entry at the host path; "" or why it cannot be made here.
  std::string (*make)(const std::string& path);
};

void PrintTo(const NotAFile& entry, std::ostream* os) {
  *os << entry.label;
}

std::string MakeDirectory(const std::string& path) {
  return fs::create_directory(path) ? "" : "mkdir failed";
}

std::string MakeFifo(const std::string& path) {
  return mkfifo(path.c_str(), 0644) == 0 ? "" : std::strerror(errno);
}

std::string MakeSocket(const std::string& path) {
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (fd < 0 || path.size() >= sizeof address.sun_path) return "no socket";
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  int bound = bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  std::string why = bound == 0 ? "" : std::strerror(errno);
  close(fd);
  return why;
}

std::string MakeNullDevice(const std::string& path) {
  return mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0 ? "" : std::strerror(errno);
}

const NotAFile kNotFiles[] = {
    {"Directory", MakeDirectory},
    {"NamedPipe", MakeFifo},
    {"Socket", MakeSocket},
    {"Device", MakeNullDevice},
};

class InstallPackageEntry : public testing::TestWithParam<NotAFile> {};

TEST_P(InstallPackageEntry, ThatIsNoFileDoesNotCount) {
  InstallMachine m;
  fs::remove(m.Host("C/TALLYPKG/TALLY.DOC"));
  for (const char* path : {"C/TALLYPKG/TALLY.DOC", "C/TALLY.DOC"}) {
    std::string why = GetParam().make(m.Host(path));
    if (!why.empty()) GTEST_SKIP() << "cannot make " << path << " here: " << why;
  }
  m.RecordCommands();
  Screen s(m.Installer(), m.Options());
  ASSERT_TRUE(s.WaitForText("Enter = Continue"));
  s.Key("Enter");
  ASSERT_TRUE(s.WaitForTextAt(10, 12, "Program file TALLY.DOC is missing."));
  EXPECT_EQ(s.WaitExit(), 1);
  EXPECT_EQ(m.Commands(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Kinds, InstallPackageEntry, testing::ValuesIn(kNotFiles),
                         [](const testing::TestParamInfo<NotAFile>& info) {
                           return std::string(info.param.label);
                         });

// A package file only in the root of the current drive passes the check, but the copy, which
// names the file without a path, finds nothing: its report on row 12 is then overwritten by
// the next copy's, which is shorter, so that the end of the first shows behind the second.
TEST(InstallPackageCheck, AFileOnlyInTheRootPassesButIsNotCopied) {
  InstallMachine m;
  fs::rename(m.Host("C/TALLYPKG/TALLY.EXE"), m.Host("C/TALLY.EXE"));
  m.RecordCommands();
  m.HoldCommands(2);  // the MD and the first copy run; the second copy waits
  Screen s(m.Installer(), m.Options());
  AcceptDefaults(s);
  ASSERT_TRUE(WaitCommands(s, m, 3));
  ASSERT_TRUE(s.WaitForTextAt(26, 12, "File not found - TALLY.EXE"));
  EXPECT_EQ(s.Row(12), std::string(25, ' ') + "File not found - TALLY.EXE" + std::string(29, ' '));
  m.ReleaseCommands();
  ASSERT_TRUE(WaitDone(s));
  EXPECT_EQ(s.Row(12), std::string(25, ' ') + "        1 file(s) copiedXE" + std::string(29, ' '));
  EXPECT_EQ(m.List("C/TALLY"),
            (std::vector<std::string>{"FILE_ID.DIZ", "INSTALL.EXE", "PUNCH.EXE", "PUNCHCFG.EXE",
                                      "REGISTER.FRM", "TALLY.DOC", "TALLYCFG.EXE"}));
  EXPECT_EQ(m.Commands()[1], "/C COPY TALLY.EXE C:\\TALLY");
}

}  // namespace
}  // namespace install_test
