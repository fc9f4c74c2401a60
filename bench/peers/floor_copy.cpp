// The floor of one copy by a program of its own: a static executable (no dynamic loader, no
// library start-up) that opens the source, creates the target, copies inside the kernel and
// closes, and nothing else. A target that is a directory gets the source's name in it.
//
//   floor_copy <source> <target>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  std::string target = argv[2];
  struct stat st {};
  if (stat(argv[2], &st) == 0 && S_ISDIR(st.st_mode)) {
    const char* slash = std::strrchr(argv[1], '/');
    target += std::string("/") + (slash != nullptr ? slash + 1 : argv[1]);
  }
  int in = open(argv[1], O_RDONLY | O_CLOEXEC);
  int out = open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (in < 0 || out < 0) return 1;
  while (copy_file_range(in, nullptr, out, nullptr, size_t{1} << 24, 0) > 0) {
  }
  return close(out) == 0 ? 0 : 1;
}
