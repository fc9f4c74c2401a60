// The error convention: one pending code per program, LastIoError, and the run-time error
// report that the stopping test IoCheck (stopping.cpp) writes.
//
// The place in the report is "SSSS:OOOO" in upper-case hex: SSSS is the number of the source
// module of the stopping call (table below), OOOO its source line. So "at 0001:002A" means
// tallycfg/tallycfg.cpp, line 42.
#include "dos/io_error.hpp"

#include <cstdio>

#include "console/console.hpp"
#include "dos/dos.hpp"

namespace dos {
namespace {

int g_pending = 0;

struct Module {
  const char* file;  // the path's end, from the project's root
  uint16_t number;
};

// Module numbers. A directory entry ("install/") numbers every file below it not listed before.
constexpr Module kModules[] = {
    {"tallycfg/tallycfg.cpp", 0x0001},
    {"punchcfg/punchcfg.cpp", 0x0002},
    {"install/install.cpp", 0x0003},
    {"install/package_check.cpp", 0x0004},
    {"install/destination.cpp", 0x0005},
    {"install/owner_details.cpp", 0x0006},
    {"install/order_form.cpp", 0x0007},
    {"install/printing.cpp", 0x0008},
    {"install/door_deployment.cpp", 0x0009},
    {"install/console_routines.cpp", 0x000A},
    {"install/missing_files.cpp", 0x000B},
    {"install/", 0x000F},
    {"command/", 0x0010},
    {"tests/", 0x00F0},
};

bool EndsWithPath(std::string_view path, std::string_view tail) {
  if (path.size() < tail.size()) return false;
  if (path.substr(path.size() - tail.size()) != tail) return false;
  return path.size() == tail.size() || path[path.size() - tail.size() - 1] == '/';
}

// A file anywhere below a directory of that name.
bool UnderDirectory(std::string_view path, std::string_view dir) {
  if (path.substr(0, dir.size()) == dir) return true;
  std::string inner = "/" + std::string(dir);
  return path.find(inner) != std::string_view::npos;
}

}  // namespace

void SetIoError(int code) {
  if (g_pending == 0) g_pending = code;
}

bool IoErrorPending() {
  return g_pending != 0;
}

int PendingIoError() {
  return g_pending;
}

int LastIoError() {
  int code = g_pending;
  g_pending = 0;
  return code;
}

uint16_t ModuleNumber(std::string_view source_file) {
  for (const Module& m : kModules) {
    std::string_view name = m.file;
    bool matched =
        name.back() == '/' ? UnderDirectory(source_file, name) : EndsWithPath(source_file, name);
    if (matched) return m.number;
  }
  return 0;
}

std::string RunTimeErrorReport(int code, std::string_view source_file, unsigned line) {
  char text[64];
  unsigned offset = line > 0xFFFF ? 0xFFFF : line;
  std::snprintf(text, sizeof text, "Runtime error %03d at %04X:%04X.\r\n", code % 1000,
                static_cast<unsigned>(ModuleNumber(source_file)), offset);
  return text;
}

}  // namespace dos
