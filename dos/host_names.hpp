// Names in the two character sets: DOS names are code page 437 bytes, host names UTF-8. A
// name is compared in one character set (the host name read as code page 437), so that a
// name typed at the keyboard (whose Ü arrives as its CP437 code) or taken from GetCurrentDir
// finds the host directory whose UTF-8 name shows the same letters.
#pragma once

#include <string>
#include <string_view>

namespace dos::names {

// The host spelling of a DOS name: each byte above 127 as the UTF-8 of its CP437 glyph. A
// name that is UTF-8 already (one typed at a host shell) is kept as it is.
std::string HostSpelling(std::string_view dos_name);

// The DOS spelling of a host name: UTF-8 characters as their CP437 codes. A name that is not
// UTF-8, or holds a character that code page 437 lacks, keeps its bytes.
std::string DosSpelling(std::string_view host_name);

// Whether the host name and the DOS name are the same name, ignoring case (ASCII letters, as
// DOS upper-cases names).
bool SameName(std::string_view host_name, std::string_view dos_name);

}  // namespace dos::names
