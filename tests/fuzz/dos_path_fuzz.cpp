// DOS path resolution on a scratch drive full of symbolic links: whatever the path, whatever
// the link the input plants, no path, link or name ever resolves outside the drive's root.
// A path that resolves names a host path below the root that holds no link (but for a
// program's own name), whose real location is below the root too; a ChangeDir leaves the host
// working directory below the root; a name DOS refuses never resolves.
//
// Input: one byte choosing what is wanted and whether the path starts in a subdirectory, then
// the target of a link FZ planted in the root for this run, a NUL, and the DOS path.
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "dos/dos.hpp"
#include "dos/dos_names.hpp"
#include "dos/host_walk.hpp"
#include "dos/path_text.hpp"
#include "tests/fuzz/fuzz_check.hpp"

namespace {

std::string g_root;
std::string g_outside;

bool Inside(const std::string& host) {
  return host == g_root || host.compare(0, g_root.size() + 1, g_root + "/") == 0;
}

void Link(const std::string& target, const std::string& name) {
  if (symlink(target.c_str(), (g_root + "/" + name).c_str()) != 0) std::abort();
}

// No component below the root is a link, the last one excepted when `last_may_link`.
bool FreeOfLinks(const std::string& host, bool last_may_link) {
  for (size_t at = g_root.size() + 1; at <= host.size(); ++at) {
    if (at != host.size() && host[at] != '/') continue;
    bool last = at == host.size();
    struct stat st {};
    if (lstat(host.substr(0, at).c_str(), &st) != 0) return last;  // a new last name
    if (S_ISLNK(st.st_mode) && !(last && last_may_link)) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_root = fuzz::BootScratchDrive();
  g_outside = g_root + "-OUT";  // beside the root, its name beginning with the root's
  mkdir(g_outside.c_str(), 0755);
  std::string name = g_root.substr(g_root.rfind('/') + 1);
  for (const char* dir : {"/Bbs", "/BBS", "/Bbs/Doors", "/SUB", "/SUB/DEEP"}) {
    mkdir((g_root + dir).c_str(), 0755);
  }
  Link("SUB", "IN");
  Link("../..", "SUB/UP2");
  Link("..", "SUB/UP");
  Link(g_root, "ROOT");
  Link(g_root + "-OUT", "OUT");
  Link("../" + name + "-OUT", "CLIMB");
  Link("/etc/passwd", "PW");
  Link("/", "SLASH");
  Link("LOOP2", "LOOP1");
  Link("LOOP1", "LOOP2");
  Link("SUB/UP/SUB/UP/../" + name + "-OUT/X", "SNEAK");
  Link("MISSING/NEW", "DANGLE");
  Link("IN/DEEP/../../SUB/UP/ROOT/SUB", "CHAIN");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > 1024) return 0;
  uint8_t mode = data[0];
  std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  size_t nul = rest.find('\0');
  std::string target(rest.substr(0, nul));
  std::string dos_path(nul == std::string_view::npos ? "" : rest.substr(nul + 1));

  std::string fz = g_root + "/FZ";
  unlink(fz.c_str());
  if (!target.empty() && target.size() < PATH_MAX) symlink(target.c_str(), fz.c_str());

  dos::drives::SetCurrent(2);
  dos::drives::SetDir(2, (mode & 4) != 0 ? "SUB\\DEEP" : "");
  dos::FollowCurrentDir();

  const dos::Want wants[] = {dos::Want::kDirectory, dos::Want::kExisting, dos::Want::kCreate,
                             dos::Want::kProgram};
  dos::Want want = wants[mode & 3];
  dos::HostPath found = dos::ToHost(dos_path, want);
  if (found.error == 0 && found.drive == 2) {
    FUZZ_CHECK(Inside(found.host));
    FUZZ_CHECK(FreeOfLinks(found.host, want == dos::Want::kProgram));
    if (want != dos::Want::kProgram) {
      char real[PATH_MAX];
      if (realpath(found.host.c_str(), real) != nullptr) FUZZ_CHECK(Inside(real));
    }
    for (const std::string& part : found.parts) FUZZ_CHECK(!part.empty());
  }

  // A name with a character DOS refuses never resolves (":" may name the drive, the separators
  // part names, and blanks at a name's end are dropped).
  for (char c : dos_path) {
    bool apart = c == ':' || c == '\\' || c == '/' || c == ' ';
    if (!apart && dos::names::IsRefused(static_cast<unsigned char>(c))) {
      FUZZ_CHECK(found.error != 0);
    }
  }

  // Whatever ChangeDir makes of it, the host working directory stays on the drive.
  dos::LastIoError();
  dos::ChangeDir(dos_path);
  dos::LastIoError();
  if (dos::drives::Current() == 2) {
    char cwd[PATH_MAX];
    FUZZ_CHECK(getcwd(cwd, sizeof cwd) != nullptr);
    FUZZ_CHECK(Inside(cwd));
  }
  dos::drives::SetCurrent(2);
  unlink(fz.c_str());
  return 0;
}
