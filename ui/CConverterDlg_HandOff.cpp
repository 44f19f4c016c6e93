// The main window's ID_HANDOFF command: every file waiting in the hand-off mailbox becomes a job.
#include "app/HandOffReader.h"
#include "ui/CConverterDlg.h"

void CConverterDlg::OnHandOff() {
    TakeHandOffItems([this](const std::string& path) { AddSourceFile(path); });
}
