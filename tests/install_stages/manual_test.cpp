// The shipped documents against the installer's closing text: the lines that TALLY.DOC and
// PUNCH.DOC tell the sysop to add to the batch files are the closing text's own, shown as it
// shows them (32 blanks in), in its order, each after the words that say where it goes.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/install_stages/stages.hpp"

namespace install_test {
namespace {

// A line to add to a batch file, as a text shows it, and the nearest non-blank line before it.
struct BatchLine {
  std::string line;
  std::string introduction;
  bool operator==(const BatchLine&) const = default;
};

void PrintTo(const BatchLine& b, std::ostream* os) {
  *os << "\"" << b.line << "\" after \"" << b.introduction << "\"";
}

// Every line of `text` that stands 32 blanks in, as the closing text puts its batch lines.
std::vector<BatchLine> BatchLines(const std::string& text) {
  const std::string indent(32, ' ');
  std::vector<BatchLine> found;
  std::string last_words;
  for (const std::string& line : harness::Lines(text)) {
    if (line.size() > indent.size() && line.compare(0, indent.size(), indent) == 0 &&
        line[indent.size()] != ' ') {
      found.push_back({line.substr(indent.size()), last_words});
    } else if (line.find_first_not_of(' ') != std::string::npos) {
      last_words = line;
    }
  }
  return found;
}

// Whether the introduction says where the line goes, in the closing text's words.
bool Says(const std::string& introduction, std::string_view where) {
  return introduction.find(where) != std::string::npos;
}

TEST(Manual, TellsTheBatchFileLinesOfTheClosingText) {
  // The closing text of an installation into C:\TALLY, as a script's log holds it.
  InstallMachine m;
  ScriptTallycfg(m, CfgLines({"7 March 1994", "A.ANS", "A.ASC", "0"}));
  const Owner o = PlainOwner();
  const std::string answers = "\r\r\r" + o.name + "\r" + o.address + "\r" + o.city + "\r" +
                              o.state + "\r" + o.zip + "\r" + "Y" + o.source + "\r" + "NN";
  harness::RunResult r = harness::RunPiped(m.Installer(), answers, m.Options());
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
  const size_t start = r.out.find("Installation Complete.");
  ASSERT_NE(start, std::string::npos) << r.out;
  const std::vector<BatchLine> closing = BatchLines(r.out.substr(start));
  ASSERT_EQ(closing.size(), 2u) << r.out;
  EXPECT_EQ(closing[0], (BatchLine{"TALLY", "batch file you use to run each door:"}));
  EXPECT_EQ(closing[1], (BatchLine{"C:\\TALLY\\TALLY", "recycles:"}));

  for (const char* document : {"TALLY.DOC", "PUNCH.DOC"}) {
    SCOPED_TRACE(document);
    const std::string text = PackageBytes(document);
    const std::vector<BatchLine> told = BatchLines(text);
    ASSERT_EQ(told.size(), 2u) << text;
    EXPECT_EQ(told[0].line, closing[0].line);
    EXPECT_TRUE(Says(told[0].introduction, "batch file you use to run each door"))
        << told[0].introduction;
    EXPECT_EQ(told[1].line, closing[1].line);
    EXPECT_TRUE(Says(told[1].introduction, "recycles")) << told[1].introduction;
    // Nothing else is said to go into a batch file: not PUNCH after the door, not TALLY
    // nightly, as the documents once had it.
    EXPECT_EQ(text.find("then run"), std::string::npos);
    EXPECT_EQ(text.find("nightly"), std::string::npos);
    // Each line of the document ends with CR LF, as DOS text does.
    for (size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 1)) {
      ASSERT_TRUE(at > 0 && text[at - 1] == '\r') << "a bare LF at byte " << at;
    }
  }
}

}  // namespace
}  // namespace install_test
