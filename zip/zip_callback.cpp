/*
 * Init resets an operation's names and counters; RequestCallback then adds up each reported chunk
 * before asking Callback whether to go on.
 */
#include "zip/zip_callback.h"

void CZipActionCallback::Init(const char* szFileInZip, const char* szExternalFile) {
    // A null name becomes empty, since assigning a null pointer to std::string is undefined.
    m_szFileInZip = szFileInZip ? szFileInZip : "";
    m_szExternalFile = szExternalFile ? szExternalFile : "";
    m_uTotalToProcess = 0;
    m_uProcessed = 0;
}

bool CZipActionCallback::RequestCallback(uint32_t uProgress) {
    m_uProcessed += uProgress;
    return Callback(uProgress);
}
