// Symbolic links inside a drive: one whose target stays inside the drive works as the entry it
// leads to; any other (absolute or relative, chained, dangling, in a loop, or through "..")
// is refused as a missing file (2) or path (3), and nothing outside the drive is read, written
// or entered.
#include <limits.h>
#include <unistd.h>

#include <filesystem>

#include "dos/text_file.hpp"
#include "tests/dos/dos_fixture.hpp"

namespace {

enum class Op { kOpen, kCreate, kAppend, kFind, kChangeDir };

struct LinkCase {
  const char* label;
  Op op;
  const char* path;
  int error;           // the DOS code expected
  const char* result;  // kOpen: the first line read; kCreate/kAppend: the host file (below
                       // the drive's root) that holds the text afterwards; kFind: the answer;
                       // kChangeDir: GetCurrentDir afterwards
};

// The drive C: holds REAL.TXT, SUB\A.TXT and these links; OUT is a directory beside the
// drive's root whose name begins with the root's own name, so that a bare prefix test would
// take it for inside.
//   IN.TXT -> REAL.TXT           ABS.TXT -> <root>/REAL.TXT    SUBLINK -> SUB
//   SUB/UP.TXT -> ../REAL.TXT    ROOTLINK -> <root>            DANGIN.CFG -> MADE.CFG
//   PW.TXT -> /etc/passwd        OUT.TXT -> <root>-OUT/SECRET.TXT
//   LINKDIR -> <root>-OUT        CLIMB.TXT -> ../<root name>-OUT/SECRET.TXT
//   SUB/DEEP.TXT -> ../../<root name>-OUT/SECRET.TXT
//   CHAIN.TXT -> SUBLINK/../PW.TXT    LOOP.TXT <-> LOOP2.TXT
//   DANGLE.CFG -> <root>-OUT/NEW.CFG  TOPDIR -> ..
//   SUB/GOLD -> <root>/SUB/REAL (a directory holding B.TXT)    SUB/AWAY -> <root>-OUT
const LinkCase kCases[] = {
    {"OpenInsideRelative", Op::kOpen, "IN.TXT", 0, "inside"},
    {"OpenInsideAbsolute", Op::kOpen, "abs.txt", 0, "inside"},
    {"OpenThroughDirLink", Op::kOpen, "SUBLINK\\A.TXT", 0, "in sub"},
    {"OpenUpAndBackInside", Op::kOpen, "SUB\\UP.TXT", 0, "inside"},
    {"OpenThroughRootLink", Op::kOpen, "ROOTLINK\\SUB\\A.TXT", 0, "in sub"},
    {"OpenSystemFile", Op::kOpen, "PW.TXT", 2, ""},
    {"OpenAbsoluteOutside", Op::kOpen, "OUT.TXT", 2, ""},
    {"OpenPrefixSibling", Op::kOpen, "LINKDIR\\SECRET.TXT", 3, ""},
    {"OpenClimbingOut", Op::kOpen, "CLIMB.TXT", 2, ""},
    {"OpenClimbingFromSub", Op::kOpen, "SUB\\DEEP.TXT", 2, ""},
    {"OpenChainOut", Op::kOpen, "CHAIN.TXT", 2, ""},
    {"OpenLoop", Op::kOpen, "LOOP.TXT", 2, ""},
    {"OpenAboveTheRoot", Op::kOpen, "TOPDIR\\X.TXT", 3, ""},
    {"OpenThroughAbsoluteDirLinkInASubdirectory", Op::kOpen, "SUB\\GOLD\\B.TXT", 0, "in real"},
    {"OpenThroughAbsoluteDirLinkOutOfASubdirectory", Op::kOpen, "SUB\\AWAY\\SECRET.TXT", 3, ""},
    {"CreateThroughInsideLink", Op::kCreate, "IN.TXT", 0, "REAL.TXT"},
    {"CreateDanglingInside", Op::kCreate, "DANGIN.CFG", 0, "MADE.CFG"},
    {"CreateDanglingOutside", Op::kCreate, "DANGLE.CFG", 2, ""},
    {"CreateSystemFile", Op::kCreate, "PW.TXT", 2, ""},
    {"CreateInLinkedOutsideDir", Op::kCreate, "LINKDIR\\NEW.TXT", 3, ""},
    {"CreateThroughClimb", Op::kCreate, "CLIMB.TXT", 2, ""},
    {"CreateThroughAbsoluteDirLink", Op::kCreate, "SUB\\GOLD\\NEW.TXT", 0, "SUB/REAL/NEW.TXT"},
    {"CreateThroughAbsoluteDirLinkOut", Op::kCreate, "SUB\\AWAY\\NEW.TXT", 3, ""},
    {"AppendThroughInsideLink", Op::kAppend, "SUB\\UP.TXT", 0, "REAL.TXT"},
    {"AppendOutside", Op::kAppend, "OUT.TXT", 2, ""},
    {"AppendInLinkedOutsideDir", Op::kAppend, "LINKDIR\\SECRET.TXT", 3, ""},
    {"FindInsideLink", Op::kFind, "IN.TXT", 0, "IN.TXT"},
    {"FindOutsideLink", Op::kFind, "OUT.TXT", 0, ""},
    {"FindThroughOutsideDir", Op::kFind, "SECRET.TXT", 0, ""},
    {"ChangeDirThroughInsideLink", Op::kChangeDir, "SUBLINK", 0, "C:\\SUBLINK"},
    {"ChangeDirOutside", Op::kChangeDir, "LINKDIR", 3, "C:\\"},
    {"ChangeDirThroughAbsoluteDirLink", Op::kChangeDir, "SUB\\GOLD", 0, "C:\\SUB\\GOLD"},
    {"ChangeDirThroughAbsoluteDirLinkOut", Op::kChangeDir, "SUB\\AWAY", 3, "C:\\"},
    {"ChangeDirAboveTheRoot", Op::kChangeDir, "TOPDIR", 3, "C:\\"},
};

std::string HostCwd() {
  char buffer[PATH_MAX];
  return getcwd(buffer, sizeof buffer) != nullptr ? buffer : "";
}

class LinkTest : public DosTest, public ::testing::WithParamInterface<LinkCase> {
 protected:
  void SetUp() override {
    DosTest::SetUp();
    root_ = std::filesystem::canonical(dir.Path()).string();
    outside_ = root_ + "-OUT";
    std::filesystem::create_directory(outside_);
    harness::WriteFile(outside_ + "/SECRET.TXT", "outside secret\r\n");
    harness::WriteFile(dir / "REAL.TXT", "inside\r\n");
    MakeDir("SUB");
    harness::WriteFile(dir / "SUB/A.TXT", "in sub\r\n");
    MakeDir("SUB/REAL");
    harness::WriteFile(dir / "SUB/REAL/B.TXT", "in real\r\n");
    std::string name = std::filesystem::path(root_).filename().string();
    Link("REAL.TXT", "IN.TXT");
    Link(root_ + "/REAL.TXT", "ABS.TXT");
    Link("SUB", "SUBLINK");
    Link("../REAL.TXT", "SUB/UP.TXT");
    Link(root_, "ROOTLINK");
    Link("MADE.CFG", "DANGIN.CFG");
    Link("/etc/passwd", "PW.TXT");
    Link(outside_ + "/SECRET.TXT", "OUT.TXT");
    Link(outside_, "LINKDIR");
    Link("../" + name + "-OUT/SECRET.TXT", "CLIMB.TXT");
    Link("../../" + name + "-OUT/SECRET.TXT", "SUB/DEEP.TXT");
    Link("SUBLINK/../PW.TXT", "CHAIN.TXT");
    Link("LOOP2.TXT", "LOOP.TXT");
    Link("LOOP.TXT", "LOOP2.TXT");
    Link(outside_ + "/NEW.CFG", "DANGLE.CFG");
    Link("..", "TOPDIR");
    Link(root_ + "/SUB/REAL", "SUB/GOLD");
    Link(outside_, "SUB/AWAY");
    BootC();
  }
  void TearDown() override { std::filesystem::remove_all(outside_); }

