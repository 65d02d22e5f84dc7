// Mapping of operating-system failures onto the program's error numbers.
#include "platform/base/platform_error.hpp"

#include <cerrno>
#include <cstring>

namespace dezidu {

PlatformError::PlatformError(int number, std::string detail)
    : std::runtime_error("error " + std::to_string(number) + ": " + detail),
      number_(number),
      detail_(std::move(detail)) {}

int errorNumberForErrno(int e) {
    switch (e) {
    case ENOENT: return err::fileNotFound;
    case ENOTDIR: return err::pathNotFound;
    case EMFILE:
    case ENFILE: return err::tooManyFiles;
    case ENXIO:
    case ENODEV: return err::deviceUnavailable;
    case EROFS:
    case ETXTBSY:
    case EBUSY:
    case EAGAIN:
    case ENOLCK: return err::permissionDenied;
    case EIO: return err::deviceIo;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return err::diskFull;
    case ENOMEM: return err::outOfMemory;
    case EBADF: return err::internalError;  // the system's invalid handle; 52 is the program's own check
    case EEXIST: return err::fileExists;
    case EXDEV: return err::renameAcrossDisks;
    case EINVAL: return err::internalError;
    case ENOMEDIUM: return err::diskNotReady;
    case EMEDIUMTYPE: return err::diskMediaError;
    default: return err::pathFileAccess;  // access denied, unsupported, and the rest
    }
}

void throwSystemError(int errnoValue, const std::string& what) {
    throw PlatformError(errorNumberForErrno(errnoValue), what + ": " + std::strerror(errnoValue));
}

}  // namespace dezidu
