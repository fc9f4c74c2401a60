// DOSPROBE.EXE: a small DOS program for the tests, driven by its arguments. Each argument
// holds steps separated by blanks (so that a command tail passed by RunCommand can hold
// several); each step is "name" or "name:argument"; results are appended, one line each, to
// the host file named by DOSPROBE_OUT. With DOSPROBE_ECHO set, the program first logs its
// arguments as it got them ("argc=", "argv1=").
//
//   DOSPROBE.EXE "open:MISSING.TXT check"   -> Runtime error 002 at ...., exit code 2
//   DOSPROBE.EXE "cd:D:\\SUB cwd:0"           -> logs "cwd=D:\SUB"
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "console/terminal/terminal.hpp"
#include "dos/dos.hpp"

namespace {

dos::TextFile ProbeFile("PROBE.TXT");
dos::TextFile* g_file = nullptr;

void Log(std::string_view name, std::string_view value) {
  const char* out = std::getenv("DOSPROBE_OUT");
  if (out == nullptr || *out == '\0') return;
  FILE* f = std::fopen(out, "ab");
  if (f == nullptr) return;
  std::fprintf(f, "%.*s=%.*s\n", static_cast<int>(name.size()), name.data(),
               static_cast<int>(value.size()), value.data());
  std::fclose(f);
}

void LogNumber(std::string_view name, long value) {
  Log(name, std::to_string(value));
}

// A file step names the file first: "create:NAME" makes NAME the probe's file.
dos::TextFile& FileNamed(std::string_view name) {
  if (g_file != nullptr && g_file->Name() == name) return *g_file;
  if (g_file != nullptr && g_file != &ProbeFile) delete g_file;
  g_file = new dos::TextFile(name);
  return *g_file;
}

dos::TextFile& File() {
  return g_file != nullptr ? *g_file : ProbeFile;
}

void Step(std::string_view step) {
  size_t colon = step.find(':');
  std::string_view name = step.substr(0, colon);
  std::string_view arg = colon == std::string_view::npos ? "" : step.substr(colon + 1);
  if (name == "create") {
    dos::CreateText(FileNamed(arg));
  } else if (name == "append") {
    dos::AppendText(FileNamed(arg));
  } else if (name == "open") {
    dos::OpenText(FileNamed(arg));
  } else if (name == "close") {
    dos::CloseText(File());
  } else if (name == "write") {
    dos::WriteText(File(), arg);
  } else if (name == "writeln") {
    dos::WriteLine(File());
  } else if (name == "readline") {
    Log("line", dos::ReadLine(File(), arg.empty() ? 255 : std::atoi(std::string(arg).c_str())));
  } else if (name == "readint") {
    LogNumber("int", dos::ReadInteger(File()));
  } else if (name == "conwrite") {
    dos::WriteText(arg);
  } else if (name == "conwriteln") {
    dos::WriteLine();
  } else if (name == "conreadint") {
    LogNumber("int", dos::ReadInteger());
  } else if (name == "conreadline") {
    Log("line", dos::ReadLine(arg.empty() ? 255 : std::atoi(std::string(arg).c_str())));
  } else if (name == "err") {
    LogNumber("err", dos::LastIoError());
  } else if (name == "check") {
    dos::IoCheck();
  } else if (name == "cd") {
    dos::ChangeDir(arg);
  } else if (name == "cwd") {
    Log("cwd", dos::GetCurrentDir(std::atoi(std::string(arg).c_str())));
  } else if (name == "hostcwd") {
    char buffer[4096];
    Log("hostcwd", getcwd(buffer, sizeof buffer) != nullptr ? buffer : "?");
  } else if (name == "comm") {
    // The name the process lists show.
    char buffer[64] = "";
    FILE* f = std::fopen("/proc/self/comm", "r");
    if (f != nullptr && std::fgets(buffer, sizeof buffer, f) == nullptr) buffer[0] = '\0';
    if (f != nullptr) std::fclose(f);
    Log("comm", std::string_view(buffer).substr(0, std::string_view(buffer).find('\n')));
  } else if (name == "env") {
    Log("env", dos::GetEnvVar(arg));
  } else if (name == "run" || name == "runcomspec") {
    // "run:PROGRAM|TAIL", or "runcomspec:TAIL" for the program that COMSPEC names, as the
    // installer starts its commands; a "_" in the tail stands for a blank.
    bool comspec = name == "runcomspec";
    size_t bar = comspec ? 0 : arg.find('|');
    std::string program(comspec ? dos::GetEnvVar("COMSPEC").View() : arg.substr(0, bar));
    std::string tail(comspec ? arg : bar == std::string_view::npos ? "" : arg.substr(bar + 1));
    for (char& c : tail) {
      if (c == '_') c = ' ';
    }
    dos::RunCommand(program, tail);
    LogNumber("run", dos::LastRunError());
  } else if (name == "sleep") {
    // Busy for that many milliseconds, without a look at the keyboard. What it wrote before is
    // sent first (the console would send it at the next key read, pause or command), so that
    // a test sees when the busy time has begun.
    terminal::Send();
    usleep(1000 * static_cast<useconds_t>(std::atoi(std::string(arg).c_str())));
  } else if (name == "moveto") {
    size_t comma = arg.find(',');
    dos::MoveTo(std::atoi(std::string(arg.substr(0, comma)).c_str()),
                std::atoi(std::string(arg.substr(comma + 1)).c_str()));
  } else if (name == "setenv") {
    size_t eq = arg.find('=');
    setenv(std::string(arg.substr(0, eq)).c_str(), std::string(arg.substr(eq + 1)).c_str(), 1);
  } else if (name == "exit") {
    dos::Terminate(std::atoi(std::string(arg).c_str()));
  } else {
    Log("unknown", step);
  }
}

}  // namespace

int main(int argc, char** argv) {
  dos::StartProgram();
  if (std::getenv("DOSPROBE_ECHO") != nullptr) {
    LogNumber("argc", argc);
    for (int i = 1; i < argc; ++i) Log("argv" + std::to_string(i), argv[i]);
    return 0;
  }
  for (int i = 1; i < argc; ++i) {
    std::string_view steps = argv[i];
    while (!steps.empty()) {
      size_t blank = steps.find(' ');
      if (blank != 0) Step(steps.substr(0, blank));
      steps = blank == std::string_view::npos ? "" : steps.substr(blank + 1);
    }
  }
  return 0;
}
