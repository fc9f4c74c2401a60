// The floor of door deployment: per door, three process starts of a static program that makes
// one copy each (floor_copy), started with posix_spawn and waited for one after the other, and
// nothing else: no PUNCH.CFG, no screen. Static itself, so that only the copies count.
//
//   floor_deploy <floor_copy> <door count> <first door directory>
//
// The doors are <first door directory> with the door number appended in three digits (D001,
// D002, ...), and
// the three files copied are PUNCH.CFG, PUNCH.EXE and PUNCHCFG.EXE of the current directory.
#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <string>

extern char** environ;

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  int doors = std::atoi(argv[2]);
  const char* files[] = {"PUNCH.CFG", "PUNCH.EXE", "PUNCHCFG.EXE"};
  for (int door = 1; door <= doors; ++door) {
    char number[16];
    std::snprintf(number, sizeof number, "%03d", door);
    std::string dir = std::string(argv[3]) + number;
    for (const char* file : files) {
      char* args[] = {argv[1], const_cast<char*>(file), dir.data(), nullptr};
      pid_t pid = 0;
      if (posix_spawn(&pid, argv[1], nullptr, nullptr, args, environ) != 0) return 1;
      int status = 0;
      if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return 1;
      }
    }
  }
  return 0;
}
