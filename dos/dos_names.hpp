// The rules of DOS names, each in one place: what DOS takes for a name (at most eight
// characters, then optionally a dot and at most three more, none of them one that DOS refuses),
// the case DOS stores and compares names in, the drive prefix of a path, and whether a path
// names a file at all. Everything that cuts, checks, upper-cases or compares a name, or splits
// off a drive letter, calls these.
//
// A longer name is cut to the 8.3 form as DOS cuts it, both where a name is made and where one
// is looked up, so that a DOS program running over the same host directories finds what was
// made by the same name. Names are in DOS's character set (code page 437): its letters beyond
// ASCII (Ü, é) are name characters like any other.
#pragma once

#include <string>
#include <string_view>

namespace dos::names {

inline constexpr size_t kNameLength = 8;       // before the dot
inline constexpr size_t kExtensionLength = 3;  // after it

// Characters DOS refuses in a name: a blank, " * + , / : ; < = > ? [ \ ] |, DEL and the control
// codes.
bool IsRefused(unsigned char c);

// True for the name of a DOS device (CON, PRN, AUX, NUL, CLOCK$, COM1-COM4, LPT1-LPT3), with or
// without an extension, in any case: no file or directory may have it.
bool IsDeviceName(std::string_view name);

// The name that DOS makes of a typed one, given in DOS's character set (host_names.hpp's
// DosSpelling takes a name typed at a host shell there): trailing dots and blanks dropped
// ("DIR." is DIR), the part before the dot cut to 8 characters and the extension to 3
// ("LONGDIRNAME.TEXT" is LONGDIRN.TEX), the case kept. "" when DOS refuses the name: nothing
// left, a refused character, more than one dot, nothing before the dot, a device's name.
// Not for "." and "..", which are no names but steps.
std::string ShortName(std::string_view typed);

// Whether a host entry's name, in DOS's character set, is a DOS name as it stands, so that a DOS
// path can reach it: DOS would neither refuse it nor cut it.
bool IsDosName(std::string_view name);

// ASCII upper case, as DOS stores names: the letters above 127 (code page 437's accented ones)
// are left as they are, as DOS leaves them in a name it is given.
char UpperChar(char c);
std::string UpperCase(std::string_view text);

// Whether two texts are the same name, ignoring case as DOS does (ASCII letters only).
bool SameIgnoringCase(std::string_view a, std::string_view b);

// "D:" at the start of a path. `given` when the path starts with any character and a colon;
// `drive` is then 0 for A: to 25 for Z: (the letter in either case), or -1 for a character that
// is no drive letter, which the caller reports as an invalid drive. `rest` is the path after
// the prefix (the whole path when there is none).
struct DrivePrefix {
  bool given = false;
  int drive = -1;
  std::string_view rest;
};
DrivePrefix SplitDrive(std::string_view path);

// Whether the path names a file: "", "D:" and a path that ends in "\" or "/" name none.
bool NamesFile(std::string_view path);

}  // namespace dos::names
