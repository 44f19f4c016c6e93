// The job-control operations behind the Start, Stop/Abort, Delete and Exit buttons, and the
// stop of every job when the main window goes.
#include "conversion/JobEngine.h"
#include "ui/CConverterDlg.h"
#include "ui/CReportListCtrl.h"

ConversionJob* CConverterDlg::SelectedJob() const {
    const int selected = m_listJobs->GetSelectedItem(-1);
    return selected == -1 ? nullptr : JobAt(selected);
}

void CConverterDlg::StartSelectedJob() {
    m_engine->StartJob(SelectedJob());
    DeselectAllJobs();
}

void CConverterDlg::StopSelectedJob() {
    JobEngine::StopJob(SelectedJob());
    DeselectAllJobs();
}

void CConverterDlg::DeleteSelectedJob() {
    const int selected = m_listJobs->GetSelectedItem(-1);
    if (selected != -1) {
        ConversionJob* job = JobAt(selected);
        m_listJobs->DeleteItem(selected);
        // Freed now when it never ran or its worker has ended, otherwise once the worker ends.
        m_engine->DeleteJob(job);
    }
    DeselectAllJobs();
}

void CConverterDlg::ExitProgram() {
    m_bExiting = 1;
    if (JobEngine::StopAllForExit(*this) > 0) {
        SleepEx(1000, TRUE);
    }
    // No tick after this: the rows stay for the window's destruction, which stops the jobs again
    // and gives them one more second.
    m_queueTimer.stop();
    PostQuitMessage(0);
}

void CConverterDlg::AbortAllJobs() {
    if (JobEngine::AbortAll(*this) > 0) {
        SleepEx(1000, TRUE);
    }
}

void CConverterDlg::DeselectAllJobs() {
    m_listJobs->ClearAllItemStates();
}
