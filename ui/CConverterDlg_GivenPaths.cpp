// A path given where a file can be given (handed over, dropped): a folder stands for its MP3 files.
#include "conversion/FolderWalk.h"
#include "res/StringTable.h"
#include "res/resource.h"
#include "ui/CConverterDlg.h"
#include "ui/GuiMessageBoxService.h"

void CConverterDlg::AddGivenPath(const std::string& path) {
    const std::vector<Mp3Source> sources = SourcesForGivenPath(path);
    if (sources.empty()) {
        // Said without waiting for the user: the hand-off or the drop goes on meanwhile.
        if (m_messageBoxes != nullptr) {
            m_messageBoxes->ShowWithoutWaiting(LoadStringResource(IDS_NO_MP3_IN_FOLDER), path);
        }
        return;
    }
    for (const Mp3Source& source : sources) {
        AddSourceFile(source);
    }
}
