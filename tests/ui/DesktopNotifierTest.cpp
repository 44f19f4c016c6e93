/*
 * Checks DesktopNotifier against a recording notification server on a private session bus. The
 * tests cover the wording and hints of the finished-conversion notice, the program icon sent as
 * raw pixels until an icon theme holds it, and the folder-opening action. They also check which
 * action invocations reach the folder opener, and that the notifier stays silent when there is no
 * service or no bus. Each test calls the notifier and then waits on the Qt event loop until the
 * server records the call. The fixture points XDG data lookups into a temporary folder, so the
 * machine's icon themes cannot change the outcome.
 */
#include "ui/DesktopNotifier.h"

#include "tests/support/PrivateSessionBus.h"
#include "tests/support/RecordingNotificationServer.h"
#include "tests/support/ScopedXdgEnvironment.h"

#include <QDBusPendingCallWatcher>
#include <QImage>
#include <QTest>
#include <filesystem>
#include <gtest/gtest.h>

// The program's icons are in the GUI library, which the program itself opens at start.
static void LoadProgramIcons() {
    // Q_INIT_RESOURCE must be used outside any namespace, which is why this wrapper sits at file
    // scope.
    Q_INIT_RESOURCE(icons);
}

namespace {

// How long a test waits, in milliseconds, for what the event loop is to bring about.
constexpr int kWaitBound = 10000;

class DesktopNotifierTest : public testing::Test {
protected:
    DesktopNotifierTest() {
        LoadProgramIcons();
        // No icon theme of the machine's: only what a test puts into its own data folder counts.
        m_savedDataDirs = qgetenv("XDG_DATA_DIRS");
        // System data lookups are pointed at a folder below the test's own XDG root.
        qputenv("XDG_DATA_DIRS", QByteArray::fromStdString((m_xdg.Root() / "no-system-data").string()));
    }
    // Restores the variable, so later tests see the environment as it was before.
    ~DesktopNotifierTest() override { qputenv("XDG_DATA_DIRS", m_savedDataDirs); }

    // The notifier's next notification, as the server recorded it.
    RecordedNotification Notify(DesktopNotifier& notifier, int converted, int failed,
                                const QString& lastWav) {
        // The recorded calls are counted first, so the wait ends only on a new call, not on one
        // from an earlier Notify.
        const std::size_t before = m_server.Calls().size();
        notifier.NotifyDone(converted, failed, lastWav);
        EXPECT_TRUE(QTest::qWaitFor([&] { return m_server.Calls().size() > before; }, kWaitBound));
        // If no call was recorded at all, an empty record comes back, so the test fails on its
        // fields instead of reading past the end.
        return m_server.Calls().empty() ? RecordedNotification{} : m_server.Calls().back();
    }

