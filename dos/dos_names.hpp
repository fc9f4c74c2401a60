// What DOS takes for a name: at most eight characters, then optionally a dot and at most three
// more, none of them one that DOS refuses. A longer name is cut to that form as DOS cuts it, both
// where a name is made and where one is looked up, so that a DOS program running over the same
// host directories finds what was made by the same name. Names are in DOS's character set (code
// page 437): its letters beyond ASCII (Ü, é) are name characters like any other.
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

// The name that DOS makes of a typed one, in DOS's character set (a name typed at a host shell
// comes in UTF-8 and is taken in code page 437): trailing dots and blanks dropped ("DIR." is
// DIR), the part before the dot cut to 8 characters and the extension to 3
// ("LONGDIRNAME.TEXT" is LONGDIRN.TEX), the case kept. "" when DOS refuses the name: nothing
// left, a refused character, more than one dot, nothing before the dot, a device's name.
// Not for "." and "..", which are no names but steps.
std::string ShortName(std::string_view typed);

// Whether a host entry's name, in DOS's character set, is a DOS name as it stands, so that a DOS
// path can reach it: DOS would neither refuse it nor cut it.
bool IsDosName(std::string_view name);

}  // namespace dos::names
