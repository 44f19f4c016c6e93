// Adding a source file to the main window's job list, and starting a job's worker.
#include "conversion/FolderWalk.h"
#include "conversion/JobEngine.h"
#include "res/StringTable.h"
#include "res/resource.h"
#include "settings/AppSettings.h"
#include "ui/CConverterDlg.h"
#include "ui/CReportListCtrl.h"

#include <QFile>

void CConverterDlg::AddSourceFile(const std::string& path) {
    AddSourceFile(Mp3Source{path, {}});
}

void CConverterDlg::AddSourceFile(const Mp3Source& source) {
    const std::string& path = source.path;
    // Every added file sees the stored settings as they are now.
    m_settings.LoadSettings();
    ConversionJob* job =
        m_engine->AddSource(path, m_settings.iWavLoc, WavFolderKeepingStructure(m_settings.sWavLoc, source));
    const int row = m_listJobs->InsertItemText(m_listJobs->GetItemCount(), 0, QFile::decodeName(path.c_str()),
                                               reinterpret_cast<LPARAM>(job));
    if (row == -1) {
        m_engine->Release(job);
        return;
    }
    m_listJobs->InsertItemText(row, 1, QString::fromUtf8(LoadStringResource(IDS_PENDING)), 0);
    m_engine->StartAdded(job, m_settings.Async != 0);
}

void CConverterDlg::StartJobWorker(ConversionJob* job) {
    m_engine->StartJobWorker(job);
}
