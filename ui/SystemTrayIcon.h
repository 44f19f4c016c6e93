// The program's icon in the desktop's notification area. Clicks come back as the mouse message
// a Windows notification icon would report: WM_LBUTTONDOWN, WM_LBUTTONDBLCLK or WM_RBUTTONDOWN;
// a command chosen in a menu the tray shows itself comes back as its id.
//
// Two kinds of tray exist. A StatusNotifier tray (D-Bus) is preferred whenever one is up: its
// activations, one per user gesture, stand for the double-click, and it shows the menu the icon
// exports. An XEmbed tray (X11) reports presses and double-clicks as Windows does, and the program
// pops up its own menu. While neither is there for a few seconds, a stand-in window keeps the
// program reachable; a tray that appears or comes back later takes the icon again.
#pragma once

#include "platform/Win32Types.h"
#include "res/MenuTemplate.h"
#include "ui/ActivationGestures.h"

#include <QIcon>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>
#include <span>

class LayerStandIn;
class QDBusServiceWatcher;
class QSystemTrayIcon;
class StatusNotifierItem;
class TrayStandIn;

class SystemTrayIcon {
public:
    using ClickHandler = std::function<void(LPARAM mouseMessage)>;
    using CommandHandler = std::function<void(WPARAM commandId)>;
    enum class Kind { None, StatusNotifier, XEmbed };

    SystemTrayIcon(ClickHandler onClick, CommandHandler onCommand);
    ~SystemTrayIcon();

    // Shows the icon with its tip; false while the desktop has no notification area. After a few
    // such tries a stand-in window takes the icon's place until a notification area appears.
    // Once it has succeeded, the icon follows the tray by itself, once a second.
    bool Add(const QIcon& icon, const QString& tip);
    // Takes the icon, or its stand-in, away.
    void Remove();
    bool IsAdded() const { return m_kind != Kind::None; }
    // The kind of the icon actually made.
    Kind TrayKind() const { return m_kind; }

    // True when the icon on screen shows `items` itself, as the Wayland stand-in does (a popup of
    // the program's own would be an ordinary window there); the chosen id then comes back through
    // the command handler. False when the caller pops up the menu.
    bool ShowsMenu(std::span<const MenuItem> items);

    // Which tray the desktop offers now, StatusNotifier first.
    static Kind AvailableTray();

private:
    bool Make(Kind kind);
    void Drop();
    // Makes the icon for the tray the desktop offers now, or counts a second without one. Once a
    // second after the first success, it follows a tray that goes, comes back or changes.
    void FollowTray();
    // Another second without a tray; the stand-in comes after a few.
    void MissTray();
    void DropStandIn();
    void OnActivation();

    ClickHandler m_onClick;
    CommandHandler m_onCommand;
    QIcon m_picture;
    QString m_tip;
    ActivationGestures m_gestures;
    std::unique_ptr<StatusNotifierItem> m_item;
    std::unique_ptr<QSystemTrayIcon> m_icon;
    // Where the compositor offers a layer shell the stand-in is a layer surface, elsewhere a
    // window; at most one of the two is up.
    std::unique_ptr<TrayStandIn> m_standIn;
    std::unique_ptr<LayerStandIn> m_layerStandIn;
    QTimer m_followTimer;
    std::unique_ptr<QDBusServiceWatcher> m_trayWatch;
    bool m_wanted = false; // between Add and Remove
    int m_secondsWithoutTray = 0;
    Kind m_kind = Kind::None;
};
