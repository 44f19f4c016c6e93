#include "ui/SystemTrayIcon.h"

#include "platform/Window.h"
#include "res/MenuTemplate.h"
#include "res/ProgramNames.h"
#include "ui/StatusNotifierItem.h"
#include "ui/TrayStandIn.h"
#include "ui/wayland/LayerStandIn.h"

#include <QCoreApplication>
#include <QDBusServiceWatcher>
#include <QGuiApplication>
#include <QStyleHints>
#include <QSystemTrayIcon>

namespace {

// Seconds without a tray (one try a second) before the stand-in shows: long enough for a tray
// that comes up with the session or restarts, short enough that a desktop without one is not
// left without the program.
constexpr int kSecondsBeforeStandIn = 3;

// The name a StatusNotifier tray lists the item under.
const QString kItemTitle = QString::fromUtf8(kProgramTitle);

} // namespace

SystemTrayIcon::SystemTrayIcon(ClickHandler onClick, CommandHandler onCommand)
    : m_onClick(std::move(onClick)), m_onCommand(std::move(onCommand)),
      m_gestures(std::chrono::milliseconds(QGuiApplication::styleHints()->mouseDoubleClickInterval())) {
    m_followTimer.setInterval(1000);
    QObject::connect(&m_followTimer, &QTimer::timeout, [this] { FollowTray(); });
    // A StatusNotifier tray that comes up gets the icon at once, not at the next second's look.
    if (QDBusConnection::sessionBus().isConnected()) {
        m_trayWatch = std::make_unique<QDBusServiceWatcher>(StatusNotifierItem::kWatcherService,
                                                            QDBusConnection::sessionBus(),
                                                            QDBusServiceWatcher::WatchForRegistration);
        QObject::connect(m_trayWatch.get(), &QDBusServiceWatcher::serviceRegistered, [this] {
            if (m_wanted) {
                FollowTray();
            }
        });
    }
}

SystemTrayIcon::~SystemTrayIcon() = default;

SystemTrayIcon::Kind SystemTrayIcon::AvailableTray() {
    if (StatusNotifierItem::IsWatcherRegistered()) {
        return Kind::StatusNotifier;
    }
    // Qt looks for a StatusNotifier tray once per process, at its first tray call. Asked only
    // while there is none, it settles on XEmbed for good and never puts an icon of its own
    // beside ours on the bus. Outside X11 there is no XEmbed tray.
    if (QGuiApplication::platformName() == QLatin1String("xcb") && QSystemTrayIcon::isSystemTrayAvailable()) {
        return Kind::XEmbed;
    }
    return Kind::None;
}

bool SystemTrayIcon::Add(const QIcon& icon, const QString& tip) {
    if (IsAdded()) {
        return true;
    }
    m_picture = icon;
    m_tip = tip;
    m_wanted = true;
    FollowTray();
    return IsAdded();
}

bool SystemTrayIcon::Make(Kind kind) {
    if (kind == Kind::StatusNotifier) {
        StatusNotifierItem::Handlers handlers{
            [this] { OnActivation(); },
            [this] { m_onClick(WM_RBUTTONDOWN); },
            [this](int command) { m_onCommand(static_cast<WPARAM>(command)); },
        };
        m_item = std::make_unique<StatusNotifierItem>(QCoreApplication::applicationName(), kItemTitle,
                                                      m_picture, m_tip, kTrayMenu, std::move(handlers));
        if (!m_item->Register()) {
            m_item.reset();
            return false;
        }
    } else if (kind == Kind::XEmbed) {
        m_icon = std::make_unique<QSystemTrayIcon>(m_picture);
        m_icon->setToolTip(m_tip);
        QObject::connect(m_icon.get(), &QSystemTrayIcon::activated, m_icon.get(),
                         [this](QSystemTrayIcon::ActivationReason reason) {
                             switch (reason) {
                             case QSystemTrayIcon::Trigger:
                                 m_onClick(WM_LBUTTONDOWN);
                                 break;
                             case QSystemTrayIcon::DoubleClick:
                                 m_onClick(WM_LBUTTONDBLCLK);
                                 break;
                             case QSystemTrayIcon::Context:
                                 m_onClick(WM_RBUTTONDOWN);
                                 break;
                             default:
                                 break;
                             }
                         });
        m_icon->show();
    } else {
        return false;
    }
    m_kind = kind;
    return true;
}

void SystemTrayIcon::Drop() {
    m_item.reset();
    if (m_icon != nullptr) {
        m_icon->hide();
        m_icon.reset();
    }
    m_kind = Kind::None;
}

void SystemTrayIcon::FollowTray() {
    const Kind available = AvailableTray();
    if (available != Kind::None && available != m_kind) {
        Drop();
        Make(available);
    }
    if (m_kind != Kind::None && m_kind == available) {
        m_secondsWithoutTray = 0;
        DropStandIn();
        m_followTimer.start();
    } else {
        MissTray();
    }
}

void SystemTrayIcon::MissTray() {
    if (++m_secondsWithoutTray < kSecondsBeforeStandIn || m_standIn != nullptr || m_layerStandIn != nullptr) {
        return;
    }
    m_layerStandIn = LayerStandIn::Create(m_picture, m_tip, m_onClick, m_onCommand);
    if (m_layerStandIn == nullptr) {
        m_standIn = std::make_unique<TrayStandIn>(m_picture, m_tip, m_onClick);
        m_standIn->show();
    }
}

void SystemTrayIcon::DropStandIn() {
    m_standIn.reset();
    m_layerStandIn.reset();
}

bool SystemTrayIcon::ShowsMenu(std::span<const MenuItem> items) {
    if (m_layerStandIn == nullptr) {
        return false;
    }
    m_layerStandIn->ShowMenu(items);
    return true;
}

void SystemTrayIcon::OnActivation() {
    if (m_gestures.StartsGesture(ActivationGestures::Clock::now())) {
        m_onClick(WM_LBUTTONDBLCLK);
    }
}

void SystemTrayIcon::Remove() {
    m_wanted = false;
    m_followTimer.stop();
    DropStandIn();
    Drop();
}
