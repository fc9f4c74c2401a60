// A recording of a terminal session in the asciicast format, version 2: a header line, then one
// line per piece of output with the seconds since the start, as `asciinema play` replays it.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace screens {

class CastRecorder {
 public:
  // The clock starts now.
  CastRecorder(int columns, int rows, std::string_view title);
  // A piece of the program's output, as read from its terminal; a character split between two
  // pieces is kept back until it is whole.
  void Output(std::string_view bytes);
  // The recording: the header and every piece so far.
  std::string Text() const;

 private:
  std::chrono::steady_clock::time_point start_;
  std::string header_;
  std::string events_;
  std::string pending_;                    // the start of a character not yet whole
  std::string last_seconds_ = "0.000000";  // the time of the last piece
};

// The output of a recording, every piece in order, as the bytes the terminal was sent; empty
// with `error` set when the text is no recording of 80 x 25 in version 2.
struct CastContents {
  std::string output;
  std::string error;
};
CastContents ReadCast(std::string_view text);

}  // namespace screens
