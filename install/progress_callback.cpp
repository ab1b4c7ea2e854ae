#include "install/progress_callback.h"

#include <limits>

namespace zephra {

namespace {

// Truncation toward zero taken as an unsigned value of type T; a quotient that is not finite (a zero divisor), or one
// outside T's range, gives 0 instead of undefined behaviour. A percentage keeps the 32-bit range it always had; a
// threshold takes the 64-bit one, so that it climbs through an entry past 4 GiB.
template <typename T>
T Truncate(double value) {
    constexpr double kLimit = static_cast<double>(std::numeric_limits<T>::max() / 2 + 1) * 2.0;
    if (!(value >= 0.0 && value < kLimit))
        return 0;
    return static_cast<T>(value);
}

// Byte counts below 2^53 convert to double exactly: under 4 GiB every quotient is the one the 32-bit sums gave.
uint32_t Percent(uint64_t part, uint64_t whole) {
    return Truncate<uint32_t>(static_cast<double>(part) / static_cast<double>(whole) * 100);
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
    m_uThreshold =
        Truncate<uint64_t>(static_cast<double>(m_uTotalToProcess) * 0.01 + static_cast<double>(m_uThreshold));

    const uint32_t file = Percent(m_uProcessed, m_uTotalToProcess);
    if (file != m_uLastFilePercent) {
        m_uLastFilePercent = file;
        m_pSink->FilePercent(static_cast<int>(file));
    }
    const uint32_t total = Percent(m_uDone + m_uProcessed, m_uGrandTotal);  // 64-bit: past 4 GiB the sum is whole
    if (total != m_uLastTotalPercent) {
        m_uLastTotalPercent = total;
        m_pSink->TotalPercent(static_cast<int>(total));
    }
    return true;
}

}  // namespace zephra
