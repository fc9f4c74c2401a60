// NOREAP.EXE: a parent that never reaps its child, as a careless host program or a wedged
// login shell would be. It starts the program of its arguments with the same terminal, writes
// the child's pid to a file and then waits, never calling wait, until a second file exists; a
// child that ends meanwhile stays a zombie until this parent has ended too.
//
//   NOREAP.EXE <pid file> <go file> <program> [arguments...]
#include <unistd.h>

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fputs("usage: NOREAP.EXE PID-FILE GO-FILE PROGRAM [ARGUMENTS...]\n", stderr);
    return 2;
  }
  pid_t child = fork();
  if (child < 0) {
    std::perror("NOREAP.EXE: fork");
    return 2;
  }
  if (child == 0) {
    execv(argv[3], argv + 3);
    std::perror(argv[3]);
    _exit(127);
  }
  std::FILE* pid_file = std::fopen(argv[1], "w");
  if (pid_file == nullptr || std::fprintf(pid_file, "%d\n", static_cast<int>(child)) < 0 ||
      std::fclose(pid_file) != 0) {
    std::perror(argv[1]);
    return 2;
  }
  // A poll, not a wait for the child: the child's end must go unnoticed.
  while (access(argv[2], F_OK) != 0) usleep(20000);
  return 0;
}
