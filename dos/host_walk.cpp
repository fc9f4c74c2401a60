// DOS paths found on the host. DOS names are case-insensitive and the host's are not, so each
// component is looked up in its directory: the spelling given, then upper case (how DOS
// programs and this system create names), then, for a name that is in neither, its other
// spellings one by one or a read of the directory, whichever costs less; a directory read is
// kept for the rest of the program while it does not change (directory_pass.hpp).
//
// The walk goes from a descriptor of the drive's root to a descriptor of each directory on the
// way, one name at a time, each opened without following a link (O_PATH | O_NOFOLLOW: a link is
// opened as itself and so seen for what it is). A link is read and its target walked below the
// drive's root the same way, so that no link (absolute, relative, through "..", chained or
// dangling) can take a DOS path out of its drive. What the walk hands out is the descriptor of
// the directory that holds the entry: every operation on the entry (open, create, make,
// remove, rename) is made relative to it with a name that is no link, so that a directory of
// the drive swapped for a link after the check cannot lead it anywhere else.
#include "dos/host_walk.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <iterator>

#include "dos/directory_pass.hpp"
#include "dos/dos.hpp"
#include "dos/dos_names.hpp"
#include "dos/drive_table.hpp"
#include "dos/host_errors.hpp"
#include "dos/host_names.hpp"
#include "dos/path_text.hpp"

namespace dos {
namespace {

// `dir` followed by the entry `name` in it.
void Join(std::string& dir, std::string_view name) {
  if (dir.empty() || dir.back() != '/') dir += '/';
  dir += name;
}

std::vector<std::string> SplitAt(std::string_view text, char separator) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == separator) {
      if (i > start) parts.emplace_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  return parts;
}

// 0 when the entry exists in the directory; else the errno of the look.
int Probe(int dir, const std::string& name) {
  struct stat st {};
  return fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 ? 0 : errno;
}

// The directories this program has been in, the latest last: kept in the program, not in the
// machine, as a child starts from where its parent is.
struct Entered {
  int drive;
  std::vector<std::string> parts;
};
std::vector<Entered> g_entered;
constexpr size_t kEnteredKept = 32;

}  // namespace

void NoteEnteredDir(int drive, std::string_view dir) {
  std::vector<std::string> parts = SplitAt(dir, '\\');
  if (parts.empty()) return;
  for (auto it = g_entered.begin(); it != g_entered.end(); ++it) {
    if (it->drive == drive && it->parts == parts) {
      g_entered.erase(it);
      break;
    }
  }
  if (g_entered.size() == kEnteredKept) g_entered.erase(g_entered.begin());
  g_entered.push_back({drive, std::move(parts)});
}

namespace {

// Whether `name` is made of printable ASCII alone: then the host names that are the same DOS
// name are exactly its spellings in other cases (no other host character reads as one of
// these), so they can be looked up one by one instead of reading the directory.
bool PrintableAscii(std::string_view name) {
  for (char c : name) {
    if (c < 0x20 || c > 0x7E) return false;
  }
  return true;
}

// The spellings of a name with `letters` ASCII letters are 2^letters. A lookup of a name that
// is not there costs about as much as reading twenty entries of a directory, and reading one
// costs a few lookups more for opening it; a directory's size tells how many entries it holds,
// 32 bytes or more each. The spellings are looked up when that is cheaper than the read.
bool SpellingsCheaper(int letters, const struct stat& st) {
  if (letters > 20) return false;
  long entries = static_cast<long>(st.st_size / 32);
  return (1L << letters) <= 2 + entries / 20;
}

// The first spelling of the ASCII name `name` in another case that exists in `dir`, in byte
// order (upper case before lower at every letter, the first letter counting most), as the
// first such entry of a listing would be. "" when none does; `error` as for FindEntry.
std::string FirstSpelling(int dir, std::string_view name, int letters, int& error) {
  std::string upper = names::UpperCase(name);
  std::vector<size_t> at;
  for (size_t i = 0; i < upper.size(); ++i) {
    if (upper[i] >= 'A' && upper[i] <= 'Z') at.push_back(i);
  }
  for (unsigned long mask = 0; mask < (1UL << letters); ++mask) {
    std::string spelling = upper;
    for (int k = 0; k < letters; ++k) {
      if ((mask >> (letters - 1 - k)) & 1) spelling[at[static_cast<size_t>(k)]] += 'a' - 'A';
    }
    if (spelling == upper || spelling == name) continue;  // looked up already
    int probe = Probe(dir, spelling);
    if (probe == 0) return spelling;
    if (probe != ENOENT) {
      error = DosError(probe);
      return "";
    }
  }
  return "";
}

}  // namespace

