// The StatusNotifier item and its exported menu on a private D-Bus daemon, as a tray host sees
// them: registration with the watcher (also one that comes back), the properties, the menu's
// layout and the commands its clicks give.
#include "ui/StatusNotifierItem.h"

#include "res/MenuTemplate.h"
#include "res/resource.h"
#include "tests/support/PrivateSessionBus.h"
#include "ui/DBusMenuExporter.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingReply>
#include <QPainter>
#include <QPixmap>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>
#include <mutex>
#include <vector>

namespace {

// The item's own interface is exported at this path; its menu is at /MenuBar, as the Menu property
// shows.
const QString kItemPath = QStringLiteral("/StatusNotifierItem");

// What a tray's watcher does with an item: takes note of its name. It lives on a thread of its
// own, since the item's registration call blocks the thread the item lives on.
class FakeWatcher : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")

public:
    // Returns a copy taken under the lock, because the slot appends on the watcher thread while
    // the test reads from the main thread.
    std::vector<QString> Registered() const {
        std::lock_guard guard(m_lock);
        return m_registered;
    }

public slots:
    // ExportAllSlots exports this slot, so each host-side registration call lands here as one
    // entry, duplicates kept; this is what lets the comeback test count to 2.
    void RegisterStatusNotifierItem(const QString& service) {
        std::lock_guard guard(m_lock);
        m_registered.push_back(service);
    }

private:
    mutable std::mutex m_lock;
    std::vector<QString> m_registered;
};

class StatusNotifierItemTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_itemBus.isConnected() && m_client.isConnected() && m_watcherBus.isConnected());
        m_watcherThread.start();
        m_watcher.moveToThread(&m_watcherThread);

        // The three handlers count activations and context-menu requests and record each command
        // id, so tests can check what reached the program.
        StatusNotifierItem::Handlers handlers{[this] { ++m_activations; }, [this] { ++m_contextMenus; },
                                              [this](int command) { m_commands.push_back(command); }};
        // A solid 48-pixel picture; the IconPixmap test expects it at every panel size from 16 to
        // 48, each pixel still this colour.
        QPixmap picture(48, 48);
        picture.fill(QColor(0x11, 0x22, 0x33));
        m_item = std::make_unique<StatusNotifierItem>("larkspur", "Larkspur", QIcon(picture), "Larkspur!",
                                                      kTrayMenu, handlers, m_itemBus);
    }

    // Drops the item first, while the connections and the watcher still exist, then stops the
    // watcher thread and waits for it, so nothing on that thread is still running when the members
    // are destroyed.
    void TearDown() override {
        m_item.reset();
        m_watcherThread.quit();
        m_watcherThread.wait();
    }

    // Exports the object before claiming the watcher's well-known name, so a client that sees the
    // name appear can already call it; the name appearing is what the item must notice when the
    // panel comes back.
    void StartWatcher() {
        ASSERT_TRUE(m_watcherBus.registerObject("/StatusNotifierWatcher", &m_watcher,
                                                QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(m_watcherBus.registerService(StatusNotifierItem::kWatcherService));
    }
    void StopWatcher() {
        m_watcherBus.unregisterService(StatusNotifierItem::kWatcherService);
        m_watcherBus.unregisterObject("/StatusNotifierWatcher");
    }

    // A call from the host's side; the event loop runs meanwhile, for the item answers on it.
    QDBusMessage Call(const QString& path, const QString& interface, const QString& method,
                      const QVariantList& arguments = {}) {
        // The call goes to the item's service name from a separate client connection, as an
        // outside host's would.
        QDBusMessage call = QDBusMessage::createMethodCall(m_item->ServiceName(), path, interface, method);
        call.setArguments(arguments);
        // An asynchronous call with a 5 s timeout, waited for by spinning the event loop for up to
        // 10 s: a blocking call would stop this thread, which is the one the item answers on.
        QDBusPendingCall pending = m_client.asyncCall(call, 5000);
        EXPECT_TRUE(QTest::qWaitFor([&] { return pending.isFinished(); }, 10000));
        return pending.reply();
    }
    QVariant Property(const QString& name) {
        const QDBusMessage reply = Call(kItemPath, "org.freedesktop.DBus.Properties", "Get",
                                        {QStringLiteral("org.kde.StatusNotifierItem"), name});
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
        // Properties.Get wraps the value in a variant, so the first argument is unwrapped from
        // QDBusVariant; a missing argument gives an empty QVariant.
        return reply.arguments().value(0).value<QDBusVariant>().variant();
    }
    DBusMenuLayout Layout() {
        // Parent 0 is the root, depth -1 asks for every level and the empty list for every
        // property; the layout is the reply's second argument, after the revision.
        const QDBusMessage reply =
            Call("/MenuBar", "com.canonical.dbusmenu", "GetLayout", {0, -1, QStringList()});
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
        return qdbus_cast<DBusMenuLayout>(reply.arguments().value(1));
    }
    QDBusMessage Click(int menuId) {
        return Call("/MenuBar", "com.canonical.dbusmenu", "Event",
                    {menuId, QStringLiteral("clicked"), QVariant::fromValue(QDBusVariant(QString())), 0u});
    }

    // Declared before the connections, because their initialisers call it and members are built in
    // declaration order.
    PrivateSessionBus m_bus;
    // Three connections to one bus: the item's, the host's and the watcher's, each with its own
    // unique name.
    QDBusConnection m_itemBus = m_bus.Connect();
    QDBusConnection m_client = m_bus.Connect();
    QDBusConnection m_watcherBus = m_bus.Connect();
    QThread m_watcherThread;
    FakeWatcher m_watcher;
    std::unique_ptr<StatusNotifierItem> m_item;
    int m_activations = 0;
    int m_contextMenus = 0;
    std::vector<int> m_commands;
};

TEST_F(StatusNotifierItemTest, RegistersOnlyWithAWatcherAndAgainWithOneThatComesBack) {
    EXPECT_FALSE(m_item->Register()) << "registered without any tray";
    StartWatcher();
    ASSERT_TRUE(m_item->Register());
    EXPECT_EQ(m_watcher.Registered(), std::vector<QString>{m_item->ServiceName()});
    EXPECT_TRUE(m_client.interface()->isServiceRegistered(m_item->ServiceName()).value());

    // The panel restarts: its new watcher learns of the item without any call from the program.
    StopWatcher();
    StartWatcher();
    // The item registers again on its own, seen only once the event loop runs; the count is 2
    // because the same watcher keeps the first entry.
    EXPECT_TRUE(QTest::qWaitFor([&] { return m_watcher.Registered().size() == 2; }, 10000));

    // Gone with the program's icon, so the tray drops it.
    const QString service = m_item->ServiceName();
    m_item.reset();
    EXPECT_FALSE(m_client.interface()->isServiceRegistered(service).value());
}

TEST_F(StatusNotifierItemTest, ShowsItsTitleTipMenuAndAPictureForEachPanelSize) {
    StartWatcher();
    ASSERT_TRUE(m_item->Register());
    EXPECT_EQ(Property("Id").toString(), "larkspur");
    EXPECT_EQ(Property("Title").toString(), "Larkspur");
    EXPECT_EQ(Property("Status").toString(), "Active");
    EXPECT_EQ(Property("ItemIsMenu").toBool(), false);
    EXPECT_EQ(Property("Menu").value<QDBusObjectPath>().path(), "/MenuBar");
    const auto tip = qdbus_cast<DBusToolTip>(Property("ToolTip"));
    EXPECT_EQ(tip.title, "Larkspur!");

    const auto pictures = qdbus_cast<QList<DBusImage>>(Property("IconPixmap"));
    std::vector<int> sides;
    for (const DBusImage& picture : pictures) {
        sides.push_back(picture.width);
        EXPECT_EQ(picture.height, picture.width);
        // Four bytes per pixel: a 16-pixel image carries 16 × 16 × 4 = 1024 bytes.
        ASSERT_EQ(picture.pixels.size(), picture.width * picture.height * 4);
        // ARGB in network byte order, whatever the machine's.
        EXPECT_EQ(picture.pixels.left(4), QByteArray("\xff\x11\x22\x33", 4));
    }
    // The sizes come back smallest first and include 48, the source picture's own size.
    EXPECT_EQ(sides, (std::vector<int>{16, 22, 24, 32, 48}));
}

TEST_F(StatusNotifierItemTest, ExportsTheTrayMenuAndPostsTheChosenCommand) {
    StartWatcher();
    ASSERT_TRUE(m_item->Register());
    const DBusMenuLayout root = Layout();
    // The labels show each '&' mnemonic marker turned into the '_' that dbusmenu uses.
    ASSERT_EQ(root.children.size(), 4);
    EXPECT_EQ(root.children[0].properties.value("label").toString(), "Program _Settings...");
    EXPECT_EQ(root.children[1].properties.value("type").toString(), "separator");
    EXPECT_EQ(root.children[2].properties.value("label").toString(), "_About Larkspur(tm)...");
    EXPECT_EQ(root.children[3].properties.value("label").toString(), "E_xit Program");

    for (const DBusMenuLayout& child : root.children) {
        // Every click, the separator's included, gets a reply; only the command items reach the
        // handler.
        EXPECT_EQ(Click(child.id).type(), QDBusMessage::ReplyMessage);
    }
    EXPECT_EQ(m_commands, (std::vector<int>{ID_SETTINGS, ID_ABOUT, ID_EXIT}))
        << "the separator gives no command";

    // A host that sends its events in groups; an id the menu lacks comes back as an error.
    QList<DBusMenuEvent> events{{root.children[3].id, "clicked", QDBusVariant(0), 0},
                                {99, "clicked", QDBusVariant(0), 0}};
    const QDBusMessage group =
        Call("/MenuBar", "com.canonical.dbusmenu", "EventGroup", {QVariant::fromValue(events)});
    ASSERT_EQ(group.type(), QDBusMessage::ReplyMessage)
        << group.errorName().toStdString() << " " << group.errorMessage().toStdString();
    // EventGroup answers with the ids it could not find, here only 99, and still delivers the
    // valid event in the same group.
    EXPECT_EQ(qdbus_cast<QList<int>>(group.arguments().value(0)), QList<int>{99});
    EXPECT_EQ(m_commands.back(), ID_EXIT);
    EXPECT_EQ(Click(99).type(), QDBusMessage::ErrorMessage);
    // Four commands in all: the three single clicks and the grouped exit; neither event for 99
    // added one.
    EXPECT_EQ(m_commands.size(), 4u);
}

TEST_F(StatusNotifierItemTest, PassesActivationsAndMenuRequestsOn) {
    StartWatcher();
    ASSERT_TRUE(m_item->Register());
    // The coordinates are passed but not checked; SecondaryActivate moves neither counter, so
    // Activate and ContextMenu each reach exactly one handler.
    Call(kItemPath, "org.kde.StatusNotifierItem", "Activate", {10, 20});
    Call(kItemPath, "org.kde.StatusNotifierItem", "SecondaryActivate", {10, 20});
    Call(kItemPath, "org.kde.StatusNotifierItem", "ContextMenu", {10, 20});
    EXPECT_EQ(m_activations, 1);
    EXPECT_EQ(m_contextMenus, 1);
}

struct LabelCase {
    const char* name;
    const char* text;
    const char* label;
};

class DBusMenuLabelTest : public testing::TestWithParam<LabelCase> {};

TEST_P(DBusMenuLabelTest, WritesTheMnemonicAsDBusMenuDoes) {
    EXPECT_EQ(DBusMenuExporter::Label(GetParam().text), GetParam().label);
}

// '&' before a letter becomes '_', a literal '_' is doubled, '&&' becomes one '&', and a trailing
// '&' with nothing to mark is kept as it is.
INSTANTIATE_TEST_SUITE_P(Texts, DBusMenuLabelTest,
                         testing::Values(LabelCase{"Marker", "E&xit Program", "E_xit Program"},
                                         LabelCase{"NoMarker", "Exit", "Exit"},
                                         LabelCase{"LiteralUnderscore", "a_b &c", "a__b _c"},
                                         LabelCase{"LiteralAmpersand", "R&&D", "R&D"},
                                         LabelCase{"MarkerAtTheEnd", "End&", "End&"}),
                         [](const testing::TestParamInfo<LabelCase>& param) { return param.param.name; });

} // namespace

#include "StatusNotifierItemTest.moc"
