// MP3 files and folders dropped onto the main window become jobs, in the order given; anything else
// is ignored.
#include "ui/CConverterDlg.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>

namespace {

// The local MP3 files and folders among the dropped items, in their order.
QStringList DroppedMp3FilesAndFolders(const QMimeData* data) {
    QStringList files;
    if (data == nullptr || !data->hasUrls()) {
        return files;
    }
    for (const QUrl& url : data->urls()) {
        if (!url.isLocalFile()) {
            continue;
        }
        const QFileInfo file(url.toLocalFile());
        if (file.isDir() || file.suffix().compare(QLatin1String("mp3"), Qt::CaseInsensitive) == 0) {
            files.append(file.absoluteFilePath());
        }
    }
    return files;
}

} // namespace

void CConverterDlg::dragEnterEvent(QDragEnterEvent* event) {
    if (!DroppedMp3FilesAndFolders(event->mimeData()).isEmpty()) {
        event->acceptProposedAction();
    }
}

void CConverterDlg::dropEvent(QDropEvent* event) {
    const QStringList files = DroppedMp3FilesAndFolders(event->mimeData());
    if (files.isEmpty()) {
        return;
    }
    event->acceptProposedAction();
    for (const QString& file : files) {
        AddGivenPath(QFile::encodeName(file).toStdString());
    }
}
