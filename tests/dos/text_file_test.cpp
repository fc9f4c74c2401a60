// Text files: line reading with bounds and line ends, writing byte for byte, AppendText's
// Ctrl-Z cut, the open states, names, the pending-error rules and host failures as DOS codes.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "dos/io_error.hpp"
#include "dos/text_file.hpp"
#include "tests/dos/dos_fixture.hpp"

namespace {

class TextFileTest : public DosTest {
 protected:
  void SetUp() override {
    DosTest::SetUp();
    BootC();
  }
  std::string Read(const std::string& name) { return harness::ReadFile(dir / name); }
};

TEST_F(TextFileTest, ReadLineTakesLinesUpToCrWithinTheirBound) {
  struct {
    const char* bytes;
    int bound;
    std::vector<std::string> lines;  // successive ReadLine results, then "" at the end
  } cases[] = {
      {"one\r\ntwo\r\n", 255, {"one", "two", ""}},
      {"one\rtwo", 255, {"one", "two", ""}},        // CR alone ends a line
      {"one\ntwo\r\n", 255, {"one\ntwo", ""}},      // LF alone is text
      {"one\r\n\ntwo", 255, {"one", "\ntwo", ""}},  // one LF after the CR is skipped
      {"one\r\r\ntwo", 255, {"one", "", "two"}},
      {"\r\n\r\n", 255, {"", "", ""}},
      {"last line", 255, {"last line", ""}},         // no line end at the end
      {"abcdefgh\r\nij\r\n", 3, {"abc", "ij", ""}},  // the rest is skipped
      {"abc\r\n", 0, {"", "", ""}},
      {"one\r\ntwo\x1a"
       "three\r\n",
       255,
       {"one", "two", "", ""}},  // Ctrl-Z ends the text
      {"\x1a\r\nhidden", 255, {"", ""}},
      {"", 255, {"", ""}},
  };
  for (const auto& c : cases) {
    harness::WriteFile(dir / "LINES.TXT", c.bytes);
    dos::TextFile f("LINES.TXT");
    dos::OpenText(f);
    for (size_t i = 0; i < c.lines.size(); ++i) {
      EXPECT_EQ(std::string(dos::ReadLine(f, c.bound).View()), c.lines[i])
          << "bytes \"" << c.bytes << "\" bound " << c.bound << " line " << i + 1;
    }
    EXPECT_EQ(dos::LastIoError(), 0) << "bytes \"" << c.bytes << "\"";
    dos::CloseText(f);
  }
}

TEST_F(TextFileTest, ReadLineKeepsAtMost255OfALongLine) {
  harness::WriteFile(dir / "LONG.TXT", std::string(300, 'x') + "\r\nnext\r\n");
  dos::TextFile f("LONG.TXT");
  dos::OpenText(f);
  EXPECT_EQ(dos::ReadLine(f, 400).Length(), 255);
  EXPECT_EQ(dos::ReadLine(f), "next");
}

TEST_F(TextFileTest, LinesLongerThanTheBufferReadWhole) {
  std::string text;
  for (int i = 0; i < 2000; ++i) text += "line " + std::to_string(i) + "\r\n";
  harness::WriteFile(dir / "MANY.TXT", text);
  dos::TextFile f("MANY.TXT");
  dos::OpenText(f);
  for (int i = 0; i < 2000; ++i) {
    ASSERT_EQ(std::string(dos::ReadLine(f).View()), "line " + std::to_string(i));
  }
  EXPECT_EQ(dos::ReadLine(f), "");
}

TEST_F(TextFileTest, WritesReachTheFileByteForByte) {
  dos::TextFile f("OUT.TXT");
  dos::CreateText(f);
  dos::WriteText(f, "Name", 6);
  dos::WriteText(f, "toolong", 3);
  dos::WriteChar(f, 196);
  dos::WriteChar(f, 'x', 3);
  dos::WriteNumber(f, -42, 5);
  dos::WriteNumber(f, 7);
  dos::WriteLine(f);
  dos::WriteText(f, std::string_view("\0\x1a\xff", 3));
  std::string big(10000, 'b');
  dos::WriteText(f, big);
  dos::CloseText(f);
  EXPECT_EQ(dos::LastIoError(), 0);
  EXPECT_EQ(Read("OUT.TXT"), "  Nametoolong\xc4  x  -427\r\n" + std::string("\0\x1a\xff", 3) + big);
}

TEST_F(TextFileTest, CreateTextEmptiesAndNamesNewFilesInUpperCase) {
  harness::WriteFile(dir / "old.txt", "old contents");
  dos::TextFile existing("OLD.TXT");
  dos::CreateText(existing);
  dos::WriteText(existing, "new");
  dos::CloseText(existing);
  dos::CommitOpenFiles();             // the program's normal end
  EXPECT_EQ(Read("old.txt"), "new");  // found whatever its case, not a second file
  EXPECT_FALSE(std::filesystem::exists(dir / "OLD.TXT"));

  dos::TextFile fresh("fresh.cfg");
  dos::CreateText(fresh);
  dos::CloseText(fresh);
  EXPECT_TRUE(std::filesystem::exists(dir / "FRESH.CFG"));
  EXPECT_EQ(dos::LastIoError(), 0);
}

// The cut falls inside the last name: X\..\ fifteen times (75 characters), then the first four
// letters of the alphabet are all that is left of the name. Cut as DOS cuts a name instead, it
// would have been ABCDEFGH.
TEST_F(TextFileTest, TheNameIsCutTo79) {
  std::filesystem::create_directory(dir / "X");
  std::string name;
  for (int i = 0; i < 15; ++i) name += "X\\..\\";
  name += "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  dos::TextFile f(name);
  EXPECT_EQ(f.Name(), name.substr(0, 79));
  dos::CreateText(f);
  dos::CloseText(f);
  EXPECT_TRUE(std::filesystem::exists(dir / "ABCD"));
  EXPECT_FALSE(std::filesystem::exists(dir / "ABCDEFGH"));
}

// A name longer than 8.3 makes and finds the file of its DOS form, as on DOS.
TEST_F(TextFileTest, ALongNameIsItsDosForm) {
  dos::TextFile f("REGISTERFORM.TEXT");
  dos::CreateText(f);
  dos::WriteText(f, "form");
  dos::CloseText(f);
  EXPECT_EQ(dos::LastIoError(), 0);
  EXPECT_EQ(Read("REGISTER.TEX"), "form");
  dos::TextFile g("registerfile.textfile");
  dos::OpenText(g);
  EXPECT_EQ(dos::ReadLine(g, 255).View(), "form");
  dos::CloseText(g);
  EXPECT_EQ(dos::LastIoError(), 0);
}

TEST_F(TextFileTest, AppendTextCutsAtAFinalCtrlZ) {
  struct {
    std::string before;
    std::string after;  // after appending "+\r\n"
  } cases[] = {
      {"abc\r\n", "abc\r\n+\r\n"},
      {"abc\r\n\x1a", "abc\r\n+\r\n"},
      {"abc\x1a\x1a\x1a", "abc+\r\n"},  // at the first of them
      {"a\x1a"
       "b\x1a",
       "a+\r\n"},
      {std::string(200, 'x') + "\x1a", std::string(200, 'x') + "+\r\n"},
      // A Ctrl-Z further back than the last 128 bytes is data.
      {"\x1a" + std::string(200, 'x'), "\x1a" + std::string(200, 'x') + "+\r\n"},
      {"\x1a" + std::string(128, 'x'), "\x1a" + std::string(128, 'x') + "+\r\n"},
      {"\x1a" + std::string(127, 'x'), "+\r\n"},  // the first of the last 128 bytes
      // The first Ctrl-Z among the last 128, not the first in the file.
      {"\x1a" + std::string(200, 'x') + "\x1ay", "\x1a" + std::string(200, 'x') + "+\r\n"},
      {"", "+\r\n"},
  };
  for (const auto& c : cases) {
    harness::WriteFile(dir / "LOG.TXT", c.before);
    dos::TextFile f("LOG.TXT");
    dos::AppendText(f);
    dos::WriteText(f, "+");
    dos::WriteLine(f);
    dos::CloseText(f);
    dos::CommitOpenFiles();  // the program's normal end
    EXPECT_EQ(dos::LastIoError(), 0);
    EXPECT_EQ(Read("LOG.TXT"), c.after) << "file of " << c.before.size() << " bytes";
  }
}

// A file that was there keeps its old text, whatever is closed, until the program's normal end;
// the program itself reads the new one meanwhile, and another end leaves the old one.
TEST_F(TextFileTest, AReplacedFileTakesItsNewTextAtTheNormalEndOnly) {
  for (bool normal : {true, false}) {
    SCOPED_TRACE(normal ? "a normal end" : "a run cut short");
    harness::WriteFile(dir / "TALLY.CFG", "old\r\n");
    dos::TextFile f("TALLY.CFG");
    dos::CreateText(f);
    dos::WriteText(f, "new");
    dos::WriteLine(f);
    dos::CloseText(f);
    dos::AppendText(f);
    dos::WriteText(f, "door");
    dos::WriteLine(f);
    dos::CloseText(f);
    EXPECT_EQ(Read("TALLY.CFG"), "old\r\n");
    dos::OpenText(f);
    EXPECT_EQ(dos::ReadLine(f), "new");
    EXPECT_EQ(dos::ReadLine(f), "door");
    dos::CloseText(f);
    if (normal) {
      dos::CommitOpenFiles();
    } else {
      dos::AbandonOpenFiles();
    }
    EXPECT_EQ(Read("TALLY.CFG"), normal ? "new\r\ndoor\r\n" : "old\r\n");
    EXPECT_EQ(dos::LastIoError(), 0);
  }
}

TEST_F(TextFileTest, OpeningClosesAnOpenFileFirst) {
  dos::TextFile f("TALLY.CFG");
  dos::CreateText(f);
  dos::WriteText(f, "first");
  dos::AppendText(f);  // the created text is written before the file is reopened
  dos::WriteText(f, " second");
  dos::OpenText(f);
  EXPECT_EQ(dos::ReadLine(f), "first second");
  dos::CreateText(f);
  dos::CloseText(f);
  EXPECT_EQ(Read("TALLY.CFG"), "");
  EXPECT_EQ(dos::LastIoError(), 0);
}

TEST_F(TextFileTest, ReadsAndWritesNeedTheRightState) {
  harness::WriteFile(dir / "IN.TXT", "42\r\n");
  dos::TextFile f("IN.TXT");
  struct {
    const char* what;
    int expected;
    void (*op)(dos::TextFile&);
  } closed_ops[] = {
      {"CloseText", 103, [](dos::TextFile& f) { dos::CloseText(f); }},
      {"WriteText", 103, [](dos::TextFile& f) { dos::WriteText(f, "x"); }},
      {"WriteLine", 103, [](dos::TextFile& f) { dos::WriteLine(f); }},
      {"ReadLine", 103, [](dos::TextFile& f) { dos::ReadLine(f); }},
      {"ReadInteger", 103, [](dos::TextFile& f) { dos::ReadInteger(f); }},
  };
  for (const auto& c : closed_ops) {
    c.op(f);
    EXPECT_EQ(dos::LastIoError(), c.expected) << c.what << " on a closed file";
  }
  dos::OpenText(f);
  dos::WriteText(f, "x");
  EXPECT_EQ(dos::LastIoError(), 105) << "WriteText on a file open for reading";
  dos::WriteNumber(f, 1);
  EXPECT_EQ(dos::LastIoError(), 105) << "WriteNumber on a file open for reading";
  dos::CreateText(f);
  dos::ReadLine(f);
  EXPECT_EQ(dos::LastIoError(), 104) << "ReadLine on a file open for writing";
  dos::ReadInteger(f);
  EXPECT_EQ(dos::LastIoError(), 104) << "ReadInteger on a file open for writing";
  dos::CloseText(f);
  EXPECT_EQ(dos::LastIoError(), 0);
}

TEST_F(TextFileTest, WhilePendingReadsAndWritesDoNothingAndOthersAct) {
  harness::WriteFile(dir / "IN.TXT", "first\r\n12\r\n");
  dos::TextFile in("IN.TXT");
  dos::TextFile out("OUT.TXT");
  dos::CreateText(out);
  dos::WriteText(out, "before ");
  dos::OpenText(in);

  dos::TextFile missing("MISSING.TXT");
  dos::OpenText(missing);  // 2 pending
  dos::WriteText(out, "lost");
  dos::WriteLine(out);
  dos::WriteNumber(out, 5);
  dos::WriteChar(out, 'c');
  EXPECT_EQ(dos::ReadLine(in), "");
  EXPECT_EQ(dos::ReadInteger(in), 0);
  dos::CloseText(missing);  // a further failure keeps the first code
  dos::CloseText(out);      // closing still acts: the text before the failure is written
  EXPECT_EQ(Read("OUT.TXT"), "before ");

  EXPECT_EQ(dos::LastIoError(), 2);
  EXPECT_EQ(dos::LastIoError(), 0);       // LastIoError clears it
  EXPECT_EQ(dos::ReadLine(in), "first");  // nothing was taken while it was pending
  EXPECT_EQ(dos::ReadInteger(in), 12);
  dos::CloseText(in);
}

TEST_F(TextFileTest, EraseFileDeletesAClosedFileByName) {
  harness::WriteFile(dir / "punch.cfg", "x");
  dos::TextFile f("PUNCH.CFG");
  dos::EraseFile(f);
  EXPECT_EQ(dos::LastIoError(), 0);
  EXPECT_FALSE(std::filesystem::exists(dir / "punch.cfg"));
  dos::EraseFile(f);
  EXPECT_EQ(dos::LastIoError(), 2);

  dos::CreateText(f);
  dos::EraseFile(f);  // an open file is not erased under its writer
  EXPECT_EQ(dos::LastIoError(), 5);
  dos::CloseText(f);
  EXPECT_TRUE(std::filesystem::exists(dir / "PUNCH.CFG"));
}

// Every host failure a user can cause, as its DOS code.
TEST_F(TextFileTest, HostFailuresBecomeDosCodes) {
  MakeDir("SUB");
  MakeDir("ADIR");
  harness::WriteFile(dir / "READONLY.TXT", "keep");
  ASSERT_EQ(chmod((dir / "READONLY.TXT").c_str(), 0444), 0);
  ASSERT_EQ(mkfifo((dir / "PIPE.TXT").c_str(), 0666), 0);

  struct {
    const char* what;
    const char* name;
    void (*op)(dos::TextFile&);
    int expected;
  } cases[] = {
      {"OpenText, missing file", "MISSING.TXT", dos::OpenText, 2},
      {"AppendText, missing file", "MISSING.TXT", dos::AppendText, 2},
      {"EraseFile, missing file", "MISSING.TXT", dos::EraseFile, 2},
      {"OpenText, missing path", "NODIR\\X.TXT", dos::OpenText, 3},
      {"CreateText, missing path", "NODIR\\X.TXT", dos::CreateText, 3},
      {"CreateText, a file as directory", "READONLY.TXT\\X.TXT", dos::CreateText, 3},
      {"CreateText, read-only file", "READONLY.TXT", dos::CreateText, 5},
      {"AppendText, read-only file", "READONLY.TXT", dos::AppendText, 5},
      {"EraseFile, read-only file", "READONLY.TXT", dos::EraseFile, 5},
      {"CreateText, a directory", "ADIR", dos::CreateText, 5},
      {"OpenText, a directory", "adir", dos::OpenText, 5},
      {"AppendText, a directory", "ADIR", dos::AppendText, 5},
      {"EraseFile, a directory", "ADIR", dos::EraseFile, 5},
      {"OpenText, invalid drive", "Q:\\X.TXT", dos::OpenText, 15},
      {"CreateText, invalid drive", "Q:X.TXT", dos::CreateText, 15},
      {"CreateText, refused name", "A*B.TXT", dos::CreateText, 2},
      {"OpenText, refused name", "SUB\\A?B.TXT", dos::OpenText, 2},
      {"CreateText, refused directory", "S<B\\AB.TXT", dos::CreateText, 3},
      {"OpenText, .. at the root", "..\\X.TXT", dos::OpenText, 3},
      {"OpenText, no name", "", dos::OpenText, 2},
      {"CreateText, no name", "C:", dos::CreateText, 2},
      {"CreateText, a directory path alone", "SUB\\", dos::CreateText, 2},
      {"OpenText, the parent directory", "SUB\\..", dos::OpenText, 5},
      {"CreateText, a named pipe no one reads", "PIPE.TXT", dos::CreateText, 152},
  };
  for (const auto& c : cases) {
    dos::TextFile f(c.name);
    c.op(f);
    EXPECT_EQ(dos::LastIoError(), c.expected) << c.what;
    EXPECT_EQ(f.State(), dos::TextFile::Mode::kClosed) << c.what;
  }
  EXPECT_EQ(Read("READONLY.TXT"), "keep");

  // A named pipe no one writes to is an empty text, read at once.
  dos::TextFile pipe("PIPE.TXT");
  dos::OpenText(pipe);
  EXPECT_EQ(dos::ReadLine(pipe, 255), "");
  EXPECT_EQ(dos::LastIoError(), 0);
  dos::CloseText(pipe);

  // A full disk shows when the text is written out: at CloseText for a short text. The host's
  // /dev/full is made a drive of its own (a link to it from C: would lead outside C:).
  Boot({{"DOSDRIVE_C", dir.Path()}, {"DOSDRIVE_E", "/dev"}}, dir.Path());
  dos::TextFile full("E:\\full");
  dos::CreateText(full);
  EXPECT_EQ(dos::LastIoError(), 0);
  dos::WriteText(full, "no room");
  dos::CloseText(full);
  EXPECT_EQ(dos::LastIoError(), 101);
  EXPECT_EQ(full.State(), dos::TextFile::Mode::kClosed);
  // And while writing, once the buffer fills.
  dos::CreateText(full);
  dos::WriteText(full, std::string(5000, 'x'));
  EXPECT_EQ(dos::LastIoError(), 101);
  dos::CloseText(full);
  EXPECT_EQ(dos::LastIoError(), 0);
}

TEST(RunTimeErrorReport, NamesTheCodeModuleAndLine) {
  struct {
    int code;
    const char* file;
    unsigned line;
    const char* report;
  } cases[] = {
      {2, "/work/main/tallycfg/tallycfg.cpp", 42, "Runtime error 002 at 0001:002A.\r\n"},
      {101, "punchcfg/punchcfg.cpp", 255, "Runtime error 101 at 0002:00FF.\r\n"},
      {5, "/src/install/install.cpp", 0x1234, "Runtime error 005 at 0003:1234.\r\n"},
      {3, "/src/install/some_stage.cpp", 7, "Runtime error 003 at 000F:0007.\r\n"},
      {162, "/src/command/main.cpp", 70000, "Runtime error 162 at 0010:FFFF.\r\n"},
      {15, "elsewhere.cpp", 1, "Runtime error 015 at 0000:0001.\r\n"},
      {2, "/src/nottallycfg/tallycfg.cpp", 1, "Runtime error 002 at 0000:0001.\r\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(dos::RunTimeErrorReport(c.code, c.file, c.line), c.report) << c.file;
  }
}

}  // namespace
