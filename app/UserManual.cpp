/*
 * Finds the manual installed relative to the program's own folder and opens it with the desktop's
 * handler for local files. Nothing opens when no such file exists.
 */
#include "app/UserManual.h"

#include "platform/ModuleFileName.h"

#include <QDesktopServices>
#include <QString>
#include <QUrl>
#include <filesystem>

std::string InstalledManual(const std::string& programPath) {
    // LARKSPUR_MANUAL_FROM_BINDIR: the manual's path relative to the folder of the installed program.
    std::filesystem::path manual =
        std::filesystem::path(programPath).parent_path() / LARKSPUR_MANUAL_FROM_BINDIR;
    // With the error_code overload, a missing or unreadable path yields false rather than
    // throwing, so the empty string is the only sign of "no manual".
    std::error_code error;
    return std::filesystem::is_regular_file(manual, error) ? manual.lexically_normal().string()
                                                           : std::string();
}

void OpenUserManual() {
    std::string manual = InstalledManual(ProgramPath());
    if (!manual.empty()) {
        QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(manual)));
    }
}
