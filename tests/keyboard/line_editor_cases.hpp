// The line editor's editing keys as one table of cases, run twice: with the keys scripted
// through a pipe (tests/keyboard/line_editor_test.cpp) and typed at a terminal
// (tests/console/console_test.cpp), which also checks what the editor echoes.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace line_editor_cases {

// One piece of typing: the bytes a script sends, and the key a person presses instead where
// the terminal sends something else for it (Backspace is DEL there, Esc needs its pause).
// A piece with a key and no bytes has no scripted form and is left out of the script.
struct Typed {
  std::string bytes;
  const char* key = nullptr;
};

struct Case {
  const char* name;  // the case's test name
  int bound;
  std::vector<Typed> typed;        // Enter included, as CR
  std::vector<std::string> lines;  // what ReadLine(bound) gives, line by line
  // What each line shows on the screen, where it differs from what ReadLine gives.
  std::vector<std::string> echoed = {};
  bool scripted = true;  // run through a pipe
  bool at_terminal = true;
};

inline std::vector<Case> All() {
  const std::string x130(130, 'x');
  return {
      {"Plain", 255, {{"gold mine\r"}}, {"gold mine"}},
      {"Backspace", 255, {{"abc"}, {"\x08", "Backspace"}, {"d\r"}}, {"abd"}},
      {"CtrlHIsBackspace", 255, {{"abc\x08\r"}}, {"ab"}},
      {"CtrlSIsBackspace", 255, {{"abc\x13\r"}}, {"ab"}},
      {"CtrlSTwice", 255, {{"abc\x13\x13\r"}}, {"a"}},
      {"BackspaceOnAnEmptyLine",
       255,
       {{"\x08", "Backspace"}, {"\x08", "Backspace"}, {"ok\r"}},
       {"ok"}},
      {"CtrlHOnAnEmptyLine", 255, {{"\x08\x08z\r"}}, {"z"}},
      {"EscClears", 255, {{"abc"}, {"\x1B", "Esc"}, {"de\r"}}, {"de"}},
      {"CtrlAClears", 255, {{"abc\x01"}, {"de\r"}}, {"de"}},
      {"ExtendedKeysIgnored",
       255,
       {{"ab"}, {"", "F1"}, {"", "Up"}, {"", "Left"}, {"", "Del"}, {"c\r"}},
       {"abc"}},
      {"CtrlZAndOtherControlKeysIgnored", 255, {{"a\x1A"}, {"\x02\t\x05"}, {"b\r"}}, {"ab"}},
      // Characters arrive as UTF-8, scripted as typed: e acute, vertical bar, no-break space.
      {"Cp437CharactersFromUtf8", 255, {{"\xC3\xA9\xE2\x94\x82\xC2\xA0\r"}}, {"\x82\xB3\xFF"}},
      {"Utf8TypedIsCp437", 255, {{"\xC3\xA9t\xC3\xA9\r"}}, {"\x82t\x82"}},
      {"LongerThan126KeepsTheFirst126", 255, {{x130 + "\r"}}, {std::string(126, 'x')}},
      {"BackspaceAfterTheLimit",
       255,
       {{x130}, {"\x08", "Backspace"}, {"y\r"}},
       {std::string(125, 'x') + "y"}},
      {"BoundBelowTheTypedLength", 5, {{"abcdefgh\r"}}, {"abcde"}, {"abcdefgh"}},
      {"BoundCutsAtABlank", 5, {{"hello world\r"}}, {"hello"}, {"hello world"}},
      {"BoundZero", 0, {{"hello\r"}}, {""}, {"hello"}},
      {"BoundAbove126", 300, {{std::string(126, 'x') + "\r"}}, {std::string(126, 'x')}},
      // The previous line: Ctrl-D one character, Ctrl-F the rest, from the same position.
      {"CtrlDTwiceTakesTwoOfThePrevious", 255, {{"hello\r\x04\x04\r"}}, {"hello", "he"}},
      {"CtrlFTakesAllOfThePrevious", 255, {{"hello\r\x06\r"}}, {"hello", "hello"}},
      {"CtrlFTakesTheRestOverTyping", 255, {{"hello\rxy\x06\r"}}, {"hello", "xyllo"}},
      {"NothingLeftOfThePrevious", 255, {{"hi\r\x06\x06\x04\r"}}, {"hi", "hi"}},
      {"CtrlFTakesTheLastLine", 255, {{"hello\rhelp me\r\x06\r"}}, {"hello", "help me", "help me"}},
      {"CtrlDAndCtrlFWithNoPreviousLine", 255, {{"\x04\x06z\r"}}, {"z"}},
      {"ThePreviousIsTheLastOne", 255, {{"abcdef\rxy\r\x06\r"}}, {"abcdef", "xy", "xy"}},
      {"AnEmptyLineIsALineToo",
       4,
       {{"long line\r\r\x06\r"}},
       {"long", "", ""},
       {"long line", "", ""}},
      {"CtrlDTypedOverThenCtrlF",
       255,
       {{"hello\r\x04\x04X\x06\r\x06\r"}},
       {"hello", "heXlo", "heXlo"}},
  };
}

// The cases that run one way: through a pipe, or at a terminal.
inline std::vector<Case> Scripted() {
  std::vector<Case> cases;
  for (const Case& c : All()) {
    if (c.scripted) cases.push_back(c);
  }
  return cases;
}
inline std::vector<Case> AtTerminal() {
  std::vector<Case> cases;
  for (const Case& c : All()) {
    if (c.at_terminal) cases.push_back(c);
  }
  return cases;
}

// The bytes a script sends for the case.
inline std::string Script(const Case& c) {
  std::string bytes;
  for (const Typed& t : c.typed) bytes += t.bytes;
  return bytes;
}

inline void PrintTo(const Case& c, std::ostream* os) {
  *os << c.name;
}

// Names each parameterised case after its table entry.
struct Name {
  template <class Info>
  std::string operator()(const Info& info) const {
    return info.param.name;
  }
};

}  // namespace line_editor_cases
