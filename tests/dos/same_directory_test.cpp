// IsCurrentDir: whether a DOS path, in any spelling, is the current directory of the current
// drive. Drives C: and D: on two scratch directories, and E: on the same host directory as
// C:\TALLY; C:\TALLY is current.
#include <filesystem>
#include <ostream>
#include <string>

#include "tests/dos/dos_fixture.hpp"

namespace {

struct SameCase {
  std::string label;
  std::string path;
  bool current;
};

void PrintTo(const SameCase& c, std::ostream* os) {
  *os << c.label;
}

class SameDirectory : public DosTest, public testing::WithParamInterface<SameCase> {};

TEST_P(SameDirectory, ByDeviceAndInode) {
  for (const char* name : {"C/TALLY/SUB", "C/BBS/DOORS", "D/TALLY"}) {
    std::filesystem::create_directories(dir / name);
  }
  Boot({{"DOSDRIVE_C", dir / "C"}, {"DOSDRIVE_D", dir / "D"}, {"DOSDRIVE_E", dir / "C/TALLY"}},
       dir / "C");
  dos::ChangeDir("C:\\TALLY");
  ASSERT_EQ(dos::GetCurrentDir(0), "C:\\TALLY");
  EXPECT_EQ(dos::IsCurrentDir(GetParam().path), GetParam().current) << GetParam().path;
  // The question changes nothing and leaves no error.
  EXPECT_EQ(dos::GetCurrentDir(0), "C:\\TALLY");
  EXPECT_EQ(dos::LastIoError(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, SameDirectory,
    testing::Values(SameCase{"Absolute", "C:\\TALLY", true},
                    SameCase{"OtherCase", "c:\\tally", true},
                    SameCase{"FromTheRoot", "\\TALLY", true}, SameCase{"Dot", ".", true},
                    SameCase{"TrailingBackslash", "C:\\TALLY\\", true},
                    SameCase{"UpAndBack", "..\\TALLY", true},
                    SameCase{"DownAndUp", "SUB\\..", true}, SameCase{"DriveAlone", "C:", true},
                    SameCase{"AnotherDriveOnTheSameHostDirectory", "E:\\", true},
                    SameCase{"Empty", "", false}, SameCase{"Below", "SUB", false},
                    SameCase{"Parent", "..", false}, SameCase{"Elsewhere", "C:\\BBS\\DOORS", false},
                    SameCase{"SameNameOnAnotherDrive", "D:\\TALLY", false},
                    SameCase{"Missing", "C:\\NOWHERE", false},
                    SameCase{"MissingDrive", "Q:\\TALLY", false},
                    SameCase{"RefusedCharacter", "C:\\TAL>LY", false}),
    [](const testing::TestParamInfo<SameCase>& info) { return info.param.label; });

}  // namespace