  void Link(const std::string& target, const std::string& name) {
    ASSERT_EQ(symlink(target.c_str(), (dir / name).c_str()), 0) << name;
  }

  std::string root_;
  std::string outside_;
};

TEST_P(LinkTest, StaysInsideTheDrive) {
  const LinkCase& c = GetParam();
  switch (c.op) {
    case Op::kOpen: {
      dos::TextFile f(c.path);
      dos::OpenText(f);
      EXPECT_EQ(dos::LastIoError(), c.error);
      if (c.error == 0) {
        EXPECT_EQ(dos::ReadLine(f), c.result);
        dos::CloseText(f);
      }
      break;
    }
    case Op::kCreate:
    case Op::kAppend: {
      dos::TextFile f(c.path);
      if (c.op == Op::kCreate) {
        dos::CreateText(f);
      } else {
        dos::AppendText(f);
      }
      EXPECT_EQ(dos::LastIoError(), c.error);
      if (c.error == 0) {
        dos::WriteText(f, "new");
        dos::CloseText(f);
        dos::CommitOpenFiles();  // the program's normal end
        EXPECT_EQ(dos::LastIoError(), 0);
        EXPECT_EQ(harness::ReadFile(dir / c.result), c.op == Op::kCreate ? "new" : "inside\r\nnew");
      }
      break;
    }
    case Op::kFind:
      EXPECT_EQ(dos::FindFile(c.path, "LINKDIR;C:\\LINKDIR"), c.result);
      break;
    case Op::kChangeDir:
      dos::ChangeDir(c.path);
      EXPECT_EQ(dos::LastIoError(), c.error);
      EXPECT_EQ(dos::GetCurrentDir(0), c.result);
      break;
  }
  // Whatever happened, the host working directory is inside the drive and nothing outside it
  // changed.
  std::string cwd = HostCwd();
  EXPECT_TRUE(cwd == root_ || cwd.rfind(root_ + "/", 0) == 0) << cwd;
  EXPECT_EQ(harness::ReadFile(outside_ + "/SECRET.TXT"), "outside secret\r\n");
  EXPECT_FALSE(harness::FileExists(outside_ + "/NEW.CFG"));
  EXPECT_FALSE(harness::FileExists(outside_ + "/NEW.TXT"));
  EXPECT_EQ(harness::ReadFile(dir / "SUB/A.TXT"), "in sub\r\n");
}

INSTANTIATE_TEST_SUITE_P(Links, LinkTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<LinkCase>& info) {
                           return std::string(info.param.label);
                         });

}  // namespace

