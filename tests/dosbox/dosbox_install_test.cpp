// What a real DOS finds on the drives that a scripted installation leaves. Debian's dosbox, with
// no window and no sound, mounts the installer tests' drives C: and D: and runs a batch file
// of its own shell's commands, whose output it redirects into files on drive C:; the test reads
// them back. From inside DOS: the directory of the closing text's last line holds TALLY.EXE;
// TYPE of its TALLY.CFG gives the bytes INSTALL left; CD to each door line of TALLY.CFG, as
// written there, enters a directory holding PUNCH.CFG, PUNCH.EXE and PUNCHCFG.EXE, and TYPE of
// that PUNCH.CFG gives what INSTALL wrote.
//
// dosbox is started in a session of its own, with no terminal, its input empty and its output
// captured; it ends by itself at the batch file's end (the shell's EXIT), and a generous time
// limit ends it should it not.
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/install_stages/stages.hpp"

namespace install_test {
namespace {

constexpr char kDosbox[] = "/usr/bin/dosbox";

// No window (SDL's dummy video driver), no sound device, no joystick, serial port or network,
// and no keyboard layout to load: nothing of the machine that runs the test is touched.
constexpr char kConfig[] =
    "[sdl]\nfullscreen=false\noutput=surface\n"
    "[dosbox]\nmemsize=16\n"
    "[cpu]\ncore=normal\ncycles=max\n"
    "[mixer]\nnosound=true\n"
    "[midi]\nmpu401=none\nmididevice=none\n"
    "[sblaster]\nsbtype=none\n"
    "[gus]\ngus=false\n"
    "[speaker]\npcspeaker=false\ntandy=off\ndisney=false\n"
    "[joystick]\njoysticktype=none\n"
    "[serial]\nserial1=disabled\nserial2=disabled\nserial3=disabled\nserial4=disabled\n"
    "[dos]\nkeyboardlayout=none\n"
    "[ipx]\nipx=false\n"
    "[autoexec]\n";

// A DOS text: the lines, each ended with CR LF.
std::string DosText(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// The lines of a CR LF text; a last line without its line end counts too.
std::vector<std::string> TextLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find("\r\n", start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

std::string Trimmed(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  size_t first = text.find_first_not_of(' ');
  return first == std::string::npos ? "" : text.substr(first);
}

// The line that the closing text gives for the BBS's batch file ("C:\TALLY\TALLY"): the first
// line with text after "recycles:" in the installer's transcript.
std::string ClosingProgram(const std::string& transcript) {
  std::vector<std::string> lines = harness::Lines(transcript);
  for (size_t i = 0; i < lines.size(); ++i) {
    if (Trimmed(lines[i]) != "recycles:") continue;
    for (size_t j = i + 1; j < lines.size(); ++j) {
      if (!Trimmed(lines[j]).empty()) return Trimmed(lines[j]);
    }
  }
  return "";
}

// Runs the batch file (DOS text) in dosbox over the machine's drives C: and D:. Its output
// files are on drive C:. False, with the failure told, when dosbox did not end well.
bool RunInDos(const InstallMachine& m, const std::string& batch) {
  harness::TempDir home;  // dosbox keeps its own settings below HOME: not the user's
  harness::WriteFile(home / "dosbox.conf", kConfig);
  harness::WriteFile(m.Host("C/CHECK.BAT"), batch);
  harness::Options options;
  options.cwd = home.Path();
  options.env = {{"HOME", home.Path()}, {"SDL_VIDEODRIVER", "dummy"}, {"SDL_AUDIODRIVER", "dummy"}};
  options.unset_env = {"DISPLAY", "WAYLAND_DISPLAY"};
  options.timeout = std::chrono::seconds(120);
  harness::RunResult r = harness::RunPiped(
      {kDosbox, "-conf", home / "dosbox.conf", "-c", "mount c \"" + m.Host("C") + "\"", "-c",
       "mount d \"" + m.Host("D") + "\"", "-c", "C:", "-c", "CALL C:\\CHECK.BAT", "-c", "EXIT"},
      "", options);
  EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
  return r.exit_code == 0;
}

struct DosCase {
  const char* label;
  const char* directory;  // the directory answer
  std::vector<TypedDoor> doors;
  const char* closing;                 // the closing text's program line
  std::vector<std::string> door_dirs;  // the directory DOS enters for each door, as CD tells it
};

class RealDos : public ::testing::TestWithParam<DosCase> {};

TEST_P(RealDos, FindsWhatTheInstallationLeft) {
  if (access(kDosbox, X_OK) != 0) {
    GTEST_SKIP() << kDosbox << " is not installed (tools/packages-test.txt names its package)";
  }
  const DosCase& c = GetParam();
  InstallMachine m;
  std::filesystem::create_directories(m.Host("D/GAMES/SPACE"));
  std::filesystem::create_directories(m.Host("C/BBS/DOORS/GOLDMINE"));
  harness::Options options = m.Options();
  options.timeout = std::chrono::seconds(60);
  harness::RunResult install =
      harness::RunPiped(m.Installer(), ScriptedAnswers("", c.directory, c.doors), options);
  ASSERT_EQ(install.exit_code, 0) << install.out << install.err;
  const std::string program = ClosingProgram(install.out);
  EXPECT_EQ(program, c.closing) << install.out;
  const std::string dir = program.substr(0, program.rfind('\\'));

  // TALLY.CFG as INSTALL left it, read on the host through the directory DOS was sent to.
  std::string config;
  {
    std::string host_dir = m.Host("C" + dir.substr(2));
    for (char& ch : host_dir) {
      if (ch == '\\') ch = '/';
    }
    ASSERT_TRUE(harness::FileExists(host_dir + "/TALLY.CFG")) << host_dir;
    config = harness::ReadFile(host_dir + "/TALLY.CFG");
  }
  std::vector<std::string> lines = TextLines(config);
  ASSERT_GE(lines.size(), 4u) << config;
  ASSERT_EQ(lines[3], std::to_string(c.doors.size())) << config;
  ASSERT_EQ(lines.size(), 4 + 2 * c.doors.size()) << config;

  // The batch file: everything it finds goes to C:\RESULT.TXT, what TYPE gives to files of
  // their own.
  std::vector<std::string> batch = {
      "@ECHO OFF",
      dir.substr(0, 2),
      "CD " + dir + ">>C:\\RESULT.TXT",
      "CD>>C:\\RESULT.TXT",
      "IF EXIST TALLY.EXE ECHO TALLY.EXE>>C:\\RESULT.TXT",
      "IF EXIST " + program + ".EXE ECHO " + program + ".EXE>>C:\\RESULT.TXT",
      "TYPE TALLY.CFG>C:\\TALLYCFG.OUT",
  };
  std::vector<std::string> expected = {dir, "TALLY.EXE", program + ".EXE"};
  for (size_t door = 0; door < c.doors.size(); ++door) {
    const std::string& path = lines[5 + 2 * door];
    EXPECT_EQ(path, c.doors[door].path);
    const std::string out = "C:\\DOOR" + std::to_string(door + 1) + ".OUT";
    batch.push_back(path.substr(0, 2));
    batch.push_back("CD " + path + ">>C:\\RESULT.TXT");
    batch.push_back("CD>>C:\\RESULT.TXT");
    expected.push_back(c.door_dirs[door]);
    for (const char* name : {"PUNCH.CFG", "PUNCH.EXE", "PUNCHCFG.EXE"}) {
      batch.push_back(std::string("IF EXIST ") + name + " ECHO " + name + ">>C:\\RESULT.TXT");
      expected.push_back(name);
    }
    batch.push_back("TYPE PUNCH.CFG>" + out);
  }
  batch.push_back("C:");
  ASSERT_TRUE(RunInDos(m, DosText(batch)));

  ASSERT_TRUE(harness::FileExists(m.Host("C/RESULT.TXT"))) << "the batch file did not run";
  EXPECT_EQ(harness::ReadFile(m.Host("C/RESULT.TXT")), DosText(expected));
  EXPECT_EQ(harness::ReadFile(m.Host("C/TALLYCFG.OUT")), config);
  for (size_t door = 0; door < c.doors.size(); ++door) {
    SCOPED_TRACE(c.doors[door].name);
    std::string typed = harness::ReadFile(m.Host("C/DOOR" + std::to_string(door + 1) + ".OUT"));
    EXPECT_EQ(typed, c.doors[door].name + "\r\n0");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Installations, RealDos,
    ::testing::Values(DosCase{"TheDefaults",
                              "",
                              {{"Gold Mine", "C:\\BBS\\DOORS\\GOLD"},
                               {"Space Trader", "D:\\GAMES\\SPACE"}},
                              "C:\\TALLY\\TALLY",
                              {"C:\\BBS\\DOORS\\GOLD", "D:\\GAMES\\SPACE"}},
                      // Names typed longer than 8.3 are cut as DOS cuts them, here and there alike.
                      DosCase{"NamesLongerThan83",
                              "TALLYPROGRAM",
                              {{"Gold Mine", "C:\\BBS\\DOORS\\GOLDMINEDOOR"},
                               {"Space Trader", "d:\\games\\space"}},
                              "C:\\TALLYPRO\\TALLY",
                              {"C:\\BBS\\DOORS\\GOLDMINE", "D:\\GAMES\\SPACE"}}),
    LabelOf<DosCase>);

}  // namespace
}  // namespace install_test
