// DOS path text against the current drive and directories, as DOS resolves it.
#include "dos/path_text.hpp"
#include "dos/dos_names.hpp"

#include <gtest/gtest.h>

#include <string>

#include "dos/dos_names.hpp"

namespace {

using dos::path::Kind;

struct PathCase {
  const char* text;
  Kind kind;
  int error;          // expected DOS code
  char drive;         // expected drive letter (when no error)
  const char* parts;  // expected components in DOS form (when no error)
};

// Current drive C:, C:\BBS\DOORS current there; D:\GAMES current on D:.
std::string_view CurrentDir(int drive) {
  if (drive == 2) return "BBS\\DOORS";
  if (drive == 3) return "GAMES";
  return "";
}

TEST(DosPath, ResolvesAgainstTheCurrentDriveAndDirectories) {
  const PathCase cases[] = {
      {"", Kind::kDirectory, 0, 'C', "BBS\\DOORS"},
      {".", Kind::kDirectory, 0, 'C', "BBS\\DOORS"},
      {"..", Kind::kDirectory, 0, 'C', "BBS"},
      {"..\\..", Kind::kDirectory, 0, 'C', ""},
      {"..\\..\\..", Kind::kDirectory, 3, 0, ""},
      {"\\..", Kind::kDirectory, 3, 0, ""},
      {"\\", Kind::kDirectory, 0, 'C', ""},
      {"/", Kind::kDirectory, 0, 'C', ""},
      {"GOLD", Kind::kDirectory, 0, 'C', "BBS\\DOORS\\GOLD"},
      {"gold/mine", Kind::kDirectory, 0, 'C', "BBS\\DOORS\\GOLD\\MINE"},
      {"\\bbs\\.\\files\\", Kind::kDirectory, 0, 'C', "BBS\\FILES"},
      {"..\\FILES\\.\\x.txt", Kind::kFile, 0, 'C', "BBS\\FILES\\X.TXT"},
      {"D:", Kind::kDirectory, 0, 'D', "GAMES"},
      {"d:..", Kind::kDirectory, 0, 'D', ""},
      {"D:\\", Kind::kDirectory, 0, 'D', ""},
      {"E:TOOLS", Kind::kDirectory, 0, 'E', "TOOLS"},
      // Names longer than 8.3 are cut as DOS cuts them, the name and the extension apart.
      {"LONGDIRNAME", Kind::kDirectory, 0, 'C', "BBS\\DOORS\\LONGDIRN"},
      {"\\TALLYPROGRAM\\README.TEXT", Kind::kFile, 0, 'C', "TALLYPRO\\README.TEX"},
      {"\\LONGDIRNAME.EXTENSION", Kind::kFile, 0, 'C', "LONGDIRN.EXT"},
      {"\\ABCDEFGHI.\\X", Kind::kFile, 0, 'C', "ABCDEFGH\\X"},
      {"\\ABCDEFGH.IJKL..", Kind::kFile, 0, 'C', "ABCDEFGH.IJK"},
      {"\\\x9a\x9a\x9a\x9a\x9a\x9a\x9a\x9a\x9a", Kind::kFile, 0, 'C',
       "\x9a\x9a\x9a\x9a\x9a\x9a\x9a\x9a"},  // CP437 letters count one
      {"\\\xc3\x9c\xc3\x9c\xc3\x9c\xc3\x9c\xc3\x9c\xc3\x9c\xc3\x9c\xc3\x9c\xc3\x9c", Kind::kFile, 0,
       'C', "\x9a\x9a\x9a\x9a\x9a\x9a\x9a\x9a"},  // and so do they typed in UTF-8 at a host shell
      // Names with a character that DOS refuses, more than one dot, or nothing before the dot.
      {"A Long Directory Name", Kind::kDirectory, 3, 0, ""},
      {"\\DOORS\\Gold Mine", Kind::kDirectory, 3, 0, ""},
      {"GOLD MINE\\PUNCH.CFG", Kind::kFile, 3, 0, ""},
      {"PUNCH CFG", Kind::kFile, 2, 0, ""},
      {"A+B", Kind::kFile, 2, 0, ""},
      {"A,B", Kind::kFile, 2, 0, ""},
      {"A;B", Kind::kFile, 2, 0, ""},
      {"A=B", Kind::kFile, 2, 0, ""},
      {"A[B", Kind::kFile, 2, 0, ""},
      {"A]B", Kind::kFile, 2, 0, ""},
      {"A\x7f", Kind::kFile, 2, 0, ""},
      {"A.B.C", Kind::kFile, 2, 0, ""},
      {"A..B", Kind::kDirectory, 3, 0, ""},
      {".PROFILE", Kind::kFile, 2, 0, ""},
      {"1:\\X", Kind::kDirectory, 15, 0, ""},
      {"C::\\X", Kind::kDirectory, 3, 0, ""},
      {"\\BBS:X", Kind::kDirectory, 3, 0, ""},
      {"A>B", Kind::kDirectory, 3, 0, ""},
      {"A<B", Kind::kDirectory, 3, 0, ""},
      {"A|B", Kind::kDirectory, 3, 0, ""},
      {"\"AB\"", Kind::kDirectory, 3, 0, ""},
      {"*.*", Kind::kDirectory, 3, 0, ""},
      {"A?", Kind::kDirectory, 3, 0, ""},
      {"A\tB", Kind::kDirectory, 3, 0, ""},
      {"FILE?.TXT", Kind::kFile, 2, 0, ""},
      {"BAD>DIR\\FILE.TXT", Kind::kFile, 3, 0, ""},
      {"DIR\\BAD|NAME", Kind::kFile, 2, 0, ""},
      // Trailing dots and blanks are dropped, as DOS drops them.
      {"DIR.", Kind::kDirectory, 0, 'C', "BBS\\DOORS\\DIR"},
      {"\\DOOR ", Kind::kDirectory, 0, 'C', "DOOR"},
      {"\\GOLD. . \\CFG..", Kind::kFile, 0, 'C', "GOLD\\CFG"},
      {"\\A.B.", Kind::kFile, 0, 'C', "A.B"},
      {"...", Kind::kDirectory, 3, 0, ""},
      {"\\ ", Kind::kFile, 2, 0, ""},
      // The devices' names are no file's or directory's, with any extension, in any case.
      {"CON", Kind::kDirectory, 3, 0, ""},
      {"con", Kind::kFile, 2, 0, ""},
      {"\\X\\PRN.TXT", Kind::kFile, 2, 0, ""},
      {"AUX\\FILE", Kind::kFile, 3, 0, ""},
      {"nul.", Kind::kFile, 2, 0, ""},
      {"Com1", Kind::kFile, 2, 0, ""},
      {"COM4.LOG", Kind::kFile, 2, 0, ""},
      {"LPT1", Kind::kDirectory, 3, 0, ""},
      {"LPT3.X.Y", Kind::kFile, 2, 0, ""},
      {"D:NUL ", Kind::kFile, 2, 0, ""},
      {"COM5", Kind::kFile, 0, 'C', "BBS\\DOORS\\COM5"},
      {"LPT4", Kind::kFile, 0, 'C', "BBS\\DOORS\\LPT4"},
      {"CONFIG", Kind::kFile, 0, 'C', "BBS\\DOORS\\CONFIG"},
      {"NULL.TXT", Kind::kFile, 0, 'C', "BBS\\DOORS\\NULL.TXT"},
      {"COM", Kind::kFile, 0, 'C', "BBS\\DOORS\\COM"},
      {"LPT0", Kind::kFile, 0, 'C', "BBS\\DOORS\\LPT0"},
  };
  for (const PathCase& c : cases) {
    dos::path::Resolved r = dos::path::Resolve(c.text, 2, CurrentDir, c.kind);
    EXPECT_EQ(r.error, c.error) << "path \"" << c.text << "\"";
    if (c.error != 0 || r.error != 0) continue;
    EXPECT_EQ(r.drive, c.drive - 'A') << "path \"" << c.text << "\"";
    EXPECT_EQ(dos::names::UpperCase(dos::path::Joined(r.parts)), c.parts)
        << "path \"" << c.text << "\"";
  }
}

TEST(DosPath, KeepsTheSpellingForTheHostLookup) {
  dos::path::Resolved r = dos::path::Resolve("Doors\\Gold.cfg", 2, CurrentDir, Kind::kFile);
  ASSERT_EQ(r.error, 0);
  ASSERT_EQ(r.parts.size(), 4u);
  EXPECT_EQ(r.parts[2], "Doors");
  EXPECT_EQ(r.parts[3], "Gold.cfg");
}

// Which host entries a DOS path can reach: those whose names, in DOS's character set, DOS would
// neither refuse nor cut.
TEST(DosNames, HostEntriesThatDosReaches) {
  const struct {
    const char* name;
    bool reached;
  } cases[] = {
      {"TALLY", true},
      {"tally.cfg", true},
      {"Doors", true},
      {"\x9a"
       "BER",
       true},  // ÜBER
      {"A", true},
      {"ABCDEFGH.IJK", true},
      {"LongDirName", false},
      {"README.TEXT", false},
      {"Gold Mine", false},
      {"A.B.C", false},
      {"DIR.", false},
      {"DOOR ", false},
      {".hidden", false},
      {"A+B", false},
      {"A;B", false},
      {"CON", false},
      {"lpt1.txt", false},
      {"", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(dos::names::IsDosName(c.name), c.reached) << "\"" << c.name << "\"";
  }
}

}  // namespace
