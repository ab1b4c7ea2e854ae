// Why an installation failed, as the player is told it. The movie's four results stay as they are; the cause
// goes to the movie before the result as setFailReason, which a movie without that function ignores.
#pragma once

#include <cstdint>

namespace zephra {

enum class FailureCause : uint8_t { kNone, kDiskFull, kAccessDenied, kPathTooLong, kDamaged, kWrongPassword };

// setFailReason's argument: "diskFull", "accessDenied", "pathTooLong", "damaged", "wrongPassword"; "" for kNone.
const char* FailureCauseName(FailureCause cause);

// The cause behind a Windows system error code (GetLastError), or kNone for one that says nothing a player can act
// on.
FailureCause CauseOfSystemError(uint32_t error);

// The cause behind a failure of the ZIP reader (its cause code and system error).
FailureCause CauseOfZipFailure(int zip_cause, uint32_t system_error);

}  // namespace zephra
