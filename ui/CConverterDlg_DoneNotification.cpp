// The word the window gives when its job list has drained: how the conversions since the last
// drain went, through the desktop's notifications.
#include "conversion/ConversionJob.h"
#include "ui/CConverterDlg.h"
#include "ui/DesktopNotifier.h"

#include <QFile>

void CConverterDlg::NoteFinishedJob(const ConversionJob& job) {
    if (job.m_bFailed != 0) {
        ++m_failedSinceDrained;
    } else if (job.m_bAbort == 0) {
        ++m_convertedSinceDrained;
        m_lastWav = job.m_strDest;
    }
}

void CConverterDlg::OnJobListDrained() {
    if (m_convertedSinceDrained + m_failedSinceDrained > 0 && m_notifier != nullptr) {
        m_notifier->NotifyDone(m_convertedSinceDrained, m_failedSinceDrained,
                               QFile::decodeName(m_lastWav.c_str()));
    }
    m_convertedSinceDrained = 0;
    m_failedSinceDrained = 0;
    m_lastWav.clear();
}

void CConverterDlg::ReplaceNotifier(std::unique_ptr<DesktopNotifier> notifier) {
    m_notifier = std::move(notifier);
}
