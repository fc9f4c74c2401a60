// Commands that are not built in: the program search in DOS order and the start.
//
// Our programs are native executables under DOS names (TALLYCFG.EXE), so a found file is run
// as it is, through the DOS layer's RunCommand, which shares the machine with it; a host
// program's standard output follows the command's redirection. A real DOS
// executable (the "MZ" header) cannot run here; it is refused with a message saying so rather
// than handed to the host, which would fail with something unrelated. The file is opened once,
// and the header read from it is that of the file then started.
#include "command/program_search.hpp"

#include <sys/stat.h>

#include <cstdlib>

#include "command/path_arguments.hpp"
#include "dos/dos.hpp"
#include "dos/dos_names.hpp"
#include "dos/program_file.hpp"

namespace command {
namespace {

constexpr int kInvalidFormat = 11;  // the DOS code for a file that is no executable

bool IsRegularFile(std::string_view dos_path) {
  ResolvedPath path = ResolveProgram(dos_path);
  struct stat st {};
  return path.error == 0 && fstatat(path.dir.Get(), path.name.c_str(), &st, 0) == 0 &&
         S_ISREG(st.st_mode);
}

// The program in one directory ("" = the current one), or "".
std::string FindIn(std::string_view dir, std::string_view name) {
  std::string_view last = LastName(name);
  size_t dot = last.rfind('.');
  if (dot != std::string_view::npos) {
    std::string extension = dos::names::UpperCase(last.substr(dot));
    if (extension != ".COM" && extension != ".EXE") return "";
    std::string candidate = JoinDosPath(dir, name);
    return IsRegularFile(candidate) ? candidate : "";
  }
  for (std::string_view extension : {".COM", ".EXE"}) {
    std::string candidate = JoinDosPath(dir, std::string(name) + std::string(extension));
    if (IsRegularFile(candidate)) return candidate;
  }
  return "";
}

}  // namespace

std::string FindProgram(std::string_view name) {
  if (name.empty()) return "";
  std::string found = FindIn("", name);
  if (!found.empty() || name.find_first_of("\\/:") != std::string_view::npos) return found;
  const char* path = std::getenv("PATH");
  std::string_view rest = path != nullptr ? path : "";
  while (!rest.empty()) {
    size_t semicolon = rest.find(';');
    std::string_view element = rest.substr(0, semicolon);
    // A host-style PATH ("/usr/bin:/bin") is no DOS path: the DOS layer refuses it and the
    // element is simply passed over.
    if (!element.empty()) {
      found = FindIn(element, name);
      if (!found.empty()) return found;
    }
    if (semicolon == std::string_view::npos) break;
    rest.remove_prefix(semicolon + 1);
  }
  return "";
}

bool IsDosExecutable(const dos::ProgramFile& program) {
  // DOS's loader takes "ZM" as well as "MZ".
  std::string_view header = std::string_view(program.start).substr(0, 2);
  return header == "MZ" || header == "ZM";
}

bool RunProgram(const CommandLine& line, Output& out) {
  std::string program = FindProgram(line.name);
  if (program.empty()) {
    out.Error("Bad command or file name");
    return false;
  }
  std::string shown = dos::names::UpperCase(LastName(program));
  dos::ProgramFile file = dos::OpenProgram(program);
  if (IsDosExecutable(file)) {
    out.Error("Cannot run " + shown +
              ": it is a DOS program, and this machine runs only native programs.");
    return false;
  }
  // A host program's standard output goes where the command's output goes. Our own programs
  // keep drawing on the emulated screen, like a DOS program that writes to video memory, which
  // no redirection catches either: their terminal output in a file or a print job would be
  // escape sequences, and the screen out of step with what the machine believes it shows.
  dos::RunCommand(file, line.tail, out.ProgramOutput());
  int error = dos::LastRunError();
  switch (error) {
    case 0:
      return true;
    case dos::kFileNotFound:
    case dos::kPathNotFound:
      out.Error("Bad command or file name");
      break;
    case dos::kAccessDenied:
      out.Error("Access denied - " + shown);
      break;
    case kInvalidFormat:
      out.Error("Cannot run " + shown + ": it is not a program this machine can run");
      break;
    case dos::kNotEnoughMemory:
      out.Error("Not enough memory to run " + shown);
      break;
    default:
      out.Error("Cannot run " + shown + " (error " + std::to_string(error) + ")");
      break;
  }
  return false;
}

}  // namespace command
