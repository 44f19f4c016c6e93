// A D-Bus session bus of the test's own (a dbus-daemon child process with a minimal
// configuration: no service is ever started on demand), gone with the object.
#pragma once

#include "tests/support/TempFolder.h"

#include <QDBusConnection>
#include <QProcess>
#include <QString>
#include <fstream>
#include <stdexcept>

class PrivateSessionBus {
public:
    PrivateSessionBus() {
        // The configuration sits in the temporary folder, which also holds the listening socket,
        // so both go when the folder does.
        const std::string config = m_folder / "bus.conf";
        // The policy lets any connection own any name and send to any destination, so a test can
        // claim a service name such as the notification service's; with no service directory
        // listed, nothing is started on demand.
        std::ofstream(config)
            << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\""
               " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
               "<busconfig><type>session</type><listen>unix:dir="
            << m_folder.Path().string()
            << "</listen><auth>EXTERNAL</auth>"
               "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
               "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n";
        // --nofork keeps the daemon a child process that kill() can end, and --print-address makes
        // it write its connection address to standard output.
        m_daemon.start(QStringLiteral("dbus-daemon"),
                       {QStringLiteral("--config-file=") + QString::fromStdString(config),
                        QStringLiteral("--nofork"), QStringLiteral("--print-address")});
        if (!m_daemon.waitForStarted(10000)) {
            throw std::runtime_error("cannot start dbus-daemon");
        }
        // The address may arrive after the process has started, so reading waits up to 10 s for
        // each chunk until a whole line is there.
        while (!m_daemon.canReadLine()) {
            if (!m_daemon.waitForReadyRead(10000)) {
                throw std::runtime_error("dbus-daemon printed no address");
            }
        }
        m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
    }
    ~PrivateSessionBus() {
        // The connections are dropped by the names Connect gave them before the daemon is killed.
        for (const QString& name : m_connections) {
            QDBusConnection::disconnectFromBus(name);
        }
        m_daemon.kill();
        m_daemon.waitForFinished();
    }
    PrivateSessionBus(const PrivateSessionBus&) = delete;
    PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;

    // A new connection to the bus, with a unique name of its own.
    QDBusConnection Connect() {
        // Names come from the count of earlier connections, so they run 0, 1, 2 in turn, and since
        // none is ever removed, none repeats within one bus.
        const QString name = QStringLiteral("private-bus-%1").arg(m_connections.size());
        m_connections.append(name);
        return QDBusConnection::connectToBus(m_address, name);
    }

private:
    TempFolder m_folder;
    QProcess m_daemon;
    QString m_address;
    QStringList m_connections;
};
