/*
 * Translates errno values to the platform's error numbers and keeps a last error per thread. The
 * two parts are independent: FromErrno stores nothing, so a caller has to pass its result to
 * SetLastError.
 */
#include "platform/WinError.h"

#include <cerrno>

namespace platform {

namespace {
// Each thread starts at success and never sees another thread's error.
thread_local uint32_t t_lastError = kErrorSuccess;
}

uint32_t FromErrno(int err)
{
    switch (err) {
    // Needs its own case, or the default would report success as a general failure.
    case 0:
        return kErrorSuccess;
    case ENOENT:
        return kErrorFileNotFound;
    case ENOTDIR:
        return kErrorPathNotFound;
    case EMFILE:
    case ENFILE:
        return kErrorTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
        return kErrorAccessDenied;
    case EBADF:
        return kErrorInvalidHandle;
    case ENOMEM:
        return kErrorNotEnoughMemory;
    case EBUSY:
        return kErrorBusy;
    case EEXIST:
        return kErrorAlreadyExists;
    case EINVAL:
    case ERANGE:
        return kErrorInvalidParameter;
    case ENOSPC:
        return kErrorDiskFull;
    case EPIPE:
        return kErrorBrokenPipe;
    case ETIMEDOUT:
        return kErrorTimeout;
    case EINTR:
    case ECANCELED:
        return kErrorOperationAborted;
    // On Linux EWOULDBLOCK equals EAGAIN, so a separate case would not compile.
    case EAGAIN:
        return kErrorIoIncomplete;
    case ENODEV:
    case ENXIO:
    case EIO:
        return kErrorDeviceNotConnected;
    case ENOTTY:
    case ENOSYS:
    case EOPNOTSUPP:
        return kErrorNotSupported;
    default:
        return kErrorGenFailure;
    }
}

uint32_t GetLastError()
{
    return t_lastError;
}

void SetLastError(uint32_t error)
{
    t_lastError = error;
}

} // namespace platform
