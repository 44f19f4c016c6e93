/*
 * Publishes the program's icon on D-Bus as a StatusNotifierItem object, with its menu served by a
 * DBusMenuExporter at a second object path, under a bus name unique to the process and to the
 * instance. Register exports both objects and claims the name once, then asks the watcher to list
 * the item, and from then on repeats that request whenever a watcher service registers again.
 * Unregister, also run by the destructor, removes the watch, the name and the objects in turn.
 * Clicks from the tray arrive as slot calls and go to the handlers, and chosen menu items reach
 * the command handler through the exporter's callback.
 */
#include "ui/StatusNotifierItem.h"

#include "ui/DBusMenuExporter.h"
#include "ui/IconResources.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QImage>
#include <QtEndian>

namespace {

const QString kItemPath = QStringLiteral("/StatusNotifierItem");
const QString kMenuPath = QStringLiteral("/MenuBar");
const QString kWatcherPath = QStringLiteral("/StatusNotifierWatcher");
const QString kWatcherInterface = QStringLiteral("org.kde.StatusNotifierWatcher");
// A watcher that does not answer within this time is taken for none: the call blocks the UI.
constexpr int kWatcherTimeoutMs = 2000;

constexpr QDBusConnection::RegisterOptions kExports = QDBusConnection::ExportAllSlots |
                                                      QDBusConnection::ExportAllProperties |
                                                      QDBusConnection::ExportAllSignals;

// Counts from 1 per process, so two items in a process with pid 1234 get the names ...-1234-1 and
// ...-1234-2 and never clash on the bus.
int NextInstance() {
    static int instances = 0;
    return ++instances;
}

} // namespace

const QString StatusNotifierItem::kWatcherService = QStringLiteral("org.kde.StatusNotifierWatcher");

StatusNotifierItem::StatusNotifierItem(const QString& id, const QString& title, const QIcon& icon,
                                       const QString& tip, std::span<const MenuItem> menu, Handlers handlers,
                                       QDBusConnection bus)
    : m_bus(std::move(bus)), m_serviceName(QStringLiteral("org.kde.StatusNotifierItem-%1-%2")
                                               .arg(QCoreApplication::applicationPid())
                                               .arg(NextInstance())),
      m_id(id), m_title(title), m_tip(tip), m_pixmaps(Pixmaps(icon)), m_handlers(std::move(handlers)) {
    RegisterDBusTrayTypes();
    // The callback captures this; the exporter is owned by m_menu, so it is destroyed with the
    // item and cannot call into it afterwards.
    m_menu = std::make_unique<DBusMenuExporter>(menu, [this](int command) { m_handlers.command(command); });
}

StatusNotifierItem::~StatusNotifierItem() {
    Unregister();
}

bool StatusNotifierItem::IsWatcherRegistered(const QDBusConnection& bus) {
    // A disconnected bus or one without a bus interface gives false without any call; a failed
    // query's reply value is false too.
    return bus.isConnected() && bus.interface() != nullptr &&
           bus.interface()->isServiceRegistered(kWatcherService).value();
}

QList<DBusImage> StatusNotifierItem::Pixmaps(const QIcon& icon) {
    QList<DBusImage> pixmaps;
    for (const int side : kTrayIconSides) {
        // Converting to ARGB32 makes each pixel one quint32 of the form 0xAARRGGBB, which the loop
        // below depends on. Null images are skipped, so the list can be shorter than
        // kTrayIconSides, or empty for a null icon.
        const QImage image = icon.pixmap(QSize(side, side)).toImage().convertToFormat(QImage::Format_ARGB32);
        if (image.isNull()) {
            continue;
        }
        DBusImage picture{image.width(), image.height(), {}};
        // Four bytes a pixel, computed in qsizetype so the product cannot overflow int; a 24×24
        // picture takes 2304 bytes.
        picture.pixels.resize(static_cast<qsizetype>(image.width()) * image.height() * 4);
        auto* out = reinterpret_cast<uchar*>(picture.pixels.data());
        for (int y = 0; y < image.height(); ++y) {
            const auto* line = reinterpret_cast<const quint32*>(image.constScanLine(y));
            for (int x = 0; x < image.width(); ++x, out += 4) {
                // Writes the bytes as AA RR GG BB whatever the host order: 0xFF102030 becomes FF
                // 10 20 30.
                qToBigEndian(line[x], out);
            }
        }
        pixmaps.append(picture);
    }
    return pixmaps;
}

QDBusObjectPath StatusNotifierItem::Menu() const {
    return QDBusObjectPath(kMenuPath);
}

bool StatusNotifierItem::Register() {
    if (!IsWatcherRegistered(m_bus)) {
        return false;
    }
    // Set before the exports so that Unregister, run on any failure, takes off whichever of the
    // three steps did succeed.
    if (!m_onBus) {
        m_onBus = true;
        if (!m_bus.registerObject(kItemPath, this, kExports) ||
            !m_bus.registerObject(kMenuPath, m_menu.get(), kExports) ||
            !m_bus.registerService(m_serviceName)) {
            Unregister();
            return false;
        }
    }
    // When already on the bus, only this call is repeated; if the watcher refuses, the objects
    // stay exported and a later Register retries just this step.
    if (!RegisterWithWatcher()) {
        return false;
    }
    // Made once, after the first success. A watcher that leaves and comes back fires
    // serviceRegistered, and the item asks to be listed again; that result is ignored.
    if (m_watcherWatch == nullptr) {
        m_watcherWatch = std::make_unique<QDBusServiceWatcher>(kWatcherService, m_bus,
                                                               QDBusServiceWatcher::WatchForRegistration);
        connect(m_watcherWatch.get(), &QDBusServiceWatcher::serviceRegistered, this,
                [this] { RegisterWithWatcher(); });
    }
    return true;
}

bool StatusNotifierItem::RegisterWithWatcher() {
    QDBusMessage call = QDBusMessage::createMethodCall(kWatcherService, kWatcherPath, kWatcherInterface,
                                                       QStringLiteral("RegisterStatusNotifierItem"));
    call << m_serviceName;
    // Blocks the UI thread for up to 2000 ms; an error reply or a timeout counts as a refusal.
    return m_bus.call(call, QDBus::Block, kWatcherTimeoutMs).type() == QDBusMessage::ReplyMessage;
}

void StatusNotifierItem::Unregister() {
    if (!m_onBus) {
        return;
    }
    // Dropped first, so no re-registration can fire while the item is being taken off the bus.
    m_watcherWatch.reset();
    // The watcher drops the item when its name leaves the bus.
    m_bus.unregisterService(m_serviceName);
    m_bus.unregisterObject(kMenuPath);
    m_bus.unregisterObject(kItemPath);
    // A second call, such as the destructor's after a failed Register, returns at once.
    m_onBus = false;
}

// The position the host reports is not used.
void StatusNotifierItem::Activate(int /*x*/, int /*y*/) {
    m_handlers.activate();
}

void StatusNotifierItem::SecondaryActivate(int /*x*/, int /*y*/) {
    // A middle click does nothing, as on the other trays.
}

// The host asks the program to show its menu; the handler decides how.
void StatusNotifierItem::ContextMenu(int /*x*/, int /*y*/) {
    m_handlers.contextMenu();
}

// Scrolling over the icon is ignored.
void StatusNotifierItem::Scroll(int /*delta*/, const QString& /*orientation*/) {}
