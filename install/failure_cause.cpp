/*
 * Turns the reasons behind a failed installation into a FailureCause and then into the text that
 * setFailReason receives. CauseOfZipFailure sorts the ZIP reader's cause codes. A file error is
 * passed on to CauseOfSystemError, which groups Windows error codes into full disk, denied access
 * and too long a path. A bad password becomes a wrong password, cancellations and generic errors
 * give kNone, and every other ZIP code counts as damage. FailureCauseName then gives each cause
 * its name.
 */
#include "install/failure_cause.h"

#include "zip/zip_exception.h"

namespace zephra {

namespace {

// Windows' system error codes, by their values: this file is portable and tested natively.
constexpr uint32_t kErrorAccessDenied = 5;
constexpr uint32_t kErrorWriteProtect = 19;
constexpr uint32_t kErrorSharingViolation = 32;
constexpr uint32_t kErrorLockViolation = 33;
constexpr uint32_t kErrorHandleDiskFull = 39;
constexpr uint32_t kErrorDiskFull = 112;
constexpr uint32_t kErrorFilenameExcedRange = 206;
constexpr uint32_t kErrorStoppedOnSymlink = 681;  // a link stands where a file or folder was to be written
constexpr uint32_t kErrorUserMappedFile = 1224;
constexpr uint32_t kErrorDiskQuotaExceeded = 1295;

}  // namespace

const char* FailureCauseName(FailureCause cause) {
    switch (cause) {
        case FailureCause::kDiskFull:
            return "diskFull";
        case FailureCause::kAccessDenied:
            return "accessDenied";
        case FailureCause::kPathTooLong:
            return "pathTooLong";
        case FailureCause::kDamaged:
            return "damaged";
        case FailureCause::kWrongPassword:
            return "wrongPassword";
        case FailureCause::kNone:
            break;
    }
    // kNone, and any value outside the enumerators, falls out of the switch to the empty name.
    return "";
}

FailureCause CauseOfSystemError(uint32_t error) {
    switch (error) {
        case kErrorDiskFull:
        case kErrorHandleDiskFull:
        // A quota that has been reached is reported the same way as either disk-full code.
        case kErrorDiskQuotaExceeded:
            return FailureCause::kDiskFull;
        case kErrorAccessDenied:
        case kErrorWriteProtect:
        case kErrorSharingViolation:
        case kErrorLockViolation:
        case kErrorUserMappedFile:
        // Write protection, sharing and lock violations, a mapped file and a link in the way all
        // become one cause: a file that cannot be written.
        case kErrorStoppedOnSymlink:
            return FailureCause::kAccessDenied;
        case kErrorFilenameExcedRange:
            return FailureCause::kPathTooLong;
        // Any other code, 0 included, gives kNone and so the empty name.
        default:
            return FailureCause::kNone;
    }
}

FailureCause CauseOfZipFailure(int zip_cause, uint32_t system_error) {
    switch (zip_cause) {
        case CZipException::fileError:
            // Only a file error looks at `system_error`; every other cause ignores it.
            return CauseOfSystemError(system_error);
        case CZipException::badPassword:
            return FailureCause::kWrongPassword;
        case CZipException::abortedAction:
        case CZipException::abortedSafely:
        case CZipException::genericError:
            // These give the empty name, so the movie gets its result with no reason.
            return FailureCause::kNone;
        default:  // the archive or an entry is damaged, inconsistent, unsupported or unsafe
            return FailureCause::kDamaged;
    }
}

}  // namespace zephra
