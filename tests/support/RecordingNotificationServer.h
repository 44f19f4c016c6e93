// A stand-in for the desktop's notification service that records every Notify call, answers
// each with a new id, and sends the signals a user's click or a closed notification would.
#pragma once

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QStringList>
#include <QVariantMap>
#include <mutex>
#include <optional>
#include <vector>

// The fields of an "image-data" hint.
struct RecordedImage {
    // The fields come in the order they are streamed out of the image structure in handleMessage.
    int width = 0;
    int height = 0;
    int rowStride = 0;
    bool hasAlpha = false;
    int bitsPerSample = 0;
    int channels = 0;
    QByteArray pixels;
};

struct RecordedNotification {
    // Set by handleMessage to the call's position counted from 1, which is also the id sent in the
    // reply.
    uint id = 0;
    QString appName;
    uint replacesId = 0;
    QString appIcon;
    QString summary;
    QString body;
    QStringList actions;
    QVariantMap hints; // "image-data" is in `image`
    std::optional<RecordedImage> image;
    int timeout = 0;
};

class RecordingNotificationServer : public QDBusVirtualObject {
public:
    // The object is registered at the standard path and the standard service name is claimed, so
    // Notify calls addressed to the desktop's notification service reach handleMessage.
    explicit RecordingNotificationServer(QDBusConnection bus) : m_bus(std::move(bus)) {
        m_bus.registerVirtualObject(Path(), this);
        m_bus.registerService(Service());
    }
    // Undoes both registrations, the name first, then the object.
    ~RecordingNotificationServer() override {
        m_bus.unregisterService(Service());
        m_bus.unregisterObject(Path());
    }

    static QString Service() { return QStringLiteral("org.freedesktop.Notifications"); }
    static QString Path() { return QStringLiteral("/org/freedesktop/Notifications"); }

    std::vector<RecordedNotification> Calls() const {
        std::lock_guard guard(m_lock);
        return m_calls;
    }

    // ActionInvoked carries the notification id and the action key, as a user's click would.
    void InvokeAction(uint id, const QString& action) { Emit(QStringLiteral("ActionInvoked"), {id, action}); }
    // NotificationClosed carries the id and the reason code 2.
    void Close(uint id) { Emit(QStringLiteral("NotificationClosed"), {id, 2U}); }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        // Only a Notify call with exactly eight arguments is taken; anything else returns false,
        // so this object does not answer it.
        if (message.interface() != Service() || message.member() != QStringLiteral("Notify") ||
            message.arguments().size() != 8) {
            return false;
        }
        const QVariantList args = message.arguments();
        RecordedNotification call;
        call.appName = args[0].toString();
        call.replacesId = args[1].toUInt();
        call.appIcon = args[2].toString();
        call.summary = args[3].toString();
        call.body = args[4].toString();
        call.actions = args[5].toStringList();
        // The hints dictionary arrives wrapped as a D-Bus argument and needs qdbus_cast to become
        // a map.
        call.hints = qdbus_cast<QVariantMap>(args[6]);
        call.timeout = args[7].toInt();
        // The hint refers into the message, so it is read while the message is here.
        if (const QVariant image = call.hints.take(QStringLiteral("image-data")); image.isValid()) {
            RecordedImage fields;
            // take() has already removed the hint, so the recorded hints never hold "image-data".
            const auto structure = image.value<QDBusArgument>();
            structure.beginStructure();
            structure >> fields.width >> fields.height >> fields.rowStride >> fields.hasAlpha >>
                fields.bitsPerSample >> fields.channels >> fields.pixels;
            structure.endStructure();
            call.image = fields;
        }
        {
            std::lock_guard guard(m_lock);
            // The id comes from the count under the lock, so concurrent calls get distinct ids;
            // the first Notify gets 1, the next 2.
            call.id = static_cast<uint>(m_calls.size()) + 1;
            m_calls.push_back(call);
        }
        // The reply carries the assigned id as its one return value.
        connection.send(message.createReply(QVariantList{call.id}));
        return true;
    }
    QString introspect(const QString& /*path*/) const override { return {}; }

private:
    void Emit(const QString& name, const QVariantList& arguments) {
        // The signal goes out on the server's own connection from the standard path and interface,
        // with no destination, so every matching listener receives it.
        QDBusMessage signal = QDBusMessage::createSignal(Path(), Service(), name);
        signal.setArguments(arguments);
        m_bus.send(signal);
    }

    QDBusConnection m_bus;
    mutable std::mutex m_lock;
    std::vector<RecordedNotification> m_calls;
};
