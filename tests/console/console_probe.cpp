// CONPROBE.EXE: a small program that performs console operations named on its command line, one
// after another, so that a test can drive the console under a real terminal and read the
// screen. What the operations give back (keys, lines, the cursor position, times) is appended,
// one "name:value" line each, to the file named by CONPROBE_LOG, and the last one can also be
// written to the screen with "echo".
//
//   CONPROBE.EXE color 28 text hello goto 10 5 textw 7 ab readline 255 echo
//
// Operations (numbers are decimal):
//   text S | textw W S        WriteText(S) / WriteText(S, W)
//   char C | charw W C        WriteChar(C) / WriteChar(C, W)
//   num N  | numw W N         WriteNumber(N) / WriteNumber(N, W)
//   line                      WriteLine
//   color C | back C | attr A SetTextColor / SetTextBackground / SetTextAttr
//   goto X Y | cls | eol      MoveTo / ClearScreen / ClearToEol
//   where                     logs "where:X,Y"
//   readline B                ReadLine(B), logs "readline:<text>"
//   key                       ReadKey, logs "key:<code>"
//   pressed                   logs "pressed:0|1"
//   beep HZ MS | pause MS     Beep / Pause, log "beep-ms:" / "pause-ms:" and the time taken
//   shape S E | endline       SetCursorShape(S, E) / logs "endline:<BiosCursorEndLine()>"
//   child OPS... end          runs this program with OPS as a child, sharing the machine
//   echo                      writes the last logged value at the cursor
//   exit N                    ends with exit code N
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "console/console.hpp"

namespace {

std::string g_last;  // the last value logged

void Log(const std::string& name, const std::string& value) {
  g_last = value;
  const char* path = std::getenv("CONPROBE_LOG");
  if (path == nullptr || *path == '\0') return;
  int fd = open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return;
  std::string line = name + ":" + value + "\n";
  if (write(fd, line.data(), line.size()) < 0) {
    // Nothing to do: the test sees the line missing.
  }
  close(fd);
}

[[noreturn]] void Usage(const std::string& why) {
  console::ShutDown();
  std::fprintf(stderr, "CONPROBE: %s\n", why.c_str());
  std::_Exit(2);
}

class Script {
 public:
  Script(int argc, char** argv) : args_(argv + 1, argv + argc), self_(argv[0]) {}

  void Run() {
    while (next_ < args_.size()) Step(Word());
  }

 private:
  std::string Word() {
    if (next_ >= args_.size()) Usage("an operation needs more arguments");
    return args_[next_++];
  }
  long Number() {
    std::string w = Word();
    char* end = nullptr;
    long n = std::strtol(w.c_str(), &end, 10);
    if (w.empty() || *end != '\0') Usage("not a number: " + w);
    return n;
  }
  int Int() { return static_cast<int>(Number()); }

  void Step(const std::string& op) {
    using Clock = std::chrono::steady_clock;
    if (op == "text") {
      console::WriteText(Word());
    } else if (op == "textw") {
      int width = Int();
      console::WriteText(Word(), width);
    } else if (op == "char") {
      console::WriteChar(static_cast<uint8_t>(Int()));
    } else if (op == "charw") {
      int width = Int();
      console::WriteChar(static_cast<uint8_t>(Int()), width);
    } else if (op == "num") {
      console::WriteNumber(Number());
    } else if (op == "numw") {
      int width = Int();
      console::WriteNumber(Number(), width);
    } else if (op == "line") {
      console::WriteLine();
    } else if (op == "color") {
      console::SetTextColor(Int());
    } else if (op == "back") {
      console::SetTextBackground(Int());
    } else if (op == "attr") {
      console::SetTextAttr(static_cast<uint8_t>(Int()));
    } else if (op == "goto") {
      int column = Int();
      console::MoveTo(column, Int());
    } else if (op == "cls") {
      console::ClearScreen();
    } else if (op == "eol") {
      console::ClearToEol();
    } else if (op == "where") {
      Log("where", std::to_string(console::WhereX()) + "," + std::to_string(console::WhereY()));
    } else if (op == "readline") {
      Log("readline", std::string(console::ReadLine(Int()).View()));
    } else if (op == "key") {
      Log("key", std::to_string(console::ReadKey()));
    } else if (op == "pressed") {
      Log("pressed", console::KeyPressed() ? "1" : "0");
    } else if (op == "beep" || op == "pause") {
      auto start = Clock::now();
      if (op == "beep") {
        int hertz = Int();
        console::Beep(hertz, Int());
      } else {
        console::Pause(Int());
      }
      auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
      Log(op + "-ms", std::to_string(ms.count()));
    } else if (op == "shape") {
      int start = Int();
      console::SetCursorShape(static_cast<uint8_t>(start), static_cast<uint8_t>(Int()));
    } else if (op == "endline") {
      Log("endline", std::to_string(console::BiosCursorEndLine()));
    } else if (op == "child") {
      RunChild();
    } else if (op == "echo") {
      console::WriteText(g_last);
    } else if (op == "exit") {
      int code = Int();
      console::ShutDown();
      std::exit(code);
    } else {
      Usage("unknown operation: " + op);
    }
  }

  // The child is this same program, started with the environment that names the machine,
  // so it attaches to the shared screen and cursor as a DOS child program would.
  void RunChild() {
    std::vector<std::string> child_args = {self_};
    for (;;) {
      std::string w = Word();
      if (w == "end") break;
      child_args.push_back(w);
    }
    std::vector<char*> argv;
    for (auto& a : child_args) argv.push_back(a.data());
    argv.push_back(nullptr);
    console::SuspendBreak(true);
    pid_t pid = fork();
    if (pid == 0) {
      execv(argv[0], argv.data());
      _exit(127);
    }
    int status = 0;
    if (pid > 0) waitpid(pid, &status, 0);
    console::SuspendBreak(false);
    Log("child", std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status)));
  }

  std::vector<std::string> args_;
  std::string self_;
  size_t next_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  console::StartUp();
  Script(argc, argv).Run();
  console::ShutDown();
  return 0;
}