std::string FindEntry(int dir, std::string_view name, int& error) {
  error = 0;
  std::string given(name);
  int probe = Probe(dir, given);
  if (probe == 0) return given;
  if (probe != ENOENT) {
    error = DosError(probe);
    return "";
  }
  std::string upper = names::UpperCase(name);
  std::string tried[] = {given, names::HostSpelling(name), upper, names::HostSpelling(upper)};
  for (size_t i = 1; i < std::size(tried); ++i) {
    bool again = false;
    for (size_t j = 0; j < i; ++j) again = again || tried[j] == tried[i];
    if (!again && Probe(dir, tried[i]) == 0) return tried[i];
  }

  // Not there as typed nor as DOS spells it: in another case, if at all.
  struct stat st {};
  if (fstat(dir, &st) != 0) {
    error = DosError(errno);
    return "";
  }
  int letters = 0;
  for (char c : upper) letters += c >= 'A' && c <= 'Z' ? 1 : 0;
  if (PrintableAscii(name) && SpellingsCheaper(letters, st)) {
    return FirstSpelling(dir, name, letters, error);
  }
  const pass::Names* entries = pass::Read(dir, st);
  if (entries == nullptr) {
    if (errno != ENOENT) error = DosError(errno);
    return "";
  }
  std::string_view found;
  bool any = false;
  entries->ForEach([&](std::string_view entry) {
    if (names::SameName(entry, name) && (!any || entry < found)) {
      found = entry;
      any = true;
    }
  });
  return std::string(found);
}

namespace {

constexpr int kMaxLinks = 40;  // as the host kernel allows on one path

// What a name that cannot be reached is: a missing file when it is the last name of a file,
// a missing path otherwise.
int Missing(bool end, Want want) {
  return end && want != Want::kDirectory ? kFileNotFound : kPathNotFound;
}

// A walk from a drive's root down its directories, holding a descriptor of each entry it has
// stepped into. `real` names the entries below the root, none of them a link (a link is
// replaced by its target); `held[k]` is the descriptor of the entry `real[k - 1]`, `held[0]`
// the root's (an entry that is still to be made has none).
class Walk {
 public:
  Walk(std::string root, Fd root_fd, Want want) : root_(std::move(root)), want_(want) {
    held_.push_back(std::move(root_fd));
  }

  // The directory reached so far.
  int Here() const { return held_.back().Get(); }
  bool Exists() const { return exists_; }
  bool AtDirectory() const {
    struct stat st {};
    return exists_ && fstat(Here(), &st) == 0 && S_ISDIR(st.st_mode);
  }
  // From here on the last name may be a new one.
  void WantCreate() { want_ = Want::kCreate; }

