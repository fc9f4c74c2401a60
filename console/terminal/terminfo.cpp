// Reading the colour count from a compiled terminfo entry (see terminfo.hpp).
//
// A compiled entry starts with six little-endian 16-bit numbers: the magic (0432 octal for
// 16-bit numbers, 01036 for 32-bit ones), the sizes of the names part and of the booleans,
// then the counts of numbers and strings and the string table's size. The numbers follow the
// booleans, after a pad byte that brings them to an even offset; "colors" is number 13. A
// negative value is an absent (-1) or cancelled (-2) capability: no colours. Everything is
// checked against the file's length before it is read, so that a damaged entry reads as none.
#include "console/terminal/terminfo.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace terminal {
namespace {

constexpr int kLegacyMagic = 0432;
constexpr int kWideMagic = 01036;
constexpr int kColorsIndex = 13;
constexpr size_t kHeaderSize = 12;
// Entries are at most 4096 bytes in the old format and 32768 in the new.
constexpr size_t kMaxEntry = 32768;

// The system's own places, in the order Debian's terminal library searches them.
constexpr const char* kSystemDirs[] = {"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo"};

int Short(const unsigned char* p) {
  return static_cast<int16_t>(static_cast<uint16_t>(p[0] | p[1] << 8));
}

// The colours of the entry read into `data`; 0 when it names none or makes no sense.
int ColorsOf(const unsigned char* data, size_t size) {
  if (size < kHeaderSize) return 0;
  int magic = Short(data);
  if (magic != kLegacyMagic && magic != kWideMagic) return 0;
  int names = Short(data + 2), booleans = Short(data + 4), numbers = Short(data + 6);
  if (names < 0 || booleans < 0 || numbers <= kColorsIndex) return 0;
  size_t at = kHeaderSize + static_cast<size_t>(names) + static_cast<size_t>(booleans);
  at += at % 2;
  size_t width = magic == kWideMagic ? 4 : 2;
  at += width * kColorsIndex;
  if (at + width > size) return 0;
  const unsigned char* p = data + at;
  int32_t value = width == 2 ? Short(p)
                             : static_cast<int32_t>(static_cast<uint32_t>(p[0]) | p[1] << 8 |
                                                    p[2] << 16 | static_cast<uint32_t>(p[3]) << 24);
  return value > 0 ? value : 0;
}

// The entry of `term` in the database directory `dir`: -1 when it is not there.
int ColorsIn(std::string_view dir, const std::string& term) {
  if (dir.empty()) return -1;
  char hex[3];
  std::snprintf(hex, sizeof hex, "%02x", static_cast<unsigned char>(term[0]));
  // The entries are filed under their first letter, or on some systems its code in hex.
  for (std::string_view sub : {std::string_view(term.data(), 1), std::string_view(hex, 2)}) {
    std::string path = std::string(dir) + "/" + std::string(sub) + "/" + term;
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) continue;
    static unsigned char data[kMaxEntry];
    size_t size = 0;
    for (;;) {
      ssize_t n = read(fd, data + size, sizeof data - size);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      size += static_cast<size_t>(n);
      if (size == sizeof data) break;
    }
    close(fd);
    return ColorsOf(data, size);
  }
  return -1;
}

int ColorsInSystemDirs(const std::string& term) {
  for (const char* dir : kSystemDirs) {
    int colors = ColorsIn(dir, term);
    if (colors >= 0) return colors;
  }
  return -1;
}

}  // namespace

int TerminfoColors(const std::string& term) {
  // A name that would lead out of the database's directories is no terminal type.
  if (term.empty() || term.size() > 255 || term.find('/') != std::string::npos ||
      term.front() == '.') {
    return -1;
  }
  if (const char* dir = std::getenv("TERMINFO"); dir != nullptr) {
    if (int colors = ColorsIn(dir, term); colors >= 0) return colors;
  }
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
    if (int colors = ColorsIn(std::string(home) + "/.terminfo", term); colors >= 0) {
      return colors;
    }
  }
  const char* dirs = std::getenv("TERMINFO_DIRS");
  if (dirs == nullptr) return ColorsInSystemDirs(term);
  std::string_view rest = dirs;
  for (;;) {
    size_t colon = rest.find(':');
    std::string_view dir = rest.substr(0, colon);
    int colors = dir.empty() ? ColorsInSystemDirs(term) : ColorsIn(dir, term);
    if (colors >= 0) return colors;
    if (colon == std::string_view::npos) return -1;
    rest.remove_prefix(colon + 1);
  }
}

}  // namespace terminal
