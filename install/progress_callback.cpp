#include "install/progress_callback.h"

namespace zephra {

namespace {

// Truncation toward zero taken as an unsigned 32-bit value; a quotient that is not finite (a zero divisor),
// or one outside the unsigned range, gives 0 instead of undefined behaviour.
uint32_t Truncate(double value) {
    if (!(value >= 0.0 && value < 4294967296.0))
        return 0;
    return static_cast<uint32_t>(value);
}

uint32_t Percent(uint32_t part, uint32_t whole) {
    return Truncate(static_cast<double>(part) / static_cast<double>(whole) * 100);
}

}  // namespace

void CProgressCallback::Init(const char* szFileInZip, const char* szExternalFile) {
    CZipActionCallback::Init(szFileInZip, szExternalFile);
    if (m_iType == cbExtract || m_iType == cbTest) {
        m_bActive = true;
        m_uThreshold = 0;
        m_uLastFilePercent = 0;
        m_uLastTotalPercent = 0;
    } else {
        m_bActive = false;
    }
}

bool CProgressCallback::Callback(uint32_t) {
    if (m_pCancel->load())
        return false;
    if (!m_bActive || m_uProcessed <= m_uThreshold)
        return true;
    // The threshold climbs by a hundredth of the entry from its own last value, not from the processed count,
    // which bounds the work to about a hundred computations per entry.
    m_uThreshold = Truncate(static_cast<double>(m_uTotalToProcess) * 0.01 + static_cast<double>(m_uThreshold));

    const uint32_t file = Percent(m_uProcessed, m_uTotalToProcess);
    if (file != m_uLastFilePercent) {
        m_uLastFilePercent = file;
        m_pSink->FilePercent(static_cast<int>(file));
    }
    const uint32_t total = Percent(m_uDone + m_uProcessed, m_uGrandTotal);
    if (total != m_uLastTotalPercent) {
        m_uLastTotalPercent = total;
        m_pSink->TotalPercent(static_cast<int>(total));
    }
    return true;
}

}  // namespace zephra
