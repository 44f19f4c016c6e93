// The word the tray program gives when its job list has drained: one notification through the
// desktop's notification service (org.freedesktop.Notifications on the session bus).
#pragma once

#include <QDBusConnection>
#include <QHash>
#include <QObject>
#include <QString>
#include <functional>

class DesktopNotifier : public QObject {
    Q_OBJECT

public:
    // Opens a folder in the desktop's file manager.
    using FolderOpener = std::function<void(const QString& folder)>;

    explicit DesktopNotifier(const QDBusConnection& bus = QDBusConnection::sessionBus(),
                             FolderOpener openFolder = OpenFolderOnDesktop);

    // Says how many files were converted and how many failed. With `lastWav` set, the notification
    // offers to open the folder that holds it. Without a notification service nothing happens:
    // the call never waits for the service and nothing is reported.
    void NotifyDone(int converted, int failed, const QString& lastWav);

    // The desktop's own way of opening a folder (xdg-open through Qt).
    static void OpenFolderOnDesktop(const QString& folder);

    // The texts of a notification, for the tests.
    static QString Summary();
    static QString Body(int converted, int failed);

private slots:
    void OnActionInvoked(uint id, const QString& action);
    void OnNotificationClosed(uint id, uint reason);

private:
    QDBusConnection m_bus;
    FolderOpener m_openFolder;
    // The folder each notification of ours offers to open, by the id the service gave it.
    QHash<uint, QString> m_folders;
};
