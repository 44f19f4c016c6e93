// The main window's once-a-second walk over its job list: the engine decides, the window shows.
#include "conversion/JobEngine.h"
#include "ui/CConverterDlg.h"
#include "ui/CReportListCtrl.h"

#include <QFile>
#include <QLineEdit>
#include <QProgressBar>

namespace {

void SetTextIfChanged(QLineEdit& edit, const QString& text) {
    if (edit.text() != text) {
        edit.setText(text);
    }
}

} // namespace

void CConverterDlg::OnQueueTimer() {
    m_queueTimer.stop();
    m_engine->Tick(*this);
    m_queueTimer.start(1000);
}

int CConverterDlg::Count() const {
    return m_listJobs->GetItemCount();
}

ConversionJob* CConverterDlg::JobAt(int row) const {
    return reinterpret_cast<ConversionJob*>(m_listJobs->GetItemData(row));
}

void CConverterDlg::RemoveRow(int row) {
    // The tick removes only finished rows; a record without the job mark is none of ours to count.
    const ConversionJob* job = JobAt(row);
    if (job != nullptr && job->m_nSignature == JOB_SIGNATURE) {
        NoteFinishedJob(*job);
    }
    m_listJobs->DeleteItem(row);
}

void CConverterDlg::Drained() {
    if (m_bExiting == 0) {
        hide();
        OnJobListDrained();
    }
}

void CConverterDlg::ShowStatus(int row, const std::string& text) {
    m_listJobs->UpdateItemText(row, 1, QString::fromUtf8(text), 0);
}

void CConverterDlg::ShowHead(const std::string& source, const std::string& dest, int percent) {
    SetTextIfChanged(*m_sourceEdit, QFile::decodeName(source.c_str()));
    SetTextIfChanged(*m_destEdit, QFile::decodeName(dest.c_str()));
    m_progress->setRange(0, 100);
    m_progress->setValue(percent);
}
