// DOS path text resolved against the current drive and directories, without touching the
// host. Rules, as DOS applies them:
//   "D:" first selects drive D (any letter, either case); a ":" anywhere else is refused.
//   "\" or "/" separate components; a leading one starts at the drive's root, otherwise the
//   path continues the drive's current directory.
//   "." stays, ".." goes up a level; ".." at the root is "path not found": a path never
//   leaves its drive.
//   Names holding < > | " * ? or control codes are refused, and so are the names of DOS's
//   devices (CON, PRN, AUX, NUL, COM1-COM4, LPT1-LPT3, with any extension): on DOS they name
//   the device, never a file or directory.
//   Trailing dots and blanks are dropped from a name, as DOS drops them: "DIR." is DIR.
// Example: current C:\BBS\DOORS, "..\FILES\.\x.txt" -> C:, {BBS, FILES, x.txt}.
#include "dos/path_text.hpp"

#include "dos/dos.hpp"
#include "dos/dos_names.hpp"

namespace dos::path {
namespace {

bool IsSeparator(char c) {
  return c == '\\' || c == '/';
}

// Splits into components, skipping empty ones (doubled separators).
std::vector<std::string_view> Split(std::string_view text) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || IsSeparator(text[i])) {
      if (i > start) parts.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  return parts;
}

bool HasRefused(std::string_view name) {
  for (char c : name) {
    if (c == ':' || IsRefused(static_cast<unsigned char>(c))) return true;
  }
  return false;
}

// "DIR." and "DOOR " are DIR and DOOR; "." and ".." stay what they are.
std::string_view DropTrailingDotsAndBlanks(std::string_view name) {
  if (name == "." || name == "..") return name;
  while (!name.empty() && (name.back() == '.' || name.back() == ' ')) name.remove_suffix(1);
  return name;
}

}  // namespace

bool IsDeviceName(std::string_view name) {
  std::string base = names::UpperCase(name.substr(0, name.find('.')));
  while (!base.empty() && base.back() == ' ') base.pop_back();
  // CLOCK$ is the DOS clock device: a name that no file can have, as the others.
  for (std::string_view device : {"CON", "PRN", "AUX", "NUL", "CLOCK$"}) {
    if (base == device) return true;
  }
  if (base.size() != 4 || base[3] < '1') return false;
  std::string_view kind = std::string_view(base).substr(0, 3);
  return (kind == "COM" && base[3] <= '4') || (kind == "LPT" && base[3] <= '3');
}

bool IsRefused(unsigned char c) {
  switch (c) {
    case '<':
    case '>':
    case '|':
    case '"':
    case '*':
    case '?':
    case 127:
      return true;
    default:
      return c < 32;
  }
}

std::string Joined(const std::vector<std::string>& parts) {
  std::string out;
  for (const std::string& part : parts) {
    if (!out.empty()) out += '\\';
    out += part;
  }
  return out;
}

Resolved Resolve(std::string_view text, int current_drive,
                 const std::function<std::string_view(int)>& current_dir, Kind kind) {
  Resolved r;
  r.drive = current_drive;
  names::DrivePrefix prefix = names::SplitDrive(text);
  if (prefix.given) {
    if (prefix.drive < 0) {
      r.error = kInvalidDrive;
      return r;
    }
    r.drive = prefix.drive;
    text = prefix.rest;
  }

  std::vector<std::string_view> typed = Split(text);
  for (size_t i = 0; i < typed.size(); ++i) {
    typed[i] = DropTrailingDotsAndBlanks(typed[i]);
    if (typed[i].empty() || HasRefused(typed[i]) || IsDeviceName(typed[i])) {
      bool file_name = kind == Kind::kFile && i + 1 == typed.size();
      r.error = file_name ? kFileNotFound : kPathNotFound;
      return r;
    }
  }

  if (text.empty() || !IsSeparator(text[0])) {
    for (std::string_view part : Split(current_dir(r.drive))) r.parts.emplace_back(part);
  }
  for (std::string_view part : typed) {
    if (part == ".") continue;
    if (part == "..") {
      if (r.parts.empty()) {
        r.error = kPathNotFound;
        return r;
      }
      r.parts.pop_back();
      continue;
    }
    r.parts.emplace_back(part);
  }
  return r;
}

}  // namespace dos::path
