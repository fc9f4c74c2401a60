// Drives and directories: the drive table booted from DOSDRIVE_x, ChangeDir and
// GetCurrentDir across drives, the host working directory following them, FindFile and
// GetEnvVar.
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <string>

#include "tests/dos/dos_fixture.hpp"

namespace {

std::string HostCwd() {
  char buffer[PATH_MAX];
  return getcwd(buffer, sizeof buffer) != nullptr ? buffer : "";
}

std::string Canonical(const std::string& path) {
  return std::filesystem::canonical(path).string();
}

class DrivesTest : public DosTest {
 protected:
  // C: and D: on two scratch directories, started at C:'s root.
  void BootTwoDrives() { Boot({{"DOSDRIVE_C", c.Path()}, {"DOSDRIVE_D", d.Path()}}, c.Path()); }
  harness::TempDir c;
  harness::TempDir d;
};

TEST_F(DrivesTest, NoSettingMakesTheStartDirectoryDriveC) {
  MakeDir("BBS");
  Boot({}, dir / "BBS");
  EXPECT_EQ(dos::GetCurrentDir(0), "C:\\");
  EXPECT_EQ(dos::drives::Root(2), Canonical(dir / "BBS"));
  EXPECT_EQ(HostCwd(), Canonical(dir / "BBS"));
}

TEST_F(DrivesTest, TheStartDirectoryBecomesCurrentOnItsDrive) {
  ASSERT_EQ(mkdir((c / "bbs").c_str(), 0755), 0);
  ASSERT_EQ(mkdir((c / "bbs/Doors").c_str(), 0755), 0);
  Boot({{"DOSDRIVE_C", c.Path()}, {"DOSDRIVE_D", d.Path()}}, c / "bbs/Doors");
  EXPECT_EQ(dos::GetCurrentDir(0), "C:\\BBS\\DOORS");
  EXPECT_EQ(dos::GetCurrentDir(4), "D:\\");
  EXPECT_EQ(HostCwd(), Canonical(c / "bbs/Doors"));

  // A nested drive is the deeper one.
  Boot({{"DOSDRIVE_C", c.Path()}, {"DOSDRIVE_E", c / "bbs"}}, c / "bbs/Doors");
  EXPECT_EQ(dos::GetCurrentDir(0), "E:\\DOORS");
}

// A drive's root is the start directory's drive only when it is the whole directory or one
// of its parents, never when its name merely begins the same: /bbs/a holds nothing of /bbs/ab.
TEST_F(DrivesTest, ARootWhoseNameBeginsTheStartDirectoryIsNotItsDrive) {
  for (const char* sub : {"bbs/a", "bbs/ab", "bbs/a/x", "bbs/abc"}) {
    ASSERT_TRUE(std::filesystem::create_directories(c / sub)) << sub;
  }
  struct {
    const char* start;
    const char* d_root;  // DOSDRIVE_D, below C:'s root
    const char* current;
  } cases[] = {
      {"bbs/ab", "bbs/a", "C:\\BBS\\AB"},   {"bbs/abc", "bbs/a", "C:\\BBS\\ABC"},
      {"bbs/ab", "bbs/abc", "C:\\BBS\\AB"}, {"bbs/a", "bbs/a", "D:\\"},
      {"bbs/a/x", "bbs/a", "D:\\X"},
  };
  for (const auto& k : cases) {
    Boot({{"DOSDRIVE_C", c.Path()}, {"DOSDRIVE_D", c / k.d_root}}, c / k.start);
    EXPECT_EQ(dos::GetCurrentDir(0), k.current) << "D: on " << k.d_root << ", start " << k.start;
    EXPECT_EQ(HostCwd(), Canonical(c / k.start)) << "D: on " << k.d_root << ", start " << k.start;
  }
  // With no drive above it, the start directory beside D:'s root gets a letter of its own.
  Boot({{"DOSDRIVE_C", d.Path()}, {"DOSDRIVE_D", c / "bbs/a"}}, c / "bbs/ab");
  EXPECT_EQ(dos::GetCurrentDir(0), "E:\\");
  EXPECT_EQ(dos::drives::Root(4), Canonical(c / "bbs/ab"));
}

TEST_F(DrivesTest, SettingsThatNameNoDirectoryGiveNoDrive) {
  MakeDir("DATA");
  MakeDir("START");
  Boot({{"DOSDRIVE_C", dir / "START"}, {"DOSDRIVE_D", "../DATA"}, {"DOSDRIVE_E", dir / "NONE"}},
       dir / "START");
  EXPECT_EQ(dos::drives::Root(3), Canonical(dir / "DATA"));  // relative to the start directory
  EXPECT_FALSE(dos::drives::Exists(4));
  dos::ChangeDir("E:");
  EXPECT_EQ(dos::LastIoError(), 15);
  EXPECT_EQ(dos::GetCurrentDir(0), "C:\\");
  EXPECT_EQ(dos::GetCurrentDir(5), "E:\\");  // no such drive: never fails
}

TEST_F(DrivesTest, AStartDirectoryOnNoDriveGetsALetterOfItsOwn) {
  Boot({{"DOSDRIVE_C", c.Path()}, {"DOSDRIVE_D", d.Path()}}, dir.Path());
  EXPECT_EQ(dos::GetCurrentDir(0), "E:\\");
  EXPECT_EQ(dos::drives::Root(4), Canonical(dir.Path()));
  EXPECT_EQ(HostCwd(), Canonical(dir.Path()));

  // So does one on a drive that no DOS path leads to: a name on the way that is no DOS name,
  // one that DOS refuses or one that it would cut.
  for (const char* start : {"bbs:old", "My BBS", "LongDirName", "GOLD/Gold Mine", "A.B.C"}) {
    ASSERT_TRUE(std::filesystem::create_directories(c / start)) << start;
    Boot({{"DOSDRIVE_C", c.Path()}}, c / start);
    EXPECT_EQ(dos::GetCurrentDir(0), "D:\\") << start;
    EXPECT_EQ(HostCwd(), Canonical(c / start)) << start;
  }

  // Two names that differ only in case are each the very directory the program started in.
  ASSERT_EQ(mkdir((c / "bbs").c_str(), 0755), 0);
  ASSERT_EQ(mkdir((c / "BBS").c_str(), 0755), 0);
  for (const char* start : {"bbs", "BBS"}) {
    Boot({{"DOSDRIVE_C", c.Path()}}, c / start);
    EXPECT_EQ(dos::GetCurrentDir(0), "C:\\BBS") << start;
    EXPECT_EQ(HostCwd(), Canonical(c / start)) << start;
  }
}

TEST_F(DrivesTest, ChangeDirAcrossTwoDrives) {
  ASSERT_EQ(mkdir((c / "bbs").c_str(), 0755), 0);  // lower case on the host
  ASSERT_EQ(mkdir((c / "bbs/doors").c_str(), 0755), 0);
  ASSERT_EQ(mkdir((d / "GAMES").c_str(), 0755), 0);
  BootTwoDrives();

  struct {
    const char* path;
    int error;
    const char* current;  // GetCurrentDir(0) afterwards
    const char* on_c;     // GetCurrentDir(3) afterwards
    const char* on_d;     // GetCurrentDir(4) afterwards
  } steps[] = {
      {"BBS\\DOORS", 0, "C:\\BBS\\DOORS", "C:\\BBS\\DOORS", "D:\\"},
      {"..", 0, "C:\\BBS", "C:\\BBS", "D:\\"},
      {"D:games", 0, "D:\\GAMES", "C:\\BBS", "D:\\GAMES"},
      {"C:", 0, "C:\\BBS", "C:\\BBS", "D:\\GAMES"},
      {"d:", 0, "D:\\GAMES", "C:\\BBS", "D:\\GAMES"},
      {"C:\\NOWHERE", 3, "C:\\BBS", "C:\\BBS", "D:\\GAMES"},  // drive stays selected
      {"D:..\\..", 3, "D:\\GAMES", "C:\\BBS", "D:\\GAMES"},   // .. at the root
      {"\\..", 3, "D:\\GAMES", "C:\\BBS", "D:\\GAMES"},
      {"Q:\\", 15, "D:\\GAMES", "C:\\BBS", "D:\\GAMES"},
      {"", 0, "D:\\GAMES", "C:\\BBS", "D:\\GAMES"},
      {"C:/bbs/doors/", 0, "C:\\BBS\\DOORS", "C:\\BBS\\DOORS", "D:\\GAMES"},
      {"GA*ES", 3, "C:\\BBS\\DOORS", "C:\\BBS\\DOORS", "D:\\GAMES"},
      {"\\", 0, "C:\\", "C:\\", "D:\\GAMES"},
      {"bBS\\Doors", 0, "C:\\BBS\\DOORS", "C:\\BBS\\DOORS", "D:\\GAMES"},  // mixed case typed
      {"D:\\gAmEs", 0, "D:\\GAMES", "C:\\BBS\\DOORS", "D:\\GAMES"},
  };
  for (const auto& s : steps) {
    dos::ChangeDir(s.path);
    EXPECT_EQ(dos::LastIoError(), s.error) << "ChangeDir(\"" << s.path << "\")";
    EXPECT_EQ(dos::GetCurrentDir(0), s.current) << "after ChangeDir(\"" << s.path << "\")";
    EXPECT_EQ(dos::GetCurrentDir(3), s.on_c) << "after ChangeDir(\"" << s.path << "\")";
    EXPECT_EQ(dos::GetCurrentDir(4), s.on_d) << "after ChangeDir(\"" << s.path << "\")";
  }
}

TEST_F(DrivesTest, TheHostDirectoryFollowsTheCurrentDirectory) {
  ASSERT_EQ(mkdir((c / "bbs").c_str(), 0755), 0);
  ASSERT_EQ(mkdir((d / "GAMES").c_str(), 0755), 0);
  BootTwoDrives();
  dos::ChangeDir("BBS");
  EXPECT_EQ(HostCwd(), Canonical(c / "bbs"));
  dos::ChangeDir("D:\\GAMES");
  EXPECT_EQ(HostCwd(), Canonical(d / "GAMES"));
  dos::ChangeDir("C:");
  EXPECT_EQ(HostCwd(), Canonical(c / "bbs"));
  dos::ChangeDir("D:\\MISSING");
  EXPECT_EQ(dos::LastIoError(), 3);
  EXPECT_EQ(HostCwd(), Canonical(d / "GAMES"));

  // Files are found relative to the DOS current directory.
  harness::WriteFile(d / "GAMES/score.txt", "9\r\n");
  dos::TextFile f("SCORE.TXT");
  dos::OpenText(f);
  EXPECT_EQ(dos::ReadInteger(f), 9);
  dos::CloseText(f);
  EXPECT_EQ(dos::LastIoError(), 0);

  // A drive whose host directory has gone is not ready, like a drive without its disk.
  dos::ChangeDir("C:");
  std::filesystem::remove_all(d.Path());
  for (const char* path : {"D:", "D:\\GAMES"}) {
    dos::ChangeDir(path);
    EXPECT_EQ(dos::LastIoError(), 152) << path;
    EXPECT_EQ(dos::GetCurrentDir(0), "D:\\") << path;
  }
}

TEST_F(DrivesTest, ChangeDirRefusesAFile) {
  BootTwoDrives();
  harness::WriteFile(c / "FILE.TXT", "");
  dos::ChangeDir("FILE.TXT");
  EXPECT_EQ(dos::LastIoError(), 3);
  EXPECT_EQ(dos::GetCurrentDir(0), "C:\\");
}

TEST_F(DrivesTest, FindFileSeesFilesOnlyThenTheList) {
  ASSERT_EQ(mkdir((c / "BBS").c_str(), 0755), 0);
  ASSERT_EQ(mkdir((c / "BBS/TALLY.EXE").c_str(), 0755), 0);  // a directory: never counts
  ASSERT_EQ(mkdir((c / "TOOLS").c_str(), 0755), 0);
  harness::WriteFile(c / "tally.exe", "");
  harness::WriteFile(c / "TOOLS/punch.exe", "");
  harness::WriteFile(d / "INSTALL.EXE", "");
  harness::WriteFile(c / "BBS/REG.EXE", "");
  harness::WriteFile(c / "REG.EXE", "");
  BootTwoDrives();
  dos::ChangeDir("BBS");

  struct {
    const char* name;
    const char* list;
    const char* found;
  } cases[] = {
      {"TALLY.EXE", "", ""},
      {"TALLY.EXE", "C:\\", "C:\\TALLY.EXE"},
      {"TALLY.EXE", "C:\\TOOLS;C:\\", "C:\\TALLY.EXE"},
      {"PUNCH.EXE", ";;C:\\;C:\\TOOLS", "C:\\TOOLS\\PUNCH.EXE"},
      {"INSTALL.EXE", "C:\\TOOLS;D:", "D:INSTALL.EXE"},
      {"REG.EXE", "C:\\", "REG.EXE"},  // the current directory comes first
      {"..\\TOOLS\\PUNCH.EXE", "", "..\\TOOLS\\PUNCH.EXE"},
      {"NONE.EXE", "C:\\;D:\\;Q:\\", ""},
      {"", "C:\\", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(dos::FindFile(c.name, c.list), c.found) << c.name << " in \"" << c.list << "\"";
  }
  dos::ChangeDir("\\");
  EXPECT_EQ(dos::FindFile("TALLY.EXE", ""), "TALLY.EXE");
  EXPECT_EQ(dos::LastIoError(), 0);
}

TEST(Environment, GetEnvVarMatchesTheWholeUpperCaseName) {
  setenv("DTPROBE", "first", 1);
  setenv("DTPROBEX", "longer", 1);
  setenv("DTPROBE_EMPTY", "", 1);
  EXPECT_EQ(dos::GetEnvVar("dtprobe"), "first");
  EXPECT_EQ(dos::GetEnvVar("DTPROBEX"), "longer");
  EXPECT_EQ(dos::GetEnvVar("DTPROBE_EMPTY"), "");
  EXPECT_EQ(dos::GetEnvVar("DTPROB"), "");
  EXPECT_EQ(dos::GetEnvVar(""), "");
  std::string long_name(31, 'Q');
  setenv(long_name.c_str(), "cut", 1);
  EXPECT_EQ(dos::GetEnvVar(long_name + "EXTRA"), "cut");
}

// Today's date in local time: the host clock in three time zones far enough apart that two
// of them always fall on different days, each against the test's own reckoning from UTC.
TEST(SystemDate, IsTodayInLocalTime) {
  const char* saved = getenv("TZ");
  std::string saved_tz = saved != nullptr ? saved : "";
  const struct {
    const char* tz;  // POSIX form: the sign is west of UTC
    long east;       // seconds east of UTC
  } zones[] = {{"UTC0", 0}, {"EAST-14", 14 * 3600}, {"WEST+12", -12 * 3600}};
  for (const auto& z : zones) {
    setenv("TZ", z.tz, 1);
    tzset();
    dos::Date d{};
    std::tm want{};
    for (int tries = 0; tries < 3; ++tries) {  // again if midnight passed in between
      std::time_t before = std::time(nullptr) + z.east;
      d = dos::GetSystemDate();
      std::time_t after = std::time(nullptr) + z.east;
      std::tm last{};
      gmtime_r(&before, &want);
      gmtime_r(&after, &last);
      if (want.tm_mday == last.tm_mday) break;
    }
    EXPECT_EQ(d.year, want.tm_year + 1900) << z.tz;
    EXPECT_EQ(d.month, want.tm_mon + 1) << z.tz;
    EXPECT_EQ(d.day, want.tm_mday) << z.tz;
    EXPECT_EQ(d.weekday, want.tm_wday) << z.tz;
  }
  if (saved != nullptr) {
    setenv("TZ", saved_tz.c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
}

}  // namespace

namespace {

// A host directory whose UTF-8 name holds letters beyond ASCII is found by the CP437 name that
// the keyboard gives and GetCurrentDir reports ("\x9A" is Ü), and a name DOS makes gets the
// UTF-8 spelling of its letters.
TEST_F(DosTest, HostNamesInUtf8AreFoundByTheirCodePage437Spelling) {
  MakeDir(
      "\xC3\x9C"
      "BER");  // ÜBER
  BootC();
  dos::ChangeDir(
      "C:\\\x9A"
      "BER");
  EXPECT_EQ(dos::LastIoError(), 0);
  EXPECT_EQ(dos::GetCurrentDir(),
            "C:\\\x9A"
            "BER");
  dos::ChangeDir("\\");
  dos::ChangeDir(dos::GetCurrentDir().View());  // the root, then what GetCurrentDir gave
  dos::ChangeDir(
      "\\\x9A"
      "ber");  // another case of the ASCII letters
  EXPECT_EQ(dos::LastIoError(), 0);
  EXPECT_EQ(dos::GetCurrentDir(),
            "C:\\\x9A"
            "BER");

  dos::TextFile f(
      "\x81"
      "BRIG.TXT");  // üBRIG.TXT
  dos::CreateText(f);
  dos::WriteText(f, "x");
  dos::CloseText(f);
  EXPECT_EQ(dos::LastIoError(), 0);
  EXPECT_TRUE(harness::FileExists(dir / "\xC3\x9C"
                                        "BER/\xC3\xBC"
                                        "BRIG.TXT"));
  EXPECT_EQ(dos::FindFile("\x81"
                          "BRIG.TXT",
                          ""),
            "\x81"
            "BRIG.TXT");
}

}  // namespace
