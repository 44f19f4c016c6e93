// The program's icon as a StatusNotifierItem, the D-Bus tray icon of most Linux desktops (KDE
// Plasma, XFCE's panel, LXQt, GNOME's AppIndicator extension, waybar). Written here rather than
// taken from QSystemTrayIcon, which decides once per process whether such a tray exists and so
// never shows its icon on a tray that comes up after the program.
#pragma once

#include "res/MenuTemplate.h"
#include "ui/DBusTrayTypes.h"

#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QIcon>
#include <QObject>
#include <functional>
#include <memory>
#include <span>

class DBusMenuExporter;
class QDBusServiceWatcher;

class StatusNotifierItem : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierItem")
    Q_PROPERTY(QString Category READ Category)
    Q_PROPERTY(QString Id READ Id)
    Q_PROPERTY(QString Title READ Title)
    Q_PROPERTY(QString Status READ Status)
    Q_PROPERTY(int WindowId READ WindowId)
    Q_PROPERTY(QString IconName READ NoIconName)
    Q_PROPERTY(QList<DBusImage> IconPixmap READ IconPixmap)
    Q_PROPERTY(QString OverlayIconName READ NoIconName)
    Q_PROPERTY(QList<DBusImage> OverlayIconPixmap READ NoPixmap)
    Q_PROPERTY(QString AttentionIconName READ NoIconName)
    Q_PROPERTY(QList<DBusImage> AttentionIconPixmap READ NoPixmap)
    Q_PROPERTY(QString AttentionMovieName READ NoIconName)
    Q_PROPERTY(DBusToolTip ToolTip READ ToolTip)
    Q_PROPERTY(bool ItemIsMenu READ ItemIsMenu)
    Q_PROPERTY(QDBusObjectPath Menu READ Menu)

public:
    struct Handlers {
        std::function<void()> activate;    // a left click on the icon
        std::function<void()> contextMenu; // a host that asks the program for its menu
        std::function<void(int)> command;  // an item chosen in the exported menu
    };

    static const QString kWatcherService;

    StatusNotifierItem(const QString& id, const QString& title, const QIcon& icon, const QString& tip,
                       std::span<const MenuItem> menu, Handlers handlers,
                       QDBusConnection bus = QDBusConnection::sessionBus());
    ~StatusNotifierItem() override;

    // True when the bus has a StatusNotifierWatcher, the tray's registry of items.
    static bool IsWatcherRegistered(const QDBusConnection& bus = QDBusConnection::sessionBus());

    // Puts the item and its menu on the bus and registers it with the watcher; false when there
    // is no watcher or it refuses. Once registered, the item registers again with every watcher
    // that comes up later (a panel restarted, or replaced).
    bool Register();
    QString ServiceName() const { return m_serviceName; }

    QString Category() const { return QStringLiteral("ApplicationStatus"); }
    QString Id() const { return m_id; }
    QString Title() const { return m_title; }
    QString Status() const { return QStringLiteral("Active"); }
    int WindowId() const { return 0; }
    QString NoIconName() const { return {}; }
    QList<DBusImage> IconPixmap() const { return m_pixmaps; }
    QList<DBusImage> NoPixmap() const { return {}; }
    DBusToolTip ToolTip() const { return DBusToolTip{{}, {}, m_tip, {}}; }
    bool ItemIsMenu() const { return false; }
    QDBusObjectPath Menu() const;

    // The pictures a tray is offered: one per size the program draws, as StatusNotifierItem
    // wants them (ARGB32, network byte order).
    static QList<DBusImage> Pixmaps(const QIcon& icon);

public slots:
    void Activate(int x, int y);
    void SecondaryActivate(int x, int y);
    void ContextMenu(int x, int y);
    void Scroll(int delta, const QString& orientation);

signals:
    void NewTitle();
    void NewIcon();
    void NewAttentionIcon();
    void NewOverlayIcon();
    void NewToolTip();
    void NewStatus(const QString& status);

private:
    bool RegisterWithWatcher();
    void Unregister();

    QDBusConnection m_bus;
    QString m_serviceName;
    QString m_id;
    QString m_title;
    QString m_tip;
    QList<DBusImage> m_pixmaps;
    Handlers m_handlers;
    std::unique_ptr<DBusMenuExporter> m_menu;
    std::unique_ptr<QDBusServiceWatcher> m_watcherWatch;
    bool m_onBus = false;
};
