// A terminal's modes as text that a test can compare and a person can read in a failure
// message: each flag word as the names of the flags set, then the control characters.
#include <termios.h>

#include <cstdio>
#include <string>

#include "tests/harness/process.hpp"

namespace harness {
namespace {

struct Flag {
  tcflag_t bit;
  const char* name;
};

// Names the known flags in table order, each with a blank before it, and removes them from the
// value. Bits without a name stay and are added in octal, so two values that differ never give the
// same text: with only bit 1 known as "A", 05 gives " A 04".
std::string Flags(tcflag_t value, std::initializer_list<Flag> known) {
  std::string out;
  for (const Flag& f : known) {
    // Comparing with the whole mask means that an entry of several bits is named only when all of
    // them are set.
    if ((value & f.bit) == f.bit) {
      out += ' ';
      out += f.name;
      value &= ~f.bit;
    }
  }
  if (value != 0) {
    char rest[32];
    std::snprintf(rest, sizeof rest, " 0%o", static_cast<unsigned>(value));
    out += rest;
  }
  return out;
}

}  // namespace

// Gives equal text for equal modes, one line for each flag word and one for the control
// characters. A descriptor that is not a terminal gives a fixed text instead, so callers need no
// error path.
std::string DescribeModes(int fd) {
  struct termios t;
  if (tcgetattr(fd, &t) != 0) return "(no terminal modes)";
  std::string out = "iflag:";
  out += Flags(t.c_iflag, {{IGNBRK, "IGNBRK"},
                           {BRKINT, "BRKINT"},
                           {IGNPAR, "IGNPAR"},
                           {PARMRK, "PARMRK"},
                           {INPCK, "INPCK"},
                           {ISTRIP, "ISTRIP"},
                           {INLCR, "INLCR"},
                           {IGNCR, "IGNCR"},
                           {ICRNL, "ICRNL"},
                           {IUCLC, "IUCLC"},
                           {IXON, "IXON"},
                           {IXANY, "IXANY"},
                           {IXOFF, "IXOFF"},
                           {IMAXBEL, "IMAXBEL"},
                           {IUTF8, "IUTF8"}});
  out += "\noflag:";
  // The output delay fields are not in the table; when set they appear as the octal rest, for
  // example 014000 for TAB3 on Linux.
  out += Flags(t.c_oflag, {{OPOST, "OPOST"},
                           {OLCUC, "OLCUC"},
                           {ONLCR, "ONLCR"},
                           {OCRNL, "OCRNL"},
                           {ONOCR, "ONOCR"},
                           {ONLRET, "ONLRET"},
                           {OFILL, "OFILL"}});
  out += "\ncflag:";
  // The character size is a field of two bits, not a set of flags: CS8 contains the bits of CS6
  // and CS7, so testing bit by bit would name all three.
  tcflag_t csize = t.c_cflag & CSIZE;
  out += csize == CS8 ? " CS8" : csize == CS7 ? " CS7" : csize == CS6 ? " CS6" : " CS5";
  // The size has been named already and is masked out, or it would come back as an octal rest. The
  // line speed is masked out too, so it plays no part in comparisons.
  out += Flags(t.c_cflag & ~(CSIZE | CBAUD), {{CSTOPB, "CSTOPB"},
                                              {CREAD, "CREAD"},
                                              {PARENB, "PARENB"},
                                              {PARODD, "PARODD"},
                                              {HUPCL, "HUPCL"},
                                              {CLOCAL, "CLOCAL"}});
  out += "\nlflag:";
  out += Flags(t.c_lflag, {{ISIG, "ISIG"},
                           {ICANON, "ICANON"},
                           {ECHO, "ECHO"},
                           {ECHOE, "ECHOE"},
                           {ECHOK, "ECHOK"},
                           {ECHONL, "ECHONL"},
                           {NOFLSH, "NOFLSH"},
                           {TOSTOP, "TOSTOP"},
                           {ECHOCTL, "ECHOCTL"},
                           {ECHOPRT, "ECHOPRT"},
                           {ECHOKE, "ECHOKE"},
                           {IEXTEN, "IEXTEN"}});
  out += "\ncc:";
  // The characters are printed as decimal numbers, since most are unprintable: Ctrl-C as the
  // interrupt character gives "intr=3". The entries min and time are a byte count and a timeout
  // rather than characters, and they are listed in every mode.
  const std::pair<int, const char*> cc[] = {
      {VINTR, "intr"}, {VQUIT, "quit"},     {VERASE, "erase"}, {VKILL, "kill"},    {VEOF, "eof"},
      {VEOL, "eol"},   {VSTART, "start"},   {VSTOP, "stop"},   {VSUSP, "susp"},    {VMIN, "min"},
      {VTIME, "time"}, {VWERASE, "werase"}, {VLNEXT, "lnext"}, {VREPRINT, "rprnt"}};
  for (const auto& [index, name] : cc) {
    char item[32];
    std::snprintf(item, sizeof item, " %s=%u", name, static_cast<unsigned>(t.c_cc[index]));
    out += item;
  }
  out += '\n';
  return out;
}

}  // namespace harness
