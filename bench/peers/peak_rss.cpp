// Starts a program and writes the peak resident set of it and of the children it reaped, in
// KiB, to a file when it ends; exits with the program's exit code.
//
//   peak_rss <result file> <program> [arguments...]
//
// The benchmark driver cannot take this from its own wait4: a forked child's peak starts at
// the size of the process it was forked from (the kernel carries the old image's peak over the
// exec), and the driver holds whole recorded runs. This small program forks the one measured,
// so the floor is its own few hundred KiB.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  pid_t child = fork();
  if (child < 0) return 2;
  if (child == 0) {
    execv(argv[2], argv + 2);
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (wait4(child, &status, 0, &usage) != child) return 2;
  FILE* out = std::fopen(argv[1], "w");
  if (out != nullptr) {
    std::fprintf(out, "%ld\n", usage.ru_maxrss);
    std::fclose(out);
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
