// DOS path text resolved against the current drive and directories, without touching the
// host. Rules, as DOS applies them:
//   "D:" first selects drive D (any letter, either case); a ":" anywhere else is refused.
//   "\" or "/" separate components; a leading one starts at the drive's root, otherwise the
//   path continues the drive's current directory.
//   "." stays, ".." goes up a level; ".." at the root is "path not found": a path never
//   leaves its drive.
//   Each name is taken as DOS takes it (dos_names.hpp): trailing dots and blanks dropped
//   ("DIR." is DIR), cut to 8.3 ("LONGDIRNAME" is LONGDIRN), and refused when it holds a
//   character that DOS refuses, more than one dot, or is a DOS device's name (CON, PRN, AUX,
//   NUL, COM1-COM4, LPT1-LPT3, with any extension): on DOS that names the device, never a
//   file or directory.
// Example: current C:\BBS\DOORS, "..\FILES\.\x.txt" -> C:, {BBS, FILES, x.txt}.
#include "dos/path_text.hpp"

#include "dos/dos.hpp"
#include "dos/dos_names.hpp"
#include "dos/host_names.hpp"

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

}  // namespace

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

  std::vector<std::string> typed;
  for (std::string_view part : Split(text)) typed.emplace_back(part);
  for (size_t i = 0; i < typed.size(); ++i) {
    if (typed[i] == "." || typed[i] == "..") continue;
    typed[i] = names::ShortName(names::DosSpelling(typed[i]));
    if (typed[i].empty()) {
      bool file_name = kind == Kind::kFile && i + 1 == typed.size();
      r.error = file_name ? kFileNotFound : kPathNotFound;
      return r;
    }
  }

  if (text.empty() || !IsSeparator(text[0])) {
    for (std::string_view part : Split(current_dir(r.drive))) r.parts.emplace_back(part);
  }
  for (std::string& part : typed) {
    if (part == ".") continue;
    if (part == "..") {
      if (r.parts.empty()) {
        r.error = kPathNotFound;
        return r;
      }
      r.parts.pop_back();
      continue;
    }
    r.parts.push_back(std::move(part));
  }
  return r;
}

}  // namespace dos::path
