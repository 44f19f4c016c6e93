// The main window's hand-off commands: every file waiting in the hand-off mailbox becomes a job
// (every folder the jobs of its MP3 files),
// and every name that could not be handed over is shown in a message box.
#include "handoff/HandOffReader.h"
#include "handoff/RefusedNames.h"
#include "platform/MessageBox.h"
#include "ui/CConverterDlg.h"

void CConverterDlg::OnHandOff() {
    TakeHandOffItems([this](const std::string& path) { AddGivenPath(path); });
}

void CConverterDlg::OnRefusedNames() {
    for (const std::string& name : TakeRefusedNames()) {
        AfxMessageBox(RefusedNameMessage(name), MB_OK | MB_ICONEXCLAMATION);
    }
}
