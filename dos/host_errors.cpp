// Host (Linux) failures as DOS error codes. Device errors become codes in 150-162 and never
// prompt the user ("Abort, Retry, Fail?" has no place here: the program decides).
#include "dos/host_errors.hpp"

#include <cerrno>

#include "dos/dos.hpp"

namespace dos {

int DosError(int host_errno) {
  switch (host_errno) {
    case 0:
      return 0;
    case ENOENT:
      return kFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return kPathNotFound;
    case EMFILE:
    case ENFILE:
      return kTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY:
    case EEXIST:
    case EBUSY:
      return kAccessDenied;
    case ENOMEM:
      return kNotEnoughMemory;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return kDiskFull;
    case ENXIO:
    case ENODEV:
      return kDriveNotReady;
    case EIO:
    default:
      return kDeviceError;
  }
}

}  // namespace dos
