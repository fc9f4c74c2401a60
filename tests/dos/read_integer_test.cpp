// ReadInteger on text files: the number forms, 16-bit wrapping, invalid numbers, blanks and
// line ends before the number, the end of the text, and what is left for ReadLine.
#include "dos/read_integer.hpp"

#include "tests/dos/dos_fixture.hpp"

namespace {

struct NumberCase {
  const char* text;
  int value;
  int error;  // pending after the read
};

class ReadIntegerTest : public DosTest {
 protected:
  // ReadInteger on a file holding `bytes`; the pending code in `error`.
  int16_t ReadFrom(std::string_view bytes, int& error) {
    harness::WriteFile(dir / "NUMBER.TXT", bytes);
    dos::TextFile f("NUMBER.TXT");
    dos::OpenText(f);
    EXPECT_EQ(dos::LastIoError(), 0);
    int16_t value = dos::ReadInteger(f);
    error = dos::LastIoError();
    dos::CloseText(f);
    return value;
  }
};

TEST_F(ReadIntegerTest, ReadsTheNumberFormsOfAFile) {
  BootC();
  const NumberCase cases[] = {
      {"7", 7, 0},
      {"  +12", 12, 0},
      {"-3", -3, 0},
      {"$1F", 31, 0},
      {"$1f", 31, 0},
      {"-$10", -16, 0},
      {"70000", 4464, 0},
      {"65535", -1, 0},
      {"65536", 0, 0},
      {"32767", 32767, 0},
      {"32768", -32768, 0},
      {"007", 7, 0},
      {"12abc", 0, 106},
      {"abc", 0, 106},
      {"+", 0, 106},
      {"$", 0, 106},
      {"-", 0, 106},
      {"1.5", 0, 106},
      {"$G", 0, 106},
      {"1a", 0, 106},   // a is no decimal digit, though it is the next one up
      {"$1G", 0, 106},  // nor G a hexadecimal one
      {"$1g", 0, 106},
      {"9", 9, 0},
      {"$1f0", 496, 0},
      {"\r\n\r\n  \t 5\r\n", 5, 0},  // across line ends
      {"\x01\x1f 9", 9, 0},          // control codes are skipped like blanks
      {"", 0, 0},                    // end of text: 0, no failure
      {"   \r\n  ", 0, 0},
      {"\x1a"
       "5",
       0, 0},  // Ctrl-Z ends the text
      {"  \x1a 5", 0, 0},
      {"42\x1a"
       "99",
       42, 0},  // and ends the number
      // Only the first 32 characters of the run count: 31 zeros and a 1, then a 9 dropped.
      {"00000000000000000000000000000001"
       "9",
       1, 0},
  };
  for (const NumberCase& c : cases) {
    int error = -1;
    int value = ReadFrom(c.text, error);
    EXPECT_EQ(value, c.value) << "text \"" << c.text << "\"";
    EXPECT_EQ(error, c.error) << "text \"" << c.text << "\"";
  }
}

TEST_F(ReadIntegerTest, LeavesTheRestOfTheLineForReadLine) {
  BootC();
  harness::WriteFile(dir / "NUMBERS.TXT", "  12 doors\r\n-7\r\nnext\r\n");
  dos::TextFile f("NUMBERS.TXT");
  dos::OpenText(f);
  EXPECT_EQ(dos::ReadInteger(f), 12);
  EXPECT_EQ(dos::ReadLine(f), " doors");
  EXPECT_EQ(dos::ReadInteger(f), -7);
  EXPECT_EQ(dos::ReadLine(f), "");
  EXPECT_EQ(dos::ReadLine(f), "next");
  EXPECT_EQ(dos::LastIoError(), 0);
}

TEST(ParseNumber, TakesTheWholeTokenOrNothing) {
  struct {
    const char* token;
    bool valid;
    int value;
  } cases[] = {
      {"0", true, 0},      {"-0", true, 0},         {"$FFFF", true, -1}, {"-$8000", true, -32768},
      {"-65535", true, 1}, {"99999", true, -31073}, {"1-", false, 0},    {"--1", false, 0},
      {"$-1", false, 0},   {"+$a", true, 10},       {"", false, 0},
  };
  for (const auto& c : cases) {
    dos::ParsedNumber n = dos::ParseNumber(c.token);
    EXPECT_EQ(n.valid, c.valid) << "token \"" << c.token << "\"";
    EXPECT_EQ(n.value, c.value) << "token \"" << c.token << "\"";
  }
}

}  // namespace