namespace {

// Drive C: set through a symbolic link to its directory (DOSDRIVE_C=<root>-ALIAS): an absolute
// link inside the drive is inside whether it spells the root as the setting does or as the
// directory's own path, and one that climbs out through either spelling is still refused.
class AliasedRoot : public DosTest {
 protected:
  void SetUp() override {
    DosTest::SetUp();
    root_ = std::filesystem::canonical(dir.Path()).string();
    alias_ = root_ + "-ALIAS";
    outside_ = root_ + "-OUT";
    std::filesystem::create_directory_symlink(root_, alias_);
    std::filesystem::create_directory(outside_);
    harness::WriteFile(outside_ + "/SECRET.TXT", "outside secret\r\n");
    harness::WriteFile(dir / "REAL.TXT", "inside\r\n");
    MakeDir("SUB");
    harness::WriteFile(dir / "SUB/A.TXT", "in sub\r\n");
    std::string name = std::filesystem::path(root_).filename().string();
    for (const auto& [target, link] : std::vector<std::pair<std::string, std::string>>{
             {alias_ + "/REAL.TXT", "VIA.TXT"},
             {alias_ + "/SUB", "VIASUB"},
             {alias_ + "//SUB/./A.TXT", "VIADOTS.TXT"},
             {root_ + "/REAL.TXT", "OWN.TXT"},
             {alias_ + "/../" + name + "-OUT/SECRET.TXT", "VIAOUT.TXT"},
             {alias_ + "/SUB/../../" + name + "-OUT/SECRET.TXT", "VIACLIMB.TXT"},
             {outside_ + "/SECRET.TXT", "OUT.TXT"}}) {
      ASSERT_EQ(symlink(target.c_str(), (dir / link).c_str()), 0) << link;
    }
    // A program started in the drive's directory sees it by its own path (getcwd).
    Boot({{"DOSDRIVE_C", alias_}}, root_);
  }
  void TearDown() override {
    std::filesystem::remove(alias_);
    std::filesystem::remove_all(outside_);
  }

  std::string root_;
  std::string alias_;
  std::string outside_;
};

TEST_F(AliasedRoot, AbsoluteLinksThroughEitherSpellingOfTheRootAreInside) {
  const struct {
    const char* path;
    int error;
    const char* line;
  } cases[] = {
      {"VIA.TXT", 0, "inside"}, {"VIASUB\\A.TXT", 0, "in sub"}, {"VIADOTS.TXT", 0, "in sub"},
      {"OWN.TXT", 0, "inside"}, {"VIAOUT.TXT", 2, ""},          {"VIACLIMB.TXT", 2, ""},
      {"OUT.TXT", 2, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    dos::TextFile f(c.path);
    dos::OpenText(f);
    int error = dos::LastIoError();
    EXPECT_EQ(error, c.error);
    if (error == 0) {
      EXPECT_EQ(dos::ReadLine(f), c.line);
      dos::CloseText(f);
    }
  }
  dos::ChangeDir("VIASUB");
  EXPECT_EQ(dos::LastIoError(), 0);
  EXPECT_EQ(dos::GetCurrentDir(0), "C:\\VIASUB");
  EXPECT_EQ(harness::ReadFile(outside_ + "/SECRET.TXT"), "outside secret\r\n");
}

}  // namespace
