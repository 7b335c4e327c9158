#pragma once

#include <cstdint>

namespace platform {

// The error numbers that last-error fields keep; the values are the ones the
// instrument programs have always reported, so logs stay comparable.
enum WinError : uint32_t {
    kErrorSuccess = 0,
    kErrorInvalidFunction = 1,
    kErrorFileNotFound = 2,
    kErrorPathNotFound = 3,
    kErrorTooManyOpenFiles = 4,
    kErrorAccessDenied = 5,
    kErrorInvalidHandle = 6,
    kErrorNotEnoughMemory = 8,
    kErrorInvalidData = 13,
    kErrorOutOfMemory = 14,
    kErrorWriteFault = 29,
    kErrorReadFault = 30,
    kErrorGenFailure = 31,
    kErrorSharingViolation = 32,
    kErrorHandleEof = 38,
    kErrorNotSupported = 50,
    kErrorFileExists = 80,
    kErrorInvalidParameter = 87,
    kErrorBrokenPipe = 109,
    kErrorDiskFull = 112,
    kErrorInsufficientBuffer = 122,
    kErrorBusy = 170,
    kErrorAlreadyExists = 183,
    kErrorMoreData = 234,
    kErrorWaitTimeout = 258,
    kErrorOperationAborted = 995,
    kErrorIoIncomplete = 996,
    kErrorIoPending = 997,
    kErrorTimeout = 1460,
    kErrorDeviceNotConnected = 1167,
};

// One mapping from errno to the numbers above.
uint32_t FromErrno(int err);

// Last error of the calling thread, set by the platform layer's own calls.
uint32_t GetLastError();
void SetLastError(uint32_t error);

} // namespace platform
