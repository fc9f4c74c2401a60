// The asciicast recording: see asciicast.hpp.
//
// Each piece is written as [seconds, "o", text], the text a JSON string of UTF-8: control
// characters as \u00XX, and a byte that starts no valid character as U+FFFD, which is what a
// player would show for it. The header carries a fixed time stamp, so that the recording says
// nothing of when it was made.
#include "tests/screens/asciicast.hpp"

#include <cstdio>

namespace screens {
namespace {

// The header's time stamp, seconds since 1970: the same for every recording.
constexpr long kTimestamp = 1700000000;

// The length of the UTF-8 character that starts with `lead`; 0 for a byte that starts none.
size_t CharLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

bool IsContinuation(unsigned char c) {
  return (c & 0xC0) == 0x80;
}

void AppendJsonString(std::string& out, std::string_view text) {
  out += '"';
  for (size_t at = 0; at < text.size();) {
    auto c = static_cast<unsigned char>(text[at]);
    size_t length = CharLength(c);
    bool whole = length > 0 && at + length <= text.size();
    for (size_t i = 1; whole && i < length; ++i) whole = IsContinuation(text[at + i]);
    if (!whole) {
      out += "\xEF\xBF\xBD";
      ++at;
      continue;
    }
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c == 0x7F) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", c);
      out += escape;
    } else {
      out.append(text.substr(at, length));
    }
    at += length;
  }
  out += '"';
}

// Reads the JSON string that starts at `at` (its opening quote) into `out`; gives the position
// after its closing quote, or npos when it is no valid string.
size_t ParseJsonString(std::string_view text, size_t at, std::string& out) {
  if (at >= text.size() || text[at] != '"') return std::string_view::npos;
  for (++at; at < text.size(); ++at) {
    char c = text[at];
    if (c == '"') return at + 1;
    if (c != '\\') {
      out += c;
      continue;
    }
    if (++at >= text.size()) break;
    switch (text[at]) {
      case '"':
      case '\\':
      case '/':
        out += text[at];
        break;
      case 'b':
        out += '\b';
        break;
      case 'f':
        out += '\f';
        break;
      case 'n':
        out += '\n';
        break;
      case 'r':
        out += '\r';
        break;
      case 't':
        out += '\t';
        break;
      case 'u': {
        // Only the control characters are written as \u escapes here, so only they are read.
        unsigned code = 0x80;
        if (at + 4 < text.size()) {
          std::sscanf(std::string(text.substr(at + 1, 4)).c_str(), "%4x", &code);
        }
        if (code >= 0x80) return std::string_view::npos;
        out += static_cast<char>(code);
        at += 4;
        break;
      }
      default:
        return std::string_view::npos;
    }
  }
  return std::string_view::npos;
}

}  // namespace

CastRecorder::CastRecorder(int columns, int rows, std::string_view title)
    : start_(std::chrono::steady_clock::now()) {
  header_ = "{\"version\": 2, \"width\": " + std::to_string(columns) +
            ", \"height\": " + std::to_string(rows) +
            ", \"timestamp\": " + std::to_string(kTimestamp) + ", \"title\": ";
  AppendJsonString(header_, title);
  header_ += ", \"env\": {\"TERM\": \"xterm-256color\"}}\n";
}

void CastRecorder::Output(std::string_view bytes) {
  std::string text = pending_ + std::string(bytes);
  pending_.clear();
  // Keep back the start of a character that the next piece completes.
  for (size_t back = 1; back <= 3 && back <= text.size(); ++back) {
    auto c = static_cast<unsigned char>(text[text.size() - back]);
    if (IsContinuation(c)) continue;
    if (CharLength(c) > back) {
      pending_ = text.substr(text.size() - back);
      text.resize(text.size() - back);
    }
    break;
  }
  if (text.empty()) return;
  std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start_;
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%.6f", elapsed.count());
  last_seconds_ = seconds;
  events_ += "[" + last_seconds_ + ", \"o\", ";
  AppendJsonString(events_, text);
  events_ += "]\n";
}

std::string CastRecorder::Text() const {
  std::string out = header_ + events_;
  if (!pending_.empty()) {
    // A character cut off at the very end is shown as a player would.
    std::string last;
    AppendJsonString(last, pending_);
    out += "[" + last_seconds_ + ", \"o\", " + last + "]\n";
  }
  return out;
}

CastContents ReadCast(std::string_view text) {
  CastContents cast;
  size_t end = text.find('\n');
  if (end == std::string_view::npos) {
    cast.error = "no header line";
    return cast;
  }
  std::string_view header = text.substr(0, end);
  bool valid = header.starts_with('{') && header.ends_with('}');
  for (std::string_view field : {"\"version\": 2", "\"width\": 80", "\"height\": 25"}) {
    size_t at = header.find(field);
    size_t after = at + field.size();
    valid = valid && at != std::string_view::npos && after < header.size() &&
            (header[after] == ',' || header[after] == '}');
  }
  if (!valid) {
    cast.error = "the header is no version 2 header of 80 x 25: " + std::string(header);
    return cast;
  }
  double last_time = 0;
  int line_number = 1;
  for (size_t at = end + 1; at < text.size(); at = end + 1) {
    ++line_number;
    end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(at, end - at);
    double time = -1;
    int used = 0;
    std::string start(line.substr(0, 40));
    bool ok = std::sscanf(start.c_str(), "[%lf, \"o\", %n", &time, &used) == 1 && used > 0 &&
              time >= last_time;
    size_t after =
        ok ? ParseJsonString(line, static_cast<size_t>(used), cast.output) : std::string_view::npos;
    if (after == std::string_view::npos || line.substr(after) != "]") {
      cast.error = "line " + std::to_string(line_number) +
                   " is no output event in time order: " + std::string(line.substr(0, 80));
      cast.output.clear();
      return cast;
    }
    last_time = time;
  }
  return cast;
}

}  // namespace screens
