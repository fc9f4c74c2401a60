// The package's text files as they are shipped, byte for byte: DOS reads and prints text with
// CR LF line ends, so a line that ends in LF alone shows on TYPE as a step down without a return
// and prints as a staircase. The files are those the build stages (build/package) other than
// the programs, so that a document added to the package is checked too.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "tests/harness/harness.hpp"

namespace {

namespace fs = std::filesystem;

std::string PackageDir() {
  return (fs::path(harness::BinDir()).parent_path() / "package").string();
}

bool IsProgram(std::string_view name) {
  return name.ends_with(".EXE") || name.ends_with(".COM");
}

// The package's text files, by name.
std::vector<std::string> TextFiles() {
  std::vector<std::string> names;
  std::error_code ec;
  for (const fs::directory_entry& entry : fs::directory_iterator(PackageDir(), ec)) {
    std::string name = entry.path().filename().string();
    if (entry.is_regular_file() && !IsProgram(name)) names.push_back(name);
  }
  EXPECT_FALSE(ec) << "cannot read the built package in " << PackageDir() << ": " << ec.message();
  return names;
}

// Where the first fault in the line ends lies, as "line N, byte M: why", or "".
std::string FirstBadLineEnd(std::string_view bytes) {
  int line = 1;
  for (size_t i = 0; i < bytes.size(); ++i) {
    std::string at = "line " + std::to_string(line) + ", byte " + std::to_string(i) + ": ";
    char c = bytes[i];
    if (c == '\n' && (i == 0 || bytes[i - 1] != '\r')) return at + "LF without CR";
    if (c == '\r' && (i + 1 == bytes.size() || bytes[i + 1] != '\n')) return at + "CR without LF";
    if (c == '\x1a') return at + "Ctrl-Z, which ends the text for DOS";
    if (c == '\0') return at + "NUL";
    if (c == '\n') ++line;
  }
  return "";
}

// The ending DOS expects: the last line's CR LF, and for a manual (.DOC) a form feed after it,
// so that the printer ejects the last page.
std::string_view ExpectedEnding(std::string_view name) {
  return name.ends_with(".DOC") ? "\r\n\f" : "\r\n";
}

TEST(PackageTextFiles, HaveCrLfLineEndsAndTheEndingDosExpects) {
  std::vector<std::string> names = TextFiles();
  // The manual and the order form are shipped: an empty list is a staging that went wrong.
  EXPECT_NE(std::find(names.begin(), names.end(), "TALLY.DOC"), names.end()) << PackageDir();
  EXPECT_NE(std::find(names.begin(), names.end(), "REGISTER.FRM"), names.end()) << PackageDir();
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    std::string bytes = harness::ReadFile(PackageDir() + "/" + name);
    EXPECT_EQ(FirstBadLineEnd(bytes), "");
    std::string_view ending = ExpectedEnding(name);
    std::string_view last =
        std::string_view(bytes).substr(bytes.size() - std::min(bytes.size(), ending.size() + 2));
    EXPECT_TRUE(bytes.ends_with(ending)) << "ends in " << testing::PrintToString(std::string(last))
                                         << ", not " << testing::PrintToString(std::string(ending));
  }
}

}  // namespace
