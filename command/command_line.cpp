// Splitting one command line into the command, its words and its output redirection.
//
// The order follows the DOS interpreter: the redirection is taken out of the line first
// (wherever it stands, with or without blanks around ">"), then the command name is cut off
// and the rest split into words. Inside double quotes nothing is special: a quoted ">" is an
// ordinary character, and a quoted blank does not split a word.
#include "command/command_line.hpp"

namespace command {
namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

// Ends a redirection's target word outside quotes.
bool EndsTarget(char c) {
  return IsBlank(c) || c == '<' || c == '>' || c == '|';
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

std::string Unquote(std::string_view raw) {
  std::string out;
  for (char c : raw) {
    if (c != '"') out += c;
  }
  return out;
}

// Takes the redirection out of `line`: fills `out` and gives the line without it (each
// redirection replaced by one blank, so that "TYPE A>PRN B" keeps A and B apart).
std::string TakeRedirection(std::string_view line, CommandLine& out) {
  std::string body;
  bool quoted = false;
  size_t i = 0;
  while (i < line.size()) {
    char c = line[i];
    if (c == '"') quoted = !quoted;
    if (quoted || (c != '>' && c != '<' && c != '|')) {
      body += c;
      ++i;
      continue;
    }
    if (c == '<') {
      out.error = "Input redirection (<) is not supported";
      return body;
    }
    if (c == '|') {
      out.error = "Pipes (|) are not supported";
      return body;
    }
    // ">" or ">>"; a later redirection replaces an earlier one, as in DOS.
    ++i;
    out.output.mode = Redirection::Mode::kCreate;
    if (i < line.size() && line[i] == '>') {
      out.output.mode = Redirection::Mode::kAppend;
      ++i;
    }
    while (i < line.size() && IsBlank(line[i])) ++i;
    size_t start = i;
    bool target_quoted = false;
    while (i < line.size() && (target_quoted || !EndsTarget(line[i]))) {
      if (line[i] == '"') target_quoted = !target_quoted;
      ++i;
    }
    out.output.target = Unquote(line.substr(start, i - start));
    if (out.output.target.empty()) {
      out.error = "Syntax error";
      return body;
    }
    body += ' ';
  }
  return body;
}

std::vector<std::string> SplitWords(std::string_view text) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && IsBlank(text[i])) ++i;
    if (i == text.size()) break;
    std::string word;
    bool quoted = false;
    while (i < text.size() && (quoted || !IsBlank(text[i]))) {
      if (text[i] == '"') {
        quoted = !quoted;
      } else {
        word += text[i];
      }
      ++i;
    }
    words.push_back(std::move(word));
  }
  return words;
}

}  // namespace

CommandLine ParseCommandLine(std::string_view line, BuiltinTest is_builtin) {
  CommandLine out;
  std::string body = TakeRedirection(line, out);
  if (!out.error.empty()) return out;

  std::string_view rest = body;
  while (!rest.empty() && IsBlank(rest.front())) rest.remove_prefix(1);
  if (rest.empty()) return out;

  // The first word: up to a blank, or a "/" (a switch) after its first character.
  size_t end = 0;
  bool quoted = false;
  while (end < rest.size()) {
    char c = rest[end];
    if (c == '"') quoted = !quoted;
    if (!quoted && (IsBlank(c) || (c == '/' && end > 0))) break;
    ++end;
  }
  std::string_view word = rest.substr(0, end);

  // A built-in's name is shorter: it ends at \ / or . too, so CD\X and CD.. work as in DOS.
  size_t short_end = word.find_first_of("\\/.\"");
  std::string_view short_name = word.substr(0, short_end);
  if (short_end != 0 && is_builtin != nullptr && is_builtin(short_name)) {
    out.name = std::string(short_name);
    rest.remove_prefix(short_name.size());
  } else {
    out.name = Unquote(word);
    rest.remove_prefix(word.size());
    if (out.name.empty()) {
      // "" (or any run of quotes) is a word that names nothing: the line cannot run.
      out.error = "Bad command or file name";
      return out;
    }
  }
  out.args = SplitWords(rest);
  out.tail = std::string(Trim(rest));
  return out;
}

std::optional<std::string_view> CommandAfterSwitch(std::string_view tail) {
  while (!tail.empty() && IsBlank(tail.front())) tail.remove_prefix(1);
  if (tail.size() < 2 || tail[0] != '/' || (tail[1] != 'C' && tail[1] != 'c')) {
    return std::nullopt;
  }
  return tail.substr(2);
}

}  // namespace command
