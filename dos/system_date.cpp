// GetSystemDate: today's date from the host clock, in local time as the PC's clock keeps it.
#include <time.h>

#include "dos/dos.hpp"

namespace dos {

Date GetSystemDate() {
  time_t now = time(nullptr);
  struct tm local {};
  localtime_r(&now, &local);
  return Date{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_wday};
}

}  // namespace dos
