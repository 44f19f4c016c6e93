/*
 * Sends a "conversion finished" notification through the freedesktop notification service on a
 * D-Bus connection, and remembers which folder each notification may open, keyed by the id the
 * service returns. NotifyDone builds the Notify call and sends it without waiting. The id is
 * recorded only once the reply arrives. The service's ActionInvoked and NotificationClosed
 * signals, connected in the constructor, then look up and drop those ids. Opening the folder goes
 * through the FolderOpener given to the constructor, so it can be replaced.
 */
#include "ui/DesktopNotifier.h"

#include "res/ProgramNames.h"
#include "res/resource.h"
#include "ui/IconResources.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDesktopServices>
#include <QFileInfo>
#include <QImage>
#include <QStandardPaths>
#include <QUrl>
#include <QVariantMap>

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
const QString kApplicationName = QString::fromUtf8(kProgramTitle);
// The desktop entry lets the desktop's per-program settings silence the notification.
const QString kDesktopEntry = QString::fromUtf8(kProgramId);
// A clicked notification and its button both open the folder.
const QString kDefaultAction = QStringLiteral("default");
const QString kOpenFolderAction = QStringLiteral("open-folder");
// -1 as Notify's expire_timeout leaves it to the server how long the notification stays up.
constexpr int kServerDecidesTimeout = -1;
constexpr int kIconSize = 48;

// The raw image of the "image-data" hint: RGBA rows of 8-bit samples.
struct NotificationImage {
    QImage image;
};

// Writes the image as the hint's (iiibiiay) structure: width, height, bytes per row, has alpha,
// bits per sample, channels, pixel bytes. Converting to RGBA8888 first is what makes the fixed 8
// bits and 4 channels hold for any source format.
QDBusArgument& operator<<(QDBusArgument& argument, const NotificationImage& icon) {
    const QImage rgba = icon.image.convertToFormat(QImage::Format_RGBA8888);
    argument.beginStructure();
    argument << rgba.width() << rgba.height() << static_cast<int>(rgba.bytesPerLine()) << true << 8 << 4
             << QByteArray(reinterpret_cast<const char*>(rgba.constBits()),
                           static_cast<int>(rgba.sizeInBytes()));
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, NotificationImage&) {
    return argument; // only ever sent
}

} // namespace

// This declaration and the registration in the constructor let a NotificationImage held in the
// hints' QVariant be marshalled through operator<<.
Q_DECLARE_METATYPE(NotificationImage)

namespace {

// An installed program shows its themed icon; one run from its build folder sends the picture.
bool IsIconInstalled() {
    // Looks for icons/hicolor/48x48/apps/<desktop entry>.png in the generic data folders; an empty
    // result means the theme cannot supply the icon by name.
    return !QStandardPaths::locate(
                QStandardPaths::GenericDataLocation,
                QStringLiteral("icons/hicolor/%1x%1/apps/%2.png").arg(kIconSize).arg(kDesktopEntry))
                .isEmpty();
}

} // namespace

DesktopNotifier::DesktopNotifier(const QDBusConnection& bus, FolderOpener openFolder)
    : m_bus(bus), m_openFolder(std::move(openFolder)) {
    qDBusRegisterMetaType<NotificationImage>();
    // The service emits these signals for any program's notifications; only ids recorded in
    // m_folders lead anywhere.
    m_bus.connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                  SLOT(OnActionInvoked(uint, QString)));
    m_bus.connect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this,
                  SLOT(OnNotificationClosed(uint, uint)));
}

void DesktopNotifier::NotifyDone(int converted, int failed, const QString& lastWav) {
    if (!m_bus.isConnected()) {
        return;
    }
    QStringList actions;
    // An empty lastWav gives an empty folder, which drops both actions and keeps the notification
    // out of m_folders.
    const QString folder = lastWav.isEmpty() ? QString() : QFileInfo(lastWav).absolutePath();
    if (!folder.isEmpty()) {
        // Actions go as id/label pairs; "default" is the id the service reports for a click on the
        // notification itself.
        actions << kDefaultAction << tr("Open Folder") << kOpenFolderAction << tr("Open Folder");
    }
    QVariantMap hints;
    hints.insert(QStringLiteral("desktop-entry"), kDesktopEntry);
    QString icon = kDesktopEntry;
    // Without the themed icon, the icon name is sent empty and the 48-pixel main icon goes as
    // pixels in the hints instead.
    if (!IsIconInstalled()) {
        icon.clear();
        hints.insert(QStringLiteral("image-data"),
                     QVariant::fromValue(NotificationImage{
                         LoadIconResource(IDI_MAIN).pixmap(kIconSize, kIconSize).toImage()}));
    }
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
    // Notify's argument order: application name, id to replace (0 for a new one), icon name,
    // summary, body, actions, hints, timeout.
    call << kApplicationName << 0U << icon << Summary() << Body(converted, failed) << actions << hints
         << kServerDecidesTimeout;
    // Asynchronous, so a missing or hung service never holds up the window; its error is ignored.
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    // folder is captured by value because the reply arrives after NotifyDone has returned.
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, folder](QDBusPendingCallWatcher* done) {
        const QDBusPendingReply<uint> reply = *done;
        // An error reply, or a notification without a folder, records nothing, so its actions open
        // nothing.
        if (reply.isValid() && !folder.isEmpty()) {
            m_folders.insert(reply.value(), folder);
        }
        // deleteLater rather than delete, since the watcher is still emitting finished.
        done->deleteLater();
    });
}

void DesktopNotifier::OpenFolderOnDesktop(const QString& folder) {
    QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}

QString DesktopNotifier::Summary() {
    return tr("Conversion finished");
}

QString DesktopNotifier::Body(int converted, int failed) {
    // Example: Body(3, 2) gives "3 files converted, 2 failed"; Body(1, 0) gives "1 file
    // converted".
    QString body = converted == 1 ? tr("1 file converted") : tr("%1 files converted").arg(converted);
    if (failed > 0) {
        body += tr(", %1 failed").arg(failed);
    }
    return body;
}

void DesktopNotifier::OnActionInvoked(uint id, const QString& action) {
    const auto folder = m_folders.constFind(id);
    // Other actions, and ids not found in m_folders (not ours, or already closed), do nothing.
    if (folder != m_folders.constEnd() && (action == kDefaultAction || action == kOpenFolderAction)) {
        m_openFolder(*folder);
    }
}

void DesktopNotifier::OnNotificationClosed(uint id, uint /*reason*/) {
    // Dropping the entry on close keeps m_folders to notifications that are still shown.
    m_folders.remove(id);
}
