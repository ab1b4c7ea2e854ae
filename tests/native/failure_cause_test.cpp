// What the player is told of a failed installation, from the system's error codes and the reader's causes.
#include "install/failure_cause.h"

#include <gtest/gtest.h>

#include <string>

#include "zip/zip_exception.h"

namespace {

using namespace zephra;

TEST(FailureCause, FromTheReadersCauseAndTheSystemsError) {
    struct Case {
        int zip_cause;
        uint32_t system_error;
        const char* expected;
    };
    const Case cases[] = {
        {CZipException::fileError, 112, "diskFull"},      // ERROR_DISK_FULL
        {CZipException::fileError, 39, "diskFull"},       // ERROR_HANDLE_DISK_FULL
        {CZipException::fileError, 5, "accessDenied"},    // a read-only file in the way
        {CZipException::fileError, 32, "accessDenied"},   // a file the running game holds open
        {CZipException::fileError, 206, "pathTooLong"},   // ERROR_FILENAME_EXCED_RANGE
        {CZipException::fileError, 681, "accessDenied"},  // a link planted where a file or folder goes
        {CZipException::fileError, 2, ""},                // nothing a player can act on
        {CZipException::badCrc, 0, "damaged"},
        {CZipException::badZipFile, 0, "damaged"},
        {CZipException::cdirNotFound, 0, "damaged"},
        {CZipException::unsafePath, 0, "damaged"},
        {CZipException::badPassword, 0, "wrongPassword"},
        {CZipException::abortedAction, 0, ""},  // a cancel is no failure to explain
        {CZipException::abortedSafely, 0, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(std::string(c.expected), FailureCauseName(CauseOfZipFailure(c.zip_cause, c.system_error)))
            << c.zip_cause << " " << c.system_error;
}

}  // namespace