  // Steps into the entry `name` of the directory reached, spelled as on the host. `end` marks
  // the last name of the whole path. A new name is allowed only at the end of a kCreate path.
  // Gives 0 or the DOS code.
  int Step(const std::string& name, bool end) {
    Fd entry(openat(Here(), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (!entry.Valid()) {
      if (errno != ENOENT && errno != ENOTDIR) return DosError(errno);
      if (!end || want_ != Want::kCreate) return Missing(end, want_);
      Push(name, Fd());
      exists_ = false;
      return 0;
    }
    struct stat st {};
    if (fstat(entry.Get(), &st) != 0) return DosError(errno);
    if (S_ISLNK(st.st_mode) && !(end && want_ == Want::kProgram)) {
      return FollowLink(entry, st, end);
    }
    if ((!end || want_ == Want::kDirectory) && !S_ISDIR(st.st_mode)) return kPathNotFound;
    Push(name, std::move(entry));
    exists_ = true;
    return 0;
  }

  // The walk's end handed out: the directory that holds the last entry, and its name.
  void Finish(HostPath& out) {
    out.host = root_;
    for (const std::string& name : real_) Join(out.host, name);
    out.exists = exists_;
    if (real_.empty()) {
      out.dir = std::move(held_.front());
      out.name.assign(1, '.');  // not = ".": g++ 12 warns falsely (-Wrestrict)
      return;
    }
    out.dir = std::move(held_[held_.size() - 2]);
    out.name = real_.back();
  }

 private:
  void Push(const std::string& name, Fd entry) {
    real_.push_back(name);
    held_.push_back(std::move(entry));
  }

  void Pop() {
    real_.pop_back();
    held_.pop_back();
  }

  // How much of an absolute link target names the drive's root; npos when no leading part of
  // it does. The root's own path, or another spelling of the same directory, such as the
  // drive's setting when it names the directory through a link of its own: the host resolves
  // each leading part, and the one that is the root's very directory (device and inode) counts.
  // Only the answer comes from those paths: what follows is walked below the root's descriptor
  // as any link's target is, so that a part swapped meanwhile leads nowhere else.
  size_t RootPart(std::string_view target) const {
    std::string_view top = root_ == "/" ? std::string_view() : std::string_view(root_);
    if (target.compare(0, top.size(), top) == 0 &&
        (target.size() == top.size() || target[top.size()] == '/')) {
      return top.size();
    }
    struct stat root {};
    if (fstat(held_.front().Get(), &root) != 0) return std::string_view::npos;
    for (size_t end = 1; end <= target.size(); ++end) {
      if ((end < target.size() && target[end] != '/') || target[end - 1] == '/') continue;
      struct stat st {};
      if (stat(std::string(target.substr(0, end)).c_str(), &st) == 0 && st.st_dev == root.st_dev &&
          st.st_ino == root.st_ino) {
        return end;
      }
    }
    return std::string_view::npos;
  }

  // The link open as `link` replaced by its target, which must stay below the root: an
  // absolute target has to begin with the root (RootPart), and ".." never climbs above it.
  int FollowLink(const Fd& link, const struct stat& st, bool end) {
    if (++links_ > kMaxLinks) return Missing(end, want_);
    std::string target(static_cast<size_t>(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
    ssize_t n = readlinkat(link.Get(), "", target.data(), target.size());
    if (n < 0) return DosError(errno);
    if (static_cast<size_t>(n) >= target.size()) return Missing(end, want_);  // changed meanwhile
    target.resize(static_cast<size_t>(n));

    std::string_view rest = target;
    if (!rest.empty() && rest.front() == '/') {
      size_t root_part = RootPart(rest);
      if (root_part == std::string_view::npos) return Missing(end, want_);
      rest.remove_prefix(root_part);
      while (!real_.empty()) Pop();
    }
    std::vector<std::string> steps = SplitAt(rest, '/');
    exists_ = true;
    for (size_t i = 0; i < steps.size(); ++i) {
      const std::string& step = steps[i];
      if (step == ".") continue;
      if (step == "..") {
        if (real_.empty()) return Missing(end, want_);  // above the drive's root
        Pop();
        exists_ = true;
        continue;
      }
      int error = Step(step, end && i + 1 == steps.size());
      if (error != 0) return error;
    }
    return 0;
  }

  std::string root_;
  Want want_;
  std::vector<std::string> real_;
  std::vector<Fd> held_;
  int links_ = 0;
  bool exists_ = true;
};

// The directories this program has been in on a drive, the current one first, in their host
// spelling. A path in DOS's upper case that runs along one of them names the very directories
// that were entered: "C:\BBS", as GetCurrentDir gave it, leads back to the Bbs that was
// entered, not to a BBS beside it.
class EnteredSpellings {
 public:
  explicit EnteredSpellings(int drive) {
    entered_.push_back(SplitAt(drives::Dir(drive), '\\'));
    for (auto it = g_entered.rbegin(); it != g_entered.rend(); ++it) {
      if (it->drive == drive) entered_.push_back(it->parts);
    }
    along_.assign(entered_.size(), true);
  }

  // The spelling to look for as the component `i` of the path, given as `part`. Only a name
  // in the form DOS gives (upper case) is taken for an entered one: one typed in another case
  // is the host spelling asked for.
  const std::string& For(size_t i, const std::string& part) {
    const std::string* spelling = &part;
    bool dos_form = part == names::UpperCase(part);
    for (size_t e = 0; e < entered_.size(); ++e) {
      along_[e] = along_[e] && i < entered_[e].size() && names::SameName(entered_[e][i], part);
      if (along_[e] && dos_form && spelling == &part) spelling = &entered_[e][i];
    }
    return *spelling;
  }

 private:
  std::vector<std::vector<std::string>> entered_;
  std::vector<bool> along_;
};

// The host name of the component `part` in the directory `dir`: the entry found, or for the
// last name of a kCreate path that is not there, the name DOS would give it. Empty with the
// DOS code in `error` when there is none.
std::string HostName(int dir, const std::string& part, bool last, Want want, int& error) {
  std::string name = FindEntry(dir, part, error);
  if (!name.empty()) return name;
  if (error != 0 && error != kFileNotFound) return "";
  if (!last || want != Want::kCreate) {
    error = Missing(last, want);
    return "";
  }
  error = 0;
  return names::HostSpelling(names::UpperCase(part));
}

}  // namespace

HostPath ToHost(std::string_view dos_path, Want want, std::string_view into) {
  HostPath out;
  if (want != Want::kDirectory && !names::NamesFile(dos_path)) {
    out.error = kFileNotFound;
    return out;
  }
  path::Kind kind = want == Want::kDirectory ? path::Kind::kDirectory : path::Kind::kFile;
  path::Resolved resolved = path::Resolve(dos_path, drives::Current(), drives::Dir, kind);
  out.drive = resolved.drive;
  if (resolved.error != 0) {
    out.error = resolved.error;
    return out;
  }
  if (!drives::Exists(resolved.drive)) {
    out.error = kInvalidDrive;
    return out;
  }
  std::string root(drives::Root(resolved.drive));
  Fd root_fd(open(root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!root_fd.Valid()) {
    out.error = kDriveNotReady;  // the drive's host directory has gone, like a removed disk
    return out;
  }

  EnteredSpellings entered(resolved.drive);
  Walk walk(root, std::move(root_fd), want);
  size_t count = resolved.parts.size();
  for (size_t i = 0; i < count; ++i) {
    bool last = i + 1 == count;
    int error = 0;
    std::string name = HostName(walk.Here(), entered.For(i, resolved.parts[i]), last, want, error);
    if (error == 0) error = walk.Step(name, last);
    if (error != 0) {
      out.error = error;
      return out;
    }
    out.parts.push_back(std::move(name));
  }
  if (!into.empty() && walk.AtDirectory()) {
    // The name is checked as any last name of a file is.
    path::Resolved last = path::Resolve(
        into, resolved.drive, [](int) { return std::string_view(); }, path::Kind::kFile);
    if (last.error == 0 && (last.drive != resolved.drive || last.parts.size() != 1)) {
      last.error = kFileNotFound;
    }
    int error = last.error;
    walk.WantCreate();
    std::string name;
    if (error == 0)
      name = HostName(walk.Here(), entered.For(count, last.parts[0]), true, Want::kCreate, error);
    if (error == 0) error = walk.Step(name, true);
    if (error != 0) {
      out.error = error;
      return out;
    }
    out.parts.push_back(std::move(name));
  }
  walk.Finish(out);
  return out;
}

namespace {

// An open made with O_NONBLOCK added (so that opening a FIFO or device does not wait) gives
// back a descriptor that blocks again unless the caller asked for O_NONBLOCK itself; on a
// failure the descriptor is closed, errno kept.
Fd BlockingAgain(Fd fd, int flags) {
  if (!fd.Valid() || (flags & O_NONBLOCK) != 0) return fd;
  int status = fcntl(fd.Get(), F_GETFL);
  if (status == -1 || fcntl(fd.Get(), F_SETFL, status & ~O_NONBLOCK) == -1) return Fd();
  return fd;
}

}  // namespace

int OpenHostFile(const std::string& host_path, int flags, mode_t mode) {
  return BlockingAgain(Fd(open(host_path.c_str(), flags | O_NONBLOCK, mode)), flags).Release();
}

Fd OpenEntry(const HostPath& path, int flags, mode_t mode) {
  if (!path.dir.Valid()) {
    errno = EBADF;
    return Fd();
  }
  flags |= O_NOFOLLOW | O_CLOEXEC;
  const char* name = path.name.c_str();
  // O_PATH takes no other flags (and a path descriptor does not wait for anything anyway).
  if ((flags & O_PATH) != 0) return Fd(openat(path.dir.Get(), name, flags, mode));
  return BlockingAgain(Fd(openat(path.dir.Get(), name, flags | O_NONBLOCK, mode)), flags);
}

bool OnReadOnlyDrive(const HostPath& path) {
  return drives::ReadOnly(path.drive);
}

bool StatEntry(const HostPath& path, struct stat& st) {
  if (!path.dir.Valid()) {
    errno = EBADF;
    return false;
  }
  return fstatat(path.dir.Get(), path.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

}  // namespace dos