    // Members are destroyed in reverse order, so the XDG environment outlives the bus, the server
    // and the notifier built after it.
    ScopedXdgEnvironment m_xdg;
    QByteArray m_savedDataDirs;
    PrivateSessionBus m_bus;
    // The server is built before the notifier, so the service is on the bus from the notifier's
    // first call.
    RecordingNotificationServer m_server{m_bus.Connect()};
    QStringList m_opened;
    // The folder opener only records the folder, so a test can check what a click would open.
    DesktopNotifier m_notifier{m_bus.Connect(), [this](const QString& folder) { m_opened.append(folder); }};
};

TEST_F(DesktopNotifierTest, SaysHowManyFilesWereConvertedAndFailed) {
    struct Counts {
        int converted;
        int failed;
        const char* body;
    };
    // The failure count appears only when it is non-zero. The word "file" is singular only for a
    // count of 1, and a count of 0 converted is still stated.
    for (const Counts& c :
         {Counts{1, 0, "1 file converted"}, Counts{3, 0, "3 files converted"},
          Counts{3, 2, "3 files converted, 2 failed"}, Counts{0, 1, "0 files converted, 1 failed"}}) {
        SCOPED_TRACE(c.body);
        const RecordedNotification sent = Notify(m_notifier, c.converted, c.failed, "/music/a.wav");
        EXPECT_EQ(sent.appName, "Larkspur");
        EXPECT_EQ(sent.summary, "Conversion finished");
        EXPECT_EQ(sent.body, c.body);
        EXPECT_EQ(sent.hints.value("desktop-entry").toString(), "larkspur");
        // A timeout of -1 leaves the expiry to the server.
        EXPECT_EQ(sent.timeout, -1);
    }
}

TEST_F(DesktopNotifierTest, SendsTheProgramIconAsAPictureUntilItIsInstalled) {
    const RecordedNotification built = Notify(m_notifier, 1, 0, "/music/a.wav");
    // With no icon installed, the icon name is empty and the picture goes as image data instead.
    EXPECT_EQ(built.appIcon, "");
    ASSERT_TRUE(built.image.has_value());
    const RecordedImage& icon = *built.image;
    EXPECT_EQ(icon.width, 48);
    EXPECT_EQ(icon.height, 48);
    // Each row is 48 pixels of 4 bytes with no padding, which makes 192 bytes.
    EXPECT_EQ(icon.rowStride, 48 * 4);
    EXPECT_TRUE(icon.hasAlpha);
    EXPECT_EQ(icon.bitsPerSample, 8);
    EXPECT_EQ(icon.channels, 4);
    ASSERT_EQ(icon.pixels.size(), 48 * 48 * 4);
    // The raw bytes are read back as RGBA so the centre pixel can be checked for some opacity.
    const QImage picture(reinterpret_cast<const uchar*>(icon.pixels.constData()), 48, 48,
                         QImage::Format_RGBA8888);
    EXPECT_GT(qAlpha(picture.pixel(24, 24)), 0) << "the icon is drawn, not blank";

    // Saving the same picture into the user's hicolor theme installs the icon, after which the
    // next notification names it and sends no pixels.
    const std::filesystem::path themed = m_xdg.DataHome() / "icons/hicolor/48x48/apps/larkspur.png";
    std::filesystem::create_directories(themed.parent_path());
    ASSERT_TRUE(picture.save(QString::fromStdString(themed.string())));
    const RecordedNotification installed = Notify(m_notifier, 1, 0, "/music/a.wav");
    EXPECT_EQ(installed.appIcon, "larkspur");
    EXPECT_FALSE(installed.image.has_value());
}

TEST_F(DesktopNotifierTest, ItsActionOpensTheFolderOfTheLastWavFile) {
    const RecordedNotification withFolder = Notify(m_notifier, 2, 1, "/music/wav/CD1/02 b.wav");
    // Actions come as identifier and label pairs, and both the default action and open-folder open
    // the folder.
    EXPECT_EQ(withFolder.actions, QStringList({"default", "Open Folder", "open-folder", "Open Folder"}));
    const RecordedNotification withoutFolder = Notify(m_notifier, 0, 2, "");
    // With no last WAV file there is no folder, so no action is offered.
    EXPECT_TRUE(withoutFolder.actions.isEmpty());

    m_server.InvokeAction(withFolder.id, "open-folder");
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_opened.size() == 1; }, kWaitBound));
    // The folder opened is the parent directory of the last WAV file.
    EXPECT_EQ(m_opened.front(), "/music/wav/CD1");

    // Another program's notification, one without the action, an unknown action, and one closed
    // before the click open nothing; a click on a live one, sent last, shows when that is settled.
    m_server.InvokeAction(withFolder.id + 100, "default");
    m_server.InvokeAction(withoutFolder.id, "default");
    m_server.InvokeAction(withFolder.id, "something-else");
    m_server.Close(withFolder.id);
    m_server.InvokeAction(withFolder.id, "default");
    const RecordedNotification last = Notify(m_notifier, 1, 0, "/music/x/y.wav");
    m_server.InvokeAction(last.id, "default");
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_opened.size() >= 2; }, kWaitBound));
    EXPECT_EQ(m_opened, QStringList({"/music/wav/CD1", "/music/x"}));
}

// Collects what Qt would print as warnings.
class QtMessages {
public:
    // The list is cleared first, so only messages sent during this object's lifetime are kept.
    QtMessages() {
        s_messages.clear();
        // The handler must be a plain function pointer, so a lambda with no captures writes to a
        // static member rather than to this object.
        m_previous = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext&, const QString& text) { s_messages.append(text); });
    }
    // Puts back the handler that was active before.
    ~QtMessages() { qInstallMessageHandler(m_previous); }
    static QStringList s_messages;

private:
    QtMessageHandler m_previous;
};
QStringList QtMessages::s_messages;

TEST(DesktopNotifierWithoutService, DoesNothingAndSaysNothing) {
    PrivateSessionBus bus;
    QStringList opened;
    QtMessages messages;
    {
        DesktopNotifier notifier(bus.Connect(), [&](const QString& folder) { opened.append(folder); });
        notifier.NotifyDone(1, 0, "/music/a.wav");
        // The service's absence is answered by the bus; the call is then over.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return notifier.findChildren<QDBusPendingCallWatcher*>().isEmpty(); }, kWaitBound));

        // A server that starts after the first failed call still receives the notifier's later
        // notifications.
        RecordingNotificationServer lateServer(bus.Connect());
        // A click on an id this server never sent opens nothing; only the later click on the
        // notifier's own notification does.
        lateServer.InvokeAction(1, "default");
        const std::size_t before = lateServer.Calls().size();
        notifier.NotifyDone(1, 0, "/music/late/b.wav");
        ASSERT_TRUE(QTest::qWaitFor([&] { return lateServer.Calls().size() > before; }, kWaitBound));
        lateServer.InvokeAction(lateServer.Calls().back().id, "default");
        ASSERT_TRUE(QTest::qWaitFor([&] { return !opened.isEmpty(); }, kWaitBound));
        EXPECT_EQ(opened, QStringList{"/music/late"});
    }
    {
        // No session bus at all.
        DesktopNotifier notifier(QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"),
                                                               QStringLiteral("nowhere")));
        notifier.NotifyDone(1, 0, "/music/a.wav");
        // Checked without waiting: with no bus, no watcher exists right after NotifyDone.
        EXPECT_TRUE(notifier.findChildren<QDBusPendingCallWatcher*>().isEmpty());
        QDBusConnection::disconnectFromBus(QStringLiteral("nowhere"));
    }
    // Neither case may produce a message; on failure the messages are printed.
    EXPECT_TRUE(QtMessages::s_messages.isEmpty()) << QtMessages::s_messages.join('\n').toStdString();
}

} // namespace
