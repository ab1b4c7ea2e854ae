/*
 * Builds the exception's whole message once, at construction, from the file name, a fixed English
 * phrase for the cause, the optional detail and the optional system error code, and what() hands
 * back that stored text.
 */
#include "zip/zip_exception.h"

#include <utility>

CZipException::CZipException(int cause, std::string fileName, int systemError, std::string detail)
    : m_iCause(cause), m_szFileName(std::move(fileName)), m_iSystemError(systemError), m_szDetail(std::move(detail)) {
    // The parts join in this order: cause fileError on "a.txt" with system error 13 and no detail
    // reads "a.txt: file system error (system error 13)".
    m_szMessage = m_szFileName + ": " + CauseText(cause);
    if (!m_szDetail.empty())
        m_szMessage += ": " + m_szDetail;
    if (systemError != 0)
        m_szMessage += " (system error " + std::to_string(systemError) + ")";
}

const char* CZipException::CauseText(int cause) {
    switch (cause) {
        case noError:
            return "no error";
        case badZipFile:
            return "damaged or inconsistent archive data";
        case badCrc:
            return "CRC-32 mismatch";
        case abortedAction:
            return "stopped before the end of the data";
        case abortedSafely:
            return "stopped after the end of the data";
        case tooBigSize:
            return "data larger than the declared size";
        case badPassword:
            return "wrong or missing password";
        case unsupported:
            return "unsupported compression, encryption or multi-disk archive";
        case cdirNotFound:
            return "not a ZIP archive (no end of central directory)";
        case noZip64:
            return "Zip64 archives are not supported";
        case unsafePath:
            return "unsafe entry name (leads outside the target directory or to a device)";
        case fileError:
            return "file system error";
        // genericError, and any code not listed above, lands here.
        default:
            return "archive operation failed";
    }
}
